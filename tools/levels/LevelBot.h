// Plays a level through the board model on the virtual clock, as a player would: it waits for the
// opening, follows the tutorial hand where a guide shows one, and otherwise picks a swap by its
// policy, until the level is judged. It reports the result and everything that would leave a
// player stuck (a soft-lock): a board that never comes to rest or shuffles for ever, a playable
// cell that stays empty at rest, a target that can no longer be reached, a tutorial hand move that
// is not a valid swap.
#pragma once

#include "BoardMap.h"
#include "StageItem.h"

#include <cstdint>
#include <string>
#include <vector>

class LevelBot {
public:
    enum Policy {
        POLICY_RANDOM,   // any swap that makes a run
        POLICY_GREEDY,   // the swap whose runs do most for the unmet targets
        POLICY_ROLLOUT,  // the greedy move whose short greedy continuations score best
    };
    static const char* policyName(Policy policy);
    static bool policyFromName(const std::string& name, Policy* policy);

    struct Game {
        bool won = false;
        int percent = 0;  // at the judging (zero moves left)
        int movesUsed = 0;
        int shuffles = 0;
        int longestCascade = 0;  // the highest combo number a run reached
        // The move (1-based) after which every target was complete, 0 when never.
        int completedAt = 0;
        // The result in percent after each move, index 0 after the first.
        std::vector<int> percentAfter;
        std::string softLock;  // empty when none
    };

    // Plays one game with the board seeded by `seed`. With moves > 0 the stage's move count is
    // replaced (the calibration plays long games and reads the results at every move).
    static Game play(const StageItem& stage, const BoardMap& map, Policy policy, uint32_t seed, int moves = 0);

    struct Report {
        int games = 0;
        int wins = 0;
        int softLocks = 0;
        std::string firstSoftLock;
        int maxShuffles = 0;
        int totalShuffles = 0;
        int longestCascade = 0;
        long totalMoves = 0;
        // The result in percent at zero moves: lowest, 10th, 50th and 90th percentile, highest.
        int percentile[5] = {};
        double winRate() const { return games ? 100.0 * wins / games : 0.0; }
    };
    // Plays seeds first .. first + count - 1 on up to `threads` threads.
    static Report run(const StageItem& stage, const BoardMap& map, Policy policy, uint32_t firstSeed, int count,
                      int threads = 1);
    static Report summarise(const std::vector<Game>& games);
};
