// The application controller's launch and life-cycle forwarding.
#include "AppController.h"

#include "CCApplication.h"
#include "CCDevice.h"
#include "CCDirector.h"
#include "HostGLSurface.h"
#include "HostLog.h"
#include "LinuxGLView.h"
#include "LinuxNDKHelper.h"

namespace engine {
namespace {

AppController* s_pSharedController = nullptr;  // weak: the program owns the controller
LinuxGLView* s_keptView = nullptr;             // owned, never deleted (see the destructor)

}  // namespace

AppController::AppController() : host::HostObject("AppController") {
    s_pSharedController = this;
}

AppController::~AppController() {
    // The window and its GL view stay for the life of the process: closing the display unloads the
    // GL driver, and the leak checker could then no longer tell the driver's own allocations from
    // the engine's.
    if (m_pGLView) {
        s_keptView = m_pGLView.release();
    }
    if (LinuxNDKHelper::receiver() == this) {
        LinuxNDKHelper::SetNDKReciever(nullptr);
    }
    if (s_pSharedController == this) {
        s_pSharedController = nullptr;
    }
}

AppController* AppController::sharedController() {
    return s_pSharedController;
}

bool AppController::didFinishLaunchingWithOptions(const LaunchOptions& options) {
    // The window and its GL view, the device's screen in pixels, RGBA8 with depth 24 and stencil 8.
    const DeviceProfile& device = CCDevice::getProfile();
    host::SurfaceOptions surfaceOptions;
    surfaceOptions.width = device.widthInPixels();
    surfaceOptions.height = device.heightInPixels();
    surfaceOptions.title = options.title;
    surfaceOptions.forceHeadless = options.headless;
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::create(surfaceOptions);
    if (!surface) {
        host::hostLog("cannot open a GL surface: no window and no headless EGL display");
        return false;
    }
    m_pGLView = std::make_unique<LinuxGLView>(std::move(surface));

    m_pViewController = std::make_unique<RootViewController>();
    m_pViewController->setWantsFullScreenLayout(true);
    m_pViewController->setView(m_pGLView.get());

    LinuxNDKHelper::SetNDKReciever(this);
    m_bActive = true;

    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->run();
    }
    return true;
}

void AppController::applicationWillResignActive() {
    if (!m_bActive) {
        return;
    }
    m_bActive = false;
    CCDirector::sharedDirector()->pause();
}

void AppController::applicationDidBecomeActive() {
    if (m_bActive) {
        return;
    }
    m_bActive = true;
    CCDirector::sharedDirector()->resume();
}

void AppController::applicationDidEnterBackground() {
    if (m_bInBackground) {
        return;
    }
    m_bInBackground = true;
    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->applicationDidEnterBackground();
    }
}

void AppController::applicationWillEnterForeground() {
    if (!m_bInBackground) {
        return;
    }
    m_bInBackground = false;
    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->applicationWillEnterForeground();
    }
}

void AppController::applicationWillTerminate() {
    m_bTerminated = true;
}

void AppController::didReceiveLocalNotification(json_t*) {}

void AppController::applicationDidReceiveMemoryWarning() {
    CCDirector::sharedDirector()->purgeCachedData();
}

bool AppController::openURL(const std::string&, const std::string&) {
    return false;
}

bool AppController::clickAlertButton(int) {
    return false;
}

bool AppController::resolvePendingPurchase(const std::string&) {
    return false;
}

}  // namespace engine
