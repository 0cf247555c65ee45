// The game's settings: a value from the environment or its built-in default, and the one
// application key, taken from the environment only when it is a key, and never logged.
#include "GameSettings.h"

#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::test::LogCapture;
using engine::test::ScopedEnvironment;

TEST(GameSettings, AnUnsetOrEmptyVariableGivesTheDefault) {
    {
        ScopedEnvironment unset("GAME_TEST_SETTING", nullptr);
        EXPECT_EQ(game_settings::setting("GAME_TEST_SETTING", "fallback"), "fallback");
    }
    {
        ScopedEnvironment empty("GAME_TEST_SETTING", "");
        EXPECT_EQ(game_settings::setting("GAME_TEST_SETTING", "fallback"), "fallback");
    }
    ScopedEnvironment set("GAME_TEST_SETTING", "given");
    EXPECT_EQ(game_settings::setting("GAME_TEST_SETTING", "fallback"), "given");
}

TEST(GameSettings, TheApplicationKeyIsTheSettingWhenItIsAKeyAndOtherwiseTheBuiltInOne) {
    std::string builtIn;
    {
        ScopedEnvironment unset("GAME_APP_KEY", nullptr);
        builtIn = game_settings::applicationKey();
    }
    ASSERT_EQ(builtIn.size(), 24u);
    EXPECT_EQ(builtIn.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << builtIn;

    const struct {
        const char* value;
        bool taken;
    } cases[] = {
        {"0123456789abcdef01234567", true},
        {"0123456789ABCDEF01234567", true},
        {"", false},                           // unset in effect: no complaint
        {"0123456789abcdef0123456", false},    // 23 digits
        {"0123456789abcdef012345678", false},  // 25
        {"0123456789abcdef0123456g", false},
        {"0123456789abcdef 1234567", false},
    };
    for (const auto& c : cases) {
        ScopedEnvironment key("GAME_APP_KEY", c.value);
        LogCapture log;
        EXPECT_EQ(game_settings::applicationKey(), c.taken ? c.value : builtIn) << "'" << c.value << "'";
        const bool complained = log.contains("GAME_APP_KEY is not 24 hexadecimal digits");
        EXPECT_EQ(complained, !c.taken && c.value[0] != '\0') << log.joined();
        // Neither the setting nor the key is written to the log.
        for (const std::string& line : log.messages()) {
            EXPECT_EQ(line.find(builtIn), std::string::npos) << line;
            if (c.value[0] != '\0') EXPECT_EQ(line.find(c.value), std::string::npos) << line;
        }
    }
}

}  // namespace
