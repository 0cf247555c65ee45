// Encodes a scene document as a binary scene file: header, string cache, sequences and the node
// tree, every value coded as the shared property-type table lists its items.
#pragma once

#include "SceneDocument.h"

#include <string>
#include <vector>

class SceneFileWriter {
public:
    // The file's bytes in `out`. False, with `error` naming the value, when a value does not fit
    // its coding: a wrong number of items for its type, a text over 65,535 bytes, an id or count
    // out of range.
    static bool write(const SceneDocument& document, std::vector<unsigned char>& out, std::string& error);
};
