// Decodes a binary scene file into a scene document with the shared primitive codec and
// property-type table, without any node loader: the format says the type of every value.
#pragma once

#include "SceneDocument.h"

#include <cstddef>
#include <string>

class SceneFileParser {
public:
    // False, with `error` saying what and at which byte, for a file without the magic, one that
    // ends early, or a string-cache index out of range. Any version is decoded with the layout
    // of version 5 (the lint mode reports the version). A property type without a known coding
    // is taken to have no value, so the rest of a file that a reader gives up on can still be
    // shown (the lint mode reports the type).
    static bool parse(const unsigned char* bytes, size_t size, SceneDocument& document, std::string& error);
};
