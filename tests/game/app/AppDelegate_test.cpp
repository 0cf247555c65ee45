// The game's start-up and life cycle, run through the shared application as the platform runs
// it: the launch order in the log and the services journal, the design size on each phone height,
// the hearts notification asked for on going to the background, and the restart on coming back,
// with and without the analytics plug-in.
#include "app/AppDelegate.h"

#include "AnalyticsTavrin.h"
#include "CCApplication.h"
#include "CCFileUtils.h"
#include "CCScene.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameScreenWorld.h"
#include "GameSettings.h"
#include "HostRuntime.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "ProtocolAnalytics.h"
#include "ServicesJournal.h"
#include "TestFiles.h"
#include "dialogs/GetCoinsLayout.h"
#include "screens/MainScene.h"

#include <gtest/gtest.h>

#include <jansson.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace engine;

// Each test gets a new AppDelegate, a services journal file in its own temporary folder and a game
// analytics recorder writing into a string stream, and reads the effects of the launch from these
// and from the world's log and receiver.
class AppDelegateTest : public game_test::GameScreenWorld {
protected:
    void SetUp() override {
        // The journal path and the shared game analytics are set before the delegate is created,
        // so calls made from its construction onward are already recorded.
        GameScreenWorld::SetUp();
        host::ServicesJournal::setPath(folder.path() + "journal.jsonl");
        GameAnalytics::setShared(&gameAnalytics);
        app = std::make_unique<AppDelegate>();
    }
    void TearDown() override {
        // The launch listens for the store's answers for the life of the program; the world checks
        // that nothing the test made is left alive.
        GetCoinsLayout::stopListeningForPurchases();
        GameScreenWorld::TearDown();
        app.reset();
        GameAnalytics::setShared(nullptr);
        s_pAnalytics = nullptr;  // the plug-in manager went with the world
        host::ServicesJournal::setPath("");
    }

    // The shared application, through which each test drives the delegate's launch and life-cycle
    // calls as the platform would.
    CCApplication* application() { return CCApplication::sharedApplication(); }

    // The calls of one service in the journal, in order, as "call args".
    std::vector<std::string> journal(const std::string& service) {
        std::vector<std::string> calls;
        // Each entry handed out carries a reference that this loop gives back with json_decref
        // once the entry is read.
        for (json_t* entry : host::ServicesJournal::entries()) {
            if (service == json_string_value(json_object_get(entry, "service"))) {
                // Compact output with sorted keys gives each call one fixed spelling, so tests can
                // compare whole strings such as startSession {"appKey":"…"}.
                char* args = json_dumps(json_object_get(entry, "args"), JSON_COMPACT | JSON_SORT_KEYS);
                calls.push_back(std::string(json_string_value(json_object_get(entry, "call"))) + " " +
                                (args ? args : "{}"));
                free(args);
            }
            json_decref(entry);
        }
        return calls;
    }

    test::TemporaryDirectory folder;
    std::ostringstream gameAnalyticsJournal;
    // The device id the launch test looks for in the recorded game analytics.
    GameAnalyticsRecorder gameAnalytics{&gameAnalyticsJournal, "device-42"};
    std::unique_ptr<AppDelegate> app;
};

TEST_F(AppDelegateTest, LaunchStartsAnalyticsThenTheDirectorAndRunsTheTitleScreen) {
    ASSERT_NE(application(), nullptr);
    ASSERT_TRUE(application()->applicationDidFinishLaunching());
    // One frame lets the title scene become the running scene.
    runFrames(1);

    // The analytics plug-in, in the launch order.
    ASSERT_NE(s_pAnalytics, nullptr);
    EXPECT_EQ(s_analyticsAppKey, game_settings::applicationKey()) << "the key the sharing client gets too";
    const std::vector<std::string> calls = journal("analytics");
    std::vector<std::string> names;
    // The call name is the text before the first space of each "call args" string.
    for (const std::string& c : calls) names.push_back(c.substr(0, c.find(' ')));
    const std::vector<std::string> expected = {"setLogEnabled", "setWrapper", "startSession", "setCrashReportEnabled",
                                               "updateOnlineConfig"};
    // Only the first five calls are checked for order; later calls may follow them.
    ASSERT_GE(names.size(), expected.size()) << ::testing::PrintToString(calls);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected)
        << ::testing::PrintToString(calls);
    // The app key reaches the journal as its fingerprint, not as the raw key.
    EXPECT_EQ(calls[2], "startSession {\"appKey\":\"" + host::ServicesJournal::fingerprint(s_analyticsAppKey) + "\"}");

    // Game analytics: started with the channel, then the device's account of type 0.
    const std::string records = gameAnalyticsJournal.str();
    const size_t start = records.find("\"onStart\"");
    const size_t account = records.find("\"setAccount\"");
    ASSERT_NE(start, std::string::npos) << records;
    ASSERT_NE(account, std::string::npos) << records;
    EXPECT_LT(start, account);
    EXPECT_NE(records.find("App Store"), std::string::npos);
    EXPECT_NE(records.find("device-42"), std::string::npos);

    // The log: the SDK version after the plug-in set-up, then the title screen's music.
    const int sdk = log.find("SDK version : ");
    // log.find gives a negative index when the text is missing; the music line is then searched
    // only from the SDK line on, so it must come after it.
    ASSERT_GE(sdk, 0) << log.joined();
    EXPECT_GT(log.find("playMusic isOn: 1", sdk), sdk) << log.joined();

    // The director as the game runs it.
    EXPECT_FLOAT_EQ(director->getWinSize().width, 320);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 480);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 2.0f);
    EXPECT_NEAR(director->getAnimationInterval(), 1.0 / 60, 1e-9);
    const std::vector<std::string>& paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_NE(paths.front().find("Published-iOS/"), std::string::npos) << paths.front();
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_NE(game_test::findNode<MainScene>(director->getRunningScene()), nullptr);
    // Exactly one startAd request is expected, asking for no ad.
    EXPECT_EQ(receiver.named("startAd"), std::vector<std::string>{"{\"show\":\"false\"}"});
}

TEST_F(AppDelegateTest, DesignIs320PointsWideAndAsTallAsTheScreenAllows) {
    const struct {
        float frameHeight;
        float visibleHeight;
    } cases[] = {{960, 480}, {1136, 568}, {1400, 700}};
    // The frame is 640 wide and the design is 320 points, so the scale is 2 and the visible height
    // is half the frame: 960 gives 480, 1136 gives 568, 1400 gives 700.
    for (const auto& c : cases) {
        view->setFrameSize(640, c.frameHeight);
        ASSERT_TRUE(application()->applicationDidFinishLaunching());
        EXPECT_FLOAT_EQ(director->getWinSize().width, 320) << c.frameHeight;
        EXPECT_FLOAT_EQ(director->getWinSize().height, c.visibleHeight) << c.frameHeight;
        EXPECT_FLOAT_EQ(director->getVisibleSize().height, c.visibleHeight) << c.frameHeight;
        runFrames(1);
        // Between cases the title screen is swapped for an empty scene, with a frame on either
        // side so the replacement takes effect.
        director->replaceScene(CCScene::create());
        runFrames(1);
    }
}

TEST_F(AppDelegateTest, BackgroundAsksForTheHeartsNotificationByMissingHearts) {
    ASSERT_TRUE(application()->applicationDidFinishLaunching());
    runFrames(1);
    GameData* data = GameData::sharedGameData();
    const struct {
        int hearts;
        int secondsSinceRefillStarted;
        const char* expected;  // null: no request
    } cases[] = {{0, 0, "{\"delaySeconds\":\"7500\"}"},
                 {3, 0, "{\"delaySeconds\":\"3000\"}"},
                 {3, 1400, "{\"delaySeconds\":\"3000\"}"},  // the elapsed part of a period is not counted
                 {4, 0, "{\"delaySeconds\":\"1500\"}"},
                 {5, 0, nullptr}};
    for (const auto& c : cases) {
        // The store is emptied so each case sets only its own life and "lst" values.
        store.clear();
        data->setLife(c.hearts);
        store.setIntegerForKey("lst", GameData::now() - c.secondsSinceRefillStarted);
        // Only the alarm requests from this one move to the background are counted.
        receiver.requests.clear();
        application()->applicationDidEnterBackground();
        const std::vector<std::string> alarms = receiver.named("startAlarm");
        if (c.expected) {
            EXPECT_EQ(alarms, std::vector<std::string>{c.expected}) << c.hearts << " hearts";
        } else {
            EXPECT_TRUE(alarms.empty()) << c.hearts << " hearts";
        }
        // Coming back before the next case makes each background call a fresh transition.
        application()->applicationWillEnterForeground();
    }
    EXPECT_TRUE(log.contains("delaySeconds: 7500"));
    EXPECT_FALSE(log.contains("delaySeconds: 0"));
}

TEST_F(AppDelegateTest, BackgroundStopsFramesAndMusicAndForegroundStartsThemAndTheSessionAgain) {
    ASSERT_TRUE(application()->applicationDidFinishLaunching());
    runFrames(1);
    auto* music = audio::platform::SimpleAudioEngine::sharedEngine();
    ASSERT_TRUE(music->isBackgroundMusicPlaying());

    application()->applicationDidEnterBackground();
    // The frame count is taken once the game is in the background; three run frames must leave it
    // unchanged.
    const unsigned int frames = director->getTotalFrames();
    runFrames(3);
    EXPECT_EQ(director->getTotalFrames(), frames) << "frames were drawn in the background";
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    // Analytics calls up to here belong to the launch, so the scan for a new startSession starts
    // at this index.
    const size_t sessions = journal("analytics").size();

    application()->applicationWillEnterForeground();
    runFrames(1);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    const std::vector<std::string> after = journal("analytics");
    ASSERT_GT(after.size(), sessions);
    bool restarted = false;
    // rfind at position 0 is a prefix test on the call name.
    for (size_t i = sessions; i < after.size(); ++i) restarted |= after[i].rfind("startSession ", 0) == 0;
    EXPECT_TRUE(restarted) << ::testing::PrintToString(after);
    // The shared audio engine is stopped so the next test does not start with music playing.
    music->stopBackgroundMusic();
}

TEST_F(AppDelegateTest, WithoutTheAnalyticsPlugInLaunchAndLifeCycleGoOn) {
    // The first load registers the built-in class and ending the manager drops it; unregistering
    // the class then makes the launch's own load fail.
    plugin::PluginManager::end();
    plugin::PluginManager::sharedPluginManager()->loadPlugin("AnalyticsTavrin");  // registers the built-in class
    plugin::PluginManager::end();
    host::HostRuntime::unregisterClass("AnalyticsTavrin");
    // Two hearts means three missing, so the alarm below asks for 3 × 1500 = 4500 seconds.
    GameData::sharedGameData()->setLife(2);

    ::testing::internal::CaptureStdout();
    const bool launched = application()->applicationDidFinishLaunching();
    runFrames(1);
    application()->applicationDidEnterBackground();
    application()->applicationWillEnterForeground();
    runFrames(1);
    const std::string out = ::testing::internal::GetCapturedStdout();

    // The class and manager are restored before the checks, so later tests find the built-in
    // plug-in again even when a check here fails.
    host::HostRuntime::registerClass("AnalyticsTavrin", [] { return new plugin::AnalyticsTavrin(); });
    plugin::PluginManager::end();

    EXPECT_TRUE(launched);
    EXPECT_EQ(s_pAnalytics, nullptr);
    // The message is matched exactly as the plug-in manager prints it.
    EXPECT_NE(out.find("Plugin: Plugin AnalyticsTavrin not right initilized"), std::string::npos) << out;
    EXPECT_FALSE(log.contains("SDK version"));
    EXPECT_NE(game_test::findNode<MainScene>(director->getRunningScene()), nullptr);
    EXPECT_EQ(receiver.named("startAlarm"), std::vector<std::string>{"{\"delaySeconds\":\"4500\"}"});
    EXPECT_TRUE(journal("analytics").empty());
    audio::platform::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
}

}  // namespace
