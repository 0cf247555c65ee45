// The game program's options: every option read, and the errors that stop the program before it
// touches anything.
#include "ProgramOptions.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace engine {
namespace {

using Result = ProgramOptionsParser::Result;

// Every option is given once, some as "--seed=42" and some with the value as the next word. The
// script and services files are written into a temporary folder first, because the parser rejects
// either path unless it is a readable file.
TEST(ProgramOptionsTest, ReadsEveryOption) {
    test::TemporaryDirectory dir;
    const std::string script = dir.path() + "run.script";
    const std::string config = dir.path() + "services.json";
    ASSERT_TRUE(test::writeTextFile(script, "frames 1\n"));
    ASSERT_TRUE(test::writeTextFile(config, "{}"));
    ProgramOptionsParser parser;
    // When the result is not Run, the parser's own message is printed beside the failed assertion.
    ASSERT_EQ(
        parser.parse({"--bundle", dir.path(), "--data", "/tmp/state", "--device", "pad", "--headless",
                      "--virtual-clock", "--seed=42", "--script", script, "--screenshots", "/tmp/shots",
                      "--services-config", config, "--journal", "/tmp/journal.jsonl", "--clock-start", "1700003601",
                      "--draw-every-frame", "--log", "/tmp/game.log", "-v"}),
        Result::Run)
        << parser.error();
    const ProgramOptions& o = parser.options();
    EXPECT_EQ(o.bundle, dir.path());
    EXPECT_EQ(o.data, "/tmp/state");
    EXPECT_EQ(o.device.idiom, DeviceIdiom::Pad);
    // The pad device is 768 by 1024 pixels, against the default 640 by 960 checked below.
    EXPECT_EQ(o.device.widthInPixels(), 768);
    EXPECT_EQ(o.device.heightInPixels(), 1024);
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.virtualClock);
    ASSERT_TRUE(o.seed.has_value());
    EXPECT_EQ(*o.seed, 42u);
    EXPECT_EQ(o.script, script);
    EXPECT_EQ(o.screenshots, "/tmp/shots");
    EXPECT_EQ(o.servicesConfig, config);
    EXPECT_EQ(o.journal, "/tmp/journal.jsonl");
    ASSERT_TRUE(o.clockStart.has_value());
    // A value well inside the year-9999 bound, so it is kept exactly as given.
    EXPECT_EQ(*o.clockStart, 1700003601);
    EXPECT_TRUE(o.drawEveryFrame);
    EXPECT_EQ(o.log, "/tmp/game.log");
    EXPECT_TRUE(o.verbose);
}

// One parser serves every call here; each assertion reads only what the latest parse produced.
TEST(ProgramOptionsTest, DefaultsAndDevices) {
    ProgramOptionsParser parser;
    ASSERT_EQ(parser.parse({}), Result::Run);
    EXPECT_EQ(parser.options().device.widthInPixels(), 640);
    EXPECT_EQ(parser.options().device.heightInPixels(), 960);
    EXPECT_FALSE(parser.options().seed.has_value()) << "seeded from the time";
    EXPECT_FALSE(parser.options().drawEveryFrame);
    EXPECT_FALSE(parser.options().verbose) << "a player's terminal shows warnings only";
    EXPECT_TRUE(parser.options().log.empty()) << "the log goes to the data folder";
    ASSERT_EQ(parser.parse({"--verbose"}), Result::Run);
    EXPECT_TRUE(parser.options().verbose);
    ASSERT_EQ(parser.parse({"--device", "phone-tall"}), Result::Run);
    EXPECT_EQ(parser.options().device.heightInPixels(), 1136);
    // A repeated option is not an error: each later value replaces the earlier one, so 1 then 7
    // leaves 7.
    ASSERT_EQ(parser.parse({"--seed", "1", "--seed", "7"}), Result::Run) << "a later value wins";
    EXPECT_EQ(*parser.options().seed, 7u);
    EXPECT_EQ(parser.parse({"--help"}), Result::Help);
    // An unknown option is an error even with --help after it, so asking for help does not hide a
    // mistyped option.
    EXPECT_EQ(parser.parse({"--unknown", "--help"}), Result::Error);
}

// Each wrong command line must give Error and exactly the expected message. The seed's bounds are
// those of a 32-bit unsigned value, so -3 and 4294967296 fail alike. An empty value after "="
// counts as a missing value. Flags refuse any "=value", and "-v=1" is an unknown option rather
// than a flag with a value.
TEST(ProgramOptionsTest, ErrorsNameWhatIsWrong) {
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--fly"}, "unknown option '--fly'"},
        {{"--bundle"}, "option --bundle needs a value"},
        {{"--data="}, "option --data needs a value"},
        {{"--device", "watch"}, "unknown device 'watch' (phone, phone-tall or pad)"},
        {{"--seed", "-3"}, "seed '-3' is not a whole number from 0 to 4294967295"},
        {{"--seed", "4294967296"}, "seed '4294967296' is not a whole number from 0 to 4294967295"},
        {{"--bundle", "/no/such/bundle"}, "bundle folder '/no/such/bundle' does not exist"},
        {{"--script", "/no/such.script"}, "script '/no/such.script' is not a readable file"},
        {{"--services-config", "/no/such.json"}, "services configuration '/no/such.json' is not a readable file"},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--draw-every-frame=1"}, "option --draw-every-frame takes no value"},
        {{"--clock-start", "-1"}, "clock start '-1' is not a whole number of seconds since 1970"},
        {{"--clock-start", "1.5"}, "clock start '1.5' is not a whole number of seconds since 1970"},
        {{"--clock-start", "999999999999"}, "clock start '999999999999' is past the year 9999"},
        {{"--bundle", "/proc/version"}, "bundle '/proc/version' is a file, not a folder: give the bundle's folder"},
        {{"--log"}, "option --log needs a value"},
        {{"-v=1"}, "unknown option '-v=1'"},
        {{"--verbose=yes"}, "option --verbose takes no value"},
    };
    // A fresh parser for each case, so no case sees values left over from an earlier one.
    for (const auto& c : cases) {
        ProgramOptionsParser parser;
        EXPECT_EQ(parser.parse(c.arguments), Result::Error) << c.error;
        EXPECT_EQ(parser.error(), c.error);
    }
}

// --help fits a terminal of 80 columns: each option starts a line of its own, its words go on in
// indented lines, and no line is longer than 80. The data folder's default is the path a run
// without --data uses (the home folder written "~"), shown whole on a line of its own; an
// XDG_DATA_HOME that is not an absolute path does not count.
TEST(ProgramOptionsTest, HelpFitsEightyColumnsAndNamesTheDefaultDataFolder) {
    // The "~" form appears only when XDG_DATA_HOME starts with HOME followed by a path separator.
    // So "/home/player/saves/" shows as "~/saves/match-three/" with no doubled slash.
    // "/home/playerx/share" is shown whole, because "/home/player" is only a text prefix of it.
    const struct {
        const char* home;
        const char* dataHome;  // XDG_DATA_HOME; null: unset
        const char* shown;
    } cases[] = {
        {"/home/player", nullptr, "~/.local/share/match-three/"},
        {"/home/player", "", "~/.local/share/match-three/"},
        {"/home/player", "relative/share", "~/.local/share/match-three/"},
        {"/home/player", "/srv/saves", "/srv/saves/match-three/"},
        {"/home/player", "/home/player/saves/", "~/saves/match-three/"},
        {"/home/player", "/home/playerx/share", "/home/playerx/share/match-three/"},
    };
    // Option names as they begin their help lines; --clock-start and --services-config are matched
    // without a value word.
    const char* options[] = {
        "--bundle DIR",      "--data DIR",     "--device NAME", "--headless",        "--virtual-clock",
        "--seed N",          "--clock-start",  "--script FILE", "--screenshots DIR", "--draw-every-frame",
        "--services-config", "--journal FILE", "--log FILE",    "-v, --verbose",     "--help"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME ") + (c.dataHome ? c.dataHome : "unset"));
        // Both variables are set for this case, and a null dataHome leaves XDG_DATA_HOME unset.
        test::ScopedEnvironment home("HOME", c.home);
        test::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        const std::string usage = ProgramOptionsParser::usage("game");
        ASSERT_FALSE(usage.empty());
        EXPECT_EQ(usage.back(), '\n');
        std::map<std::string, int> starts;  // lines that start with each option
        int dataLines = 0;
        std::istringstream lines(usage);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << line;
            // The default data folder must sit alone on its line, indented by exactly 26 spaces,
            // with nothing after it.
            if (line == std::string(26, ' ') + c.shown) ++dataLines;
            for (const char* option : options) {
                // A prefix test: two spaces, the option, then a space. The trailing space stops
                // one option from matching a longer name that starts with the same text.
                if (line.rfind(std::string("  ") + option + " ", 0) == 0) ++starts[option];
            }
        }
        // Exactly one default-path line, and exactly one starting line for each option, for every
        // environment case.
        EXPECT_EQ(dataLines, 1) << usage;
        for (const char* option : options) EXPECT_EQ(starts[option], 1) << option << "\n" << usage;
    }
}

}  // namespace
}  // namespace engine
