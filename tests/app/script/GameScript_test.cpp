// Reading game scripts: every command's forms, comments and quoting, and the line of the first
// malformed command.
#include "GameScript.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Kind = ScriptCommand::Kind;

TEST(GameScriptTest, ReadsEveryCommand) {
    GameScript script;
    ASSERT_TRUE(
        script.parse("# a run\n"
                     "frames 3\n"
                     "wait 1.5   # seconds\n"
                     "jump 1500\n"
                     "\n"
                     "tap 160 240\n"
                     "swipe 10 20 50 20\n"
                     "swipe 10 20 50 20 0.5\n"
                     "touch move 1 2\n"
                     "background\nforeground\nresign\nactivate\nmemory-warning\n"
                     "open-url https://example.org/a#b\n"
                     "alert 1\n"
                     "store cancel\n"
                     "tilt 0.1 -0.2 0.3\n"
                     "text \"say \\\"hi\\\" # not a comment\"\n"
                     "screenshot shop-open\n"
                     "expect log \"onBuyed\"\n"
                     "expect journal \"startBuy\" 2\n"
                     "expect value coin 130\n"
                     "quit\n"))
        << script.error();
    // Commands keep the order of their lines. The indexes below count only lines that gave a
    // command.
    const std::vector<ScriptCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 22u);
    EXPECT_EQ(c[0].kind, Kind::Frames);
    EXPECT_EQ(c[0].count, 3);
    // Lines are numbered from 1 and the skipped lines still count. The first command, on the
    // second line of text, reports 2.
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(c[1].seconds, 1.5);
    // The source keeps the command's own words, without the trailing comment or the spaces before
    // it.
    EXPECT_EQ(c[1].source, "wait 1.5");
    EXPECT_EQ(c[2].kind, Kind::Jump);
    EXPECT_EQ(c[3].kind, Kind::Tap);
    EXPECT_EQ(c[3].line, 6);
    EXPECT_DOUBLE_EQ(c[3].y, 240);
    // The first swipe gives only four numbers, so its duration falls back to 0.2 seconds.
    EXPECT_DOUBLE_EQ(c[4].seconds, 0.2) << "a swipe's default duration";
    EXPECT_DOUBLE_EQ(c[5].x2, 50);
    EXPECT_DOUBLE_EQ(c[5].seconds, 0.5);
    EXPECT_EQ(c[6].word, "move");
    // A '#' counts as a comment only where a word could start. Here it follows 'a' inside the URL,
    // so the whole URL is kept.
    EXPECT_EQ(c[12].text, "https://example.org/a#b") << "a '#' inside a word is not a comment";
    EXPECT_EQ(c[12].kind, Kind::OpenUrl);
    EXPECT_EQ(c[13].count, 1);
    EXPECT_EQ(c[14].word, "cancel");
    EXPECT_DOUBLE_EQ(c[15].y, -0.2);
    // Inside quotes, \" becomes a plain quote and '#' stays part of the text.
    EXPECT_EQ(c[16].text, "say \"hi\" # not a comment");
    EXPECT_EQ(c[17].text, "shop-open");
    // True here because the script holds a screenshot command.
    EXPECT_TRUE(script.takesScreenshots());
    EXPECT_EQ(c[18].kind, Kind::ExpectLog);
    EXPECT_EQ(c[18].count, -1);
    EXPECT_EQ(c[19].kind, Kind::ExpectJournal);
    EXPECT_EQ(c[19].count, 2);
    EXPECT_EQ(c[20].word, "coin");
    EXPECT_EQ(c[20].text, "130");
    EXPECT_EQ(c[21].kind, Kind::Quit);
}

// Stored values take whole numbers or true/false, and nodes can be checked by count and by z.
TEST(GameScriptTest, ReadsStoredValuesTheBackKeyAndNodes) {
    GameScript script;
    ASSERT_TRUE(
        script.parse("set value ml 13\n"
                     "set value music false\n"
                     "set value \"coins\" -2147483648\n"
                     "back\n"
                     "expect node \"GameWinLayer\"\n"
                     "expect node \"Candy\" 81\n"
                     "expect node \"GameWinLayer\" z 200\n"
                     "expect node \"CCSprite\" 2 z -1\n"))
        << script.error();
    const std::vector<ScriptCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, Kind::SetValue);
    EXPECT_EQ(c[0].word, "ml");
    EXPECT_EQ(c[0].integer, 13);
    EXPECT_FALSE(c[0].isBool);
    EXPECT_TRUE(c[1].isBool);
    EXPECT_EQ(c[1].integer, 0);
    // A key may be quoted, and the quotes are removed.
    EXPECT_EQ(c[2].word, "coins");
    // The lowest 32-bit integer is accepted. The cases below reject 2147483648, so values must fit
    // a 32-bit int.
    EXPECT_EQ(c[2].integer, -2147483648LL);
    EXPECT_EQ(c[3].kind, Kind::Back);
    EXPECT_EQ(c[4].kind, Kind::ExpectNode);
    EXPECT_EQ(c[4].text, "GameWinLayer");
    EXPECT_EQ(c[4].count, -1);
    EXPECT_FALSE(c[4].hasZ);
    EXPECT_EQ(c[5].count, 81);
    // "z Z" may follow the class directly. The count then stays -1 while hasZ and z are set.
    EXPECT_EQ(c[6].count, -1);
    EXPECT_TRUE(c[6].hasZ);
    EXPECT_EQ(c[6].z, 200);
    EXPECT_EQ(c[7].count, 2);
    // A negative z is accepted, though the cases below reject a negative count.
    EXPECT_EQ(c[7].z, -1);
}

// Quoted label texts may be any UTF-8, and music and end checks take fixed words or an optional
// time.
TEST(GameScriptTest, ReadsLabelsMusicAndTheEnd) {
    GameScript script;
    ASSERT_TRUE(script.parse("expect text \"满\"\n"
                             "expect text \"0:01\" 0\n"
                             "expect music playing\n"
                             "expect music silent\n"
                             "expect ended\n"
                             "expect ended 2.5\n"))
        << script.error();
    const std::vector<ScriptCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].kind, Kind::ExpectText);
    // The non-ASCII text comes back byte for byte.
    EXPECT_EQ(c[0].text, "满");
    EXPECT_EQ(c[0].count, -1);
    EXPECT_EQ(c[1].count, 0);
    EXPECT_EQ(c[2].kind, Kind::ExpectMusic);
    EXPECT_EQ(c[2].word, "playing");
    EXPECT_EQ(c[3].word, "silent");
    EXPECT_EQ(c[4].kind, Kind::ExpectEnded);
    // With no time given, expect ended takes 1.0 second.
    EXPECT_DOUBLE_EQ(c[4].seconds, 1.0);
    EXPECT_DOUBLE_EQ(c[5].seconds, 2.5);
}

// An await with no limit takes 10 seconds, and an explicit limit replaces it.
TEST(GameScriptTest, ReadsAwaitsWithTheirTimeLimits) {
    GameScript script;
    ASSERT_TRUE(script.parse("await log \"checkBonusTime\"\n"
                             "await log \"judgeFinish\" 4.5\n"
                             "await node \"GameWinLayer\" 3\n"))
        << script.error();
    const std::vector<ScriptCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].kind, Kind::AwaitLog);
    EXPECT_EQ(c[0].text, "checkBonusTime");
    EXPECT_DOUBLE_EQ(c[0].seconds, 10.0) << "the default limit";
    EXPECT_EQ(c[1].kind, Kind::AwaitLog);
    EXPECT_DOUBLE_EQ(c[1].seconds, 4.5);
    EXPECT_EQ(c[2].kind, Kind::AwaitNode);
    EXPECT_EQ(c[2].text, "GameWinLayer");
    EXPECT_DOUBLE_EQ(c[2].seconds, 3.0);
}

// Click and drag read their numbers as tap and swipe do.
TEST(GameScriptTest, ReadsTheWindowsMouseCommands) {
    GameScript script;
    ASSERT_TRUE(script.parse("click 160 240\n"
                             "drag 60 245 120 245\n"
                             "drag 20.5 205 20.5 265 0.5\n"
                             "close-window\n"))
        << script.error();
    const std::vector<ScriptCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].kind, Kind::Click);
    EXPECT_DOUBLE_EQ(c[0].x, 160);
    EXPECT_DOUBLE_EQ(c[0].y, 240);
    EXPECT_EQ(c[1].kind, Kind::Drag);
    EXPECT_DOUBLE_EQ(c[1].x, 60);
    EXPECT_DOUBLE_EQ(c[1].y, 245);
    EXPECT_DOUBLE_EQ(c[1].x2, 120);
    EXPECT_DOUBLE_EQ(c[1].y2, 245);
    // A drag with four numbers gets the same 0.2 second default as a swipe.
    EXPECT_DOUBLE_EQ(c[1].seconds, 0.2) << "a drag takes a swipe's default duration";
    EXPECT_DOUBLE_EQ(c[2].x, 20.5);
    EXPECT_DOUBLE_EQ(c[2].y2, 265);
    EXPECT_DOUBLE_EQ(c[2].seconds, 0.5);
    EXPECT_EQ(c[3].kind, Kind::CloseWindow);
}

// Each range includes its top: wait 86400 and jump 315360000 are accepted, and the cases below
// reject 86401 and 315360001.
TEST(GameScriptTest, TakesNumbersUpToTheirBounds) {
    GameScript script;
    ASSERT_TRUE(script.parse("wait 86400\njump 315360000\ntap -100000 100000\ntilt -100 100 0\n")) << script.error();
    ASSERT_EQ(script.commands().size(), 4u);
    EXPECT_DOUBLE_EQ(script.commands()[0].seconds, 86400);
    EXPECT_DOUBLE_EQ(script.commands()[1].seconds, 315360000);
}

// Each error is the line number, a colon, and a message with the command's expected form.
TEST(GameScriptTest, MalformedLinesAreReportedWithTheirNumber) {
    // Each text is paired with the exact error it must produce.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"frames 1\nfly 3\n", "2: unknown command 'fly'"},
        {"frames -1\n", "1: expected 'frames N'"},
        {"frames 2.5\n", "1: expected 'frames N'"},
        {"wait\n", "1: expected 'wait SECONDS'"},
        {"tap 1\n", "1: expected 'tap X Y'"},
        {"tap x 2\n", "1: expected 'tap X Y'"},
        {"touch press 1 2\n", "1: expected 'touch down|move|up X Y'"},
        {"click 1\n", "1: expected 'click X Y'"},
        {"drag 1 2 3\n", "1: expected 'drag X1 Y1 X2 Y2 [SECONDS]'"},
        {"drag 1 2 3 4 5 6\n", "1: expected 'drag X1 Y1 X2 Y2 [SECONDS]'"},
        {"drag 1 2 3 4 -1\n", "1: expected 'drag X1 Y1 X2 Y2 [SECONDS]'"},
        {"drag 1 2 3 \"4\"\n", "1: expected 'drag X1 Y1 X2 Y2 [SECONDS]'"},
        {"store maybe\n", "1: expected 'store approve|cancel|fail'"},
        {"text hello\n", "1: expected 'text \"...\"'"},
        {"text \"open\n", "1: the quoted text is not closed"},
        {"screenshot ../escape\n", "1: expected 'screenshot NAME (letters, digits, '-', '_', '.')'"},
        {"expect log onBuyed\n", "1: expected 'expect log \"TEXT\" [COUNT]'"},
        {"expect colour red\n", "1: expected 'expect log|journal|value|node|text|music|ended ...'"},
        {"expect text 0:01\n", "1: expected 'expect text \"TEXT\" [COUNT]'"},
        {"expect text \"\"\n", "1: expected 'expect text \"TEXT\" [COUNT]'"},
        {"expect music loud\n", "1: expected 'expect music playing|silent'"},
        {"expect music\n", "1: expected 'expect music playing|silent'"},
        {"expect ended -1\n", "1: expected 'expect ended [SECONDS]'"},
        {"expect ended 1 2\n", "1: expected 'expect ended [SECONDS]'"},
        {"set value ml\n", "1: expected 'set value KEY VALUE'"},
        {"set level 3\n", "1: expected 'set value KEY VALUE'"},
        {"set value name \"Ann\"\n",
         "1: expected 'set value KEY VALUE' with a whole number or true/false (the stored values hold nothing else)"},
        {"set value ml 1.5\n",
         "1: expected 'set value KEY VALUE' with a whole number or true/false (the stored values hold nothing else)"},
        {"set value ml 2147483648\n",
         "1: expected 'set value KEY VALUE' with a whole number or true/false (the stored values hold nothing else)"},
        {"back now\n", "1: expected 'back'"},
        {"expect node MainScene\n", "1: expected 'expect node \"CLASS\" [COUNT] [z Z]'"},
        {"expect node \"MainScene\" -1\n", "1: expected 'expect node \"CLASS\" [COUNT] [z Z]'"},
        {"expect node \"MainScene\" z\n", "1: expected 'expect node \"CLASS\" [COUNT] [z Z]'"},
        {"expect node \"MainScene\" 1 z 2 3\n", "1: expected 'expect node \"CLASS\" [COUNT] [z Z]'"},
        {"quit now\n", "1: expected 'quit'"},
        {"await\n", "1: expected 'await log|node ...'"},
        {"await music\n", "1: expected 'await log|node ...'"},
        {"await log checkBonusTime\n", "1: expected 'await log \"TEXT\" [SECONDS]'"},
        {"await log \"\"\n", "1: expected 'await log \"TEXT\" [SECONDS]'"},
        {"await log \"judgeFinish\" 0\n", "1: expected 'await log \"TEXT\" [SECONDS]'"},
        {"await log \"judgeFinish\" 2 3\n", "1: expected 'await log \"TEXT\" [SECONDS]'"},
        {"await node GameWinLayer\n", "1: expected 'await node \"CLASS\" [SECONDS]'"},
        {"await node \"GameWinLayer\" soon\n", "1: expected 'await node \"CLASS\" [SECONDS]'"},
        // Numbers out of range: a count of frames or a clock value they make would overflow.
        {"wait 1e308\n", "1: expected 'wait SECONDS' with SECONDS from 0 to 86400"},
        {"wait 86401\n", "1: expected 'wait SECONDS' with SECONDS from 0 to 86400"},
        {"wait -1\n", "1: expected 'wait SECONDS' with SECONDS from 0 to 86400"},
        {"jump 1e308\n", "1: expected 'jump SECONDS' with SECONDS from 0 to 315360000"},
        {"jump 315360001\n", "1: expected 'jump SECONDS' with SECONDS from 0 to 315360000"},
        {"swipe 1 2 3 4 1e9\n", "1: expected 'swipe X1 Y1 X2 Y2 [SECONDS]' with SECONDS from 0 to 86400"},
        {"expect ended 1e12\n", "1: expected 'expect ended [SECONDS]' with SECONDS from 0 to 86400"},
        {"await log \"judgeFinish\" 1e300\n",
         "1: expected 'await log \"TEXT\" [SECONDS]' with SECONDS from 0 to 86400"},
        {"tap 1e308 2\n", "1: expected 'tap X Y'"},
        {"click 1 -1e39\n", "1: expected 'click X Y'"},
        {"drag 1 2 3 1e40\n", "1: expected 'drag X1 Y1 X2 Y2 [SECONDS]'"},
        {"touch down 1e39 1\n", "1: expected 'touch down|move|up X Y'"},
        {"tilt 0 0 1e308\n", "1: expected 'tilt X Y Z'"},
    };
    // Each case gets a fresh script, so nothing carries over from an earlier case.
    for (const auto& c : cases) {
        GameScript script;
        // parse returns false on the first malformed line.
        EXPECT_FALSE(script.parse(c.text)) << c.text;
        EXPECT_EQ(script.error(), c.error);
        // The first case had already read "frames 1" before failing, yet the list is empty. A
        // failed parse therefore keeps none of the commands it read.
        EXPECT_TRUE(script.commands().empty()) << "nothing of a malformed script runs";
    }
}

}  // namespace
}  // namespace engine
