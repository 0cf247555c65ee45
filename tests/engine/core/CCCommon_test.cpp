// The engine log: its exact output, the length cut, the hook, host messages routed into it, and
// the error-policy macros.
#include "CCCommon.h"
#include "HostLog.h"
#include "LogCapture.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using engine::CCLog;
using engine::test::LogCapture;

namespace {

// On a negative value, the macro logs the formatted message and returns -1 before the doubling is
// reached.
int failWhenNegative(int v) {
    CC_FAIL_IF(v < 0, -1, "value %d is negative; pass a count of 0 or more", v);
    return v * 2;
}

struct Widget {
    // CC_FAIL_RETURN has no condition, so every call logs and returns false; the log line carries
    // the qualified name Widget::load.
    bool load(const char* name) { CC_FAIL_RETURN(false, "cannot load '%s': no such file", name); }
};

// The condition is true, so the macro returns at once and the assignment below never runs.
void failVoid(bool* reached) {
    CC_FAIL_IF_VOID(true, "stopping early");
    *reached = true;
}

}  // namespace

TEST(CCLog, WritesPrefixMessageAndLineBreak) {
    testing::internal::CaptureStdout();
    CCLog("%s has %d items", "box", 3);
    // The stdout line is the "Engine: " prefix, the formatted text and a single line break.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Engine: box has 3 items\n");
}

TEST(CCLog, CutsLongMessagesTo16383Characters) {
    std::string message(20000, 'x');
    message[16382] = 'L';  // the last character kept
    message[16383] = 'D';  // the first one dropped
    LogCapture log;
    testing::internal::CaptureStdout();
    CCLog("%s", message.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // Stdout and the hook get the same 16383 characters; the prefix and line break are added only
    // on stdout.
    EXPECT_EQ(out, "Engine: " + message.substr(0, 16383) + "\n");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].size(), 16383u);
    EXPECT_EQ(log.messages()[0].back(), 'L');
}

TEST(CCLog, HookSeesMessagesAndNestedCapturesChain) {
    LogCapture outer;
    {
        LogCapture inner;
        CCLog("first %d", 1);
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"first 1"});
    }
    CCLog("second");
    // The outer capture also got "first 1": a capture installed inside another passes each message
    // on to the hook before it, and once the inner one is gone, the outer is the hook again.
    EXPECT_EQ(outer.messages(), (std::vector<std::string>{"first 1", "second"}));
    // contains matches a part of any message, so "seco" is found in "second".
    EXPECT_TRUE(outer.contains("seco"));
    EXPECT_FALSE(outer.contains("third"));
}

TEST(CCLog, HostMessagesGoThroughTheEngineLog) {
    LogCapture log;
    testing::internal::CaptureStdout();
    // A host message is formatted and then written by the engine log, with the same prefix and
    // hook as CCLog.
    engine::host::hostLog("surface lost: %s", "test");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Engine: surface lost: test\n");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"surface lost: test"});
}

TEST(ErrorPolicy, FailureMacrosLogTheFunctionAndReturn) {
    LogCapture log;
    EXPECT_EQ(failWhenNegative(4), 8);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(failWhenNegative(-3), -1);
    ASSERT_EQ(log.messages().size(), 1u);
    // The log line is the short function name, a colon, and the formatted message.
    EXPECT_EQ(log.messages()[0], "failWhenNegative: value -3 is negative; pass a count of 0 or more");

    log.clear();
    Widget w;
    EXPECT_FALSE(w.load("x.png"));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Widget::load: cannot load 'x.png': no such file"});

    bool reached = false;
    failVoid(&reached);
    EXPECT_FALSE(reached);
}

// A program shows only warnings to a player: the hook learns each message's level. Warnings are
// what CCLogWarning, the error policy's macros and the host's warnings write; the rest is Info.
// Every message is still written alike.
TEST(CCLog, HookLearnsWhichMessagesAreWarnings) {
    std::vector<std::pair<std::string, engine::CCLogLevel>> seen;
    // CCLogSetHook returns the hook it replaces, which is restored below so that any capture
    // installed around this test keeps working.
    engine::CCLogHook previous =
        engine::CCLogSetHook([&seen](const char* message) { seen.emplace_back(message, engine::CCLogCurrentLevel()); });
    testing::internal::CaptureStdout();
    CCLog("touch moved");
    engine::CCLogWarning("cannot write '%s'", "a.plist");
    failWhenNegative(-1);
    engine::host::hostLog("applicationWillTerminate");
    engine::host::hostWarning("audio: no output device");
    const std::string out = testing::internal::GetCapturedStdout();
    engine::CCLogSetHook(previous);

    using engine::CCLogLevel;
    const std::vector<std::pair<std::string, CCLogLevel>> expected = {
        {"touch moved", CCLogLevel::Info},
        {"cannot write 'a.plist'", CCLogLevel::Warning},
        {"failWhenNegative: value -1 is negative; pass a count of 0 or more", CCLogLevel::Warning},
        {"applicationWillTerminate", CCLogLevel::Info},
        {"audio: no output device", CCLogLevel::Warning},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(out,
              "Engine: touch moved\nEngine: cannot write 'a.plist'\n"
              "Engine: failWhenNegative: value -1 is negative; pass a count of 0 or more\n"
              "Engine: applicationWillTerminate\nEngine: audio: no output device\n");
    // Away from a message being written, the level reads as Info.
    EXPECT_EQ(engine::CCLogCurrentLevel(), CCLogLevel::Info) << "outside a hook";
}

TEST(ErrorPolicy, ShortFunctionNames) {
    struct Case {
        const char* pretty;
        const char* expected;
    };
    // The rows drop return types, parameter lists, the leading engine namespace and both spellings
    // of the anonymous namespace, but keep any inner namespace such as detail.
    const Case cases[] = {
        {"bool engine::CCArray::initWithCapacity(unsigned int)", "CCArray::initWithCapacity"},
        {"engine::CCArray::CCArray()", "CCArray::CCArray"},
        {"static engine::CCString* engine::CCString::create(const string&)", "CCString::create"},
        {"std::vector<int, std::allocator<int> > engine::detail::f(int)", "detail::f"},
        {"int {anonymous}::g()", "g"},
        {"void (anonymous namespace)::h(int)", "h"},
        {"void engine::{anonymous}::Helper::run()", "Helper::run"},
        {"(anonymous namespace)::Loader::Loader()", "Loader::Loader"},
    };
    // 128 characters is more than any expected name needs.
    char buffer[128];
    for (const Case& c : cases) {
        EXPECT_STREQ(engine::detail::shortFunctionName(c.pretty, buffer, sizeof buffer), c.expected) << c.pretty;
    }
}
