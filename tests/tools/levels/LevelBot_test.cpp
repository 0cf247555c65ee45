// The bot: it follows a tutorial's hand, plays levels to their judgement, and reports the
// soft-locks a player would meet.
#include "LevelBot.h"
#include "LevelGenerator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

StageItem stage(int id, int moves, int colourTarget) {
    StageItem s;
    s.stageID = id;
    s.move = moves;
    s.oneStar = 100;
    s.twoStar = 120;
    s.threeStar = 150;
    s.candy = "1,2,3,4,5";
    s.target[0] = colourTarget;
    return s;
}

BoardMap mapOf(const char* text) {
    BoardMap map;
    EXPECT_TRUE(BoardMap::fromText(text, &map));
    return map;
}

const char* kFull =
    "S S S S S S S S\n* * * * * * * *\n* * * * * * * *\n* * * * * * * *\n"
    "* * * * * * * *\n* * * * * * * *\n* * * * * * * *\nE E E E E E E E\n";

TEST(LevelBot, PlaysEveryPolicyToTheJudgement) {
    for (auto policy : {LevelBot::POLICY_RANDOM, LevelBot::POLICY_GREEDY, LevelBot::POLICY_ROLLOUT}) {
        LevelBot::Game g = LevelBot::play(stage(30, 8, 6), mapOf(kFull), policy, 3);
        EXPECT_EQ(g.softLock, "") << LevelBot::policyName(policy);
        EXPECT_EQ(g.movesUsed, 8);
        EXPECT_EQ(g.percentAfter.size(), 8u);
        EXPECT_GE(g.longestCascade, 1);
        EXPECT_EQ(g.won, g.percent >= 100);
    }
    // Long games tell the result at every shorter move count: the same seed with fewer moves
    // plays the same first moves.
    LevelBot::Game longGame = LevelBot::play(stage(30, 8, 200), mapOf(kFull), LevelBot::POLICY_GREEDY, 5, 20);
    LevelBot::Game shortGame = LevelBot::play(stage(30, 8, 200), mapOf(kFull), LevelBot::POLICY_GREEDY, 5);
    EXPECT_EQ(longGame.percentAfter[7], shortGame.percent);
}

TEST(LevelBot, GreedyBeatsRandomOnTargets) {
    LevelBot::Report greedy = LevelBot::run(stage(30, 15, 30), mapOf(kFull), LevelBot::POLICY_GREEDY, 1, 30, 2);
    LevelBot::Report random = LevelBot::run(stage(30, 15, 30), mapOf(kFull), LevelBot::POLICY_RANDOM, 1, 30, 2);
    EXPECT_EQ(greedy.games, 30);
    EXPECT_GT(greedy.percentile[2], random.percentile[2]);
    EXPECT_LE(greedy.percentile[0], greedy.percentile[1]);
    EXPECT_LE(greedy.percentile[3], greedy.percentile[4]);
}

TEST(LevelBot, FollowsTheTutorialHand) {
    LevelGenerator::Level l = LevelGenerator::layout(1);
    l.stage.move = 12;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        LevelBot::Game g = LevelBot::play(l.stage, l.map, LevelBot::POLICY_RANDOM, seed);
        EXPECT_EQ(g.softLock, "") << "seed " << seed;
    }
    // On a board not made for it the hand's swap makes no run: the guide skips that step instead of
    // demonstrating a move the player cannot make, so no game locks.
    LevelBot::Report r = LevelBot::run(stage(2, 10, 10), mapOf(kFull), LevelBot::POLICY_GREEDY, 1, 10);
    EXPECT_EQ(r.softLocks, 0) << r.firstSoftLock;
}

TEST(LevelBot, ReportsAHoleNothingFills) {
    // Column 1 has no START marker: nothing new ever falls into it.
    const char* noSpawn =
        "S * S S S S S S\n* * * * * * * *\n* * * * * * * *\n* * * * * * * *\n"
        "* * * * * * * *\n* * * * * * * *\n* * * * * * * *\nE E E E E E E E\n";
    LevelBot::Report r = LevelBot::run(stage(30, 30, 200), mapOf(noSpawn), LevelBot::POLICY_RANDOM, 1, 5);
    EXPECT_GT(r.softLocks, 0);
    EXPECT_NE(r.firstSoftLock.find("a hole nothing fills at (1,"), std::string::npos) << r.firstSoftLock;
}

TEST(LevelBot, ReportsACookieTargetThatCanNoLongerBeMet) {
    StageItem s = stage(30, 10, 10);
    s.target[7] = 3;  // the map has two cookies
    const char* twoCookies =
        "S S S S S S S S\n* * * * * * * *\n* * * * * * * *\n* * X * * X * *\n"
        "* * * * * * * *\n* * * * * * * *\n* * * * * * * *\nE E E E E E E E\n";
    LevelBot::Game g = LevelBot::play(s, mapOf(twoCookies), LevelBot::POLICY_GREEDY, 1);
    EXPECT_EQ(g.softLock, "the cookie target can no longer be met");
}

}  // namespace
