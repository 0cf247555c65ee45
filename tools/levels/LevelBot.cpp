// The level bot: one board world per game, played swap by swap on the virtual animator.
#include "LevelBot.h"

#include "BoardModel.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostRandom.h"
#include "MemoryUserDefaults.h"
#include "VirtualAnimator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The board's log lines are not needed; formatting them is cost enough.
class SilentLog final : public GameLog {
public:
    void write(const std::string&) override {}
};
// The one silent log shared by every game on every thread; play and run pass its address to
// setGameLog once, guarded by g_logOnce.
SilentLog g_silentLog;
std::once_flag g_logOnce;

// Follows the sounds to learn how deep the cascades went.
class BotListener final : public BoardListener {
public:
    // Only file names of the pop form count, and the number after pop is taken as the cascade
    // depth. The listener keeps the largest seen over the whole session, so pop2, then pop4, then
    // pop3 leaves 4. Any other sound makes sscanf return 0 and changes nothing.
    void playEffect(const std::string& file) override {
        int n = 0;
        if (std::sscanf(file.c_str(), "sounds/pop%d.wav", &n) == 1) longestCascade = std::max(longestCascade, n);
    }
    int longestCascade = 0;
};

// One level being played: the board and everything it talks to.
class Session {
public:
    // The services hold pointers to this Session's own members, so the board must not outlive the
    // Session and the Session must stay where it was built. The rollout relies on building fresh
    // Sessions with the same stage, map and seed and replaying the swaps played so far.
    Session(const StageItem& stage, const BoardMap& map, uint32_t seed) : random(seed) {
        BoardServices services;
        services.animator = &animator;
        services.listener = &listener;
        services.gameData = &data;
        services.analytics = &analytics;
        services.random = &random;
        board = std::make_unique<BoardModel>(services);
        loaded = board->loadLevel(stage, map);
        // On a failed load the constructor stops before onEnter and settle, and play reports the
        // failure through loaded.
        if (!loaded) return;
        board->onEnter();
        // Runs the opening to rest, so shufflesThisMove already holds the opening's shuffles when
        // play first reads it.
        settle();
    }

    // Runs the board until it rests; false when it never does (a cascade or shuffle loop).
    bool settle() {
        // Shuffles are counted as ShuffleTip sequences the animator has recorded so far. The
        // difference across this run is the move's count: 3 before and 5 after sets
        // shufflesThisMove to 2.
        size_t before = shuffleCount();
        bool idle = animator.runUntilIdle(120.0f);
        shufflesThisMove = static_cast<int>(shuffleCount() - before);
        return idle;
    }

    // Counts over every sequence recorded since the Session began, so each call walks the whole
    // history.
    size_t shuffleCount() const {
        return static_cast<size_t>(
            std::count_if(animator.sequences.begin(), animator.sequences.end(),
                          [](const auto& s) { return s.sequence == BoardSequence::ShuffleTip; }));
    }

    // Swipes from the first cell toward the second; false when no swap started.
    bool swipe(const BoardSwap& s) {
        // The touch begins on the first cell. The two points handed to touchMoved differ by 60
        // along the swap's axis, with the sign of the direction: for (2,4) to (3,4), dx is 60 and
        // dy is 0.
        board->touchBegan(s.x1, s.y1);
        float dx = s.x2 > s.x1 ? 60.0f : s.x2 < s.x1 ? -60.0f : 0.0f;
        float dy = s.y2 > s.y1 ? 60.0f : s.y2 < s.y1 ? -60.0f : 0.0f;
        board->touchMoved(BoardPoint{100 + dx, 100 + dy}, BoardPoint{100, 100});
        // isFinish is read as the sign that a swap started; play treats false as a soft-lock.
        return board->isFinish;
    }

    // Also true when there are no slots, since all_of over an empty range is true.
    bool allComplete() const {
        return std::all_of(board->slots.begin(), board->slots.end(),
                           [](const SlotItem& s) { return s.collected >= s.required; });
    }

    MemoryUserDefaults store;
    GameData data{&store};
    GameAnalyticsRecorder analytics{nullptr, "bot"};
    engine::host::SeededRandom random;
    VirtualAnimator animator;
    BotListener listener;
    std::unique_ptr<BoardModel> board;
    bool loaded = false;
    int shufflesThisMove = 0;
};

// A plain copy of a piece, so scoreSwap can swap cells without touching the board; present stays
// false where candyAt gave nothing.
struct Cell {
    int type = 0;
    int value = 0;
    bool present = false;
};

// Types 1 to 6 match on type alone, whatever their value; every other type also needs equal
// values. Empty cells match nothing, so runs stop at holes.
bool sameKind(const Cell& a, const Cell& b) {
    if (!a.present || !b.present) return false;
    if (a.type >= 1 && a.type <= 6) return a.type == b.type;
    return a.type == b.type && a.value == b.value;
}

// How much a swap does for the unmet targets, judged on the board as it stands (no cascades).
double scoreSwap(const BoardModel& board, const BoardSwap& s) {
    Cell grid[8][8];
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (const BoardPiece* c = board.candyAt(x, y)) grid[x][y] = Cell{c->type, c->value, true};
        }
    }
    // The swap is made only on the copy. Runs are then found through the two moved cells alone,
    // with no falling pieces and no cascades.
    std::swap(grid[s.x1][s.y1], grid[s.x2][s.y2]);
    // Null off the board, so each run walk below stops at the edge.
    auto at = [&](int x, int y) -> const Cell* { return BoardModel::onBoard(x, y) ? &grid[x][y] : nullptr; };
    // Zero both for types with no slot and for targets already met or passed.
    auto need = [&](int type) {
        int slot = board.getSlotIndex(type);
        if (slot < 0) return 0;
        return std::max(0, board.slots[slot].required - board.slots[slot].collected);
    };

    bool removed[8][8] = {};
    double score = 0;
    // For each swapped cell, l, r, d and u count the matching neighbours to the left, right, below
    // and above in y.
    for (const auto& p : {std::make_pair(s.x1, s.y1), std::make_pair(s.x2, s.y2)}) {
        const Cell& c = grid[p.first][p.second];
        int l = 0, r = 0, d = 0, u = 0;
        while (at(p.first - l - 1, p.second) && sameKind(*at(p.first - l - 1, p.second), c)) ++l;
        while (at(p.first + r + 1, p.second) && sameKind(*at(p.first + r + 1, p.second), c)) ++r;
        while (at(p.first, p.second - d - 1) && sameKind(*at(p.first, p.second - d - 1), c)) ++d;
        while (at(p.first, p.second + u + 1) && sameKind(*at(p.first, p.second + u + 1), c)) ++u;
        // h and v include the cell itself, and a run counts only from three: l=1 and r=1 give h=3,
        // marking x-1 to x+1 as removed.
        int h = 1 + l + r, v = 1 + d + u;
        if (h >= 3) {
            for (int x = p.first - l; x <= p.first + r; ++x) removed[x][p.second] = true;
        }
        if (v >= 3) {
            for (int y = p.second - d; y <= p.second + u; ++y) removed[p.first][y] = true;
        }
        bool colour = c.type >= 1 && c.type <= 6;
        // A colour run of exactly five scores for every plain (value 0) piece of that colour on
        // the board, capped at what the target still needs: 9 on the board with 4 needed adds 24.
        if (colour && (h == 5 || v == 5) && need(c.type) > 0) {
            int all = 0;
            for (auto& col : grid) {
                for (auto& k : col) all += k.present && k.type == c.type && k.value == 0;
            }
            score += 6.0 * std::min(all, need(c.type));
        }
        // A cross of two runs of exactly three earns 8, and a run of four in either direction
        // earns 6.
        if (h == 3 && v == 3) score += 8;
        if (h == 4 || v == 4) score += 6;
        if (c.type == 7 && (h >= 3 || v >= 3) && need(7) > 0) score += 6;
    }
    // Each marked cell is scored once, even when the runs of both swapped cells cover it.
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (!removed[x][y]) continue;
            const Cell& c = grid[x][y];
            // Colour pieces with value 1 earn nothing here; others of a colour whose target is
            // still open earn 10.
            if (c.type >= 1 && c.type <= 6 && c.value != 1 && need(c.type) > 0) {
                const BoardPiece* k = board.candyAt(x, y);
                score += 10.0 + 2.0 * (k ? 0 : 0);
            }
            if (c.type == 7 && c.value == 2 && need(7) > 0) score += 12;
            if (c.value == -1) score += 3;
            // Every removed cell adds 0.5 on top of any other score.
            score += 0.5;
            // What the removal does to its neighbours.
            const int n[4][2] = {{x, y + 1}, {x + 1, y}, {x, y - 1}, {x - 1, y}};
            // A neighbour is scored once for each removed cell beside it, so a piece touching two
            // removed cells counts twice. Type 13 below value 3 earns 6 + 3*value while its target
            // is open (value 2 gives 12), otherwise 1.
            for (const auto& q : n) {
                const Cell* k = at(q[0], q[1]);
                if (!k || !k->present || removed[q[0]][q[1]]) continue;
                if (k->type == 13 && k->value < 3) score += need(13) > 0 ? 6.0 + 3.0 * k->value : 1.0;
                if (k->type >= 100) score += 4;
            }
        }
    }
    // Moves low on the board start more cascades.
    score += 0.3 * (7 - std::min(s.y1, s.y2));
    // Before this, the lower of the two y values added 0.3 for each step below 7, so a swap on
    // rows 2 and 3 gets 1.5.
    return score;
}

// Needs a non-empty swaps, since front() is read. It adds a jitter of 0 to 0.0999 drawn from rng,
// sorts from high to low and returns the top swap. Each call draws one rng value per swap, which
// shifts every later draw.
BoardSwap pickGreedy(const BoardModel& board, const std::vector<BoardSwap>& swaps, engine::host::SeededRandom& rng,
                     std::vector<BoardSwap>* ranked = nullptr) {
    std::vector<std::pair<double, size_t>> scored;
    for (size_t i = 0; i < swaps.size(); ++i) {
        // A small random part breaks ties without a bias toward the left of the board.
        scored.emplace_back(scoreSwap(board, swaps[i]) + (rng.next() % 1000) * 1e-4, i);
    }
    std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Appends the whole order to ranked without clearing it first.
    if (ranked) {
        for (const auto& s : scored) ranked->push_back(swaps[s.second]);
    }
    return swaps[scored.front().second];
}

// Target progress of a position, for comparing rollouts: percent, capped per target.
double progress(const BoardModel& board) {
    double sum = 0;
    for (const SlotItem& s : board.slots) sum += std::min(1.0, s.required ? double(s.collected) / s.required : 1.0);
    return sum;
}

std::string cellText(int x, int y) {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// The board's state after a move has come to rest: a playable cell without a candy, or a target
// that the pieces left can no longer meet.
std::string restProblem(const BoardModel& board, const StageItem& stage) {
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (board.isPlayable(x, y) && !board.candyAt(x, y)) return "a hole nothing fills at " + cellText(x, y);
        }
    }
    int slot = board.getSlotIndex(TYPE_BREAKABLE);
    if (slot >= 0) {
        int left = 0;
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                const BoardPiece* c = board.candyAt(x, y);
                left += c && c->type == TYPE_BREAKABLE;
            }
        }
        const SlotItem& s = board.slots[slot];
        // Cookies never spawn unless the stage draws them.
        bool spawns = stage.candy.find("13") != std::string::npos;
        // Collected plus the cookies left on the board must reach required: 5 collected and 2 left
        // against 8 required fails.
        if (!spawns && s.collected + left < s.required) return "the cookie target can no longer be met";
    }
    return {};
}

}  // namespace

const char* LevelBot::policyName(Policy policy) {
    switch (policy) {
        case POLICY_RANDOM:
            return "random";
        case POLICY_GREEDY:
            return "greedy";
        case POLICY_ROLLOUT:
            return "rollout";
    }
    return "?";
}

// Names must match exactly, case included; when none matches, *policy is left as it was.
bool LevelBot::policyFromName(const std::string& name, Policy* policy) {
    for (Policy p : {POLICY_RANDOM, POLICY_GREEDY, POLICY_ROLLOUT}) {
        if (name == policyName(p)) {
            *policy = p;
            return true;
        }
    }
    return false;
}

LevelBot::Game LevelBot::play(const StageItem& stageIn, const BoardMap& map, Policy policy, uint32_t seed, int moves) {
    std::call_once(g_logOnce, [] { setGameLog(&g_silentLog); });
    // A copy, so the move override never reaches the caller's stage; moves of 0 or less keep
    // stage.move.
    StageItem stage = stageIn;
    if (moves > 0) stage.move = moves;
    Game game;
    Session session(stage, map, seed);
    if (!session.loaded) {
        game.softLock = "the level does not load";
        return game;
    }
    BoardModel& board = *session.board;
    // A random source separate from the board's, so the policy's draws never consume the board's
    // sequence.
    engine::host::SeededRandom rng(seed * 2654435761u + 17);
    std::vector<BoardSwap> played;
    game.shuffles = session.shufflesThisMove;

    // Loops until board.poping is set; every other way out sets softLock and breaks.
    while (!board.poping) {
        if (!board.isSettled()) {
            game.softLock = "the board does not come to rest";
            break;
        }
        std::string problem = restProblem(board, stage);
        if (!problem.empty()) {
            game.softLock = problem;
            break;
        }
        std::vector<BoardSwap> swaps = board.possibleSwaps();
        if (swaps.empty()) {
            game.softLock = "no move and no shuffle";
            break;
        }
        BoardSwap choice{};
        bool chosen = false;
        if (board.guideLayer && board.guideLayer->isGuiding && board.guideLayer->hasItem) {
            const GuideItem& item = board.guideLayer->currentItem;
            if (item.handVisible) {
                // handState 1 pairs the hand cell with x+1 and 2 with y+1; any other value pairs
                // the cell with itself.
                choice = BoardSwap{item.handX, item.handY, item.handX + (item.handState == 1),
                                   item.handY + (item.handState == 2)};
                bool valid = std::any_of(swaps.begin(), swaps.end(), [&](const BoardSwap& s) {
                    return s.x1 == choice.x1 && s.y1 == choice.y1 && s.x2 == choice.x2 && s.y2 == choice.y2;
                });
                if (!valid) {
                    game.softLock = "the tutorial hand move " + cellText(choice.x1, choice.y1) + "-" +
                                    cellText(choice.x2, choice.y2) + " is not a valid swap";
                    break;
                }
                chosen = true;
            }
        }
        if (!chosen) {
            if (policy == POLICY_RANDOM) {
                choice = swaps[rng.next() % swaps.size()];
            } else if (policy == POLICY_GREEDY) {
                choice = pickGreedy(board, swaps, rng);
            } else {
                // Each of the three best greedy moves is tried on a replayed copy of this game and
                // continued greedily for three moves; the best continuation wins.
                std::vector<BoardSwap> ranked;
                // Each candidate is rebuilt from scratch, with every played swap replayed in a new
                // Session, so the cost grows with the game's length. swaps is non-empty here, so
                // ranked holds at least one move.
                pickGreedy(board, swaps, rng, &ranked);
                double best = -1;
                for (size_t i = 0; i < ranked.size() && i < 3; ++i) {
                    Session copy(stage, map, seed);
                    for (const BoardSwap& s : played) {
                        copy.swipe(s);
                        copy.settle();
                    }
                    copy.swipe(ranked[i]);
                    copy.settle();
                    // Each candidate's continuation uses its own fixed seed, made from the game
                    // seed plus the candidate's index.
                    engine::host::SeededRandom local(seed + static_cast<uint32_t>(i));
                    for (int k = 0; k < 3 && !copy.board->poping && copy.board->isSettled(); ++k) {
                        auto next = copy.board->possibleSwaps();
                        if (next.empty()) break;
                        copy.swipe(pickGreedy(*copy.board, next, local));
                        copy.settle();
                    }
                    double value = progress(*copy.board);
                    // A strictly greater value is needed to win, so among equal results the
                    // higher-ranked greedy move is kept. best starts at -1, so the first candidate
                    // always sets choice.
                    if (value > best) {
                        best = value;
                        choice = ranked[i];
                    }
                }
            }
        }
        if (!session.swipe(choice)) {
            game.softLock = "a swap that makes a run did not start at " + cellText(choice.x1, choice.y1);
            break;
        }
        played.push_back(choice);
        bool rested = session.settle();
        game.shuffles += session.shufflesThisMove;
        if (!rested) {
            // More than 10 shuffles during the failed settle is read as endless shuffling;
            // anything else counts as a board that never rests.
            game.softLock =
                session.shufflesThisMove > 10 ? "the board shuffles for ever" : "the board does not come to rest";
            break;
        }
        // Updated only after a move rests, so percentAfter[i] holds the percent after move i+1.
        game.movesUsed = board.usedStep;
        game.percentAfter.push_back(board.percent);
        // Records the first usedStep at which every target is met and is never overwritten;
        // calibrate reads it as the win move.
        if (!game.completedAt && session.allComplete()) game.completedAt = board.usedStep;
        // Ends games that run 50 moves past the stage's count; calibrate ignores exactly this
        // soft-lock text.
        if (board.usedStep > stage.move + 50) {
            game.softLock = "the level is never judged";
            break;
        }
    }
    game.percent = board.percent;
    // A win needs a judged board, every target met and no moves left.
    game.won = board.poping && session.allComplete() && board.leftStep == 0;
    game.longestCascade = session.listener.longestCascade;
    return game;
}

LevelBot::Report LevelBot::summarise(const std::vector<Game>& games) {
    Report r;
    std::vector<int> percents;
    for (const Game& g : games) {
        ++r.games;
        r.wins += g.won;
        if (!g.softLock.empty()) {
            // firstSoftLock keeps the text from the earliest game in vector order, not the first
            // to finish.
            if (!r.softLocks) r.firstSoftLock = g.softLock;
            ++r.softLocks;
        }
        r.maxShuffles = std::max(r.maxShuffles, g.shuffles);
        r.totalShuffles += g.shuffles;
        r.longestCascade = std::max(r.longestCascade, g.longestCascade);
        r.totalMoves += g.movesUsed;
        percents.push_back(g.percent);
    }
    std::sort(percents.begin(), percents.end());
    if (!percents.empty()) {
        const double at[5] = {0, 0.1, 0.5, 0.9, 1.0};
        for (int i = 0; i < 5; ++i) {
            // The nearest rank, rounded: for 11 games the 10th percentile is index 0.1*10+0.5 =
            // 1.5, so 1, and the 90th is 9.5, so 9. With no games every entry stays 0.
            r.percentile[i] = percents[static_cast<size_t>(at[i] * (percents.size() - 1) + 0.5)];
        }
    }
    return r;
}

LevelBot::Report LevelBot::run(const StageItem& stage, const BoardMap& map, Policy policy, uint32_t firstSeed,
                               int count, int threads) {
    std::call_once(g_logOnce, [] { setGameLog(&g_silentLog); });
    std::vector<Game> games(static_cast<size_t>(count));
    std::atomic<int> next{0};
    // Threads share one atomic counter. Each claims the next unplayed index, so every seed is
    // played once and lands at its own index, and the report does not depend on thread timing.
    auto worker = [&] {
        for (int i = next++; i < count; i = next++) {
            games[static_cast<size_t>(i)] = play(stage, map, policy, firstSeed + static_cast<uint32_t>(i));
        }
    };
    std::vector<std::thread> pool;
    // The calling thread is one of the workers, so threads of 1 or less starts no extra thread.
    for (int t = 1; t < std::max(1, threads); ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return summarise(games);
}
