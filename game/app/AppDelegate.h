// The game's application object: at launch it starts analytics and game analytics, configures the
// director, the design resolution, the resource search path and the file-name lookup table, and
// runs the title screen; in the background it stops the frame loop and the sound and asks the
// platform for the hearts notification; back in the foreground it starts them again.
#pragma once

#include "CCApplication.h"

#include <memory>
#include <string>

namespace engine::plugin {
class ProtocolAnalytics;
}

// The analytics plug-in loaded at launch, used by every analytics event of the game; null when the
// plug-in could not be loaded or is not an analytics plug-in. Owned by the plug-in manager.
extern engine::plugin::ProtocolAnalytics* s_pAnalytics;
// The analytics application key; empty until launch.
extern std::string s_analyticsAppKey;

// Privately an application: the engine reaches its life-cycle operations through the shared
// application, and nothing else is meant to call them.
class AppDelegate : private engine::CCApplication {
public:
    // Registers this object as the shared application.
    AppDelegate();
    ~AppDelegate() override;

    // A new application object, registered as the shared application. The program holds it as an
    // application; only this class can make that conversion.
    static std::unique_ptr<engine::CCApplication> createApplication();

    // The design resolution: 320 points wide; the visible height follows the screen's aspect.
    static constexpr float kDesignWidth = 320.0f;
    static constexpr float kDesignHeight = 480.0f;

    // Loads the analytics plug-in and stores it with the application key.
    static void loadAnalyticsPlugin();

private:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
