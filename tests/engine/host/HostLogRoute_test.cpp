// The log file of a run: the previous run's log is kept beside it, and a long run's log stays
// within its bound, keeping its latest lines. A log that is not kept leaves the terminal to the
// program's own output. A log in the data folder the run holds stays in that folder.
#include "HostLogRoute.h"

#include "HostFiles.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

using namespace engine;
using host::LogRoute;

namespace {

TEST(LogRoute, ThePreviousRunsLogIsKeptAndALongRunsLogStaysWithinItsBound) {
    test::TemporaryDirectory dir;
    const std::string file = dir.path() + "game.log";
    ASSERT_TRUE(test::writeTextFile(file, "Engine: the previous run\n"));

    // Standard output goes to the file while the route is open: nothing is checked before it
    // is closed, so that no test output lands in the log.
    constexpr off_t kLimit = 16 * 1024;
    const int lines = 2000;  // about five times the bound
    std::string problem;
    {
        LogRoute route(kLimit);
        problem = route.open(file, {});
        for (int i = 0; i < lines; ++i) {
            std::printf("Engine: map: page %d of the run, a line as the map writes every second\n", i);
            std::fflush(stdout);
            route.keepWithinLimit();
        }
        route.say("headless: drew %d frames", lines);
        route.close();
    }
    ASSERT_EQ(problem, "");

    EXPECT_EQ(test::readTextFile(file + ".1").value_or("(missing)"), "Engine: the previous run\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_LE(info.st_size, kLimit + 200);
    const std::string log = test::readTextFile(file).value_or("");
    EXPECT_EQ(log.rfind("log: the log reached 16 KB and was emptied (", 0), 0u) << log.substr(0, 200);
    EXPECT_NE(log.find("Engine: map: page 1999 of the run"), std::string::npos);
    EXPECT_EQ(log.find("Engine: map: page 0 of the run"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - std::string("headless: drew 2000 frames\n").size()),
              "headless: drew 2000 frames\n");
}

// The log in the data folder the run holds (as the game keeps it by default), with the folder
// renamed away and its name linked to an unrelated folder before the log is opened, and renamed
// again while the log is being written: the previous log is moved aside, the new one made and
// emptied past its bound in the held folder, and the unrelated folder, with a player's own logs at
// those names, keeps every byte.
TEST(LogRoute, TheLogOfAHeldFolderStaysInItWhenItsNameLeadsElsewhere) {
    struct Case {
        const char* name;
        const char* previousLog;  // the held folder's log of the previous run; null for none
    };
    for (const Case& c : {Case{"a first run", nullptr}, Case{"a run after another", "Engine: the previous run\n"}}) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory dir;
        const std::string held = dir.path() + "held/";
        const std::string unrelated = dir.path() + "unrelated/";
        const std::string link = dir.path() + "data";
        ASSERT_TRUE(test::writeTextFile(held + "UserDefaults.plist", "the player's save"));
        if (c.previousLog != nullptr) ASSERT_TRUE(test::writeTextFile(held + "game.log", c.previousLog));
        ASSERT_TRUE(test::writeTextFile(unrelated + "game.log", "another program's log\n"));
        ASSERT_TRUE(test::writeTextFile(unrelated + "game.log.1", "another program's earlier log\n"));
        ASSERT_EQ(::symlink(held.c_str(), link.c_str()), 0);
        const int heldFd = ::open(link.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(heldFd, 0);
        host::declareDataFolder(link + "/", heldFd);
        ::close(heldFd);
        const std::string moved = dir.path() + "moved/";
        ASSERT_EQ(::rename(held.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::unlink(link.c_str()), 0);
        ASSERT_EQ(::symlink(unrelated.c_str(), link.c_str()), 0);
        const std::map<std::string, std::string> unrelatedBefore = test::tree(unrelated);

        // Nothing is checked while standard output is the log.
        constexpr off_t kLimit = 4 * 1024;
        const std::string movedAgain = dir.path() + "moved-again/";
        std::string problem;
        bool renamedAgain = false;
        {
            LogRoute route(kLimit);
            problem = route.open(link + "/game.log", {link + "/UserDefaults.plist"});
            for (int i = 0; i < 200; ++i) {
                if (i == 100) renamedAgain = ::rename(moved.c_str(), movedAgain.c_str()) == 0;
                std::printf("Engine: map: page %d of the run, a line as the map writes every second\n", i);
                std::fflush(stdout);
                route.keepWithinLimit();
            }
            route.say("headless: drew 200 frames");
            route.close();
        }
        host::declareDataFolder("", -1);
        ASSERT_EQ(problem, "");
        ASSERT_TRUE(renamedAgain);

        EXPECT_TRUE(test::tree(unrelated) == unrelatedBefore) << "the unrelated folder changed";
        std::map<std::string, std::string> heldAfter = test::tree(movedAgain);
        EXPECT_EQ(heldAfter.size(), c.previousLog != nullptr ? 3u : 2u);
        EXPECT_EQ(heldAfter["UserDefaults.plist"], "the player's save");
        if (c.previousLog != nullptr) EXPECT_EQ(heldAfter["game.log.1"], c.previousLog);
        const std::string& log = heldAfter["game.log"];
        EXPECT_LE(log.size(), static_cast<size_t>(kLimit) + 200);
        EXPECT_EQ(log.rfind("log: the log reached 4 KB and was emptied (", 0), 0u) << log.substr(0, 200);
        EXPECT_NE(log.find("Engine: map: page 199 of the run"), std::string::npos);
        EXPECT_NE(log.find("headless: drew 200 frames\n"), std::string::npos);
    }
}

// A log nobody reads (a benchmark's): it goes nowhere, and what the program writes on the
// terminal alone (its figures) still reaches the terminal's standard output, before and after
// the log's lines.
TEST(LogRoute, ALogDiscardedLeavesTheTerminalToTheProgramsOwnLines) {
    test::TemporaryDirectory dir;
    const std::string terminal = dir.path() + "terminal.txt";
    // A file stands in for the terminal: the test's standard output points at it until the end.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(::dup2(file, STDOUT_FILENO), 0);
    ::close(file);
    bool discarded = false;
    bool apart = false;
    {
        LogRoute route;
        std::fprintf(route.terminal(), "figure: before the route\n");
        discarded = route.discard();
        apart = route.terminal() != stdout;
        std::printf("Engine: a line of the log\n");
        std::fflush(stdout);
        std::fprintf(route.terminal(), "figure: 1.5 ms\n");
        route.close();
        std::printf("figure: after the route\n");
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_TRUE(discarded);
    EXPECT_TRUE(apart);
    EXPECT_EQ(test::readTextFile(terminal).value_or("(missing)"),
              "figure: before the route\nfigure: 1.5 ms\nfigure: after the route\n");
}

}  // namespace
