// The tile layer: cells to quads through one reusable sprite, and the atlas index array that keeps
// quad i tied to the cell it draws.
#include "CCTMXLayer.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCGL.h"
#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCString.h"
#include "CCTMXLayerInfo.h"
#include "CCTMXMapInfo.h"
#include "CCTMXTilesetInfo.h"
#include "CCTMXTypes.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "ccContentScale.h"
#include "ccMacros.h"
#include "ccPlainArray.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {
namespace {

// The layer keeps at most this many cells, as the reader does: a corrupt size attribute on a
// layer without data must not make it allocate without bound.
constexpr unsigned long kMaxLayerCells = 1ul << 24;

// Whole columns or rows in a size component; 0 for anything that is not a usable count.
unsigned long wholeCells(float extent) {
    // Example: 10.7 gives 10. 0.5, negatives, NaN (which fails both comparisons) and values of 1e9
    // or more give 0, which makes the cell product 0. The upper bound keeps the cast within
    // unsigned long.
    return extent >= 1.0f && extent < 1e9f ? static_cast<unsigned long>(extent) : 0ul;
}

unsigned int valueAt(const ccValueArray* array, unsigned int i) {
    // The atlas index array stores cell indices directly in its pointer slots, and this reads slot
    // i back as a number. There is no bound check, so i must be below array->num.
    return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(array->arr[i]));
}

void* asValue(unsigned int z) {
    // The inverse of valueAt: it packs a cell index into a pointer slot for the value array.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(z));
}

}  // namespace

// On success the layer is autoreleased. When init fails it is deleted directly and null is
// returned.
CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    auto* layer = new CCTMXLayer();
    if (layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CCTMXLayer::CCTMXLayer()
    : m_pTiles(nullptr),
      m_uCellCount(0),
      m_pTileSet(nullptr),
      m_uLayerOrientation(CCTMXOrientationOrtho),
      m_pProperties(nullptr),
      m_cOpacity(255),
      m_uMinGID(0),
      m_uMaxGID(0),
      m_nVertexZvalue(0),
      m_bUseAutomaticVertexZ(false),
      m_pReusedTile(nullptr),
      m_pAtlasIndexArray(nullptr),
      m_fContentScaleFactor(1.0f),
      m_bTextureLoaded(false) {}

CCTMXLayer::~CCTMXLayer() {
    CC_SAFE_RELEASE(m_pTileSet);
    CC_SAFE_RELEASE(m_pReusedTile);
    CC_SAFE_RELEASE(m_pProperties);
    if (m_pAtlasIndexArray != nullptr) {
        ccValueArrayFree(m_pAtlasIndexArray);
    }
    // The GID array belongs to the layer, whether allocated in init or handed over through
    // setTiles, so it is freed with delete[].
    delete[] m_pTiles;
}

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CC_FAIL_IF(layerInfo == nullptr || mapInfo == nullptr, false,
               "a tile layer needs its layer record and its map record; read the map with CCTMXMapInfo first");
    const CCSize size = layerInfo->m_tLayerSize;

    // A layer whose tileset image is missing still keeps its cells; it draws from an empty texture,
    // which makes no quads.
    CCTexture2D* texture = nullptr;
    if (tilesetInfo != nullptr) {
        texture = CCTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
        if (texture == nullptr || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) {
            CC_WARN("layer '%s': its tileset image '%s' cannot be loaded; the layer draws nothing",
                    layerInfo->m_sName.c_str(), tilesetInfo->m_sSourceImage.c_str());
            texture = nullptr;
        }
    }
    // Records whether a real image loaded. canDraw needs this flag and a tileset together.
    m_bTextureLoaded = texture != nullptr;
    if (texture == nullptr) {
        // An empty placeholder texture lets the batch-node init below succeed, so the layer still
        // keeps and answers for its cells.
        texture = new CCTexture2D();
        texture->autorelease();
    }
    // Example: a 20 x 10 layer gives 20 * 10 * 0.35 + 1 = 71 quads of starting capacity. A NaN or
    // negative size fails both tests and gives 1. Anything at or above the atlas limit is clamped
    // to kCCTextureAtlasMaxQuads.
    const float quads = size.width * size.height * 0.35f + 1.0f;
    // A layer larger than one atlas can index starts at the largest atlas; cells past it are kept
    // but not drawn.
    const unsigned int capacity = quads >= 1.0f && quads < static_cast<float>(kCCTextureAtlasMaxQuads)
                                      ? static_cast<unsigned int>(quads)
                                      : (quads >= 1.0f ? kCCTextureAtlasMaxQuads : 1u);
    // Initialises the batch-node base with the texture and capacity. If that fails, create deletes
    // the layer.
    if (!initWithTexture(texture, capacity)) {
        return false;
    }

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = size;
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    // parseInternalProperties reads this dictionary without a null check, so it must be set before
    // setupTiles runs.
    setProperties(CCDictionary::createWithDictionary(layerInfo->getProperties()));
    // Captured once here. Every pixel-to-point conversion in this file divides by this stored
    // value.
    m_fContentScaleFactor = CC_CONTENT_SCALE_FACTOR();
    setTileSet(tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    // The layer keeps its own copy of the GIDs, so the record and the layer never free one array
    // twice, whoever goes first. Cells the file gave no data for are empty.
    const unsigned long cells = wholeCells(size.width) * wholeCells(size.height);
    // Clears any array from an earlier init, so initialising the same layer again replaces it.
    delete[] m_pTiles;
    m_pTiles = nullptr;
    m_uCellCount = 0;
    if (cells > 0 && cells <= kMaxLayerCells) {
        // The () zero-fills, so a record without tile data leaves every cell empty. When the
        // record does have data, its array must hold at least this many GIDs for the copy.
        m_pTiles = new unsigned int[cells]();
        m_uCellCount = static_cast<unsigned int>(cells);
        if (layerInfo->m_pTiles != nullptr) {
            std::memcpy(m_pTiles, layerInfo->m_pTiles, cells * sizeof(unsigned int));
        }
    } else {
        CC_WARN("layer '%s': size %g x %g tiles cannot hold tiles; the layer stays empty", m_sLayerName.c_str(),
                size.width, size.height);
    }

    const CCPoint offset = layerOffset(layerInfo->m_tOffset);
    // layerOffset returns pixels; the node position is in points.
    setPosition(CCPoint(offset.x / m_fContentScaleFactor, offset.y / m_fContentScaleFactor));

    if (m_pAtlasIndexArray != nullptr) {
        ccValueArrayFree(m_pAtlasIndexArray);
    }
    // Sized to the cell count and starts with no entries; setupTiles and setTileGID fill it, one
    // cell index per drawn quad, in atlas order.
    m_pAtlasIndexArray = ccValueArrayNew(m_uCellCount);

    // Example: 30 x 20 tiles of 32 x 32 pixels at scale factor 2 give a content size of 480 x 320
    // points.
    setContentSize(CCSize(m_tLayerSize.width * m_tMapTileSize.width / m_fContentScaleFactor,
                          m_tLayerSize.height * m_tMapTileSize.height / m_fContentScaleFactor));
    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

bool CCTMXLayer::canDraw() const {
    // Both are needed: a loaded image to sample and a tileset that maps each GID to a rectangle.
    return m_bTextureLoaded && m_pTileSet != nullptr;
}

void CCTMXLayer::setupTiles() {
    // setupTiles must run after init. It turns every non-empty cell into an atlas quad.
    if (canDraw()) {
        CCTexture2D* texture = m_pobTextureAtlas->getTexture();
        // Writes the texture's actual pixel size into the shared tileset record before any GID is
        // mapped to a rectangle.
        m_pTileSet->m_tImageSize = texture->getContentSizeInPixels();
        // Tiles meet edge to edge: smoothing would bleed the neighbouring tile into each edge.
        texture->setAliasTexParameters();
    }
    // Runs even when nothing draws, so cc_vertexz still sets the depth rule used by tiles added
    // later.
    parseInternalProperties();

    if (m_pTiles == nullptr) {
        return;
    }
    const auto columns = static_cast<unsigned int>(wholeCells(m_tLayerSize.width));
    const auto rows = static_cast<unsigned int>(wholeCells(m_tLayerSize.height));
    // Starts as canDraw(). It turns false for good once the atlas fills, and from then on cells
    // are only counted.
    bool drawn = canDraw();
    unsigned int skipped = 0;
    for (unsigned int y = 0; y < rows; ++y) {
        for (unsigned int x = 0; x < columns; ++x) {
            // Cells are stored row by row. Example: cell (3, 2) in a 10-column layer is index 23.
            const unsigned int gid = m_pTiles[x + y * columns];
            if (gid == 0) {
                continue;
            }
            if (drawn && m_pobTextureAtlas->getTotalQuads() >= kCCTextureAtlasMaxQuads) {
                drawn = false;
                CC_WARN("layer '%s' has more tiles than one atlas holds (%u); the rest are kept but not drawn",
                        m_sLayerName.c_str(), kCCTextureAtlasMaxQuads);
            }
            if (drawn) {
                appendTileQuad(gid, CCPoint(static_cast<float>(x), static_cast<float>(y)));
            } else {
                ++skipped;
            }
            // The range widens over every non-empty cell, drawn or not, starting from the record's
            // values. The raw values are used, flip bits included.
            m_uMinGID = std::min(gid, m_uMinGID);
            m_uMaxGID = std::max(gid, m_uMaxGID);
        }
    }
    // Cells skipped because the atlas filled were already reported above. This warning only fires
    // when the cause is the missing tileset.
    if (skipped > 0 && m_pTileSet == nullptr) {
        CC_WARN("layer '%s': its %u tiles belong to no tileset of the map; they are kept but not drawn",
                m_sLayerName.c_str(), skipped);
    }
}

void CCTMXLayer::parseInternalProperties() {
    auto* vertexZ = dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string("cc_vertexz")));
    if (vertexZ == nullptr) {
        return;
    }
    // "automatic" derives each tile's depth from its cell in vertexZAt. Any other value is read as
    // one fixed depth for all tiles.
    if (vertexZ->m_sString == "automatic") {
        m_bUseAutomaticVertexZ = true;
        // Tiles at different depths overlap: the transparent parts of the nearer ones must not
        // write depth, so the alpha test drops them.
        auto* alphaFunc = dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string("cc_alpha_func")));
        // Without "cc_alpha_func" the threshold is 0.
        const float alpha = alphaFunc != nullptr ? alphaFunc->floatValue() : 0.0f;
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program != nullptr) {
            setShaderProgram(program);
            const GLint location = CC_GL(glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue));
            // A uniform write goes to the program currently in use in GL, so the program is bound
            // before its value is set.
            program->use();
            program->setUniformLocationWith1f(location, alpha);
        }
    } else {
        m_nVertexZvalue = vertexZ->intValue();
    }
}

// --- Geometry -----------------------------------------------------------------------------------

CCPoint CCTMXLayer::layerOffset(const CCPoint& offsetInTiles) {
    const float w = m_tMapTileSize.width;
    const float h = m_tMapTileSize.height;
    // Example: orthogonal 32 x 32 tiles with offset (2, 1) give (64, -32). y is negated because
    // tile rows grow downwards while node y grows upwards. Hex and other orientations get no
    // offset.
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            return CCPoint(offsetInTiles.x * w, -offsetInTiles.y * h);
        case CCTMXOrientationIso:
            return CCPoint(w / 2 * (offsetInTiles.x - offsetInTiles.y), h / 2 * (-offsetInTiles.x - offsetInTiles.y));
        default:
            return CCPointZero;
    }
}

CCPoint CCTMXLayer::positionInPixels(const CCPoint& pos) {
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            // Row 0 is the top row. Example: in a 20-row layer of 32-pixel tiles, cell (3, 0) is
            // at (96, 608).
            return CCPoint(pos.x * m_tMapTileSize.width, (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height);
        case CCTMXOrientationIso:
            return isoPositionAt(pos);
        case CCTMXOrientationHex:
            return hexPositionAt(pos);
        default:
            return CCPointZero;
    }
}

CCPoint CCTMXLayer::positionAt(const CCPoint& tileCoordinate) {
    const CCPoint pixels = positionInPixels(tileCoordinate);
    return CCPoint(pixels.x / m_fContentScaleFactor, pixels.y / m_fContentScaleFactor);
}

CCPoint CCTMXLayer::isoPositionAt(const CCPoint& pos) {
    // Example: a 10 x 10 layer of 64 x 32 tiles puts cell (0, 0) at (32 * 9, 16 * 18) = (288,
    // 288), the top corner of the diamond.
    return CCPoint(m_tMapTileSize.width / 2 * (m_tLayerSize.width + pos.x - pos.y - 1),
                   m_tMapTileSize.height / 2 * (m_tLayerSize.height * 2 - pos.x - pos.y - 2));
}

CCPoint CCTMXLayer::hexPositionAt(const CCPoint& pos) {
    // Odd columns sit half a tile lower.
    const float lower = static_cast<int>(pos.x) % 2 == 1 ? m_tMapTileSize.height / 2 : 0.0f;
    return CCPoint(pos.x * m_tMapTileSize.width * 3 / 4,
                   (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height - lower);
}

int CCTMXLayer::vertexZAt(const CCPoint& pos) {
    if (!m_bUseAutomaticVertexZ) {
        // Outside automatic mode every tile gets the same value: cc_vertexz's number, or 0 when it
        // is absent.
        return m_nVertexZvalue;
    }
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            // Lower rows come nearer. Example: in a 20-row layer, row 19 gets -1 and row 0 gets
            // -20.
            return static_cast<int>(-(m_tLayerSize.height - pos.y));
        case CCTMXOrientationIso: {
            // Example: a 10 x 10 layer gives cell (3, 4) the depth -(20 - 7) = -13, so cells
            // nearer the bottom corner are nearer.
            const auto maxVal = static_cast<unsigned int>(m_tLayerSize.width + m_tLayerSize.height);
            return static_cast<int>(-(static_cast<float>(maxVal) - (pos.x + pos.y)));
        }
        default:
            return 0;
    }
}

CCRect CCTMXLayer::rectInPoints(unsigned int gid) {
    // Needs a tileset. Callers reach this only for cells that already have a quad or are about to
    // get one while canDraw() holds.
    CCRect rect = m_pTileSet->rectForGID(gid);
    rect.origin.x /= m_fContentScaleFactor;
    rect.origin.y /= m_fContentScaleFactor;
    rect.size.width /= m_fContentScaleFactor;
    rect.size.height /= m_fContentScaleFactor;
    return rect;
}

// --- Cells --------------------------------------------------------------------------------------

bool CCTMXLayer::cellIndex(const CCPoint& pos, const char* operation, unsigned int* z) {
    // Written so that NaN coordinates fail every comparison and count as outside.
    const bool inside = m_pTiles != nullptr && pos.x >= 0.0f && pos.y >= 0.0f && pos.x < m_tLayerSize.width &&
                        pos.y < m_tLayerSize.height;
    if (inside) {
        // Example: (3, 2) in a 10-wide layer gives 23. Fractional coordinates are truncated by the
        // cast below.
        const float index = pos.x + pos.y * m_tLayerSize.width;
        // The float comparison keeps the value in range before the cast; the integer comparison
        // checks the result again.
        if (index < static_cast<float>(m_uCellCount)) {
            *z = static_cast<unsigned int>(static_cast<int>(index));
            if (*z < m_uCellCount) {
                return true;
            }
        }
    }
    CC_WARN("%s: cell (%g, %g) is outside layer '%s' of %g x %g tiles; pass a cell inside the layer", operation, pos.x,
            pos.y, m_sLayerName.c_str(), m_tLayerSize.width, m_tLayerSize.height);
    return false;
}

// A binary search that relies on the entries being ascending. It returns -1 for a cell with no
// quad: empty, stored while nothing draws, or past the atlas limit.
int CCTMXLayer::atlasIndexForExistingZ(unsigned int z) {
    unsigned int low = 0;
    unsigned int high = m_pAtlasIndexArray->num;
    while (low < high) {
        // Written as low plus half the gap so the sum cannot wrap.
        const unsigned int middle = low + (high - low) / 2;
        const unsigned int value = valueAt(m_pAtlasIndexArray, middle);
        if (value == z) {
            return static_cast<int>(middle);
        }
        if (value < z) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return -1;
}

// Example: with entries [2, 5, 9], z = 6 gives 2 and z = 10 gives 3, an append. Inserting there
// keeps the array ascending.
unsigned int CCTMXLayer::atlasIndexForNewZ(unsigned int z) {
    // The entries are ascending: the first one greater than z marks the place.
    unsigned int low = 0;
    unsigned int high = m_pAtlasIndexArray->num;
    while (low < high) {
        const unsigned int middle = low + (high - low) / 2;
        if (valueAt(m_pAtlasIndexArray, middle) > z) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// After a quad is inserted or removed mid-atlas, child sprites of later quads are moved by delta
// so each keeps pointing at its own quad. Example: a removal at 4 with delta -1 moves a sprite at
// 7 to 6.
void CCTMXLayer::shiftChildAtlasIndices(unsigned int from, int delta) {
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        auto* sprite = dynamic_cast<CCSprite*>(object);
        if (sprite != nullptr && sprite->getAtlasIndex() >= from) {
            sprite->setAtlasIndex(static_cast<unsigned int>(static_cast<int>(sprite->getAtlasIndex()) + delta));
        }
    }
}

// One sprite is shared by every quad write and is never a child. Each call overwrites its
// rectangle, and prepareTileSprite overwrites the rest.
CCSprite* CCTMXLayer::reusableTile(const CCRect& rect) {
    if (m_pReusedTile == nullptr) {
        m_pReusedTile = new CCSprite();
        m_pReusedTile->initWithTextureRectRotated(m_pobTextureAtlas->getTexture(), rect, false);
    } else {
        // Detached first, so the new rectangle goes to the sprite's own quad and not to the atlas
        // slot of the tile it wrote last.
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRectRotated(rect, false, rect.size);
    }
    // Attached again, so the quad writes that follow target this layer's atlas.
    m_pReusedTile->setBatchNode(this);
    return m_pReusedTile;
}

void CCTMXLayer::prepareTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid) {
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ(static_cast<float>(vertexZAt(pos)));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);
    // Every property is reset first, since the shared sprite still carries the previous tile's
    // flips and rotation.
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);

    const bool horizontal = (gid & kCCTMXTileHorizontalFlag) != 0;
    const bool vertical = (gid & kCCTMXTileVerticalFlag) != 0;
    if ((gid & kCCTMXTileDiagonalFlag) != 0) {
        // A diagonal flip is a turn about the tile's centre, mirrored where the flags ask for it.
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        const CCPoint corner = positionAt(pos);
        const CCSize& size = sprite->getContentSize();
        // The offsets use swapped sizes because the turned tile fills the rotated footprint.
        // Example: a 32 x 16 sprite at corner (64, 0) is centred at (72, 16).
        sprite->setPosition(CCPoint(corner.x + size.height / 2, corner.y + size.width / 2));
        if (horizontal && !vertical) {
            sprite->setRotation(90.0f);
        } else if (vertical && !horizontal) {
            sprite->setRotation(270.0f);
        } else if (horizontal && vertical) {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    } else {
        sprite->setFlipX(horizontal);
        sprite->setFlipY(vertical);
    }
}

// setupTiles visits cells in ascending index order, so appending at the end keeps the index array
// sorted without a search.
void CCTMXLayer::appendTileQuad(unsigned int gid, const CCPoint& pos) {
    const CCRect rect = rectInPoints(gid);
    const auto z = static_cast<unsigned int>(static_cast<int>(pos.x + pos.y * m_tLayerSize.width));
    CCSprite* tile = reusableTile(rect);
    prepareTileSprite(tile, pos, gid);
    // The new quad goes to the slot after the last entry, keeping quad i and entry i in step.
    const unsigned int index = m_pAtlasIndexArray->num;
    insertQuadFromSprite(tile, index);
    ccValueArrayInsertValueAtIndex(m_pAtlasIndexArray, asValue(z), index);
}

void CCTMXLayer::insertTileQuad(unsigned int gid, const CCPoint& pos) {
    const CCRect rect = rectInPoints(gid);
    const auto z = static_cast<unsigned int>(static_cast<int>(pos.x + pos.y * m_tLayerSize.width));
    CCSprite* tile = reusableTile(rect);
    prepareTileSprite(tile, pos, gid);
    // The slot that keeps the index array ascending; the quad and its entry go into the same
    // place.
    const unsigned int index = atlasIndexForNewZ(z);
    insertQuadFromSprite(tile, index);
    ccValueArrayInsertValueAtIndex(m_pAtlasIndexArray, asValue(z), index);
    // The tile sprites drawn after the new quad moved up one place with their quads.
    shiftChildAtlasIndices(index, 1);
    // The raw GID is stored, flip bits included.
    m_pTiles[z] = gid;
}

void CCTMXLayer::updateTileQuad(unsigned int gid, const CCPoint& pos) {
    const CCRect rect = rectInPoints(gid);
    const auto z = static_cast<unsigned int>(static_cast<int>(pos.x + pos.y * m_tLayerSize.width));
    CCSprite* tile = reusableTile(rect);
    prepareTileSprite(tile, pos, gid);
    // The caller guarantees the cell has a quad, so the index is not -1 here.
    tile->setAtlasIndex(static_cast<unsigned int>(atlasIndexForExistingZ(z)));
    // Marked dirty so updateTransform recomputes the sprite at that atlas index.
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
}

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& tileCoordinate) {
    unsigned int z = 0;
    if (!cellIndex(tileCoordinate, "tileGIDAt", &z)) {
        return 0;
    }
    // Flip bits are stripped. Cells outside the layer warn and answer 0, the same as an empty
    // cell.
    return m_pTiles[z] & kCCFlippedMask;
}

CCSprite* CCTMXLayer::tileAt(const CCPoint& tileCoordinate) {
    unsigned int z = 0;
    if (!cellIndex(tileCoordinate, "tileAt", &z)) {
        return nullptr;
    }
    const unsigned int gid = m_pTiles[z] & kCCFlippedMask;
    if (gid == 0) {
        return nullptr;
    }
    // Tile sprites are tagged with their cell index, so a second call for a cell returns the
    // sprite made by the first.
    if (auto* existing = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) {
        return existing;
    }
    // A negative index means the non-empty cell was never drawn, so there is no quad for a sprite
    // to take over.
    const int atlasIndex = atlasIndexForExistingZ(z);
    CC_FAIL_IF(atlasIndex < 0, nullptr, "layer '%s' draws no tile at cell (%g, %g) (no tileset image); no sprite",
               m_sLayerName.c_str(), tileCoordinate.x, tileCoordinate.y);

    auto* tile = new CCSprite();
    tile->initWithTextureRect(m_pobTextureAtlas->getTexture(), rectInPoints(gid));
    tile->setBatchNode(this);
    tile->setPosition(positionAt(tileCoordinate));
    tile->setVertexZ(static_cast<float>(vertexZAt(tileCoordinate)));
    tile->setAnchorPoint(CCPointZero);
    tile->setOpacity(m_cOpacity);
    // The sprite takes over the quad already at atlasIndex instead of adding a new one, and it is
    // tagged with the cell index for later lookups.
    addSpriteWithoutQuad(tile, static_cast<unsigned int>(atlasIndex), static_cast<int>(z));
    tile->release();
    return tile;
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& tileCoordinate) {
    unsigned int z = 0;
    if (!cellIndex(tileCoordinate, "setTileGID", &z)) {
        return;
    }
    const unsigned int current = m_pTiles[z];
    // Returns early only when the stored value equals gid with no flip bits. Example: stored 5 and
    // gid 5 do nothing, while a stored 5 with the horizontal flag and gid 5 is rewritten
    // unflipped.
    if ((current & kCCFlippedMask) == gid && (current & kCCFlipedAll) == 0) {
        return;
    }
    // GID 0 means an empty cell, so it goes through removal.
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    if (!canDraw()) {
        // Nothing to draw the tile from: the cell still answers with its new GID.
        CC_WARN("layer '%s' has no tileset image: GID %u at cell (%g, %g) is stored but not drawn",
                m_sLayerName.c_str(), gid, tileCoordinate.x, tileCoordinate.y);
        m_pTiles[z] = gid;
        return;
    }
    const int atlasIndex = atlasIndexForExistingZ(z);
    // A new quad is needed when the cell was empty or was stored without a quad.
    if (current == 0 || atlasIndex < 0) {
        if (m_pobTextureAtlas->getTotalQuads() >= kCCTextureAtlasMaxQuads) {
            CC_WARN(
                "layer '%s' already draws %u tiles, the most one atlas holds; GID %u at cell (%g, %g) is stored "
                "but not drawn",
                m_sLayerName.c_str(), kCCTextureAtlasMaxQuads, gid, tileCoordinate.x, tileCoordinate.y);
            m_pTiles[z] = gid;
            return;
        }
        insertTileQuad(gid, tileCoordinate);
        return;
    }
    // A cell with a tileAt sprite changes that sprite's rectangle. Otherwise the quad is rewritten
    // in place through the shared sprite.
    if (auto* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) {
        const CCRect rect = rectInPoints(gid);
        sprite->setTextureRectRotated(rect, false, rect.size);
        m_pTiles[z] = gid;
    } else {
        updateTileQuad(gid, tileCoordinate);
    }
}

void CCTMXLayer::removeTileAt(const CCPoint& tileCoordinate) {
    unsigned int z = 0;
    if (!cellIndex(tileCoordinate, "removeTileAt", &z)) {
        return;
    }
    // Already empty: nothing to clear.
    if ((m_pTiles[z] & kCCFlippedMask) == 0) {
        return;
    }
    // Cleared before the quad lookup, so cells stored without a quad are emptied too.
    m_pTiles[z] = 0;
    const int atlasIndex = atlasIndexForExistingZ(z);
    if (atlasIndex < 0) {
        return;  // a cell that was stored without a quad
    }
    ccValueArrayRemoveValueAtIndex(m_pAtlasIndexArray, static_cast<unsigned int>(atlasIndex));
    if (auto* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) {
        // Calls the base version directly. This class's override would clear the cell and remove
        // an index entry a second time.
        CCSpriteBatchNode::removeChildWithCleanup(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(static_cast<unsigned int>(atlasIndex));
        // No child sprite holds this quad, so it is removed here and the children of later quads
        // shift down one.
        shiftChildAtlasIndices(static_cast<unsigned int>(atlasIndex), -1);
    }
}

// --- Children -----------------------------------------------------------------------------------

void CCTMXLayer::addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) {
    CC_UNUSED_PARAM(zOrder);
    // Only tileAt creates children, so any other child is refused with a warning.
    CC_WARN("layer '%s' takes no child %p (tag %d): ask for a cell's sprite with tileAt instead", m_sLayerName.c_str(),
            static_cast<void*>(child), tag);
}

void CCTMXLayer::removeChildWithCleanup(CCNode* child, bool cleanup) {
    if (child == nullptr || m_pChildren == nullptr || !m_pChildren->containsObject(child)) {
        return;
    }
    auto* sprite = dynamic_cast<CCSprite*>(child);
    // The sprite's atlas index locates its cell through the index array. That cell's GID is
    // cleared and its entry removed before the base removal.
    if (sprite != nullptr && sprite->getAtlasIndex() < m_pAtlasIndexArray->num) {
        const unsigned int atlasIndex = sprite->getAtlasIndex();
        m_pTiles[valueAt(m_pAtlasIndexArray, atlasIndex)] = 0;
        ccValueArrayRemoveValueAtIndex(m_pAtlasIndexArray, atlasIndex);
    }
    CCSpriteBatchNode::removeChildWithCleanup(child, cleanup);
}

void CCTMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pChildren == nullptr) {
        return;
    }
    // A retained snapshot: each removal changes the children array, and a child's cleanup may
    // remove others.
    std::vector<CCNode*> children;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        object->retain();
        children.push_back(static_cast<CCNode*>(object));
    }
    for (CCNode* child : children) {
        removeChildWithCleanup(child, cleanup);
        child->release();
    }
}

// --- Accessors ----------------------------------------------------------------------------------

void CCTMXLayer::setTiles(unsigned int* tiles) {
    // Takes ownership of an array made with new[]. Passing the current array changes nothing,
    // while any other value frees the old one.
    if (tiles != m_pTiles) {
        delete[] m_pTiles;
        m_pTiles = tiles;
    }
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileSet) {
    // Retained before the old one is released, so setting the same object again does not free it
    // in between.
    CC_SAFE_RETAIN(tileSet);
    CC_SAFE_RELEASE(m_pTileSet);
    m_pTileSet = tileSet;
}

void CCTMXLayer::setProperties(CCDictionary* properties) {
    // Same order as setTileSet: retain the new dictionary, then release the old.
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

}  // namespace engine
