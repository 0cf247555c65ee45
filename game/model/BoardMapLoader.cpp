// TMX map -> BoardMap, over the engine's tile-map reader. A small listener stands between the SAX
// parser and the map info: it hands every event on, and notes what the map info does not keep (the
// attributes as written, each layer's encoding), so the loader stays as strict as the board needs.
#include "BoardMapLoader.h"

#include "CCArray.h"
#include "CCCommon.h"
#include "CCDictionary.h"
#include "CCSAXParser.h"
#include "CCString.h"
#include "CCTMXMapInfo.h"
#include "ccMacros.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using TileProperties = std::map<std::string, std::string>;

// Always returns false, so a check can end with `return fail(...)`; the message is kept only when
// the caller passed a place for it.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The SAX attributes come as a flat list of name/value pairs ending in a null name; the scan also
// stops on a null list or a pair without a value, and gives null when the name is absent.
const char* attribute(const char** atts, const char* name) {
    for (const char** a = atts; a && a[0] && a[1]; a += 2) {
        if (std::strcmp(a[0], name) == 0) return a[1];
    }
    return nullptr;
}

// What the written map said, beyond the records the map info keeps.
struct WrittenLayer {
    // The layer element carried a "name" attribute; the map info gives every layer a name string,
    // so only this shows whether one was written.
    bool hasName = false;
    // A data element was met inside this layer.
    bool hasData = false;
    // Non-empty text came inside the data element, i.e. the layer has a payload to decode.
    bool hasText = false;
    // As written on the data element; empty when the attribute is absent.
    std::string encoding;
    std::string compression;
};

// Sits between the SAX parser and the map info: each handler records what it needs and then hands
// the same event on to the map info, so the map info is filled as if it were the parser's own
// delegate.
class StrictListener : public engine::CCSAXDelegator {
public:
    explicit StrictListener(engine::CCTMXMapInfo* info) : info_(info) {}
    virtual ~StrictListener() = default;

    void startElement(void* ctx, const char* name, const char** atts) override {
        // depth_ counts open elements, so only the outermost element, seen while the count is
        // still 0, sets rootName and orientation.
        const bool root = depth_++ == 0;
        if (root) {
            rootName = name;
            const char* o = attribute(atts, "orientation");
            orientation = o ? o : "";
        }
        if (std::strcmp(name, "tileset") == 0) {
            // A tileset that names a source file is noted and not handed on, so the map info never
            // sees it; readMap then refuses the map on externalTileset.
            if (attribute(atts, "source")) {
                externalTileset = true;
                return;  // never read: the levels keep their tilesets inline
            }
            // Each inline tileset starts without an image and a later image element flips its
            // entry; an image before any tileset is passed on without being recorded.
            tilesetHasImage.push_back(false);
        } else if (std::strcmp(name, "image") == 0 && !tilesetHasImage.empty()) {
            tilesetHasImage.back() = true;
        } else if (std::strcmp(name, "layer") == 0) {
            // One record per layer element in document order, the same order in which the map info
            // appends its layer infos, so readMap can pair the two lists by index.
            WrittenLayer layer;
            layer.hasName = attribute(atts, "name") != nullptr;
            layers.push_back(layer);
        } else if (std::strcmp(name, "data") == 0 && !layers.empty()) {
            const char* e = attribute(atts, "encoding");
            const char* c = attribute(atts, "compression");
            layers.back().hasData = true;
            layers.back().encoding = e ? e : "";
            layers.back().compression = c ? c : "";
            inData_ = true;
        }
        info_->startElement(ctx, name, atts);
    }
    void endElement(void* ctx, const char* name) override {
        --depth_;
        // Text after the data element closes no longer counts as layer data.
        if (std::strcmp(name, "data") == 0) inData_ = false;
        info_->endElement(ctx, name);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        // Only text inside a data element marks the layer as having data; text elsewhere is only
        // handed on.
        if (inData_ && len > 0 && !layers.empty()) layers.back().hasText = true;
        info_->textHandler(ctx, s, len);
    }

    std::string rootName;
    std::string orientation;
    bool externalTileset = false;
    std::vector<bool> tilesetHasImage;
    std::vector<WrittenLayer> layers;

private:
    engine::CCTMXMapInfo* info_;  // weak: owned by the loader
    int depth_ = 0;
    bool inData_ = false;
};

// The board from a map the parser has read into info; false with a message when the map is not
// one the board reads as its author meant.
bool readMap(engine::CCTMXMapInfo* info, const StrictListener& written, BoardMap* out, std::string* error) {
    using engine::CCDictionary;
    using engine::CCTMXLayerInfo;
    // The written map is checked before its content; each check returns on the first fault with a
    // message naming it.
    if (written.rootName != "map") return fail(error, "the root element is not \"map\"");
    if (written.orientation != "orthogonal") return fail(error, "the map is not orthogonal");
    // Sizes are whole tile counts, so the exact float comparison with 8 is meant.
    if (info->getMapSize().width != 8.0f || info->getMapSize().height != 8.0f) {
        return fail(error, "the map is not 8 x 8");
    }
    if (info->getTileSize().width != 80.0f || info->getTileSize().height != 80.0f) {
        return fail(error, "the map's tiles are not 80 x 80 pixels");
    }
    if (written.externalTileset) return fail(error, "external tilesets are not used by the levels");
    if (written.tilesetHasImage.empty()) return fail(error, "the map has no tileset");
    for (bool hasImage : written.tilesetHasImage) {
        if (!hasImage) return fail(error, "a tileset has no image");
    }

    // Tile properties by GID, over every tileset of the map.
    std::map<unsigned, TileProperties> properties;
    engine::CCDictElement* tile = nullptr;
    // The map info keeps properties by tile GID; each value is a dictionary of named properties,
    // and a property that is not a string is kept with an empty value.
    CCDICT_FOREACH(info->getTileProperties(), tile) {
        TileProperties& p = properties[static_cast<unsigned>(tile->getIntKey())];
        engine::CCDictElement* property = nullptr;
        CCDICT_FOREACH(dynamic_cast<CCDictionary*>(tile->getObject()), property) {
            auto* value = dynamic_cast<engine::CCString*>(property->getObject());
            p[property->getStrKey()] = value ? value->getCString() : "";
        }
    }

    // Tiles by layer name; if two layers share a name, the later one's tiles replace the earlier
    // one's.
    std::map<std::string, std::vector<unsigned>> layers;
    engine::CCArray* infos = info->getLayers();
    // Bounded by both lists, so neither is read past its end when their counts differ.
    for (unsigned i = 0; i < infos->count() && i < written.layers.size(); ++i) {
        auto* layer = static_cast<CCTMXLayerInfo*>(infos->objectAtIndex(i));
        const WrittenLayer& w = written.layers[i];
        if (!w.hasName) return fail(error, "a layer has no name");
        const std::string what = "layer \"" + layer->m_sName + "\"";
        if (layer->m_tLayerSize.width != 8.0f || layer->m_tLayerSize.height != 8.0f) {
            return fail(error, what + " is not 8 x 8 tiles");
        }
        if (!w.hasData) return fail(error, what + " has no data");
        if (w.encoding != "base64" || w.compression != "zlib") {
            return fail(error, what + " data is not base64 with zlib compression");
        }
        if (!w.hasText) return fail(error, what + " data is empty");
        if (!layer->m_pTiles) return fail(error, what + " data does not inflate to 64 tiles");
        // Exactly 64 GIDs are copied, the count the 8 x 8 check above allows for.
        layers[layer->m_sName].assign(layer->m_pTiles, layer->m_pTiles + 64);
    }
    // Every layer is optional: one the map lacks has no tile anywhere.
    for (const char* name : BoardMapLoader::kLayerNames) {
        // A missing layer gets 64 zero GIDs, so every lookup below finds a full layer; layers with
        // any other name are kept but never read.
        if (!layers.count(name)) layers[name].assign(64, 0);
    }

    BoardMap board;
    // Clears the top three bits, which TMX uses as flip flags, before looking up the GID; GID 0, a
    // GID with no properties and one whose property list is empty all give null, so such a start
    // tile does not mark its column as used.
    auto propertiesOf = [&](unsigned gid) -> const TileProperties* {
        auto found = properties.find(gid & 0x1FFFFFFFu);
        return gid != 0 && found != properties.end() && !found->second.empty() ? &found->second : nullptr;
    };
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            // TMX stores tiles row by row from the top, the same order as BoardMap's r; e.g. x =
            // 2, r = 1 gives index 10.
            const int i = r * 8 + x;
            BoardMapCell& cell = board.at(x, r);
            // Any tile at all, flipped or not, makes the cell playable.
            cell.title = layers["title"][i] != 0;
            if (const TileProperties* p = propertiesOf(layers["start"][i])) {
                cell.startProperties = true;
                cell.start = p->count("start") > 0;
                cell.end = p->count("end") > 0;
                cell.fruitEnd = p->count("fruitEnd") > 0;
                cell.begin = p->count("begin") > 0;
            }
            // Ice and block keep the GID itself with the flip bits cleared; BoardModel compares
            // them with 4 and with 3, 2 and 7.
            cell.iceGid = static_cast<int>(layers["ice"][i] & 0x1FFFFFFFu);
            cell.blockGid = static_cast<int>(layers["block"][i] & 0x1FFFFFFFu);
            const unsigned candy = layers["candy"][i];
            cell.candyTile = candy != 0;
            if (const TileProperties* p = propertiesOf(candy)) {
                auto color = p->find("color");
                // A value that is not a number reads as 0, the same as an absent property.
                if (color != p->end()) cell.candyColor = std::atoi(color->second.c_str());
                auto sleep = p->find("sleep");
                if (sleep != p->end()) cell.candySleep = std::atoi(sleep->second.c_str());
            }
        }
    }
    *out = board;
    return true;
}

}  // namespace

// Reads the whole file into memory as bytes, and prefixes a parse or content error with the path
// so the message says which level failed.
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

bool BoardMapLoader::fromText(const std::string& xml, BoardMap* out, std::string* error) {
    // The map info is released at the end in either outcome; the listener and parser live on the
    // stack for this one parse.
    auto* info = new engine::CCTMXMapInfo();
    info->internalInit(nullptr, nullptr);
    StrictListener listener(info);
    engine::CCSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&listener);
    // The parser tells where the text goes wrong only through the engine log: keep its last line
    // for the error, and pass every line on to the hook that was there.
    std::string parserSays;
    engine::CCLogHook previous;
    // `previous` is captured by reference and set from CCLogSetHook's return before any line is
    // logged, so the hook forwards every line to the hook that was installed before it.
    previous = engine::CCLogSetHook([&parserSays, &previous](const char* message) {
        parserSays = message;
        if (previous) previous(message);
    });
    const bool parsed = parser.parse(xml.data(), static_cast<unsigned>(xml.size()));
    // Restored as soon as parsing ends, so only the parser's own lines are captured.
    engine::CCLogSetHook(previous);
    // readMap runs only on a parsed text, since it reads the records that parsing filled in.
    const bool read = parsed && readMap(info, listener, out, error);
    // Released only after readMap, which reads from it.
    info->release();
    if (parsed) return read;
    // The last line the parser logged names the fault; when it logged nothing a generic text is
    // used.
    return fail(error, "not XML: " + (parserSays.empty() ? std::string("the text is not well-formed") : parserSays));
}
