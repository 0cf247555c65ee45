// The scene-graph node of a tile map: one tile layer child per visible layer of the file, plus the
// map's object groups, its properties and the properties of single tiles.
#pragma once

#include "CCGeometry.h"
#include "CCNode.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCTMXLayer;
class CCTMXLayerInfo;
class CCTMXMapInfo;
class CCTMXTilesetInfo;

class CCTMXTiledMap : public CCNode {
public:
    // An autoreleased map read from the TMX file; null when the file cannot be read or parsed.
    static CCTMXTiledMap* create(const char* tmxFile);

    CCTMXTiledMap();
    // Releases the object groups and the two property dictionaries.
    ~CCTMXTiledMap() override;

    // False when the file cannot be read or parsed.
    bool initWithTMXFile(const char* tmxFile);

    // The first tile layer child with that name, or null (invisible layers are not built).
    CCTMXLayer* layerNamed(const char* layerName);
    // The tile's properties (CCString values by name), by the GID the file gave its tile element
    // (first GID + id, no flags); null when the tile has none.
    CCDictionary* propertiesForGID(unsigned int gid);

    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    // Retains the new array and releases the old one.
    virtual void setObjectGroups(CCArray* groups);
    virtual CCDictionary* getProperties() { return m_pProperties; }
    // Retains the new dictionary and releases the old one.
    virtual void setProperties(CCDictionary* properties);

    // GID to a CCDictionary of that tile's properties.
    CCDictionary* getTileProperties() { return m_pTileProperties; }

protected:
    void buildWithMapInfo(CCTMXMapInfo* mapInfo);
    // The built layer, or null when its atlas cannot be made.
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    // The tileset the layer draws from: the last one whose first GID some non-empty cell reaches;
    // null for a layer without such a cell.
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    CCSize m_tMapSize;   // tiles
    CCSize m_tTileSize;  // pixels
    int m_nMapOrientation;
    CCArray* m_pObjectGroups;         // retained; CCTMXObjectGroup in file order
    CCDictionary* m_pProperties;      // retained; the map's properties
    CCDictionary* m_pTileProperties;  // retained; GID keys
};

}  // namespace engine
