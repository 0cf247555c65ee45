// A fixture for tile-map tests on the real headless driver: the sprite fixture plus the tile-map
// fixtures (a tileset of a four-colour tile and a yellow tile, 32 x 32 pixels each), maps written
// on the spot, and frames drawn in surface pixels on black.
#pragma once

#include "CCTMXLayer.h"
#include "CCTMXTiledMap.h"
#include "SpriteTest.h"
#include "ccDrawCallCount.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace engine::test {

constexpr std::array<uint8_t, 4> kBlack = {0, 0, 0, 255};
constexpr std::array<uint8_t, 4> kYellow = {255, 255, 0, 255};

class TMXTest : public SpriteTest {
protected:
    // A committed fixture's full path.
    static std::string fixture(const std::string& name) { return std::string(ENGINE_RENDER_FIXTURES) + "/tmx/" + name; }

    // Writes a map into the scratch folder next to a copy of the tileset image "tiles.png" and
    // returns its path.
    std::string writeMap(const std::string& name, const std::string& xml) const {
        const std::vector<unsigned char> image = readFixture("tmx/tiles.png");
        writeFile("tiles.png", image);
        return writeFile(name, std::vector<unsigned char>(xml.begin(), xml.end()));
    }

    // Base64 of the GIDs as little-endian 32-bit words: a layer's uncompressed data.
    static std::string base64Gids(const std::vector<unsigned int>& gids) {
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string bytes;
        for (unsigned int g : gids) {
            for (int s = 0; s < 32; s += 8) bytes += static_cast<char>((g >> s) & 0xFF);
        }
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            unsigned int v = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
            out += alphabet[(v >> 18) & 63];
            out += alphabet[(v >> 12) & 63];
            out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
        }
        return out;
    }

    // Clears to black and draws the node in surface pixels; returns the draw calls it made.
    static unsigned long frame(CCNode* node) {
        clear(kBlack);
        pixelProjection();
        const unsigned long before = ccDrawCallCount;
        node->visit();
        return ccDrawCallCount - before;
    }

    static ::testing::AssertionResult pixelIs(int x, int y, std::array<uint8_t, 4> expected) {
        const std::array<uint8_t, 4> actual = readPixel(x, y);
        if (pixelNear(actual, expected, 2)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is (" << int(actual[0]) << ", " << int(actual[1]) << ", "
               << int(actual[2]) << ", " << int(actual[3]) << "), expected (" << int(expected[0]) << ", "
               << int(expected[1]) << ", " << int(expected[2]) << ", " << int(expected[3]) << ")";
    }
};

}  // namespace engine::test
