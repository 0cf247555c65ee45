// The TMX reader: element by element, into the map info's records.
#include "CCTMXMapInfo.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "ZipUtils.h"
#include "base64.h"
#include "ccMacros.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace engine {
namespace {

// A layer larger than this many cells is refused rather than allocated: no tile map the engine
// draws comes near it, and a corrupt size attribute must not exhaust memory.
constexpr unsigned long kMaxLayerCells = 1ul << 24;

// An element's attributes by name; the first of two equal names wins, and a missing one reads as
// the empty string (so numbers that are absent read as 0).
class Attributes {
public:
    explicit Attributes(const char** atts) {
        for (const char** a = atts; a && a[0] && a[1]; a += 2) values_.emplace(a[0], a[1]);
    }
    const std::string& operator[](const char* name) const {
        static const std::string empty;
        auto it = values_.find(name);
        return it == values_.end() ? empty : it->second;
    }
    int integer(const char* name) const { return std::atoi((*this)[name].c_str()); }
    float real(const char* name) const { return static_cast<float>(std::atof((*this)[name].c_str())); }

private:
    std::map<std::string, std::string> values_;
};

// The low byte of the integer part of 255 x opacity, clamped into int's range first.
unsigned char opacityByte(const std::string& text) {
    if (text.empty()) return 255;
    double value = 255.0 * std::atof(text.c_str());
    if (!(value > static_cast<double>(INT_MIN))) value = 0.0;
    if (value >= static_cast<double>(INT_MAX)) value = static_cast<double>(INT_MAX);
    return static_cast<unsigned char>(static_cast<unsigned int>(static_cast<int>(value)) & 0xFFu);
}

// The folder of the map file (up to and including its last '/') followed by name; without a
// folder, the resource path, a '/' when that path is not empty, then name.
std::string besideMapFile(const std::string& tmxFile, const std::string& resources, const std::string& name,
                          bool slashAlways) {
    const size_t slash = tmxFile.find_last_of('/');
    if (slash != std::string::npos) return tmxFile.substr(0, slash + 1) + name;
    if (slashAlways || !resources.empty()) return resources + "/" + name;
    return name;
}

// A whole number of pixels in an object's coordinates, which are written as ints. Each term is an
// int (decimal text read as atoi reads it, or a float truncated toward zero, not-a-number as 0) and
// the few of a coordinate are summed in long long, which they cannot overflow; the result is good
// only when every term and the sum lie in int's range.
class PixelSum {
public:
    explicit PixelSum(const std::string& text) {
        // strtoll saturates far past int's range, so text of any length is caught.
        const long long value = std::strtoll(text.c_str(), nullptr, 10);
        valid_ = value >= INT_MIN && value <= INT_MAX;
        value_ = valid_ ? value : 0;
    }
    explicit PixelSum(float value) {
        // Both bounds are powers of two, which a float holds exactly.
        valid_ = std::isnan(value) || (value >= -2147483648.0f && value < 2147483648.0f);
        value_ = valid_ && !std::isnan(value) ? static_cast<long long>(value) : 0;
    }
    PixelSum operator+(const PixelSum& other) const { return PixelSum(value_ + other.value_, valid_ && other.valid_); }
    PixelSum operator-(const PixelSum& other) const { return PixelSum(value_ - other.value_, valid_ && other.valid_); }
    bool fitsInt() const { return valid_ && value_ >= INT_MIN && value_ <= INT_MAX; }
    int value() const { return static_cast<int>(value_); }

private:
    PixelSum(long long value, bool valid) : value_(value), valid_(valid) {}
    long long value_;
    bool valid_;
};

// Stores the decimal text of value under key.
void setDecimal(CCDictionary* dict, const char* key, int value) {
    auto* text = new CCString(std::to_string(value));
    dict->setObject(text, std::string(key));
    text->release();
}

// Stores the sum's decimal text under key when the sum is an int; otherwise leaves the key out, as
// a part missing from the file would, and returns false so that the caller can say which value.
bool setCoordinate(CCDictionary* dict, const char* key, const PixelSum& sum) {
    if (!sum.fitsInt()) return false;
    setDecimal(dict, key, sum.value());
    return true;
}

template <typename T>
T* lastOf(CCArray* array) {
    return array && array->count() > 0 ? dynamic_cast<T*>(array->lastObject()) : nullptr;
}

}  // namespace

CCTMXMapInfo::CCTMXMapInfo()
    : m_nOrientation(CCTMXOrientationOrtho),
      m_pLayers(nullptr),
      m_pTilesets(nullptr),
      m_pObjectGroups(nullptr),
      m_nParentElement(TMXPropertyNone),
      m_uParentGID(0),
      m_nLayerAttribs(TMXLayerAttribNone),
      m_bStoringCharacters(false),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr),
      m_uCurrentFirstGID(0) {}

CCTMXMapInfo::~CCTMXMapInfo() {
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
}

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile) {
    auto* info = new CCTMXMapInfo();
    info->internalInit(tmxFile, nullptr);
    if (!info->parseXMLFile(info->m_sTMXFileName.c_str())) {
        delete info;
        return nullptr;
    }
    info->autorelease();
    return info;
}

void CCTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath) {
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTilesets = new CCArray();
    m_pLayers = new CCArray();
    m_pObjectGroups = new CCArray();
    m_pObjectGroups->initWithCapacity(4);
    m_pProperties = new CCDictionary();
    m_pTileProperties = new CCDictionary();
    if (tmxFileName) m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    if (resourcePath) m_sResources = resourcePath;
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
}

bool CCTMXMapInfo::parseXMLFile(const char* xmlFilename) {
    CCSAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename);
    return parser.parse(path.c_str());
}

void CCTMXMapInfo::setLayers(CCArray* layers) {
    CC_SAFE_RETAIN(layers);
    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = layers;
}

void CCTMXMapInfo::setTilesets(CCArray* tilesets) {
    CC_SAFE_RETAIN(tilesets);
    CC_SAFE_RELEASE(m_pTilesets);
    m_pTilesets = tilesets;
}

void CCTMXMapInfo::setObjectGroups(CCArray* groups) {
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXMapInfo::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXMapInfo::setTileProperties(CCDictionary* tileProperties) {
    CC_SAFE_RETAIN(tileProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = tileProperties;
}

void CCTMXMapInfo::startElement(void* ctx, const char* name, const char** atts) {
    CC_UNUSED_PARAM(ctx);
    const std::string element = name ? name : "";
    const Attributes attributes(atts);

    if (element == "map") {
        const std::string& orientation = attributes["orientation"];
        if (orientation == "orthogonal") {
            m_nOrientation = CCTMXOrientationOrtho;
        } else if (orientation == "isometric") {
            m_nOrientation = CCTMXOrientationIso;
        } else if (orientation == "hexagonal") {
            m_nOrientation = CCTMXOrientationHex;
        }
        m_tMapSize = CCSize(attributes.real("width"), attributes.real("height"));
        m_tTileSize = CCSize(attributes.real("tilewidth"), attributes.real("tileheight"));
        m_nParentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        const std::string& source = attributes["source"];
        if (!source.empty()) {
            // The tileset lives in its own file, read into this map info at once; its first tileset
            // element takes the referring element's first GID.
            if (m_bInExternalTileset) {
                CC_WARN("ignored tileset '%s' referred to from inside another tileset file", source.c_str());
                return;
            }
            const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(
                besideMapFile(m_sTMXFileName, m_sResources, source, true).c_str());
            m_uCurrentFirstGID = static_cast<unsigned int>(attributes.integer("firstgid"));
            m_bInExternalTileset = true;
            parseXMLFile(path.c_str());
            m_bInExternalTileset = false;
            // A file that could not be read leaves its first GID unclaimed; it must not pass to the
            // next tileset of the map.
            m_uCurrentFirstGID = 0;
            return;
        }
        auto* tileset = new CCTMXTilesetInfo();
        tileset->m_sName = attributes["name"];
        if (m_uCurrentFirstGID != 0) {
            tileset->m_uFirstGid = m_uCurrentFirstGID;
            m_uCurrentFirstGID = 0;
        } else {
            tileset->m_uFirstGid = static_cast<unsigned int>(attributes.integer("firstgid"));
        }
        tileset->m_uSpacing = static_cast<unsigned int>(attributes.integer("spacing"));
        tileset->m_uMargin = static_cast<unsigned int>(attributes.integer("margin"));
        tileset->m_tTileSize = CCSize(attributes.real("tilewidth"), attributes.real("tileheight"));
        m_pTilesets->addObject(tileset);
        tileset->release();
    } else if (element == "tile") {
        auto* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
        if (!tileset) {
            // A tile outside any tileset has no GID; its properties are dropped with it.
            m_nParentElement = TMXPropertyNone;
            return;
        }
        m_uParentGID = tileset->m_uFirstGid + static_cast<unsigned int>(attributes.integer("id"));
        auto* dict = new CCDictionary();
        m_pTileProperties->setObject(dict, static_cast<int>(m_uParentGID));
        dict->release();
        m_nParentElement = TMXPropertyTile;
    } else if (element == "layer") {
        auto* layer = new CCTMXLayerInfo();
        layer->m_sName = attributes["name"];
        layer->m_tLayerSize = CCSize(attributes.real("width"), attributes.real("height"));
        layer->m_bVisible = attributes["visible"] != "0";
        layer->m_cOpacity = opacityByte(attributes["opacity"]);
        layer->m_tOffset = CCPoint(attributes.real("x"), attributes.real("y"));
        m_pLayers->addObject(layer);
        layer->release();
        m_nParentElement = TMXPropertyLayer;
    } else if (element == "objectgroup") {
        auto* group = new CCTMXObjectGroup();
        group->setGroupName(attributes["name"].c_str());
        group->setPositionOffset(
            CCPoint(attributes.real("x") * m_tTileSize.width, attributes.real("y") * m_tTileSize.height));
        m_pObjectGroups->addObject(group);
        group->release();
        m_nParentElement = TMXPropertyObjectGroup;
    } else if (element == "image") {
        auto* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
        if (!tileset) return;  // an image outside any tileset belongs to nothing
        tileset->m_sSourceImage = besideMapFile(m_sTMXFileName, m_sResources, attributes["source"], false);
    } else if (element == "data") {
        // Each data element says its own encoding and compression; nothing carries over from the
        // layer before.
        m_nLayerAttribs = TMXLayerAttribNone;
        m_bStoringCharacters = false;
        m_sCurrentString.clear();
        const std::string& encoding = attributes["encoding"];
        const std::string& compression = attributes["compression"];
        if (encoding == "base64") {
            m_nLayerAttribs |= TMXLayerAttribBase64;
            m_bStoringCharacters = true;
            if (compression == "gzip") {
                m_nLayerAttribs |= TMXLayerAttribGzip;
            } else if (compression == "zlib") {
                m_nLayerAttribs |= TMXLayerAttribZlib;
            }
        } else {
            auto* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
            CC_WARN(
                "layer '%s' has tile data encoded as '%s', which is not read: store it as base64 "
                "(plain, zlib or gzip); the layer keeps no tiles",
                layer ? layer->m_sName.c_str() : "", encoding.c_str());
        }
    } else if (element == "object") {
        auto* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
        if (!group) {
            // An object outside any group is dropped with its properties.
            m_nParentElement = TMXPropertyNone;
            return;
        }
        auto* dict = new CCDictionary();
        for (const char* key : {"name", "type", "width", "height", "gid"}) {
            auto* value = new CCString(attributes[key]);
            dict->setObject(value, std::string(key));
            value->release();
        }
        const CCPoint& offset = group->getPositionOffset();
        const PixelSum x = PixelSum(attributes["x"]) + PixelSum(offset.x);
        const PixelSum mapHeight(m_tMapSize.height * m_tTileSize.height);
        // y grows upward from the map's bottom edge, as on screen.
        const PixelSum y =
            mapHeight - (PixelSum(attributes["y"]) + PixelSum(offset.y)) - PixelSum(attributes["height"]);
        if (!setCoordinate(dict, "x", x)) {
            CC_WARN(
                "object '%s' in group '%s': x \"%s\" plus the group's offset %.9g is not a pixel coordinate "
                "an int holds; the object gets no \"x\"",
                attributes["name"].c_str(), group->getGroupName().c_str(), attributes["x"].c_str(),
                static_cast<double>(offset.x));
        }
        if (!setCoordinate(dict, "y", y)) {
            CC_WARN(
                "object '%s' in group '%s': the map's height %.9g less y \"%s\", the group's offset %.9g and "
                "height \"%s\" is not a pixel coordinate an int holds; the object gets no \"y\"",
                attributes["name"].c_str(), group->getGroupName().c_str(),
                static_cast<double>(m_tMapSize.height * m_tTileSize.height), attributes["y"].c_str(),
                static_cast<double>(offset.y), attributes["height"].c_str());
        }
        group->getObjects()->addObject(dict);
        dict->release();
        m_nParentElement = TMXPropertyObject;
    } else if (element == "property") {
        CCDictionary* target = nullptr;
        switch (m_nParentElement) {
            case TMXPropertyMap:
                target = m_pProperties;
                break;
            case TMXPropertyLayer: {
                auto* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
                target = layer ? layer->getProperties() : nullptr;
                break;
            }
            case TMXPropertyObjectGroup: {
                auto* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
                target = group ? group->getProperties() : nullptr;
                break;
            }
            case TMXPropertyObject: {
                auto* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
                target = group ? lastOf<CCDictionary>(group->getObjects()) : nullptr;
                break;
            }
            case TMXPropertyTile:
                target = dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<int>(m_uParentGID)));
                break;
            default:
                break;
        }
        if (!target) return;
        auto* value = new CCString(attributes["value"]);
        target->setObject(value, attributes["name"]);
        value->release();
    } else if (element == "polygon") {
        auto* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
        CCDictionary* object = group ? lastOf<CCDictionary>(group->getObjects()) : nullptr;
        if (!object) return;  // a polygon outside any object is dropped
        const CCPoint& offset = group->getPositionOffset();
        auto* points = new CCArray();
        // Pairs are separated by single spaces, so two spaces in a row make an empty pair.
        const std::string& text = attributes["points"];
        size_t start = 0;
        while (!text.empty() && start <= text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const std::string pair = text.substr(start, end - start);
            auto* point = new CCDictionary();
            const size_t comma = pair.find(',');
            const std::string xText = pair.substr(0, comma);
            const std::string yText =
                comma == std::string::npos ? "" : pair.substr(comma + 1, pair.find(',', comma + 1) - comma - 1);
            const bool xStored = xText.empty() || setCoordinate(point, "x", PixelSum(xText) + PixelSum(offset.x));
            const bool yStored = yText.empty() || setCoordinate(point, "y", PixelSum(yText) + PixelSum(offset.y));
            if (!xStored || !yStored) {
                CC_WARN(
                    "polygon point \"%s\" in group '%s' plus the group's offset %.9g, %.9g is not a pixel "
                    "coordinate an int holds; the point keeps only the coordinates that are",
                    pair.c_str(), group->getGroupName().c_str(), static_cast<double>(offset.x),
                    static_cast<double>(offset.y));
            }
            points->addObject(point);
            point->release();
            start = end + 1;
        }
        object->setObject(points, std::string("points"));
        points->release();
    }
}

void CCTMXMapInfo::endElement(void* ctx, const char* name) {
    CC_UNUSED_PARAM(ctx);
    const std::string element = name ? name : "";
    if (element == "data") {
        if (m_nLayerAttribs & TMXLayerAttribBase64) finishLayerData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        m_nParentElement = TMXPropertyNone;
    }
}

void CCTMXMapInfo::textHandler(void* ctx, const char* ch, int len) {
    CC_UNUSED_PARAM(ctx);
    if (m_bStoringCharacters && ch && len > 0) m_sCurrentString.append(ch, static_cast<size_t>(len));
}

// Decodes the collected base64 text (inflating it when the data element said so) into the last
// layer's GIDs. The result always holds exactly width x height GIDs: short data is padded with
// empty cells, so that nothing that reads the layer can run past its end.
void CCTMXMapInfo::finishLayerData() {
    m_bStoringCharacters = false;
    std::string text;
    text.swap(m_sCurrentString);
    auto* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    if (!layer) {
        CC_WARN("tile data outside a layer is ignored");
        return;
    }
    const char* layerName = layer->m_sName.c_str();

    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    if (!decoded) {
        CC_WARN("layer '%s': its tile data is not valid base64; the layer keeps no tiles", layerName);
        return;
    }

    const float width = layer->m_tLayerSize.width;
    const float height = layer->m_tLayerSize.height;
    const unsigned long columns = width >= 1.0f && width < 1e9f ? static_cast<unsigned long>(width) : 0;
    const unsigned long rows = height >= 1.0f && height < 1e9f ? static_cast<unsigned long>(height) : 0;
    const unsigned long cells = columns * rows;
    if (cells == 0 || cells > kMaxLayerCells) {
        delete[] decoded;
        CC_WARN("layer '%s': size %g x %g tiles cannot hold tiles; the layer keeps none", layerName, width, height);
        return;
    }

    unsigned char* bytes = decoded;
    unsigned long length = static_cast<unsigned long>(decodedLength > 0 ? decodedLength : 0);
    if (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        // The layer needs exactly four bytes per cell: inflating stops there, and data that would
        // inflate to more is refused rather than inflated whole.
        const auto expected = static_cast<unsigned int>(cells * 4);
        unsigned char* inflated = nullptr;
        const int inflatedLength = ZipUtils::inflateMemoryWithHint(decoded, length, &inflated, expected, expected);
        delete[] decoded;
        if (!inflated || inflatedLength <= 0) {
            delete[] inflated;
            CC_WARN(
                "layer '%s': its compressed tile data does not inflate to at most %u bytes; the layer keeps no tiles",
                layerName, expected);
            return;
        }
        bytes = inflated;
        length = static_cast<unsigned long>(inflatedLength);
    }

    if (length < cells * 4) {
        CC_WARN("layer '%s': its data holds %lu of %lu tiles; the missing cells are left empty", layerName, length / 4,
                cells);
    }

    auto* tiles = new unsigned int[cells]();
    const unsigned long available = length / 4 < cells ? length / 4 : cells;
    for (unsigned long i = 0; i < available; ++i) {
        const unsigned char* b = bytes + i * 4;
        tiles[i] = static_cast<unsigned int>(b[0]) | static_cast<unsigned int>(b[1]) << 8 |
                   static_cast<unsigned int>(b[2]) << 16 | static_cast<unsigned int>(b[3]) << 24;
    }
    delete[] bytes;

    if (layer->m_bOwnTiles) delete[] layer->m_pTiles;
    layer->m_pTiles = tiles;
    layer->m_bOwnTiles = true;
}

}  // namespace engine
