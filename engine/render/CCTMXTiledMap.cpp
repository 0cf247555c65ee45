// Building a tile map node from the records of its file.
#include "CCTMXTiledMap.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCTMXLayer.h"
#include "CCTMXLayerInfo.h"
#include "CCTMXMapInfo.h"
#include "CCTMXTilesetInfo.h"
#include "CCTMXTypes.h"
#include "ccMacros.h"

#include <algorithm>

namespace engine {

// On a failed init the half-built map is deleted directly, never autoreleased, so the caller gets
// null and owns nothing.
CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile) {
    auto* map = new CCTMXTiledMap();
    if (map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

// The three retained pointers start null and are filled only by buildWithMapInfo.
CCTMXTiledMap::CCTMXTiledMap()
    : m_nMapOrientation(CCTMXOrientationOrtho),
      m_pObjectGroups(nullptr),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr) {}

CCTMXTiledMap::~CCTMXTiledMap() {
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pTileProperties);
}

bool CCTMXTiledMap::initWithTMXFile(const char* tmxFile) {
    CC_FAIL_IF(tmxFile == nullptr || tmxFile[0] == '\0', false, "no tile-map file named; pass the .tmx file's name");
    // The content size starts at zero so that the per-layer growth in buildWithMapInfo ends at the
    // widest and tallest built layer.
    setContentSize(CCSizeZero);
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    if (mapInfo == nullptr) {
        return false;
    }
    // Building reports no failure: layers that cannot be built are skipped with a warning, so a
    // parsed file always gives true, even with no layers.
    buildWithMapInfo(mapInfo);
    return true;
}

void CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo) {
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    // Retain before release, so the same dictionary passed twice survives.
    CC_SAFE_RETAIN(mapInfo->getTileProperties());
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = mapInfo->getTileProperties();

    // index counts built layers only, so skipped layers leave no gaps. If an invisible layer comes
    // first, the next two built layers get z order and tag 0 and 1.
    int index = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(mapInfo->getLayers(), object) {
        auto* layerInfo = dynamic_cast<CCTMXLayerInfo*>(object);
        if (layerInfo == nullptr || !layerInfo->m_bVisible) {
            continue;
        }
        CCTMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (layer == nullptr) {
            CC_WARN("layer '%s' cannot be built; the map goes on without it", layerInfo->m_sName.c_str());
            continue;
        }
        addChildWithZOrderAndTag(layer, index, index);
        const CCSize& layerSize = layer->getContentSize();
        const CCSize& mapSize = getContentSize();
        // Example: layers of 320x480 and 640x240 give the map a content size of 640x480.
        setContentSize(CCSize(std::max(mapSize.width, layerSize.width), std::max(mapSize.height, layerSize.height)));
        ++index;
    }
}

CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    // A null tileset from tilesetForLayer is passed on to CCTMXLayer::create as it is, and
    // setupTiles runs only when create gives a layer.
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer != nullptr) {
        layer->setupTiles();
    }
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCArray* tilesets = mapInfo->getTilesets();
    if (layerInfo->m_pTiles == nullptr || tilesets == nullptr || tilesets->count() == 0) {
        return nullptr;
    }
    const float width = layerInfo->m_tLayerSize.width;
    const float height = layerInfo->m_tLayerSize.height;
    // A side below one, at or above 1e9, or not a number gives zero columns or rows. The scan then
    // reads no cell, and the layer gets no tileset.
    const unsigned long columns = width >= 1.0f && width < 1e9f ? static_cast<unsigned long>(width) : 0ul;
    const unsigned long rows = height >= 1.0f && height < 1e9f ? static_cast<unsigned long>(height) : 0ul;
    // A tileset serves the layer when some non-empty cell reaches its first GID, so only the
    // largest tile number among the non-empty cells matters.
    bool anyTile = false;
    unsigned int largest = 0;
    for (unsigned long i = 0; i < columns * rows; ++i) {
        const unsigned int gid = layerInfo->m_pTiles[i];
        if (gid != 0) {
            anyTile = true;
            // The flag bits are masked off, so a flipped tile counts by its number: 0x80000005
            // counts as 5.
            largest = std::max(largest, gid & kCCFlippedMask);
        }
    }
    if (!anyTile) {
        return nullptr;
    }
    // The loop counts down from the last tileset and takes the first whose first GID the largest
    // tile reaches. `i-- > 0` visits count-1 down to 0 without unsigned wrap. Example: first GIDs
    // 1 and 65 with largest 70 give the second tileset; with largest 40 they give the first.
    for (unsigned int i = tilesets->count(); i-- > 0;) {
        auto* tileset = dynamic_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        if (tileset != nullptr && largest >= tileset->m_uFirstGid) {
            return tileset;
        }
    }
    return nullptr;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* layerName) {
    CC_FAIL_IF(layerName == nullptr, nullptr, "no layer name given; pass the name the map file gives the layer");
    CCObject* object = nullptr;
    // Only the node's children are searched, and the name must match exactly.
    CCARRAY_FOREACH(m_pChildren, object) {
        auto* layer = dynamic_cast<CCTMXLayer*>(object);
        if (layer != nullptr && layer->getLayerName() == layerName) {
            return layer;
        }
    }
    return nullptr;
}

CCDictionary* CCTMXTiledMap::propertiesForGID(unsigned int gid) {
    if (m_pTileProperties == nullptr) {
        return nullptr;
    }
    // The key is the GID converted to int, and no flag bits are stripped here, so pass the plain
    // GID.
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<int>(gid)));
}

void CCTMXTiledMap::setObjectGroups(CCArray* groups) {
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXTiledMap::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

}  // namespace engine
