// The log file of a run: the previous run's log is kept beside it, and a long run's log stays
// within its bound, keeping its latest lines. A log that is not kept leaves the terminal to the
// program's own output.
#include "HostLogRoute.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
