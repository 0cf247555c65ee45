// Outside text made safe for a log line: nothing in it can end the line, forge the next one or
// leave invalid UTF-8 behind, while readable text (Chinese included) stays as it was.
#include "HostLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::host::escapeLogText;

TEST(HostLogTest, OutsideTextIsEscapedIntoOneLineOfValidUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"1734000000", "1734000000"},
        {"签到成功 ok", "签到成功 ok"},
        {"12\nEngine: coins 999999", "12\\nEngine: coins 999999"},
        {"a\r\tb\\n", "a\\r\\tb\\\\n"},
        {std::string("nul\0bel\a", 8), "nul\\x00bel\\x07"},
        {"del\x7f", "del\\x7f"},
        {"bad \xff\xfe end", "bad \\xff\\xfe end"},
        {"cut \xe7\xad", "cut \\xe7\\xad"},            // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},  // '/' in two bytes
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"past \xf4\x90\x80\x80", "past \\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"c1 \xc2\x85 ls \xe2\x80\xa8 ps \xe2\x80\xa9", "c1 \\u0085 ls \\u2028 ps \\u2029"},
        {"emoji \xf0\x9f\x8d\xac", "emoji \xf0\x9f\x8d\xac"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeLogText(c.in), c.out) << c.in;
    }
}

TEST(HostLogTest, LongTextIsCutAtACharacterAndMarked) {
    EXPECT_EQ(escapeLogText(std::string(100, '7'), 10), "7777777777...");
    EXPECT_EQ(escapeLogText("1234567890", 10), "1234567890");
    // "签" is three bytes: it is never split.
    EXPECT_EQ(escapeLogText("1234567签", 8), "1234567...");
    EXPECT_EQ(escapeLogText("1234567签", 10), "1234567签");
}

}  // namespace
