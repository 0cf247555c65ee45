// What the engine asks of the application: the three life-cycle answers the game supplies, the
// frame rate, and the device's language and kind.
#pragma once

namespace engine {

enum LanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic,
};

enum TargetPlatform {
    kTargetPlatformPhone = 4,
    kTargetPlatformTablet = 5,
};

class CCApplicationProtocol {
public:
    virtual ~CCApplicationProtocol() = default;

    // Sets up the director and runs the first scene; false starts no frame loop.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Seconds between frames; called by the director whenever its interval changes.
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

}  // namespace engine
