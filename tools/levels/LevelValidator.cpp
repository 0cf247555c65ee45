// The level validator.
#include "LevelValidator.h"

#include "BoardMapLoader.h"
#include "BoardModel.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameLog.h"
#include "GuideSteps.h"
#include "HostRandom.h"
#include "LevelWriter.h"
#include "MemoryUserDefaults.h"
#include "VirtualAnimator.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

// A GameLog that drops every line. It is installed with setGameLog so the game code run below
// writes no log output.
class SilentLog final : public GameLog {
public:
    void write(const std::string&) override {}
};

std::string cellText(int x, int y) {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// True only when base-10 digits fill the whole text: "-3" passes, while "12a" fails because end
// stops at 'a'. Null and empty text are false.
bool isInteger(const char* text) {
    if (!text || !*text) return false;
    char* end = nullptr;
    std::strtol(text, &end, 10);
    return *end == 0;
}

// A run of three or more anywhere on the board (cells in board coordinates).
std::string firstRun(const BoardModel& board) {
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            const BoardPiece* c = board.candyAt(x, y);
            // Pieces of a type above 12 never start a run here. Empty cells are skipped as well.
            if (!c || c->type > 12) continue;
            const BoardPiece* r1 = board.candyAt(x + 1, y);
            const BoardPiece* r2 = board.candyAt(x + 2, y);
            const BoardPiece* u1 = board.candyAt(x, y + 1);
            const BoardPiece* u2 = board.candyAt(x, y + 2);
            if (r1 && r2 && c->isSameType(r1) && c->isSameType(r2)) return cellText(x, y) + " rightward";
            if (u1 && u2 && c->isSameType(u1) && c->isSameType(u2)) return cellText(x, y) + " upward";
        }
    }
    return {};
}

}  // namespace

// Splits on commas and keeps only values above zero; the set removes duplicates and sorts.
// Example: "3,1,3,x,0,7" gives {1,3,7}, since "x" and "0" both read as 0 and are dropped.
std::vector<int> LevelValidator::candyTypes(const std::string& list) {
    std::set<int> types;
    std::istringstream in(list);
    for (std::string piece; std::getline(in, piece, ',');) {
        int t = std::atoi(piece.c_str());
        if (t > 0) types.insert(t);
    }
    return std::vector<int>(types.begin(), types.end());
}

// A parse failure ends the check with that single problem. Otherwise every stage element is
// checked and all problems are collected.
std::vector<std::string> LevelValidator::validateStageTable(const std::string& xml, int levels) {
    std::vector<std::string> problems;
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        problems.push_back(std::string("stage.xml is not XML: ") + document.ErrorStr());
        return problems;
    }
    int position = 0;
    // The only child names a stage element may have. Any other name is reported, but checking goes
    // on.
    const char* names[] = {"stageID", "move", "oneStar", "twoStar", "threeStar", "target", "candy", "stageType"};
    // Non-element children such as comments are reported and skip the increment below, so position
    // counts stage elements only.
    for (const tinyxml2::XMLNode* node = document.RootElement()->FirstChild(); node; node = node->NextSibling()) {
        const tinyxml2::XMLElement* stage = node->ToElement();
        const std::string where = "stage element " + std::to_string(position);
        if (!stage) {
            problems.push_back(where + ": the root holds something other than stage elements");
            continue;
        }
        for (const tinyxml2::XMLElement* e = stage->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (std::none_of(std::begin(names), std::end(names),
                             [&](const char* n) { return !std::strcmp(n, e->Name()); })) {
                problems.push_back(where + ": unknown value \"" + e->Name() + "\"");
            }
        }
        // These six must be present and numeric. target and candy are checked separately below.
        for (const char* name : {"stageID", "move", "oneStar", "twoStar", "threeStar", "stageType"}) {
            const tinyxml2::XMLElement* e = stage->FirstChildElement(name);
            if (!e || !isInteger(e->GetText()))
                problems.push_back(where + ": \"" + name + "\" is missing or not a number");
        }
        const tinyxml2::XMLElement* id = stage->FirstChildElement("stageID");
        // Element n must carry stageID n, so the first element has stageID 0.
        if (id && isInteger(id->GetText()) && std::atoi(id->GetText()) != position) {
            problems.push_back(where + ": stageID " + id->GetText() + " differs from its position");
        }
        const tinyxml2::XMLElement* target = stage->FirstChildElement("target");
        int count = 0;
        // target is a comma list of exactly eight integers. A missing or empty target leaves count
        // at 0, and "1,2,3" gives 3; both are reported below.
        if (target && target->GetText()) {
            std::istringstream in(target->GetText());
            for (std::string piece; std::getline(in, piece, ',');) {
                if (!isInteger(piece.c_str()))
                    problems.push_back(where + ": target value \"" + piece + "\" is not a number");
                ++count;
            }
        }
        if (count != 8) problems.push_back(where + ": \"target\" needs eight values");
        // Element 0 is the only one allowed to lack a candy list.
        if (position > 0) {
            const tinyxml2::XMLElement* candy = stage->FirstChildElement("candy");
            if (!candy || !candy->GetText()) problems.push_back(where + ": \"candy\" is missing");
        }
        ++position;
    }
    // With the default of 120 levels, 121 elements are needed.
    if (position != levels + 1) {
        problems.push_back("stage.xml has " + std::to_string(position) + " stage elements; it needs " +
                           std::to_string(levels + 1) + " (element 0 and one per level)");
    }
    return problems;
}

std::vector<std::string> LevelValidator::validateLevel(int level, const StageItem& stage, const BoardMap& map,
                                                       int seeds) {
    std::vector<std::string> problems;
    const std::string where = "level " + std::to_string(level) + ": ";
    auto problem = [&](const std::string& text) { problems.push_back(where + text); };

    if (stage.stageID != level) problem("stageID " + std::to_string(stage.stageID) + " differs");
    if (stage.move <= 0) problem("no moves");
    // Thresholds must be positive and strictly rising: 100,200,300 passes, while 100,100,300
    // fails.
    if (!(0 < stage.oneStar && stage.oneStar < stage.twoStar && stage.twoStar < stage.threeStar)) {
        problem("star thresholds " + std::to_string(stage.oneStar) + ", " + std::to_string(stage.twoStar) + ", " +
                std::to_string(stage.threeStar) + " are not rising");
    }
    if (stage.stageType != 1 && stage.stageType != 2) problem("unknown stageType " + std::to_string(stage.stageType));

    std::vector<int> types = candyTypes(stage.candy);
    // Only types 1 to 6 count as colours. "1,2,3,4,7" holds four colours and is reported.
    int colours = static_cast<int>(std::count_if(types.begin(), types.end(), [](int t) { return t >= 1 && t <= 6; }));
    if (colours < 5) problem("the candy list \"" + stage.candy + "\" has fewer than five colours");
    for (int t : types) {
        // candyTypes already drops values of zero and below, so this catches larger ones such as
        // 13.
        if (!(t >= 1 && t <= 7)) problem("the candy list names type " + std::to_string(t) + ", which is never drawn");
    }
    auto listed = [&](int t) { return std::find(types.begin(), types.end(), t) != types.end(); };

    // target[0] to target[5] are colours 1 to 6, target[6] is eggs and target[7] is cookies, as
    // the checks below read them.
    int targets = 0;
    for (int i = 0; i < 8; ++i) {
        if (stage.target[i] < 0) problem("a negative target");
        if (stage.target[i] > 0) ++targets;
    }
    // Counts the entries above zero, which must number from one to four.
    if (targets < 1 || targets > 4) problem(std::to_string(targets) + " targets; a level has one to four");
    for (int i = 0; i < 6; ++i) {
        if (stage.target[i] > 0 && !listed(i + 1))
            problem("colour " + std::to_string(i + 1) + " is a target but never drawn");
    }
    if (stage.target[6] > 0 && !listed(TYPE_EGG)) problem("eggs are a target but never drawn");

    // The map.
    int cookies = 0;
    // Map rows run from the top. Messages print row r as y = 7 - r, so map row 0 is reported as y
    // 7.
    for (int x = 0; x < 8; ++x) {
        int startRow = -1, endRow = -1, playable = 0, topPlayable = -1, bottomPlayable = -1;
        for (int r = 0; r < 8; ++r) {
            const BoardMapCell& c = map.at(x, r);
            // A cell is playable when it has a title tile or ice gid 4.
            const bool isPlayable = c.title || c.iceGid == 4;
            const std::string cell = "cell " + cellText(x, 7 - r) + ": ";
            if (isPlayable) {
                ++playable;
                if (topPlayable < 0) topPlayable = r;
                bottomPlayable = r;
            }
            if (c.iceGid != 0 && c.iceGid != 4) problem(cell + "unknown ice tile " + std::to_string(c.iceGid));
            if (c.blockGid != 0 && c.blockGid != 2 && c.blockGid != 3 && c.blockGid != 7) {
                problem(cell + "unknown block tile " + std::to_string(c.blockGid));
            }
            // A fixed piece is any block tile or a candy tile.
            const bool fixed = c.blockGid != 0 || c.candyTile;
            if (fixed && !isPlayable) problem(cell + "a fixed piece on a cell that is not playable");
            if (c.startProperties && !isPlayable) problem(cell + "a marker on a cell that is not playable");
            // A cookie is a block gid 2, or a TYPE_BREAKABLE candy that is not under block gid 3.
            if (isPlayable && (c.blockGid == 2 || (c.candyColor == TYPE_BREAKABLE && c.blockGid != 3))) ++cookies;
            // startRow keeps the topmost START. endRow keeps the lowest END or fruit end.
            if (c.start) startRow = startRow < 0 ? r : startRow;
            if (c.end || c.fruitEnd) endRow = r;
        }
        if (playable == 0) continue;
        // START must sit on the column's top playable cell and END on its bottom one. Example:
        // playable rows 2 to 6 with START on row 3 gives "cells above its START".
        if (startRow < 0 || endRow < 0) {
            problem("column " + std::to_string(x) + " has playable cells but no " + (startRow < 0 ? "START" : "END") +
                    " marker");
        } else if (startRow > endRow) {
            problem("column " + std::to_string(x) + " has its START marker below its END marker");
        } else if (startRow != topPlayable || endRow != bottomPlayable) {
            problem("column " + std::to_string(x) + " has cells above its START or below its END marker");
        }
    }
    if (stage.target[7] > cookies) {
        problem("a cookie target of " + std::to_string(stage.target[7]) + " with " + std::to_string(cookies) +
                " cookies on the map");
    }

    // The first boards the game builds.
    static SilentLog silent;
    setGameLog(&silent);
    // Seeds run from 1 to seeds; a count of zero or less builds no board. Each seed gets its own
    // store, game data, random source and animator, so nothing carries over between seeds.
    for (int seed = 1; seed <= seeds; ++seed) {
        MemoryUserDefaults store;
        GameData data(&store);
        GameAnalyticsRecorder analytics(nullptr, "validator");
        engine::host::SeededRandom random(static_cast<uint32_t>(seed));
        VirtualAnimator animator;
        BoardServices services;
        services.animator = &animator;
        services.gameData = &data;
        services.analytics = &analytics;
        services.random = &random;
        BoardModel board(services);
        // Later seeds would load the same stage and map, so the first failure ends the loop.
        if (!board.loadLevel(stage, map)) {
            problem("the board does not load");
            break;
        }
        std::string run = firstRun(board);
        if (!run.empty()) {
            problem("seed " + std::to_string(seed) + ": the first board already has a run at " + run);
            // Only the first seed that shows a run, or that fails the hand check below, is
            // reported.
            break;
        }
        // A non-null row exists only when the level has a guide step 0.
        if (const char* row = GuideSteps::row(level, 0)) {
            GuideItem item = GuideItem::parse(row);
            if (item.handVisible) {
                auto swaps = board.possibleSwaps();
                // Hand state 1 pairs the cell with the one at x + 1, and state 2 with the one at y
                // + 1. Example: hand at (2,3) in state 1 names the swap (2,3)-(3,3).
                const int x2 = item.handX + (item.handState == 1), y2 = item.handY + (item.handState == 2);
                // The swap must list the hand's cell first; the same pair in reverse order does
                // not match.
                bool valid = std::any_of(swaps.begin(), swaps.end(), [&](const BoardSwap& s) {
                    return s.x1 == item.handX && s.y1 == item.handY && s.x2 == x2 && s.y2 == y2;
                });
                if (!valid) {
                    problem("seed " + std::to_string(seed) + ": the tutorial hand move " +
                            cellText(item.handX, item.handY) + "-" + cellText(x2, y2) + " is not a valid swap");
                    break;
                }
            }
        }
    }
    return problems;
}

std::vector<std::string> LevelValidator::validateFolder(const std::string& folder, int seeds) {
    std::vector<std::string> problems;
    std::ifstream in(folder + "/stage.xml", std::ios::binary);
    // An unreadable table gives that single problem and no further checks.
    if (!in) return {"cannot read " + folder + "/stage.xml"};
    std::ostringstream text;
    text << in.rdbuf();
    problems = validateStageTable(text.str());
    // The game's own reader gives the values.
    static SilentLog silent;
    setGameLog(&silent);
    GameData data;
    // When the game's own parser rejects the text, only the layout problems above are returned.
    bool parsed = data.loadStageItemsFromText(text.str());
    if (!parsed) return problems;
    // Every level is its own board: a map that repeats an earlier level's is reported.
    std::map<std::string, int> boards;
    for (int level = 1; level <= kLevels; ++level) {
        // A level past the end of the parsed rows, or a null row, counts as unusable.
        const StageItem* stage =
            level < static_cast<int>(data.m_stageItems.size()) ? data.m_stageItems[level] : nullptr;
        if (!stage) {
            problems.push_back("level " + std::to_string(level) + ": no usable stage row");
            continue;
        }
        BoardMap map;
        std::string error;
        if (!BoardMapLoader::load(folder + "/map/" + std::to_string(level) + ".tmx", &map, &error)) {
            problems.push_back("level " + std::to_string(level) + ": " + error);
            continue;
        }
        // Boards are compared by their full written TMX text, so every layer must match. emplace
        // keeps the first level, which each later copy then names.
        const auto [first, isNew] = boards.emplace(LevelWriter::map(map), level);
        if (!isNew) {
            problems.push_back("level " + std::to_string(level) + ": the same board as level " +
                               std::to_string(first->second));
        }
        // A repeated board is still checked in full.
        auto more = validateLevel(level, *stage, map, seeds);
        problems.insert(problems.end(), more.begin(), more.end());
    }
    return problems;
}
