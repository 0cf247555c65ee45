// TMX map -> BoardMap, over tinyxml2 and the engine's base64 and zlib helpers.
#include "BoardMapLoader.h"

#include "ZipUtils.h"
#include "base64.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using TileProperties = std::map<std::string, std::string>;

// Stores the message only when the caller passed somewhere to put it, and returns false so every
// check can end in one return statement.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// A missing attribute reads as 0, as does text that atoi cannot parse, so a map or layer without a
// width fails the 8 x 8 checks instead of passing them.
int attributeInt(const tinyxml2::XMLElement* e, const char* name) {
    const char* value = e->Attribute(name);
    return value ? std::atoi(value) : 0;
}

// The 64 GIDs of one layer, row by row from the top; false when its data is not base64 zlib of
// exactly 8 x 8 little-endian GIDs.
bool decodeLayer(const tinyxml2::XMLElement* layer, unsigned gids[64], std::string* error) {
    // A layer without a name is still named in messages, with empty quotes.
    const char* name = layer->Attribute("name");
    const std::string what = std::string("layer \"") + (name ? name : "") + "\"";
    if (attributeInt(layer, "width") != 8 || attributeInt(layer, "height") != 8) {
        return fail(error, what + " is not 8 x 8 tiles");
    }
    const tinyxml2::XMLElement* data = layer->FirstChildElement("data");
    if (!data) return fail(error, what + " has no data");
    const char* encoding = data->Attribute("encoding");
    const char* compression = data->Attribute("compression");
    if (!encoding || std::strcmp(encoding, "base64") != 0 || !compression || std::strcmp(compression, "zlib") != 0) {
        return fail(error, what + " data is not base64 with zlib compression");
    }
    const char* text = data->GetText();
    if (!text) return fail(error, what + " data is empty");
    // base64Decode allocates the decoded buffer, which is released with delete[] once inflated; a
    // length of zero or less is treated as failure.
    unsigned char* decoded = nullptr;
    int decodedLength = engine::base64Decode(reinterpret_cast<const unsigned char*>(text),
                                             static_cast<unsigned>(std::strlen(text)), &decoded);
    if (decodedLength <= 0) return fail(error, what + " data is not valid base64");
    unsigned char* inflated = nullptr;
    // The hint is the only size accepted: 64 GIDs of 4 bytes, 256 bytes; any other inflated
    // length, shorter or longer, rejects the layer.
    int length =
        engine::ZipUtils::inflateMemoryWithHint(decoded, static_cast<unsigned>(decodedLength), &inflated, 64 * 4);
    delete[] decoded;
    if (length != 64 * 4) {
        delete[] inflated;
        return fail(error, what + " data does not inflate to 64 tiles (" + std::to_string(length) + " bytes)");
    }
    // Bytes 01 02 00 00 give GID 0x0201 = 513. The top three bits are kept here; the
    // board-building code clears them with the 0x1FFFFFFF mask.
    for (int i = 0; i < 64; ++i) {
        const unsigned char* p = inflated + i * 4;
        gids[i] = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8 | static_cast<unsigned>(p[2]) << 16 |
                  static_cast<unsigned>(p[3]) << 24;
    }
    delete[] inflated;
    return true;
}

}  // namespace

// Reads the whole file as bytes and hands the text to fromText; on failure the path is put in
// front of the message it set.
bool BoardMapLoader::load(const std::string& path, BoardMap* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (!fromText(text.str(), out, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Checks run in order (XML, root, orientation, map size, tile size, tilesets, layers) and the
// first failure's message is the one reported; *out is written only after every check passed, so a
// failed load leaves it as it was.
bool BoardMapLoader::fromText(const std::string& xml, BoardMap* out, std::string* error) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        return fail(error, std::string("not XML: ") + document.ErrorStr());
    }
    const tinyxml2::XMLElement* map = document.RootElement();
    if (!map || std::strcmp(map->Name(), "map") != 0) return fail(error, "the root element is not \"map\"");
    const char* orientation = map->Attribute("orientation");
    if (!orientation || std::strcmp(orientation, "orthogonal") != 0) return fail(error, "the map is not orthogonal");
    if (attributeInt(map, "width") != 8 || attributeInt(map, "height") != 8) return fail(error, "the map is not 8 x 8");
    if (attributeInt(map, "tilewidth") != 80 || attributeInt(map, "tileheight") != 80) {
        return fail(error, "the map's tiles are not 80 x 80 pixels");
    }

    // Tile properties by GID, over every tileset of the map.
    std::map<unsigned, TileProperties> properties;
    // Counted so that a map with no tileset element at all is rejected after the loop.
    int tilesets = 0;
    for (const tinyxml2::XMLElement* set = map->FirstChildElement("tileset"); set;
         set = set->NextSiblingElement("tileset")) {
        ++tilesets;
        if (set->Attribute("source")) return fail(error, "external tilesets are not used by the levels");
        // A tile's properties are keyed by firstgid plus its local id: firstgid 1 and id 4 give
        // GID 5. Two tilesets reaching the same GID merge into one map, later values replacing
        // earlier ones.
        const unsigned first = static_cast<unsigned>(attributeInt(set, "firstgid"));
        if (!set->FirstChildElement("image")) return fail(error, "a tileset has no image");
        for (const tinyxml2::XMLElement* tile = set->FirstChildElement("tile"); tile;
             tile = tile->NextSiblingElement("tile")) {
            TileProperties& p = properties[first + static_cast<unsigned>(attributeInt(tile, "id"))];
            const tinyxml2::XMLElement* list = tile->FirstChildElement("properties");
            for (const tinyxml2::XMLElement* e = list ? list->FirstChildElement("property") : nullptr; e;
                 e = e->NextSiblingElement("property")) {
                const char* name = e->Attribute("name");
                const char* value = e->Attribute("value");
                // A property without a name is ignored; one without a value is stored as empty
                // text.
                if (name) p[name] = value ? value : "";
            }
        }
    }
    if (tilesets == 0) return fail(error, "the map has no tileset");

    std::map<std::string, std::vector<unsigned>> layers;
    for (const tinyxml2::XMLElement* layer = map->FirstChildElement("layer"); layer;
         layer = layer->NextSiblingElement("layer")) {
        const char* name = layer->Attribute("name");
        if (!name) return fail(error, "a layer has no name");
        unsigned gids[64];
        if (!decodeLayer(layer, gids, error)) return false;
        // A second layer with the same name replaces the first one's GIDs.
        layers[name].assign(gids, gids + 64);
    }
    // Every layer in kLayerNames must be present; any other layer is decoded (and must be valid)
    // but never read.
    for (const char* name : kLayerNames) {
        if (!layers.count(name)) return fail(error, std::string("the map has no layer \"") + name + "\"");
    }

    BoardMap board;
    // Lookup ignores the top three GID bits, but GID 0 (no tile) and a tile listed with no
    // properties both give null.
    auto propertiesOf = [&](unsigned gid) -> const TileProperties* {
        auto found = properties.find(gid & 0x1FFFFFFFu);
        return gid != 0 && found != properties.end() && !found->second.empty() ? &found->second : nullptr;
    };
    // GIDs are stored row by row from the top, so index r * 8 + x is row r counted from the top.
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            const int i = r * 8 + x;
            BoardMapCell& cell = board.at(x, r);
            cell.title = layers["title"][i] != 0;
            // The four flags are set only from a start tile with properties, and each one tests
            // whether the key is present, whatever its value.
            if (const TileProperties* p = propertiesOf(layers["start"][i])) {
                cell.startProperties = true;
                cell.start = p->count("start") > 0;
                cell.end = p->count("end") > 0;
                cell.fruitEnd = p->count("fruitEnd") > 0;
                cell.begin = p->count("begin") > 0;
            }
            // Ice and block keep their GIDs, top three bits cleared; 0 means no tile.
            cell.iceGid = static_cast<int>(layers["ice"][i] & 0x1FFFFFFFu);
            cell.blockGid = static_cast<int>(layers["block"][i] & 0x1FFFFFFFu);
            const unsigned candy = layers["candy"][i];
            // Any candy tile counts, even one without properties; colour and sleep come only from
            // properties, and text atoi cannot parse gives 0.
            cell.candyTile = candy != 0;
            if (const TileProperties* p = propertiesOf(candy)) {
                auto color = p->find("color");
                if (color != p->end()) cell.candyColor = std::atoi(color->second.c_str());
                auto sleep = p->find("sleep");
                if (sleep != p->end()) cell.candySleep = std::atoi(sleep->second.c_str());
            }
        }
    }
    *out = board;
    return true;
}
