// One tileset of a tile map: where its tiles lie in its image.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

#include <string>

namespace engine {

class CCTMXTilesetInfo : public CCObject {
public:
    CCTMXTilesetInfo();

    // The tile's rectangle in the tileset image, in pixels with y from the image's top edge. The
    // flag bits of the GID are ignored. An image narrower than one tile counts as one tile wide.
    CCRect rectForGID(unsigned int gid);

    std::string m_sName;
    unsigned int m_uFirstGid;
    CCSize m_tTileSize;       // pixels
    unsigned int m_uSpacing;  // pixels between neighbouring tiles in the image
    unsigned int m_uMargin;   // pixels around the tiles in the image
    std::string m_sSourceImage;
    CCSize m_tImageSize;  // pixels; zero until a layer sets it from its texture
};

}  // namespace engine
