// The analytics plug-in driven through the framework as the game drives it: what reaches the
// host's analytics client (read back from the services journal), its debug log lines, and the
// online configuration values answered from the services configuration.
#include "AnalyticsTavrin.h"
#include "HostClock.h"
#include "HostMainQueue.h"
#include "PluginManager.h"
#include "ProtocolAnalytics.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "SimulatedAnalytics.h"

#include "EngineTest.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::plugin;

namespace {

// "call args" of each analytics line, args as compact JSON with sorted keys.
std::vector<std::string> analyticsCalls() {
    // Each journal entry is released with json_decref once read, whether or not it belongs to the
    // analytics service, so non-analytics lines are skipped without leaking.
    std::vector<std::string> calls;
    for (json_t* entry : host::ServicesJournal::entries()) {
        if (std::string(json_string_value(json_object_get(entry, "service"))) == "analytics") {
            // Sorted keys make each string independent of insertion order, so expectations list
            // keys alphabetically, e.g. "attributes" before "eventId"; the buffer from json_dumps
            // is freed once copied.
            char* args = json_dumps(json_object_get(entry, "args"), JSON_COMPACT | JSON_SORT_KEYS);
            calls.push_back(std::string(json_string_value(json_object_get(entry, "call"))) + " " + args);
            std::free(args);
        }
        json_decref(entry);
    }
    return calls;
}

// Each test gets its own journal and services configuration in a temporary directory, a virtual
// clock, and the plug-in loaded through the plug-in manager, as the game loads it.
class AnalyticsTavrinTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The journal path is set before the plug-in loads, so everything the plug-in sends from
        // its first call on is recorded.
        host::ServicesJournal::setPath(dir_.path() + "journal.jsonl");
        // Three online values of different JSON types (string, number, boolean) let the
        // online-configuration test check how each is turned into text.
        std::ofstream(dir_.path() + "services.json")
            << R"({"analytics": {"onlineConfig": {"apkurl": "https://example.invalid/app", "apkcoins": 30,
                  "showRate": true}}})";
        host::ServicesConfig::setPath(dir_.path() + "services.json");
        host::SimulatedAnalytics::shared().reset();
        // Installing the virtual clock makes timed-event durations depend only on advanceSeconds
        // calls, not on real time.
        host::setClock(&clock_);
        // The dynamic_cast checks that the factory wrapped this class in the analytics wrapper;
        // the ASSERT stops the test before any call through a null pointer.
        plugin_ = dynamic_cast<ProtocolAnalytics*>(PluginManager::sharedPluginManager()->loadPlugin("AnalyticsTavrin"));
        ASSERT_NE(plugin_, nullptr);
    }
    void TearDown() override {
        // The manager ends and the main queue is drained before the clock and paths are cleared,
        // so work still queued runs while they are set.
        PluginManager::end();
        host::drainMainQueue();
        host::setClock(nullptr);
        host::SimulatedAnalytics::shared().reset();
        host::ServicesJournal::setPath("");
        host::ServicesConfig::setPath("");
        EngineTest::TearDown();
    }

    test::TemporaryDirectory dir_;
    host::VirtualClock clock_;
    // Owned by the plug-in manager: PluginManager::end in TearDown deletes it.
    ProtocolAnalytics* plugin_ = nullptr;
};

TEST_F(AnalyticsTavrinTest, StartUpSequenceReachesTheClient) {
    test::LogCapture log;
    plugin_->setDebugMode(true);
    plugin_->startSession("0123456789abcdef01234567");
    plugin_->setCaptureUncaughtException(true);
    // Neither this call nor stopSession produces a client call; stopSession only logs that it is
    // not available.
    plugin_->setSessionContinueMillis(10000);
    // The online configuration request is recorded with empty args; its answer only arrives on a
    // later drain, which this test never runs.
    plugin_->callFuncWithParam("updateOnlineConfig", nullptr);
    LogEventParamMap params{{"type", "3"}};
    plugin_->logEvent("level_start", &params);
    plugin_->logEvent("plain");
    plugin_->stopSession();

    // setDebugMode becomes setLogEnabled, and startSession becomes setWrapper followed by
    // startSession carrying only the key's fingerprint; an event without parameters has no
    // "attributes" key.
    EXPECT_EQ(analyticsCalls(), (std::vector<std::string>{
                                    "setLogEnabled {\"enabled\":true}",
                                    "setWrapper {\"type\":\"Engine\",\"version\":\"1.0\"}",
                                    "startSession {\"appKey\":\"" +
                                        host::ServicesJournal::fingerprint("0123456789abcdef01234567") + "\"}",
                                    "setCrashReportEnabled {\"enabled\":true}",
                                    "updateOnlineConfig {}",
                                    "event {\"attributes\":{\"type\":\"3\"},\"eventId\":\"level_start\"}",
                                    "event {\"eventId\":\"plain\"}",
                                }));
    // The first setDebugMode ran while debug was still off.
    EXPECT_FALSE(log.contains("Tavrin setDebugMode invoked"));
    // A logEvent with parameters logs under the name logEventWithParam.
    for (const char* line : {"Tavrin startSession invoked", "Tavrin setCaptureUncaughtException invoked",
                             "Tavrin updateOnlineConfig invoked", "Tavrin logEventWithParam invoked",
                             "Tavrin stopSession is not available"}) {
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.joined();
    }
}

TEST_F(AnalyticsTavrinTest, NothingIsLoggedWhileDebugIsOff) {
    test::LogCapture log;
    plugin_->startSession("k");
    plugin_->logEvent("e");
    EXPECT_FALSE(log.contains("Tavrin")) << log.joined();
    plugin_->setDebugMode(true);
    // The line comes from this call, made while debug was on; the previous call was made while
    // debug was still off and logged nothing.
    plugin_->setDebugMode(false);
    EXPECT_TRUE(log.contains("Tavrin setDebugMode invoked"));
    // Clearing the capture means the next check sees only lines written after debug was turned off
    // again.
    log.clear();
    plugin_->logEvent("e");
    EXPECT_FALSE(log.contains("Tavrin")) << log.joined();
}

TEST_F(AnalyticsTavrinTest, OnlineConfigurationArrivesOnALaterDrain) {
    PluginParam key("apkurl");
    plugin_->callFuncWithParam("updateOnlineConfig", nullptr);
    // Not answered inside the call that asked for it.
    EXPECT_STREQ(plugin_->callStringFuncWithParam("getConfigParams", &key, nullptr), "");
    // Draining the main queue runs the queued answer that fills the online configuration.
    host::drainMainQueue();

    EXPECT_STREQ(plugin_->callStringFuncWithParam("getConfigParams", &key, nullptr), "https://example.invalid/app");
    PluginParam coins("apkcoins");
    PluginParam showRate("showRate");
    PluginParam missing("apkkey");
    // Non-string values come back as text: the number 30 as "30" and the boolean true as "1".
    EXPECT_STREQ(plugin_->callStringFuncWithParam("getConfigParams", &coins, nullptr), "30");
    EXPECT_STREQ(plugin_->callStringFuncWithParam("getConfigParams", &showRate, nullptr), "1");
    // A key absent from the configuration answers the empty string, not null.
    EXPECT_STREQ(plugin_->callStringFuncWithParam("getConfigParams", &missing, nullptr), "");
    // The count matches the three keys in services.json.
    EXPECT_EQ(analyticsCalls().back(), "onlineConfigReceived {\"count\":3}");
}

TEST_F(AnalyticsTavrinTest, LabelsDurationsAndTimedEvents) {
    PluginParam id("shop");
    PluginParam label("coins");
    PluginParam duration(1500);
    PluginParam key("pk");
    PluginParam attrs(std::map<std::string, std::string>{{"a", "b"}});

    // With only an event id the event carries no "label" key.
    plugin_->callFuncWithParam("logEventWithLabel", &id, nullptr);
    plugin_->callFuncWithParam("logEventWithLabel", &id, &label, nullptr);
    plugin_->callFuncWithParam("logEventWithDurationLabel", &id, &duration, &label, nullptr);
    plugin_->callFuncWithParam("logEventWithDurationParams", &id, &duration, nullptr);
    plugin_->callFuncWithParam("logTimedEventWithLabelBegin", &id, &label, nullptr);
    plugin_->callFuncWithParam("logTimedKVEventBegin", &id, &key, &attrs, nullptr);
    // Both timed events began at the same virtual time, so the labelled one ends after 2.5 s,
    // giving durationMs 2500.
    clock_.advanceSeconds(2.5);
    plugin_->callFuncWithParam("logTimedEventWithLabelEnd", &id, &label, nullptr);
    clock_.advanceSeconds(1.0);
    // The keyed event is matched by id and primary key; it ends a further 1.0 s later, 2.5 + 1.0 =
    // 3.5 s, giving durationMs 3500, and its attributes are not repeated.
    plugin_->callFuncWithParam("logTimedKVEventEnd", &id, &key, nullptr);

    EXPECT_EQ(analyticsCalls(),
              (std::vector<std::string>{
                  "event {\"eventId\":\"shop\"}",
                  "event {\"eventId\":\"shop\",\"label\":\"coins\"}",
                  "event {\"durationMs\":1500,\"eventId\":\"shop\",\"label\":\"coins\"}",
                  "event {\"durationMs\":1500,\"eventId\":\"shop\"}",
                  "beginEvent {\"eventId\":\"shop\",\"label\":\"coins\"}",
                  "beginKeyedEvent {\"attributes\":{\"a\":\"b\"},\"eventId\":\"shop\",\"primaryKey\":\"pk\"}",
                  "endEvent {\"durationMs\":2500,\"eventId\":\"shop\",\"label\":\"coins\"}",
                  "endKeyedEvent {\"durationMs\":3500,\"eventId\":\"shop\",\"primaryKey\":\"pk\"}",
              }));
}

TEST_F(AnalyticsTavrinTest, SessionWithParamsLogsTheKeyOnlyAsItsFingerprint) {
    PluginParam appKey("k");
    PluginParam policy(1);
    PluginParam channel("App Store");
    plugin_->setDebugMode(true);
    // Resetting the client and clearing the journal drops the setLogEnabled line from
    // setDebugMode, leaving only what startSessionWithParams sends.
    host::SimulatedAnalytics::shared().reset();
    host::ServicesJournal::clear();
    test::LogCapture log;
    plugin_->callFuncWithParam("startSessionWithParams", &appKey, &policy, &channel, nullptr);
    EXPECT_TRUE(log.contains("Tavrin startSessionWithParams invoked")) << log.joined();
    EXPECT_TRUE(log.contains(host::ServicesJournal::fingerprint("k"))) << log.joined();
    // The raw key must never appear in quotes in the log; only its fingerprint may.
    EXPECT_FALSE(log.contains("\"k\"")) << log.joined();
    EXPECT_TRUE(log.contains("App Store")) << "the other parameters are shown as given";
    // The report policy stays a number (1) and the channel a string, alongside the fingerprinted
    // key.
    EXPECT_EQ(analyticsCalls(),
              (std::vector<std::string>{"setWrapper {\"type\":\"Engine\",\"version\":\"1.0\"}",
                                        "startSession {\"appKey\":\"" + host::ServicesJournal::fingerprint("k") +
                                            "\",\"channelId\":\"App Store\",\"reportPolicy\":1}"}));
}

}  // namespace
