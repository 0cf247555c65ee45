// Start-up and life cycle of the game.
#include "app/AppDelegate.h"

#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "GameAnalytics.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameLog.h"
#include "GameSettings.h"
#include "NDKHelper.h"
#include "PluginManager.h"
#include "PluginParam.h"
#include "PluginProtocol.h"
#include "PluginUtils.h"
#include "ProtocolAnalytics.h"
#include "SimpleAudioEngine.h"
#include "app/AppSettings.h"
#include "dialogs/GetCoinsLayout.h"
#include "screens/MainScene.h"

#include <string>
#include <vector>

using namespace engine;

engine::plugin::ProtocolAnalytics* s_pAnalytics = nullptr;
std::string s_analyticsAppKey;

namespace {

constexpr const char* kAnalyticsPluginName = "AnalyticsTavrin";
constexpr int kLifeSeconds = 1500;
constexpr int kMaxLife = 5;

// The analytics plug-in, or null after the framework's own line about the missing instance:
// without it every analytics call of start-up and the life cycle is skipped, never made on null.
plugin::ProtocolAnalytics* analytics() {
    if (!s_pAnalytics) engine::plugin::PluginUtils::outputLog("Plugin %s not right initilized", kAnalyticsPluginName);
    return s_pAnalytics;
}

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    // The plug-ins loaded at launch go with the application.
    s_pAnalytics = nullptr;
    plugin::PluginManager::end();
}

std::unique_ptr<CCApplication> AppDelegate::createApplication() {
    return std::unique_ptr<CCApplication>(new AppDelegate());
}

void AppDelegate::loadAnalyticsPlugin() {
    plugin::PluginProtocol* loaded = plugin::PluginManager::sharedPluginManager()->loadPlugin(kAnalyticsPluginName);
    s_analyticsAppKey = game_settings::applicationKey();
    s_pAnalytics = dynamic_cast<plugin::ProtocolAnalytics*>(loaded);
}

bool AppDelegate::applicationDidFinishLaunching() {
    loadAnalyticsPlugin();
    if (plugin::ProtocolAnalytics* plugin = analytics()) {
        plugin->setDebugMode(true);
        plugin->startSession(s_analyticsAppKey.c_str());
        plugin->setCaptureUncaughtException(true);
        plugin->setSessionContinueMillis(10000);
        gameLog("SDK version : %s", plugin->getSDKVersion());
        plugin->callFuncWithParam("updateOnlineConfig", nullptr);
        plugin::PluginParam reportLocation(true);
        plugin->callFuncWithParam("setReportLocation", &reportLocation, nullptr);
        plugin->callFuncWithParam("logPageView", nullptr);
    }

    GameAnalytics* gameAnalytics = GameAnalytics::shared();
    // The host's own client writes what the game reports into the services journal.
    if (auto* recorder = dynamic_cast<GameAnalyticsRecorder*>(gameAnalytics))
        recorder->setRecordsToServicesJournal(true);
    gameAnalytics->onStart(app_settings::kGameAnalyticsAppId, app_settings::kGameAnalyticsChannel);
    if (GameAnalyticsAccount* account = gameAnalytics->setAccount(gameAnalytics->getDeviceId())) {
        account->setAccountType(0);
    }

    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, kResolutionFixedWidth);
    const std::vector<std::string> searchPaths = {"Published-iOS/"};
    // Pictures are drawn at two pixels per point on every screen.
    director->setContentScaleFactor(2.0f);
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->setSearchPaths(searchPaths);
    files->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    director->setAnimationInterval(1.0 / 60);
    director->runWithScene(MainScene::scene());
    // The store hands over at every start each charged transaction it was not told was delivered,
    // and answers orders sent before the game last stopped: the ledger settles them all.
    GetCoinsLayout::listenForPurchases();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    CCDirector::sharedDirector()->stopAnimation();
    audio::SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    audio::SimpleAudioEngine::sharedEngine()->pauseAllEffects();
    if (plugin::ProtocolAnalytics* plugin = analytics()) plugin->stopSession();

    // Every missing heart counts as a full refill period from now, so the notification never comes
    // early.
    const int life = GameData::sharedGameData()->getLife();
    if (life < kMaxLife) {
        const int delay = kLifeSeconds * kMaxLife - life * kLifeSeconds;
        gameLog("delaySeconds: %d", delay);
        CCDictionary* params = CCDictionary::create();
        params->setObject(CCString::createWithFormat("%d", delay), "delaySeconds");
        NDKHelper::sendMessage("startAlarm", params);
    }
}

void AppDelegate::applicationWillEnterForeground() {
    if (s_pAnalytics) s_pAnalytics->startSession(s_analyticsAppKey.c_str());
    CCDirector::sharedDirector()->startAnimation();
    audio::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    audio::SimpleAudioEngine::sharedEngine()->resumeAllEffects();
}
