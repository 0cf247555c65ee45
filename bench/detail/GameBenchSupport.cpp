#include "GameBenchSupport.h"

#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCPoolManager.h"
#include "GameData.h"
#include "LinuxGLView.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"

#include <cstdio>
#include <memory>

using namespace engine;

namespace bench {

void shutDownGame() {
    CCDirector* director = CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    plugin::PluginManager::end();
    audio::platform::SimpleAudioEngine::end();
    setGameLog(nullptr);
    GameData::sharedGameData()->setStore(nullptr);
}

void touchAtDesignPoint(host::HostEvent::Type type, float x, float y) {
    LinuxGLView* platformView = LinuxGLView::sharedEGLView();
    CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView();
    const CCRect& viewport = view->getViewPortRect();
    host::HostEvent event;
    event.type = type;
    event.x = x * view->getScaleX() + viewport.origin.x;
    event.y = static_cast<float>(platformView->getHeight()) - (y * view->getScaleY() + viewport.origin.y);
    platformView->handleEvent(event);
}

bool openHeadlessView() {
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(640, 960);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return false;
    }
    static LinuxGLView* view = new LinuxGLView(std::move(surface));
    (void)view;
    return true;
}

bool launchGame() {
    if (!CCApplication::sharedApplication()->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "the launch failed\n");
        return false;
    }
    return true;
}

}  // namespace bench
