// One tile layer of a tile map: a sprite batch node whose texture is the layer's tileset image.
// Every non-empty cell is one quad of the batch's atlas, written through a single reusable sprite;
// a real sprite is made for a cell only when it is asked for.
#pragma once

#include "CCGeometry.h"
#include "CCSpriteBatchNode.h"

#include <string>

namespace engine {

class CCDictionary;
class CCSprite;
class CCTMXLayerInfo;
class CCTMXMapInfo;
class CCTMXTilesetInfo;
struct ccValueArray;

class CCTMXLayer : public CCSpriteBatchNode {
public:
    // An autoreleased layer built from the records, or null when its atlas cannot be made. A null
    // tileset, or one whose image does not load, gives a layer that keeps its GIDs but draws nothing.
    static CCTMXLayer* create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    CCTMXLayer();
    // Frees the GIDs and the atlas index array; releases the tileset, the reusable sprite and the
    // properties.
    ~CCTMXLayer() override;

    // Takes a copy of the layer info's GIDs (an absent or unreadable tile array gives an empty
    // layer) and sets the node up; false only when the batch node's atlas cannot be made.
    bool initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    // Reads the layer's vertex-z properties and writes one quad per non-empty cell.
    void setupTiles();

    // Cells are (column, row), row 0 at the top. A cell outside the layer is ignored by every tile
    // operation with a log line: no GID (0), no sprite, nothing set or removed.

    // The cell's GID without its flag bits; 0 for an empty cell.
    unsigned int tileGIDAt(const CCPoint& tileCoordinate);
    // The cell's sprite, made on the first request and kept as a child tagged with the cell index
    // (the layer holds it; not autoreleased for the caller); null for an empty cell. Such a sprite
    // draws the cell from then on, unflipped whatever flags the stored GID has.
    CCSprite* tileAt(const CCPoint& tileCoordinate);
    // Stores the GID (0 empties the cell) and rewrites, inserts or removes the cell's quad.
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    // Empties the cell, removing its quad or its sprite.
    void removeTileAt(const CCPoint& tileCoordinate);
    // The cell's lower-left corner in points, by the map's orientation.
    CCPoint positionAt(const CCPoint& tileCoordinate);

    // Tile sprites are made by tileAt only: adding a child does nothing.
    void addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) override;
    // Removing a tile sprite empties its cell; a node that is not a child changes nothing.
    void removeChildWithCleanup(CCNode* child, bool cleanup) override;
    // Removes every tile sprite as removeChildWithCleanup does; the plain tile quads stay.
    void removeAllChildrenWithCleanup(bool cleanup) override;

    virtual const CCSize& getLayerSize() { return m_tLayerSize; }
    virtual void setLayerSize(const CCSize& size) { m_tLayerSize = size; }
    virtual const CCSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const CCSize& size) { m_tMapTileSize = size; }
    virtual unsigned int* getTiles() { return m_pTiles; }
    // Stores the pointer: the layer frees the array (allocated with new[]) and reads as many GIDs
    // as it held before.
    virtual void setTiles(unsigned int* tiles);
    virtual CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    // Retains the new tileset and releases the old one.
    virtual void setTileSet(CCTMXTilesetInfo* tileSet);
    virtual unsigned int getLayerOrientation() { return m_uLayerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    // Retains the new dictionary and releases the old one.
    virtual void setProperties(CCDictionary* properties);

    const std::string& getLayerName() const { return m_sLayerName; }
    void setLayerName(const char* name) { m_sLayerName = name ? name : ""; }
    unsigned char getOpacity() const { return m_cOpacity; }
    unsigned int getLowestGID() const { return m_uMinGID; }
    unsigned int getHighestGID() const { return m_uMaxGID; }
    int getVertexZValue() const { return m_nVertexZvalue; }
    bool isUseAutomaticVertexZ() const { return m_bUseAutomaticVertexZ; }
    // For each quad of the atlas, in atlas order, the cell index (column + row x width) it draws.
    const ccValueArray* getAtlasIndexArray() const { return m_pAtlasIndexArray; }

protected:
    void parseInternalProperties();
    CCPoint layerOffset(const CCPoint& offsetInTiles);
    CCPoint isoPositionAt(const CCPoint& pos);
    CCPoint hexPositionAt(const CCPoint& pos);
    CCPoint positionInPixels(const CCPoint& pos);
    int vertexZAt(const CCPoint& pos);
    // The tile's rectangle in the tileset image, in points.
    CCRect rectInPoints(unsigned int gid);
    CCSprite* reusableTile(const CCRect& rect);
    void prepareTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid);
    void appendTileQuad(unsigned int gid, const CCPoint& pos);
    void insertTileQuad(unsigned int gid, const CCPoint& pos);
    void updateTileQuad(unsigned int gid, const CCPoint& pos);

    // The cell index of a cell inside the layer; false (with a log line naming the operation) for
    // a cell outside it.
    bool cellIndex(const CCPoint& pos, const char* operation, unsigned int* z);
    // The atlas index of the quad drawing cell z, or -1 when the cell has none.
    int atlasIndexForExistingZ(unsigned int z);
    // Where a quad for cell z goes: after every quad of a smaller cell index.
    unsigned int atlasIndexForNewZ(unsigned int z);
    // Every tile sprite whose atlas index is at least `from` moves by `delta` places.
    void shiftChildAtlasIndices(unsigned int from, int delta);
    // False when the layer has nothing to draw from (no tileset, or its image did not load).
    bool canDraw() const;

    CCSize m_tLayerSize;     // tiles
    CCSize m_tMapTileSize;   // pixels
    unsigned int* m_pTiles;  // owned (new[]): m_uCellCount GIDs with their flag bits, from the top row
    unsigned int m_uCellCount;
    CCTMXTilesetInfo* m_pTileSet;  // retained; null when no tileset holds the layer's GIDs
    unsigned int m_uLayerOrientation;
    CCDictionary* m_pProperties;  // retained; a copy of the layer info's properties
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    CCSprite* m_pReusedTile;           // owned: the one sprite through which quads are written
    ccValueArray* m_pAtlasIndexArray;  // owned: cell indices (as pointer-size values), ascending
    float m_fContentScaleFactor;       // the content scale factor when the layer was made
    bool m_bTextureLoaded;             // the tileset image loaded: quads can be drawn
};

}  // namespace engine
