// The application object and its language table.
#include "CCApplication.h"

#include "CCDevice.h"
#include "CCDirectorCaller.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace {

CCApplication* s_pSharedApplication = nullptr;
// Installed by setMainLoopRunner; while it is empty, run() falls back to the real-clock loop.
std::function<void()> s_mainLoopRunner;  // empty: the real-clock loop

}  // namespace

CCApplication::CCApplication() {
    // Each new application replaces the registration, so the last one made is the one
    // sharedApplication returns.
    s_pSharedApplication = this;
}

CCApplication::~CCApplication() {
    // Clears the pointer only while this object is still the registered one, so destroying an
    // older application keeps a newer registration.
    if (s_pSharedApplication == this) {
        s_pSharedApplication = nullptr;
    }
}

CCApplication* CCApplication::sharedApplication() {
    return s_pSharedApplication;
}

int CCApplication::run() {
    if (!applicationDidFinishLaunching()) {
        return 0;
    }
    // The driver is marked running before either loop starts, because both loops stop as soon as
    // isLooping is false.
    CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    if (s_mainLoopRunner) {
        s_mainLoopRunner();
    } else {
        CCDirectorCaller::runOnRealClock();
    }
    return 0;
}

void CCApplication::setMainLoopRunner(std::function<void()> runner) {
    s_mainLoopRunner = std::move(runner);
}

void CCApplication::setAnimationInterval(double interval) {
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

LanguageType CCApplication::languageFromLocale(const char* locale) {
    if (locale == nullptr) {
        return kLanguageEnglish;
    }
    // The language code is what comes before the first '_', '-', '.' or '@'.
    std::string code(locale);
    // With no separator, find_first_of gives npos and substr keeps the whole string: "zh_CN.UTF-8"
    // gives "zh", which is Chinese, while "C" matches no entry and gives English.
    code = code.substr(0, code.find_first_of("_-.@"));
    static const struct {
        const char* code;
        LanguageType language;
    } kLanguages[] = {
        {"en", kLanguageEnglish},  {"zh", kLanguageChinese},   {"fr", kLanguageFrench},     {"it", kLanguageItalian},
        {"de", kLanguageGerman},   {"es", kLanguageSpanish},   {"ru", kLanguageRussian},    {"ko", kLanguageKorean},
        {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
    };
    for (const auto& entry : kLanguages) {
        // The comparison is exact and case-sensitive, so "ZH" finds no entry and falls back to
        // English.
        if (code == entry.code) {
            return entry.language;
        }
    }
    return kLanguageEnglish;
}

LanguageType CCApplication::getCurrentLanguage() {
    // LANGUAGE lists preferences separated by ':'; the first one counts.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // Unset or empty variables are skipped, but the first non-empty one decides even when its
        // language is unknown: LANGUAGE="xx" gives English without looking at LANG.
        if (value != nullptr && value[0] != '\0') {
            std::string first(value);
            // "fr:en" keeps "fr"; a value without ':' is kept whole.
            first = first.substr(0, first.find(':'));
            return languageFromLocale(first.c_str());
        }
    }
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform() {
    // Only the Pad idiom counts as a tablet; Phone and Other both give the phone platform.
    return CCDevice::getProfile().idiom == DeviceIdiom::Pad ? kTargetPlatformTablet : kTargetPlatformPhone;
}

}  // namespace engine
