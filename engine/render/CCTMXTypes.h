// The small enumerations shared by the tile-map reader and the tile-map nodes: map orientations,
// the element that receives the next property, how a layer's data is encoded, and the flag bits a
// stored tile GID carries.
#pragma once

namespace engine {

enum CCTMXOrientation {
    CCTMXOrientationOrtho = 0,
    CCTMXOrientationHex = 1,
    CCTMXOrientationIso = 2,
};

// Which record a "property" element is stored into.
enum CCTMXProperty {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};

// Bits of CCTMXMapInfo::getLayerAttribs.
enum CCTMXLayerAttrib {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// The top three bits of a stored GID; the tile number is the rest. GID 0 is an empty cell.
enum CCTMXTileFlags : unsigned int {
    kCCTMXTileHorizontalFlag = 0x80000000u,
    kCCTMXTileVerticalFlag = 0x40000000u,
    kCCTMXTileDiagonalFlag = 0x20000000u,
    kCCFlipedAll = kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag | kCCTMXTileDiagonalFlag,
    kCCFlippedMask = ~kCCFlipedAll,
};

}  // namespace engine
