// The level generator and its calibration.
#include "LevelGenerator.h"

#include "BoardPiece.h"
#include "HostRandom.h"
#include "LevelBot.h"
#include "LevelValidator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

// Board shapes, top row first: '#' a playable cell, '.' none.
const char* const kShapes[][8] = {
    {"########", "########", "########", "########", "########", "########", "########", "########"},
    {".######.", "########", "########", "########", "########", "########", "########", ".######."},
    {"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."},
    {"########", "########", "########", "###..###", "###..###", "########", "########", "########"},
    {".######.", ".######.", ".######.", ".######.", ".######.", ".######.", ".######.", ".######."},
    {"########", "########", "########", ".######.", ".######.", "########", "########", "########"},
    {"##.##.##", "########", "########", "########", "########", "########", "########", "########"},
    {"..####..", "..####..", "########", "########", "########", "########", "..####..", "..####.."},
    {"########", "########", "##.##.##", "########", "########", "##.##.##", "########", "########"},
    // Added once every level had to be a board of its own: levels without fixed pieces differ only
    // by their shape.
    {"########", "########", "########", "##.##.##", "##.##.##", "########", "########", "########"},
    {".######.", "########", "########", "###..###", "###..###", "########", "########", ".######."},
    {"#.####.#", "########", "########", "########", "########", "########", "########", "#.####.#"},
    {"########", ".######.", "########", "########", "########", "########", ".######.", "########"},
    {"..####..", "########", "########", "########", "########", "########", "########", "..####.."},
    {"########", "########", "#.####.#", "########", "########", "#.####.#", "########", "########"},
};
constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];

struct Rng {
    explicit Rng(uint32_t seed) : source(seed) {}
    int below(int n) { return n > 0 ? static_cast<int>(source.next() % static_cast<uint32_t>(n)) : 0; }
    engine::host::SeededRandom source;
};

// Marks each column's top playable cell START and its bottom one END.
void addMarkers(BoardMap& map) {
    for (int x = 0; x < 8; ++x) {
        int top = -1, bottom = -1;
        for (int r = 0; r < 8; ++r) {
            if (!map.at(x, r).title) continue;
            if (top < 0) top = r;
            bottom = r;
        }
        if (top < 0) continue;
        map.at(x, top).startProperties = map.at(x, top).start = true;
        map.at(x, bottom).startProperties = map.at(x, bottom).end = true;
    }
}

std::string listText(const std::vector<int>& types) {
    std::string text;
    for (int t : types) text += (text.empty() ? "" : ",") + std::to_string(t);
    return text;
}

// The tutorial boards: the demonstrated candies and the cells that keep the first move's
// cascade away from them, then every other cell drawn so that no run stands at the start.
struct Fixed {
    int x, y, colour;
};
struct Differ {
    int x1, y1, x2, y2;
};

bool tutorialBoard(const std::vector<Fixed>& fixed, const std::vector<Differ>& differ, uint32_t seed, int out[8][8]) {
    Rng rng(seed);
    for (int attempt = 0; attempt < 200000; ++attempt) {
        int g[8][8] = {};
        for (const Fixed& f : fixed) g[f.x][f.y] = f.colour;
        bool ok = true;
        for (int x = 0; x < 8 && ok; ++x) {
            for (int y = 0; y < 8 && ok; ++y) {
                if (g[x][y]) continue;
                std::vector<int> choices;
                for (int c = 1; c <= 5; ++c) {
                    g[x][y] = c;
                    bool run = false;
                    for (int dx = -2; dx <= 0 && !run; ++dx) {
                        if (x + dx >= 0 && x + dx + 2 < 8 && g[x + dx][y] == c && g[x + dx + 1][y] == c &&
                            g[x + dx + 2][y] == c) {
                            run = true;
                        }
                    }
                    for (int dy = -2; dy <= 0 && !run; ++dy) {
                        if (y + dy >= 0 && y + dy + 2 < 8 && g[x][y + dy] == c && g[x][y + dy + 1] == c &&
                            g[x][y + dy + 2] == c) {
                            run = true;
                        }
                    }
                    if (!run) choices.push_back(c);
                }
                if (choices.empty()) {
                    ok = false;
                    break;
                }
                g[x][y] = choices[static_cast<size_t>(rng.below(static_cast<int>(choices.size())))];
            }
        }
        if (!ok) continue;
        for (const Differ& d : differ) ok = ok && g[d.x1][d.y1] != g[d.x2][d.y2];
        if (!ok) continue;
        std::copy(&g[0][0], &g[0][0] + 64, &out[0][0]);
        return true;
    }
    return false;
}

LevelGenerator::Level tutorial(int level) {
    std::vector<Fixed> fixed;
    std::vector<Differ> differ;
    int target[8] = {};
    // Colour A is the one each demonstration removes.
    switch (level) {
        case 1:
            // Swipe (2,4) right: a column of three at x = 3. Then swipe (4,1) up: a row at y = 1.
            for (const Fixed& f : std::initializer_list<Fixed>{
                     {3, 3, 1}, {3, 5, 1}, {2, 4, 1}, {3, 4, 2}, {3, 1, 3}, {5, 1, 3}, {4, 2, 3}, {4, 1, 4}})
                fixed.push_back(f);
            // No candy that lands in column 3 can complete a row, so the first move's cascade stays
            // in that column and the second demonstration stays valid.
            for (int y = 3; y <= 7; ++y) differ.insert(differ.end(), {{1, y, 2, y}, {2, y, 4, y}, {4, y, 5, y}});
            differ.insert(differ.end(), {{3, 6, 3, 7}, {3, 2, 3, 6}, {3, 2, 3, 1}, {4, 3, 4, 2}});
            target[0] = 12;
            target[2] = 12;
            break;
        case 2:
            // Swipe (6,5) right: a column of four at x = 7.
            for (const Fixed& f : std::initializer_list<Fixed>{{7, 3, 1}, {7, 4, 1}, {7, 6, 1}, {6, 5, 1}, {7, 5, 2}})
                fixed.push_back(f);
            target[0] = 15;
            target[1] = 15;
            break;
        case 3:
            // Swipe (3,3) right: a row and a column of three cross at (3,3).
            for (const Fixed& f :
                 std::initializer_list<Fixed>{{1, 3, 1}, {2, 3, 1}, {3, 2, 1}, {3, 4, 1}, {4, 3, 1}, {3, 3, 2}})
                fixed.push_back(f);
            target[0] = 18;
            target[3] = 15;
            break;
        default:
            // Swipe (3,1) up: a row of five at y = 1.
            for (const Fixed& f :
                 std::initializer_list<Fixed>{{1, 1, 1}, {2, 1, 1}, {4, 1, 1}, {5, 1, 1}, {3, 2, 1}, {3, 1, 2}})
                fixed.push_back(f);
            target[0] = 20;
            target[4] = 15;
            break;
    }
    int g[8][8];
    tutorialBoard(fixed, differ, static_cast<uint32_t>(level * 101), g);
    LevelGenerator::Level out;
    for (int x = 0; x < 8; ++x) {
        for (int r = 0; r < 8; ++r) {
            BoardMapCell& c = out.map.at(x, r);
            c.title = true;
            c.candyTile = true;
            c.candyColor = g[x][7 - r];
        }
    }
    addMarkers(out.map);
    out.stage.stageID = level;
    out.stage.candy = "1,2,3,4,5";
    std::copy(target, target + 8, out.stage.target);
    return out;
}

// The cells where a fixed piece may stand: playable, rows 1 to 5 from the bottom (never a
// column's spawning top), with a playable cell beside it from which a slide can fill the cell
// below, and away from the other fixed pieces.
std::vector<std::pair<int, int>> freeCells(const BoardMap& map, const bool taken[8][8]) {
    std::vector<std::pair<int, int>> cells;
    for (int x = 0; x < 8; ++x) {
        for (int y = 1; y <= 5; ++y) {
            const int r = 7 - y;
            const BoardMapCell& c = map.at(x, r);
            if (!c.title || c.start || c.candyTile || c.blockGid) continue;
            bool side = (x > 0 && map.at(x - 1, r).title) || (x < 7 && map.at(x + 1, r).title);
            bool below = y > 0 && map.at(x, r + 1).title;
            if (!side || !below) continue;
            bool near = false;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (x + dx >= 0 && x + dx < 8 && y + dy >= 0 && y + dy < 8 && taken[x + dx][y + dy]) near = true;
                }
            }
            if (!near) cells.emplace_back(x, y);
        }
    }
    return cells;
}

}  // namespace

LevelGenerator::Band LevelGenerator::band(int level) {
    if (level <= 10) return {85, 100, 94};
    if (level <= 30) return {70, 95, 84};
    if (level <= 60) return {55, 88, 72};
    if (level <= 90) return {40, 78, 60};
    return {25, 65, 45};
}

LevelGenerator::Level LevelGenerator::layout(int level, int variant) {
    if (level <= 4) return tutorial(level);
    Rng rng(static_cast<uint32_t>(level * 7919 + variant * 104729));
    Level out;
    StageItem& s = out.stage;
    s.stageID = level;

    // The shape: full boards first, then the shapes in turn. Early levels that need a board of
    // their own (a full board without pieces is the same board) take the shapes too.
    int shape = level < 9 && variant == 0 ? 0 : 1 + (level + variant) % (kShapeCount - 1);
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) out.map.at(x, r).title = kShapes[shape][r][x] == '#';
    }
    addMarkers(out.map);

    // Colours: five of the six, six on some later levels.
    std::vector<int> colours = {1, 2, 3, 4, 5, 6};
    colours.erase(colours.begin() + rng.below(6));
    if (level > 40 && level % 7 == 3) colours = {1, 2, 3, 4, 5, 6};

    // Pieces on this level: the one a tip introduces, else a draw from those already known.
    const int introduced[] = {8, 14, 22, 41, 81, 92, 101};
    enum { EGG, COOKIE, STONE, BOX, ICE, SLEEP, BANDED };
    bool use[7] = {};
    int newest = -1;
    for (int i = 0; i < 7; ++i) {
        if (level == introduced[i]) newest = i;
    }
    if (newest >= 0) {
        use[newest] = true;
    } else {
        std::vector<int> known;
        for (int i = 0; i < 7; ++i) {
            if (level > introduced[i]) known.push_back(i);
        }
        int count = known.empty() ? 0 : 1 + rng.below(std::min<int>(2, static_cast<int>(known.size())));
        for (int k = 0; k < count; ++k)
            use[known[static_cast<size_t>(rng.below(static_cast<int>(known.size())))]] = true;
    }

    bool taken[8][8] = {};
    auto place = [&](int n, const std::function<void(BoardMapCell&)>& set) {
        int placed = 0;
        for (int i = 0; i < n; ++i) {
            auto cells = freeCells(out.map, taken);
            if (cells.empty()) break;
            auto cell = cells[static_cast<size_t>(rng.below(static_cast<int>(cells.size())))];
            taken[cell.first][cell.second] = true;
            set(out.map.at(cell.first, 7 - cell.second));
            ++placed;
        }
        return placed;
    };
    const double hard = std::min(1.0, level / 120.0);
    int cookies = 0;
    if (use[COOKIE])
        cookies = place(3 + rng.below(3 + static_cast<int>(3 * hard)), [](BoardMapCell& c) { c.blockGid = 2; });
    if (use[STONE]) place(2 + rng.below(4), [](BoardMapCell& c) { c.blockGid = 3; });
    if (use[BOX]) place(2 + rng.below(4), [](BoardMapCell& c) { c.blockGid = 7; });
    if (use[BANDED]) {
        place(2 + rng.below(3), [&](BoardMapCell& c) {
            c.candyTile = true;
            c.candyColor = TYPE_BLOCK_1 + 1 + rng.below(2);
        });
    }
    if (use[ICE]) {
        int n = 4 + rng.below(6);
        for (int i = 0; i < n * 3 && n > 0; ++i) {
            int x = rng.below(8), r = rng.below(8);
            BoardMapCell& c = out.map.at(x, r);
            if (c.title && c.iceGid == 0) {
                c.iceGid = 4;
                --n;
            }
        }
    }
    if (use[SLEEP]) s.stageType = 2;

    std::vector<int> list = colours;
    // An egg grows only when three of one stage meet, so eggs come twice as often as a colour.
    if (use[EGG]) list.insert(list.end(), {TYPE_EGG, TYPE_EGG});
    s.candy = listText(list);

    // Targets: one to three colours, and the eggs and cookies of the level.
    int playable = 0;
    for (int x = 0; x < 8; ++x) {
        for (int r = 0; r < 8; ++r) playable += out.map.at(x, r).title;
    }
    const double size = playable / 64.0;
    int colourTargets = 1 + rng.below(level < 20 ? 2 : 3);
    if (use[EGG] && use[COOKIE]) colourTargets = std::min(colourTargets, 2);
    std::vector<int> pool = colours;
    for (int i = 0; i < colourTargets; ++i) {
        int pick = rng.below(static_cast<int>(pool.size()));
        int colour = pool[static_cast<size_t>(pick)];
        pool.erase(pool.begin() + pick);
        int amount = static_cast<int>((14 + 16 * hard + rng.below(8)) * size * (colourTargets == 1 ? 1.6 : 1.0));
        s.target[colour - 1] = std::max(6, amount / 2 * 2);
    }
    if (use[EGG]) s.target[6] = 1 + rng.below(2 + static_cast<int>(2 * hard));
    if (use[COOKIE] && cookies > 0) s.target[7] = cookies;
    return out;
}

bool LevelGenerator::calibrate(int level, Level& out, int seeds, int threads, std::string* note) {
    const Band b = band(level);
    // The aim moves between the band's edges: every fifth level is a harder one.
    const int aim = level % 5 == 0 ? std::max(b.low + 12, b.aim - 8) : b.aim;
    const int longGame = 70;
    for (int round = 0; round < 6; ++round) {
        std::vector<LevelBot::Game> games(static_cast<size_t>(seeds));
        // Long games: the game is the same for its first moves whatever the move count, so one
        // long game per seed tells the result at every shorter count.
        std::vector<std::thread> pool;
        std::atomic<int> next{0};
        auto worker = [&] {
            for (int i = next++; i < seeds; i = next++) {
                games[static_cast<size_t>(i)] = LevelBot::play(out.stage, out.map, LevelBot::POLICY_GREEDY,
                                                               1000 + static_cast<uint32_t>(i), longGame);
            }
        };
        for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
        worker();
        for (auto& t : pool) t.join();
        for (const auto& g : games) {
            if (!g.softLock.empty() && g.softLock.find("never judged") == std::string::npos) {
                if (note) *note = "soft-lock: " + g.softLock;
                return false;
            }
        }
        auto rateAt = [&](int moves) {
            int wins = 0;
            for (const auto& g : games) wins += g.completedAt > 0 && g.completedAt <= moves;
            return 100.0 * wins / seeds;
        };
        int moves = -1;
        for (int m = 5; m <= longGame; ++m) {
            if (rateAt(m) >= aim) {
                moves = m;
                break;
            }
        }
        // One move fewer may be nearer the aim while still well inside the band.
        if (moves > 5 && rateAt(moves - 1) >= b.low + 8 && aim - rateAt(moves - 1) < rateAt(moves) - aim) --moves;
        double scale = 1.0;
        // Levels ask for 12 to 35 moves; targets are scaled until the band's move count is there.
        if (moves < 0) {
            scale = 0.6;
        } else if (moves > 35) {
            scale = std::max(0.5, 30.0 / moves);
        } else if (moves < 12) {
            scale = std::min(2.0, 18.0 / moves);
        } else if (b.high < 100 && rateAt(moves) > b.high - 6) {
            // One move more jumps past the band: a finer grain comes from larger targets.
            scale = 1.3;
        }
        if (level <= 4) {
            // The tutorials keep their targets; they get at least ten moves.
            scale = 1.0;
            moves = std::max(moves < 0 ? longGame : moves, 10);
        }
        if (scale != 1.0) {
            // Retarget: colour and egg amounts scale; cookies stay at the map's count.
            for (int i = 0; i < 7; ++i) {
                if (out.stage.target[i] > 0)
                    out.stage.target[i] = std::max(1, static_cast<int>(out.stage.target[i] * scale));
            }
            continue;
        }
        out.stage.move = moves;
        // Stars: one for meeting the targets, two and three for the results the bot's better
        // wins reach.
        std::vector<int> wins;
        for (const auto& g : games) {
            if (g.completedAt > 0 && g.completedAt <= moves && static_cast<int>(g.percentAfter.size()) >= moves) {
                wins.push_back(g.percentAfter[static_cast<size_t>(moves - 1)]);
            }
        }
        std::sort(wins.begin(), wins.end());
        int p50 = wins.empty() ? 120 : wins[wins.size() / 2];
        int p85 = wins.empty() ? 140 : wins[std::min(wins.size() - 1, wins.size() * 85 / 100)];
        out.stage.oneStar = 100;
        out.stage.twoStar = std::max(110, p50 / 5 * 5);
        out.stage.threeStar = std::max(out.stage.twoStar + 10, p85 / 5 * 5);
        if (note) *note = "moves " + std::to_string(moves) + " aim " + std::to_string(aim);
        return true;
    }
    if (note) *note = "no move count reaches the band";
    return false;
}
