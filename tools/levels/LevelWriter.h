// Writes the level files the game reads: the stage table "share/stage.xml" (one element per
// stage, every value the text of a child element) and the board maps "share/map/%d.tmx" (8 x 8
// orthogonal maps of 80-pixel tiles, the layers "title", "candy", "start", "ice" and "block", each
// with base64 zlib data, over the board tileset whose tiles carry the marker and candy properties).
#pragma once

#include "BoardMap.h"
#include "StageItem.h"

#include <string>
#include <vector>

class LevelWriter {
public:
    // The tileset image, beside the maps in "share/map/".
    static constexpr const char* kTilesetImage = "tileset.png";

    // Tileset GIDs (first GID 1, tile id = GID - 1).
    enum Gid {
        GID_LIGHT = 1,
        GID_COOKIE = 2,
        GID_STONE = 3,
        GID_ICE = 4,
        GID_DARK = 5,
        GID_START = 6,
        GID_BOX = 7,
        GID_END = 8,
        GID_FRUIT_END = 9,
        GID_BEGIN = 10,
        GID_COLOR_1 = 11,       // to 16: colours 1 to 6 ("color")
        GID_SLEEP_1 = 17,       // to 22: sleeping colours 1 to 6 ("sleep")
        GID_EGG = 23,           // "color" 7
        GID_CANDY_COOKIE = 24,  // "color" 13
        GID_STONE_1 = 25,       // to 27: stones with 1 to 3 hits left ("color" 100 to 102)
        GID_COUNT = 27,
    };

    // stages[0] is the table's element 0, which no level uses; element n is level n.
    static std::string stageTable(const std::vector<StageItem>& stages);
    static std::string map(const BoardMap& board);

    // Writes text to a file (its folder must exist); false when it cannot.
    static bool writeFile(const std::string& path, const std::string& text);

    // The candy-layer GID of a placed piece of that type (0 when the tileset has none).
    static unsigned candyGid(int type, bool sleeping);
};
