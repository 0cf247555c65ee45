// One tile layer of a tile map as read from its file: name, size, opacity, offset, properties and
// the decoded GIDs.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

#include <string>

namespace engine {

class CCDictionary;

class CCTMXLayerInfo : public CCObject {
public:
    CCTMXLayerInfo();
    // Frees the GIDs while this record still owns them; releases the properties.
    ~CCTMXLayerInfo() override;

    virtual CCDictionary* getProperties();
    // Retains the new dictionary and releases the old one.
    virtual void setProperties(CCDictionary* properties);

    CCDictionary* m_pProperties;  // retained; string keys to CCString values
    std::string m_sName;
    CCSize m_tLayerSize;  // tiles
    // width x height GIDs with their flag bits, row by row from the top row; null until the
    // layer's data is decoded. Allocated with new[]; whoever owns it frees it with delete[].
    unsigned int* m_pTiles;
    bool m_bVisible;
    unsigned char m_cOpacity;
    bool m_bOwnTiles;  // true: this record frees m_pTiles
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    CCPoint m_tOffset;  // tiles
};

}  // namespace engine
