// The run's log lines in bounded memory: a script's expectations count over the whole run however
// many lines have gone by, and only the latest lines are kept.
#include "LogHistory.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

TEST(LogHistory, WatchedTextsAreCountedOverTheWholeRunWhileOnlyTheLatestLinesAreKept) {
    LogHistory log;
    log.watch("map: page");
    log.watch("never written");
    EXPECT_EQ(log.total(), 0u);
    EXPECT_EQ(log.last(), "");

    // Far more text than is kept: an hour of a map that writes a line every second, many times.
    const std::string filler(200, 'x');
    const size_t lines = 3 * LogHistory::kKeptBytes / filler.size();
    for (size_t i = 0; i < lines; ++i) {
        log.add(i % 10 == 0 ? ("map: page " + std::to_string(i)).c_str() : filler.c_str());
    }
    EXPECT_EQ(log.total(), lines);
    EXPECT_EQ(log.count("map: page"), static_cast<int>((lines + 9) / 10)) << "counted over every line";
    EXPECT_EQ(log.count("never written"), 0);
    EXPECT_EQ(log.last(), filler);

    // The kept lines are the latest ones, within the bound, and numbered as in the whole run.
    EXPECT_GT(log.firstKept(), 0u);
    size_t kept = 0;
    for (size_t n = log.firstKept(); n < log.total(); ++n) kept += log.line(n).size();
    EXPECT_LE(kept, LogHistory::kKeptBytes);
    EXPECT_GT(kept, LogHistory::kKeptBytes - 2 * filler.size());
    const size_t lastPage = (lines - 1) / 10 * 10;
    EXPECT_EQ(log.line(lastPage), "map: page " + std::to_string(lastPage));

    // A text nobody watched is looked for among the kept lines only.
    EXPECT_EQ(log.count("map: page 0"), 0);
    EXPECT_EQ(log.count("map: page " + std::to_string(lastPage)), 1);
}

TEST(LogHistory, ALineLongerThanTheBoundIsStillTheLastOne) {
    LogHistory log;
    log.add("short");
    const std::string huge(LogHistory::kKeptBytes + 10, 'y');
    log.add(huge.c_str());
    EXPECT_EQ(log.firstKept(), 1u);
    EXPECT_EQ(log.last(), huge);
}

}  // namespace
