// Stage table and TMX writers.
#include "LevelWriter.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Standard base64. Whole 3-byte groups give four characters each, and the remainder is padded with
// '='. Example: 4 bytes give one group plus one leftover byte, which makes 2 characters and "==",
// 8 in all.
std::string base64(const std::vector<unsigned char>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // One byte is left over, which yields two characters and two pad signs.
    if (i + 1 == bytes.size()) {
        unsigned v = bytes[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = bytes[i] << 16 | bytes[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// 64 GIDs, row by row from the top, as base64 of their zlib-compressed little-endian bytes.
std::string layerData(const unsigned gids[64]) {
    // Each gid becomes four bytes, lowest first, which makes 256 bytes for the 64 cells.
    std::vector<unsigned char> raw;
    for (int i = 0; i < 64; ++i) {
        for (int b = 0; b < 4; ++b) raw.push_back(static_cast<unsigned char>(gids[i] >> (8 * b) & 0xFF));
    }
    // compressBound sizes the buffer for the worst case. compress2 sets length to the real size,
    // and the vector is trimmed to it.
    uLongf length = compressBound(raw.size());
    std::vector<unsigned char> packed(length);
    compress2(packed.data(), &length, raw.data(), raw.size(), 9);
    packed.resize(length);
    return base64(packed);
}

std::string targetText(const int target[8]) {
    std::string text;
    // Eight values joined by commas with no trailing comma, the form validateStageTable expects.
    for (int i = 0; i < 8; ++i) text += (i ? "," : "") + std::to_string(target[i]);
    return text;
}

}  // namespace

// Colours 1 to 6 map onto consecutive gids from GID_COLOR_1, or from GID_SLEEP_1 when sleeping.
// Example: a sleeping type 3 gives GID_SLEEP_1 + 2. Other sleeping types and unknown types give 0,
// meaning no tile.
unsigned LevelWriter::candyGid(int type, bool sleeping) {
    if (type >= 1 && type <= 6) return (sleeping ? GID_SLEEP_1 : GID_COLOR_1) + type - 1;
    if (sleeping) return 0;
    if (type == 7) return GID_EGG;
    if (type == 13) return GID_CANDY_COOKIE;
    // Stones 100 to 102 map onto three consecutive gids.
    if (type >= 100 && type <= 102) return GID_STONE_1 + type - 100;
    return 0;
}

// Stages are written in vector order with their stageID unchanged.
std::string LevelWriter::stageTable(const std::vector<StageItem>& stages) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<stages>\n";
    for (const StageItem& s : stages) {
        out << "  <stage>";
        out << "<stageID>" << s.stageID << "</stageID>";
        out << "<move>" << s.move << "</move>";
        out << "<oneStar>" << s.oneStar << "</oneStar>";
        out << "<twoStar>" << s.twoStar << "</twoStar>";
        out << "<threeStar>" << s.threeStar << "</threeStar>";
        out << "<target>" << targetText(s.target) << "</target>";
        // An empty candy list is left out. The validator accepts that only for element 0.
        if (!s.candy.empty()) out << "<candy>" << s.candy << "</candy>";
        out << "<stageType>" << s.stageType << "</stageType>";
        out << "</stage>\n";
    }
    out << "</stages>\n";
    return out.str();
}

std::string LevelWriter::map(const BoardMap& board) {
    unsigned title[64] = {}, candy[64] = {}, start[64] = {}, ice[64] = {}, block[64] = {};
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            const BoardMapCell& c = board.at(x, r);
            // Row r fills indices r*8 to r*8+7, so the top row comes first.
            const int i = r * 8 + x;
            // Checkerboard: light where x + r is even, dark otherwise.
            if (c.title) title[i] = (x + r) % 2 == 0 ? GID_LIGHT : GID_DARK;
            // A cell holds one marker. Start comes before end, end before fruit end, and fruit end
            // before begin.
            if (c.start) {
                start[i] = GID_START;
            } else if (c.end) {
                start[i] = GID_END;
            } else if (c.fruitEnd) {
                start[i] = GID_FRUIT_END;
            } else if (c.begin) {
                start[i] = GID_BEGIN;
            }
            // Ice and block gids are copied unchanged.
            ice[i] = static_cast<unsigned>(c.iceGid);
            block[i] = static_cast<unsigned>(c.blockGid);
            // A sleeping candy takes precedence over a colour on the same cell.
            if (c.candySleep) {
                candy[i] = candyGid(c.candySleep, true);
            } else if (c.candyColor) {
                candy[i] = candyGid(c.candyColor, false);
            } else if (c.candyTile) {
                // A tile without properties: the cell starts empty.
                candy[i] = GID_LIGHT;
            }
        }
    }

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<map version=\"1.0\" orientation=\"orthogonal\" width=\"8\" height=\"8\" tilewidth=\"80\" "
           "tileheight=\"80\">\n"
        << " <tileset firstgid=\"1\" name=\"tileset\" tilewidth=\"80\" tileheight=\"80\">\n"
        << "  <image source=\"" << kTilesetImage << "\" width=\"640\" height=\"320\"/>\n";
    // The tile id is gid - 1 because the tileset's firstgid is 1.
    auto tile = [&](int gid, const char* name, int value) {
        out << "  <tile id=\"" << gid - 1 << "\">\n   <properties>\n    <property name=\"" << name << "\" value=\""
            << value << "\"/>\n   </properties>\n  </tile>\n";
    };
    tile(GID_START, "start", 1);
    tile(GID_END, "end", 1);
    tile(GID_FRUIT_END, "fruitEnd", 1);
    tile(GID_BEGIN, "begin", 1);
    // Colour tiles carry "color" values 1 to 6; the egg, cookie and stone tiles below reuse
    // "color" with their type numbers.
    for (int c = 1; c <= 6; ++c) tile(GID_COLOR_1 + c - 1, "color", c);
    for (int c = 1; c <= 6; ++c) tile(GID_SLEEP_1 + c - 1, "sleep", c);
    tile(GID_EGG, "color", 7);
    tile(GID_CANDY_COOKIE, "color", 13);
    for (int s = 0; s < 3; ++s) tile(GID_STONE_1 + s, "color", 100 + s);
    out << " </tileset>\n";
    // Layers are written in this order: title, candy, start, ice, block.
    const std::pair<const char*, const unsigned*> layers[] = {
        {"title", title}, {"candy", candy}, {"start", start}, {"ice", ice}, {"block", block}};
    for (const auto& layer : layers) {
        // Every layer stays visible: the tiled map makes nodes only for visible layers, and the
        // board hides "start" itself.
        out << " <layer name=\"" << layer.first << "\" width=\"8\" height=\"8\">\n"
            << "  <data encoding=\"base64\" compression=\"zlib\">\n   " << layerData(layer.second)
            << "\n  </data>\n </layer>\n";
    }
    out << "</map>\n";
    return out.str();
}

bool LevelWriter::writeFile(const std::string& path, const std::string& text) {
    // Truncates any existing file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot write %s: check that its folder exists and is writable\n", path.c_str());
        return false;
    }
    out << text;
    // Reflects the stream after writing, so a failed write also returns false.
    return static_cast<bool>(out);
}
