// Checks the level files before anyone plays them: the stage table's layout, each stage's values
// (moves, ordered star thresholds, one to four targets, a candy list of at least five colours
// that can meet every colour and egg target, cookie targets within the map's cookies), each map's
// layout (a start and an end marker in every playable column, fixed pieces only on playable
// cells, known tiles), and the first board the game builds from them on several seeds (no run
// already there; a tutorial's first hand move is a valid swap).
#pragma once

#include "BoardMap.h"
#include "StageItem.h"

#include <string>
#include <vector>

class LevelValidator {
public:
    static constexpr int kLevels = 120;

    // The level set of a folder holding "stage.xml" and "map/N.tmx"; one line per problem.
    static std::vector<std::string> validateFolder(const std::string& folder, int seeds = 8);
    // The stage table's layout: a root element, then element n for level n (0 to levels), each
    // with every value as a child element.
    static std::vector<std::string> validateStageTable(const std::string& xml, int levels = kLevels);
    static std::vector<std::string> validateLevel(int level, const StageItem& stage, const BoardMap& map,
                                                  int seeds = 8);
    // The distinct colours (1 to 6) and every other type of a stage's candy list.
    static std::vector<int> candyTypes(const std::string& list);
};
