// The application object: it runs the game's launch and then the frame loop, paces the loop at
// the director's interval, and answers language and device questions.
#pragma once

#include "CCApplicationProtocol.h"

#include <functional>

namespace engine {

class CCApplication : public CCApplicationProtocol {
public:
    // Registers this object as the shared application (the last one made wins).
    CCApplication();
    ~CCApplication() override;

    // Calls the launch operation; when it succeeds, starts the frame driver and runs frames until
    // the director has ended: through the installed main-loop runner, else on the real clock.
    // Returns the exit status: 0.
    int run();

    // The loop that run() hands the frames to once the game has launched (the program's script
    // harness or its window loop); an empty function goes back to the real-clock loop.
    static void setMainLoopRunner(std::function<void()> runner);

    // The registered application; null when none exists (never makes one).
    static CCApplication* sharedApplication();

    // Tells the frame driver the new period.
    void setAnimationInterval(double interval) override;
    // From the first preferred language of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    LanguageType getCurrentLanguage() override;
    // From the device profile's idiom.
    TargetPlatform getTargetPlatform() override;

    // The language of a locale name such as "zh_CN.UTF-8" or "zh-Hans"; English when unknown.
    static LanguageType languageFromLocale(const char* locale);
};

}  // namespace engine
