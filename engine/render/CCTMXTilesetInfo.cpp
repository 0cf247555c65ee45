// Tile rectangles inside a tileset image.
#include "CCTMXTilesetInfo.h"

#include "CCTMXTypes.h"

namespace engine {

CCTMXTilesetInfo::CCTMXTilesetInfo() : m_uFirstGid(0), m_uSpacing(0), m_uMargin(0) {}

CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid) {
    const unsigned int index = (gid & kCCFlippedMask) - m_uFirstGid;
    const float stepX = m_tTileSize.width + static_cast<float>(m_uSpacing);
    const float stepY = m_tTileSize.height + static_cast<float>(m_uSpacing);
    // Tiles per row, truncated; an image narrower than one tile (or a tile without width) still
    // has one column, so the division below is always defined.
    unsigned int perRow = 1;
    if (stepX > 0.0f) {
        const float columns =
            (m_tImageSize.width - static_cast<float>(m_uMargin * 2) + static_cast<float>(m_uSpacing)) / stepX;
        if (columns >= 1.0f && columns < 4294967296.0f) perRow = static_cast<unsigned int>(columns);
    }
    CCRect rect;
    rect.size = m_tTileSize;
    rect.origin.x = static_cast<float>(m_uMargin) + stepX * static_cast<float>(index % perRow);
    rect.origin.y = static_cast<float>(m_uMargin) + stepY * static_cast<float>(index / perRow);
    return rect;
}

}  // namespace engine
