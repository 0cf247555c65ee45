// Reads a level's tile map ("share/map/%d.tmx") into the board description. This is the one place
// where the level tools turn a TMX file into a BoardMap; it reads exactly the maps the game uses:
// an 8 x 8 orthogonal map of 80-pixel tiles, one tileset whose tiles carry the marker and candy
// properties, and tile layers with base64 zlib data; any of the five layers may be left out, and
// reads as a layer without tiles. It is strict otherwise, so that a map the board would read
// differently from what its author meant is refused with a message naming the part.
#pragma once

#include "BoardMap.h"

#include <string>

class BoardMapLoader {
public:
    // The map's layers, in the order the writer puts them.
    static constexpr const char* kLayerNames[5] = {"title", "candy", "start", "ice", "block"};

    // False with a message in *error when the file cannot be read or is not such a map (a layer
    // it lacks is no fault).
    static bool load(const std::string& path, BoardMap* out, std::string* error = nullptr);
    static bool fromText(const std::string& xml, BoardMap* out, std::string* error = nullptr);
};
