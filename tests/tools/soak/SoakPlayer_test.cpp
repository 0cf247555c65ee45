#include "SoakPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> reportLines(const SoakPlayer::Figures& figures) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    SoakPlayer::printReport(figures, out);
    std::fclose(out);
    std::vector<std::string> lines;
    std::istringstream in(std::string(text, size));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::free(text);
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines) {
        if (line == wanted) return true;
    }
    return false;
}

// A run without a life-cycle event or a visit to the level map says so: each list says "none".
TEST(SoakPlayerTest, AnEmptyListSaysNone) {
    const std::vector<std::string> lines = reportLines(SoakPlayer::Figures{});
    EXPECT_TRUE(hasLine(lines, "soak: life-cycle events: none"));
    EXPECT_TRUE(hasLine(lines, "soak: live engine objects on the level map, at most every 5 virtual minutes: none"));
}

// A long run's report, with the widest figures an hour gives and more map samples than one line
// holds: every line of its own fits 80 columns, and the lists carry on over lines that keep every
// item in order.
TEST(SoakPlayerTest, EachLineOfALongRunFitsEightyColumns) {
    SoakPlayer::Figures figures;
    figures.framesDrawn = 1234567;
    figures.virtualSeconds = 36000;
    figures.playSeconds = 35000;
    figures.objectsAtStart = 9876;
    figures.objectsAtEnd = 9920;
    for (unsigned int i = 0; i < 24; ++i) figures.mapSamples.push_back(10000 + i);
    figures.peakResidentKiB = 123456789;
    figures.levelsStarted = 9999;
    figures.wins = 9999;
    figures.losses = 9999;
    figures.movesPlayed = 999999;
    figures.highestLevel = 120;
    figures.purchases = 9999;
    figures.lifeCycleEvents = {{"background", 9999}, {"memory-warning", 9999}, {"resign", 9999}};
    figures.absentDeviceLines = 99;
    const std::vector<std::string> lines = reportLines(figures);
    const std::string heading = "soak: live engine objects on the level map, at most every 5 virtual minutes:";
    const std::string carried = "soak:  ";
    std::string samples;
    bool inList = false;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.rfind(heading, 0) == 0) {
            samples += line.substr(heading.size());
            inList = true;
        } else if (inList && line.rfind(carried + " ", 0) == 0) {
            samples += line.substr(carried.size());
        } else {
            inList = false;
        }
    }
    std::string wanted;
    for (unsigned int count : figures.mapSamples) wanted += " " + std::to_string(count);
    EXPECT_EQ(samples, wanted);
    EXPECT_TRUE(hasLine(lines, "soak: life-cycle events: background 9999 memory-warning 9999 resign 9999"));
    EXPECT_TRUE(hasLine(lines, "soak: 36000 virtual seconds (35000 of play), 1234567 frames drawn"));
}

}  // namespace
