// The application controller: the platform side's application delegate. It builds the window and
// the GL view, installs the root view controller, receives the game's bridge requests, sets up the
// platform services and starts the game's application object; then it forwards the application's
// life-cycle events (active, background, memory, URLs, notifications, termination).
#pragma once

#include "HostObject.h"
#include "RootViewController.h"

#include <jansson.h>

#include <memory>
#include <string>

namespace engine {

class LinuxGLView;

namespace host {
class HostGLSurface;
}

class AppController : public host::HostObject {
public:
    // What the program tells the launch: where to draw.
    struct LaunchOptions {
        bool headless = false;
        std::string title = "Match Three";
    };

    AppController();
    ~AppController() override;

    // The one controller of the process (the last made that still exists), or null.
    static AppController* sharedController();

    // Builds the window, GL view and services, then runs the shared application (which returns
    // only when its frame loop ends, unless a test installed a runner that returns at once).
    // False when no GL surface can be made.
    bool didFinishLaunchingWithOptions(const LaunchOptions& options);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void didReceiveLocalNotification(json_t* notification);
    void applicationDidReceiveMemoryWarning();
    bool openURL(const std::string& url, const std::string& sourceApplication);

    // The script's answers for what a player would click: a button of the shown alert, the store
    // sheet's outcome ("approve", "cancel", "fail") for the oldest pending purchase. False when
    // there is nothing to answer.
    bool clickAlertButton(int index);
    bool resolvePendingPurchase(const std::string& outcome);

    // The life-cycle state as the window or the script moved it.
    bool isActive() const { return m_bActive; }
    bool isInBackground() const { return m_bInBackground; }
    bool isTerminated() const { return m_bTerminated; }

    LinuxGLView* window() const { return m_pGLView.get(); }
    RootViewController* viewController() { return m_pViewController.get(); }

private:
    std::unique_ptr<LinuxGLView> m_pGLView;                 // owned: the window and its GL view
    std::unique_ptr<RootViewController> m_pViewController;  // owned
    bool m_bActive = false;
    bool m_bInBackground = false;
    bool m_bTerminated = false;
};

}  // namespace engine
