// The command line as the content build uses it: files in and out, JSON on stdout, and the exit
// status that tells a clean lint from findings and from input that cannot be read.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using engine::test::fileExists;
using engine::test::readTextFile;
using engine::test::TemporaryDirectory;
using engine::test::writeTextFile;

// The status stays -1 when the pipe cannot be opened or the tool does not exit normally.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Standard error is dropped, or read instead of standard output with `errors`.
ToolRun run(const std::string& arguments, bool errors = false) {
    ToolRun r;
    // Redirections apply left to right. With errors, "2>&1" first points stderr at the pipe, and
    // then ">/dev/null" sends stdout away, so only stderr is captured. The arguments pass through
    // the shell unquoted.
    const std::string command =
        std::string(CCBTOOL_PATH) + " " + arguments + (errors ? " 2>&1 >/dev/null" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buffer[4096];
    size_t n;
    // Reads until fread returns 0 at end of input.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        r.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status. A tool killed by a signal gives -1 rather than an exit code.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kFixture = std::string(CCBTOOL_FIXTURES) + "every_type.json";

TEST(ccbtool, WriteThenDumpGivesTheDescriptionBack) {
    TemporaryDirectory dir;
    // The directory path is joined directly to the file name, so it must end with a separator.
    const std::string file = dir.path() + "every_type.ccbi";
    ASSERT_EQ(run("write " + kFixture + " " + file).status, 0);
    const auto bytes = readTextFile(file);
    ASSERT_TRUE(bytes.has_value());
    // A scene file must start with the four bytes "ibcc". No .tmp file may remain beside the
    // output.
    EXPECT_EQ(bytes->compare(0, 4, "ibcc"), 0);
    EXPECT_FALSE(fileExists(file + ".tmp"));

    const ToolRun dumped = run("dump " + file);
    EXPECT_EQ(dumped.status, 0);
    // The dump must reproduce the fixture byte for byte, so the fixture is kept in exactly the
    // dump's format.
    EXPECT_EQ(dumped.out, readTextFile(kFixture).value_or(""));
}

// The statuses are 0 for a clean lint, 1 for findings (here the unknown name "colour"), and 2 for
// input or a command line that cannot be read.
TEST(ccbtool, ExitStatusTellsCleanFromFindingsFromBadInput) {
    TemporaryDirectory dir;
    const std::string clean = dir.path() + "clean.json";
    const std::string finding = dir.path() + "finding.json";
    const std::string broken = dir.path() + "broken.json";
    ASSERT_TRUE(writeTextFile(clean, R"({"root": {"class": "CCLayerColor", "properties": [
        {"name": "color", "type": "Color3", "value": [255, 0, 0]}]}})"));
    ASSERT_TRUE(writeTextFile(finding, R"({"root": {"class": "CCLayerColor", "properties": [
        {"name": "colour", "type": "Color3", "value": [255, 0, 0]}]}})"));
    ASSERT_TRUE(writeTextFile(broken, R"({"root": {"class": )"));

    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"lint " + clean, 0},      {"lint " + finding, 1},
        {"lint " + broken, 2},     {"lint " + dir.path() + "missing.json", 2},
        {"lint --layer-class", 2}, {"write " + broken + " " + dir.path() + "out.ccbi", 2},
        {"dump " + clean, 2},  // not a scene file
        {"frobnicate", 2},         {"", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments).status, c.status) << c.arguments;
    }
    // A write that fails leaves no output file behind.
    EXPECT_FALSE(fileExists(dir.path() + "out.ccbi"));
}

TEST(ccbtool, HelpListsEveryCommandAndOptionAndABadCommandLineGetsOneLine) {
    // Help goes to stdout with status 0, whether asked for on its own or after a command.
    for (const char* asked : {"--help", "-h", "lint --help"}) {
        const ToolRun help = run(asked);
        EXPECT_EQ(help.status, 0) << asked;
        for (const char* item : {"write", "dump", "lint", "--layer-class", "--help"}) {
            EXPECT_NE(help.out.find(item), std::string::npos) << item;
        }
    }
    for (const char* arguments : {"", "frobnicate", "lint --layer-class", "lint --colour x.json", "lint a.json b.json",
                                  "write only.json", "dump", "dump --verbose x.ccbi"}) {
        const ToolRun refused = run(arguments, true);
        EXPECT_EQ(refused.status, 2) << arguments;
        // rfind with position 0 checks that the line starts with "ccbtool: ". Counting newlines
        // then requires exactly one line on stderr.
        EXPECT_EQ(refused.out.rfind("ccbtool: ", 0), 0u) << refused.out;
        EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << refused.out;
    }
}

TEST(ccbtool, LintReadsSceneFilesAsWellAsDescriptions) {
    TemporaryDirectory dir;
    const std::string json = dir.path() + "screen.json";
    const std::string file = dir.path() + "screen.ccbi";
    ASSERT_TRUE(writeTextFile(json, R"({"root": {"class": "GameLayer", "properties": [
        {"name": "moves", "type": "Integer", "value": 20}]}})"));
    ASSERT_EQ(run("write " + json + " " + file).status, 0);

    // A finding is prefixed by the linted file's path, here the .ccbi file written above.
    const ToolRun unknownClass = run("lint --layer-class OtherLayer " + file);
    EXPECT_EQ(unknownClass.status, 1);
    EXPECT_NE(unknownClass.out.find(file + ": root: class 'GameLayer' has no loader"), std::string::npos)
        << unknownClass.out;
    const ToolRun registered = run("lint --layer-class GameLayer " + file);
    EXPECT_EQ(registered.status, 0) << registered.out;
    // A clean lint prints nothing at all.
    EXPECT_TRUE(registered.out.empty());
    // Without --layer-class the file's root class is the layer class its screen registers.
    const ToolRun plain = run("lint " + file);
    EXPECT_EQ(plain.status, 0) << plain.out;
}

// Without --layer-class, screens.json beside the file names its layer class; the root's class is
// taken only for a file it does not list.
TEST(ccbtool, LintTakesTheLayerClassFromScreensJsonBesideTheFile) {
    TemporaryDirectory dir;
    // screens.json maps the name "Listed" to ListedLayer. Listed.json's root class MisnamedLayer
    // is then linted as a class with no loader.
    ASSERT_TRUE(writeTextFile(dir.path() + "screens.json", R"({"screens": {"Listed": "ListedLayer"}})"));
    ASSERT_TRUE(writeTextFile(dir.path() + "Listed.json", R"({"root": {"class": "MisnamedLayer"}})"));
    ASSERT_TRUE(writeTextFile(dir.path() + "Unlisted.json", R"({"root": {"class": "UnlistedLayer"}})"));
    const ToolRun listed = run("lint " + dir.path() + "Listed.json");
    EXPECT_EQ(listed.status, 1);
    EXPECT_NE(listed.out.find("root: class 'MisnamedLayer' has no loader"), std::string::npos) << listed.out;
    // Unlisted.json has no entry, so its root class UnlistedLayer is taken as the layer class, and
    // the lint comes out clean.
    EXPECT_EQ(run("lint " + dir.path() + "Unlisted.json").status, 0);
}

// The project's own scene descriptions lint clean with the plain command.
TEST(ccbtool, TheProjectsSceneFilesLintCleanWithThePlainCommand) {
    // CCBTOOL_SCENES is joined directly to each name, so it must end with a separator.
    const std::string scenes = std::string(CCBTOOL_SCENES);
    for (const char* name :
         {"MainScene", "LevelLayer", "GameScene", "LevelDetailLayer", "GameWinLayer", "GameFailLayer", "GameBack",
          "GameSetting", "AddHeartLayer", "GetCoinsLayout", "NoCoinsLayout", "GetFreeCoinsLayout"}) {
        const ToolRun lint = run("lint " + scenes + name + ".json");
        EXPECT_EQ(lint.status, 0) << name << ": " << lint.out;
        EXPECT_TRUE(lint.out.empty()) << lint.out;
    }
}

// The reader refuses a file that nests itself, directly or through others, and a nesting deeper
// than 16 files; the lint follows the nested files beside the linted one and says so.
TEST(ccbtool, LintReportsNestingCyclesAndDepth) {
    TemporaryDirectory dir;
    // Builds a description whose one child is a CCBFile nesting the given scene file.
    const auto nesting = [](const std::string& nested) {
        return R"({"root": {"class": "CCNode", "children": [{"class": "CCBFile", "properties": [
            {"name": "ccbFile", "type": "SceneFile", "value": ")" +
               nested + R"("}]}]}})";
    };
    ASSERT_TRUE(writeTextFile(dir.path() + "Self.json", nesting("Self.ccbi")));
    ASSERT_TRUE(writeTextFile(dir.path() + "A.json", nesting("B.ccbi")));
    ASSERT_TRUE(writeTextFile(dir.path() + "B.json", nesting("A.ccbi")));
    // B is also written as a scene file: it is found before its description.
    ASSERT_EQ(run("write " + dir.path() + "B.json " + dir.path() + "B.ccbi").status, 0);
    // This writes L0 to L16, each nesting the next file. L17 nests nothing.
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(writeTextFile(dir.path() + "L" + std::to_string(i) + ".json",
                                  nesting("L" + std::to_string(i + 1) + ".ccbi")));
    }
    ASSERT_TRUE(writeTextFile(dir.path() + "L17.json", R"({"root": {"class": "CCNode"}})"));

    const ToolRun self = run("lint " + dir.path() + "Self.json");
    EXPECT_EQ(self.status, 1);
    EXPECT_NE(self.out.find("root.children[0].properties[0]: nested scene file 'Self.ccbi' comes back to a file it "
                            "is nested in (Self.json -> Self.ccbi)"),
              std::string::npos)
        << self.out;
    const ToolRun cycle = run("lint " + dir.path() + "A.json");
    EXPECT_EQ(cycle.status, 1);
    EXPECT_NE(cycle.out.find("(A.json -> B.ccbi -> A.ccbi)"), std::string::npos) << cycle.out;
    // From L0, the chain L0 to L17 is 18 files, which is over the limit of 16.
    const ToolRun deep = run("lint " + dir.path() + "L0.json");
    EXPECT_EQ(deep.status, 1);
    EXPECT_NE(deep.out.find("nested scene files go deeper than 16 files"), std::string::npos) << deep.out;
    // Fifteen levels below a file are fine.
    const ToolRun fits = run("lint " + dir.path() + "L2.json");
    EXPECT_EQ(fits.status, 0) << fits.out;
}

}  // namespace
