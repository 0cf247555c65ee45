// Makes the levels: tutorial boards for levels 1 to 4 (every candy fixed, so each hand move of the
// guide is a valid swap on every seed), and for the others a layout on a difficulty schedule
// (board shape, targets, and the pieces each stage of the game brings in: eggs from level 8,
// cookies from 14, stones from 22, boxes from 41, ice from 81, sleeping candies from 92, banded
// stones from 101). Calibration then plays each level with the greedy bot and sets the moves and
// star thresholds so that the bot's win rate lands in the level's band.
#pragma once

#include "BoardMap.h"
#include "StageItem.h"

#include <string>

class LevelGenerator {
public:
    struct Level {
        StageItem stage;
        BoardMap map;
    };
    // Win-rate band of the greedy bot, in percent, and the rate calibration aims at.
    struct Band {
        int low;
        int high;
        int aim;
    };

    static Band band(int level);
    // The uncalibrated level (moves and stars still to be set).
    static Level layout(int level, int variant = 0);
    // Sets moves and stars from `seeds` greedy games; false with a note when no move count lands
    // in the band (the caller may try another variant).
    static bool calibrate(int level, Level& out, int seeds, int threads, std::string* note);
};
