// One row of the stage table: the moves, star thresholds, targets and candy list of a level.
#pragma once

#include <string>

struct StageItem {
    int stageID = 0;
    int move = 0;
    int oneStar = 0;
    int twoStar = 0;
    // The progress bar spans threeStar + 20 percent.
    int threeStar = 0;
    // 0 = no target. Entries 0 to 5 ask for colours 1 to 6, entry 6 for eggs, entry 7 for
    // breakable pieces.
    int target[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Comma-separated candy types from which random candies are drawn; empty when none is named.
    std::string candy;
    // 1 unless the stage names another; with 2 one candy in five spawned at a column top sleeps.
    int stageType = 1;
};
