// Reads a tile map in the TMX format into plain records: map size and orientation, tilesets, tile
// layers with their decoded GIDs, object groups with their objects, and the properties of the map,
// its layers, groups, objects and single tiles. The map info is itself the receiver of the XML
// events.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"
#include "CCSAXParser.h"
#include "CCTMXLayerInfo.h"
#include "CCTMXObjectGroup.h"
#include "CCTMXTilesetInfo.h"
#include "CCTMXTypes.h"

#include <string>

namespace engine {

class CCArray;
class CCDictionary;

class CCTMXMapInfo : public CCObject, public CCSAXDelegator {
public:
    CCTMXMapInfo();
    // Releases the arrays and dictionaries.
    ~CCTMXMapInfo() override;

    // The map read from the file, autoreleased; null when the file cannot be read or is not
    // well-formed XML.
    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);

    // Empties the records; file and resource path may be null.
    void internalInit(const char* tmxFileName, const char* resourcePath);
    // Parses the file into this map info; true when it was read and parsed.
    bool parseXMLFile(const char* xmlFilename);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual CCArray* getLayers() { return m_pLayers; }
    virtual void setLayers(CCArray* layers);
    virtual CCArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(CCArray* tilesets);
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    // The XML events.
    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

    // GID (first GID + id, without flags) to a CCDictionary of that tile's properties.
    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* tileProperties);

    const std::string& getCurrentString() const { return m_sCurrentString; }
    const std::string& getTMXFileName() const { return m_sTMXFileName; }

protected:
    int m_nOrientation;        // a CCTMXOrientation
    CCSize m_tMapSize;         // tiles
    CCSize m_tTileSize;        // pixels
    CCArray* m_pLayers;        // retained; CCTMXLayerInfo in file order
    CCArray* m_pTilesets;      // retained; CCTMXTilesetInfo in file order
    CCArray* m_pObjectGroups;  // retained; CCTMXObjectGroup in file order
    int m_nParentElement;      // a CCTMXProperty: the record the next property goes to
    unsigned int m_uParentGID;
    int m_nLayerAttribs;  // CCTMXLayerAttrib bits of the data element being read
    bool m_bStoringCharacters;
    CCDictionary* m_pProperties;  // retained; the map's properties
    std::string m_sTMXFileName;   // full path
    std::string m_sResources;
    std::string m_sCurrentString;
    CCDictionary* m_pTileProperties;  // retained
    unsigned int m_uCurrentFirstGID;  // first GID of the external tileset being read; 0 when none

private:
    void finishLayerData();
    // True while an external tileset file is being read: such a file cannot refer to another.
    bool m_bInExternalTileset = false;
};

}  // namespace engine
