// The plug-in framework over test classes registered with the host's class registry: loading by
// class name, the choice of wrapper by protocol, calls by name and the framework's log.
#include "HostObject.h"
#include "HostRuntime.h"
#include "PluginFactory.h"
#include "PluginInterfaces.h"
#include "PluginManager.h"
#include "PluginUtils.h"
#include "ProtocolAds.h"
#include "ProtocolAnalytics.h"
#include "ProtocolSocial.h"
#include "SocialWrapper.h"

#include "EngineTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::plugin;

namespace {

// One record per selector a RecordingSocial instance is asked to perform.
struct Call {
    std::string selector;
    std::string argument;  // compact JSON of the argument, "null" for none
};

// Shared by all tests in this file and cleared in SetUp.
std::vector<Call> g_calls;
// Incremented by each RecordingSocial constructor and decremented by its destructor, so tests can
// see when a wrapper deletes its instance.
int g_liveRecorders = 0;

std::string compact(json_t* value) {
    if (value == nullptr) {
        return "null";
    }
    // JSON_ENCODE_ANY lets bare strings, numbers and booleans encode as "\"x\"", "7" or "true";
    // without it json_dumps encodes only objects and arrays.
    char* text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
    std::string result = text;
    std::free(text);
    return result;
}

// A social plug-in that records the selectors it is asked to perform.
class RecordingSocial : public host::HostObject, public InterfaceSocial {
public:
    RecordingSocial() : HostObject("RecordingSocial") {
        ++g_liveRecorders;
        // A selector ending in a colon takes one argument; "logPageView" takes none.
        for (const char* selector : {"logPageView", "share:", "setDebugMode:"}) {
            addMethod(selector, [selector](json_t* arg) -> json_t* {
                g_calls.push_back({selector, compact(arg)});
                return nullptr;
            });
        }
        // Echoes its argument's compact JSON back as a string, so callStringFuncWithParam shows
        // how parameters were converted.
        addMethod("echo:", [](json_t* arg) { return json_string(compact(arg).c_str()); });
    }
    ~RecordingSocial() override { --g_liveRecorders; }
    // This override does nothing, yet the wrapper's setDebugMode still reaches the "setDebugMode:"
    // selector, because wrappers call the instance by selector.
    void setDebugMode(bool) override {}
    // Not reached through the wrapper: with no "getSDKVersion" selector registered, the wrapper's
    // getSDKVersion answers "" and logs a missing function.
    std::string getSDKVersion() override { return "9"; }
    std::string getPluginVersion() override { return "1"; }
};

// Conforms to both the ads and the social protocol: the ads wrapper comes first.
class AdsAndSocial : public host::HostObject, public InterfaceSocial, public InterfaceAds {
public:
    AdsAndSocial() : HostObject("AdsAndSocial") {}
    void setDebugMode(bool) override {}
    std::string getSDKVersion() override { return ""; }
    std::string getPluginVersion() override { return ""; }
};

// Implements no plug-in interface, so the factory creates no wrapper for it.
class NoProtocol : public host::HostObject {
public:
    NoProtocol() : HostObject("NoProtocol") {}
};

class Listener : public ShareResultListener {
public:
    void onShareResult(ShareResultCode ret, const char* msg) override {
        results.push_back(std::to_string(ret) + ":" + msg);
    }
    std::vector<std::string> results;
};

// Registers the three test classes for each test; TearDown also unregisters LateClass, which one
// test registers itself.
class PluginFrameworkTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
        host::HostRuntime::registerClass("RecordingSocial", [] { return new RecordingSocial(); });
        host::HostRuntime::registerClass("AdsAndSocial", [] { return new AdsAndSocial(); });
        host::HostRuntime::registerClass("NoProtocol", [] { return new NoProtocol(); });
    }
    void TearDown() override {
        // The manager ends before the classes are unregistered, so it deletes the instances it
        // holds while their classes are still known.
        PluginManager::end();
        host::HostRuntime::unregisterClass("RecordingSocial");
        host::HostRuntime::unregisterClass("AdsAndSocial");
        host::HostRuntime::unregisterClass("NoProtocol");
        host::HostRuntime::unregisterClass("LateClass");
        EngineTest::TearDown();
    }

    // Runs `action` and returns what it printed on standard output.
    template <typename F>
    static std::string stdoutOf(F action) {
        // The framework writes its log to standard output, each line prefixed "Plugin: ".
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(PluginFrameworkTest, LoadsByClassNameAndKeepsTheWrapper) {
    PluginManager* manager = PluginManager::sharedPluginManager();
    EXPECT_EQ(manager->loadPlugin(nullptr), nullptr);
    EXPECT_EQ(manager->loadPlugin(""), nullptr);

    PluginProtocol* social = manager->loadPlugin("RecordingSocial");
    ASSERT_NE(social, nullptr);
    EXPECT_NE(dynamic_cast<ProtocolSocial*>(social), nullptr);
    EXPECT_STREQ(social->getPluginName(), "RecordingSocial");
    // A second load of the same name returns the cached wrapper and makes no second instance, so
    // the live count stays 1.
    EXPECT_EQ(manager->loadPlugin("RecordingSocial"), social);
    EXPECT_EQ(g_liveRecorders, 1);

    // Ending the manager deletes the wrapper, which deletes its instance.
    PluginManager::end();
    EXPECT_EQ(g_liveRecorders, 0);
}

TEST_F(PluginFrameworkTest, AFailedLoadIsTriedAgain) {
    PluginManager* manager = PluginManager::sharedPluginManager();
    // The failed load is not remembered: once the class is registered, the same name loads.
    EXPECT_EQ(manager->loadPlugin("LateClass"), nullptr);
    host::HostRuntime::registerClass("LateClass", [] { return new RecordingSocial(); });
    EXPECT_NE(manager->loadPlugin("LateClass"), nullptr);
}

TEST_F(PluginFrameworkTest, WrapperKindFollowsTheProtocolOrder) {
    PluginFactory* factory = PluginFactory::sharedPluginFactory();
    // createPlugin bypasses the manager's cache, so the test owns the wrapper and deletes it.
    PluginProtocol* both = factory->createPlugin("AdsAndSocial");
    EXPECT_NE(dynamic_cast<ProtocolAds*>(both), nullptr);
    delete both;

    PluginProtocol* analytics = factory->createPlugin("AnalyticsTavrin");
    EXPECT_NE(dynamic_cast<ProtocolAnalytics*>(analytics), nullptr);
    delete analytics;

    PluginProtocol* none = nullptr;
    const std::string out = stdoutOf([&] { none = factory->createPlugin("NoProtocol"); });
    EXPECT_EQ(none, nullptr);
    // An object with no plug-in protocol yields null and one log line.
    EXPECT_EQ(out, "Plugin: Plugin NoProtocol not implements a right protocol\n");
}

TEST_F(PluginFrameworkTest, CallsByNameWithNoneOneOrSeveralParameters) {
    PluginProtocol* plugin = PluginManager::sharedPluginManager()->loadPlugin("RecordingSocial");
    ASSERT_NE(plugin, nullptr);
    PluginParam a("x");
    PluginParam b(7);
    PluginParam c(true);

    // With no parameters the selector has no colon and the argument is null; one parameter adds a
    // colon and passes the value itself; several parameters become a dictionary keyed Param1,
    // Param2 and so on.
    plugin->callFuncWithParam("logPageView", nullptr);
    plugin->callFuncWithParam("share", &a, nullptr);
    plugin->callFuncWithParam("share", &a, &b, &c, nullptr);
    // The vector has three entries, so a dictionary is built, but it stops at the null and holds
    // only Param1; unlike a single parameter passed to callFuncWithParam, the value is not passed
    // bare.
    plugin->callFuncWithParamVector("share", {&b, nullptr, &a});  // a null parameter ends the list
    plugin->setDebugMode(true);

    ASSERT_EQ(g_calls.size(), 5u);
    EXPECT_EQ(g_calls[0].selector, "logPageView");
    EXPECT_EQ(g_calls[0].argument, "null");
    EXPECT_EQ(g_calls[1].selector, "share:");
    EXPECT_EQ(g_calls[1].argument, "\"x\"");
    EXPECT_EQ(g_calls[2].argument, "{\"Param1\":\"x\",\"Param2\":7,\"Param3\":true}");
    EXPECT_EQ(g_calls[3].argument, "{\"Param1\":7}");
    EXPECT_EQ(g_calls[4].selector, "setDebugMode:");
    EXPECT_EQ(g_calls[4].argument, "true");

    // Nested maps and string maps become dictionaries.
    PluginParam strings(std::map<std::string, std::string>{{"k", "v"}});
    // The map holds raw pointers; the float parameter made with new is deleted by the test at the
    // end.
    PluginParam nested(std::map<std::string, PluginParam*>{{"s", &strings}, {"f", new PluginParam(1.5f)}});
    // Keys come out sorted by compact, and the inner string map becomes a nested object.
    EXPECT_STREQ(plugin->callStringFuncWithParam("echo", &nested, nullptr), "{\"f\":1.5,\"s\":{\"k\":\"v\"}}");
    delete nested.getMapValue().at("f");
}

TEST_F(PluginFrameworkTest, CallsTheClassDoesNotAnswerAreLogged) {
    PluginProtocol* plugin = PluginManager::sharedPluginManager()->loadPlugin("AnalyticsTavrin");
    ASSERT_NE(plugin, nullptr);
    PluginParam flag(true);
    const std::string out = stdoutOf([&] {
        plugin->callFuncWithParam("setReportLocation", &flag, nullptr);
        plugin->callFuncWithParam("logPageView", nullptr);
        EXPECT_STREQ(plugin->callStringFuncWithParam("noSuchText", nullptr), "");
        // An empty function name prints nothing; the other three each print a line naming the
        // selector as looked up, colon included when a parameter is passed.
        plugin->callFuncWithParam("", nullptr);
    });
    EXPECT_EQ(out,
              "Plugin: Can't find function 'setReportLocation:' in class 'AnalyticsTavrin'\n"
              "Plugin: Can't find function 'logPageView' in class 'AnalyticsTavrin'\n"
              "Plugin: Can't find function 'noSuchText' in class 'AnalyticsTavrin'\n");
}

TEST_F(PluginFrameworkTest, UnboundWrappersAreLoggedNotCalled) {
    ProtocolSocial loose;
    loose.setPluginName("Loose");
    ProtocolAnalytics looseAnalytics;
    looseAnalytics.setPluginName("LooseAnalytics");
    const std::string out = stdoutOf([&] {
        // A wrapper never bound to an instance calls nothing: callFuncWithParam reports missing
        // instance data, getSDKVersion and callObjCMethod report the plug-in not initialized, and
        // the analytics wrapper adds a hint about the plug-in manager.
        loose.callFuncWithParam("share", nullptr);
        EXPECT_STREQ(loose.getSDKVersion(), "");
        PluginUtils::callObjCMethod(&loose, "share");
        looseAnalytics.startSession("key");
    });
    EXPECT_EQ(out,
              "Plugin: Can't find OC data for plugin : Loose\n"
              "Plugin: Plugin Loose not right initilized\n"
              "Plugin: Plugin Loose not right initilized\n"
              "Plugin: Plugin LooseAnalytics not right initilized; load it through the plug-in manager\n");
}

TEST_F(PluginFrameworkTest, SdkVersionOfTheInstance) {
    PluginProtocol* analytics = PluginManager::sharedPluginManager()->loadPlugin("AnalyticsTavrin");
    // Both versions come from the AnalyticsTavrin instance, not from the wrapper.
    EXPECT_STREQ(analytics->getSDKVersion(), "2.2.0");
    EXPECT_STREQ(analytics->callStringFuncWithParam("getPluginVersion", nullptr), "0.2.0");
    PluginProtocol* social = PluginManager::sharedPluginManager()->loadPlugin("RecordingSocial");
    const std::string out = stdoutOf([&] { EXPECT_STREQ(social->getSDKVersion(), ""); });
    EXPECT_EQ(out, "Plugin: Can't find function 'getSDKVersion' in class 'RecordingSocial'\n");
}

TEST_F(PluginFrameworkTest, LongMessagesAreCutTo255Characters) {
    const std::string longText(400, 'a');
    const std::string out = stdoutOf([&] { PluginUtils::outputLog("%s", longText.c_str()); });
    // 400 characters are cut to 255 before the prefix and newline are added.
    EXPECT_EQ(out, "Plugin: " + std::string(255, 'a') + "\n");
}

TEST_F(PluginFrameworkTest, ShareResultsReachTheWrapperOfTheInstance) {
    auto* social = dynamic_cast<ProtocolSocial*>(PluginManager::sharedPluginManager()->loadPlugin("RecordingSocial"));
    ASSERT_NE(social, nullptr);
    // The host object bound to the wrapper is the key used to find the wrapper again.
    host::HostObject* instance = PluginUtils::getOCData(social)->obj;
    EXPECT_EQ(PluginUtils::getPluginForObjCInstance(instance), social);

    // With no listener set, the result is still logged after a line about the null listener;
    // kShareFail prints as 1.
    std::string out = stdoutOf([&] { SocialWrapper::onShareResult(instance, kShareFail, "no"); });
    EXPECT_EQ(out,
              "Plugin: Share result listener of RecordingSocial is null!\n"
              "Plugin: Share result of RecordingSocial is : 1(no)\n");

    Listener listener;
    social->setResultListener(&listener);
    out = stdoutOf([&] { SocialWrapper::onShareResult(instance, kShareSuccess, "ok"); });
    EXPECT_EQ(listener.results, std::vector<std::string>{"0:ok"});
    EXPECT_EQ(out, "Plugin: Share result of RecordingSocial is : 0(ok)\n");

    NoProtocol stranger;
    out = stdoutOf([&] { SocialWrapper::onShareResult(&stranger, 0, "x"); });
    // An object bound to no wrapper reaches no listener and produces only this line.
    EXPECT_EQ(out, "Plugin: Can't find the engine-side object of the social plug-in\n");
}

TEST_F(PluginFrameworkTest, RebindingReplacesAndReleasesTheOldInstance) {
    ProtocolSocial wrapper;
    PluginUtils::bindObjCInstance(&wrapper, new RecordingSocial(), "RecordingSocial");
    host::HostObject* first = PluginUtils::getOCData(&wrapper)->obj;
    // Binding a second instance deletes the first, so only one recorder stays alive, and the first
    // no longer maps to any wrapper.
    PluginUtils::bindObjCInstance(&wrapper, new RecordingSocial(), "RecordingSocial");
    EXPECT_EQ(g_liveRecorders, 1);
    EXPECT_EQ(PluginUtils::getPluginForObjCInstance(first), nullptr);
    // Erasing the binding deletes the second instance and leaves the wrapper with no instance
    // data.
    PluginUtils::eraseOCData(&wrapper);
    EXPECT_EQ(g_liveRecorders, 0);
    EXPECT_EQ(PluginUtils::getOCData(&wrapper), nullptr);
}

}  // namespace
