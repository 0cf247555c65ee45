// Sprites: a textured, coloured quad drawn alone or through a sprite batch node.
#include "CCSprite.h"

#include "CCAnimation.h"
#include "CCAnimationCache.h"
#include "CCAnimationFrame.h"
#include "CCArray.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCShaderCache.h"
#include "CCSpriteBatchNode.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace engine {
namespace {

// Points to pixels: with content scale 2, (10, 20, 30, 40) becomes (20, 40, 60, 80).
CCRect rectInPixels(const CCRect& r) {
    const float s = CC_CONTENT_SCALE_FACTOR();
    return CCRect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

// A null texture counts as GL name 0, so two null textures compare equal.
GLuint nameOf(CCTexture2D* texture) {
    return texture != nullptr ? texture->getName() : 0;
}

// One switch for every sprite, set through setDrawShortcuts.
bool g_drawShortcuts = true;

// A sprite covering fewer texels than this is drawn as it is: the shortcuts below save little on it.
constexpr float kShortcutTexels = 128.f * 128.f;

bool white(const ccColor4B& c) {
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

// What a large sprite's draw can leave out with every pixel the same. The software rasteriser
// spends most of a frame shading and blending the pixels of large sprites (a full screen costs it
// about a third more blended through the colour-multiplying program than unblended through the
// texture-only one).
struct DrawShortcuts {
    // An opaque texture at full alpha everywhere: blending (source alpha or one, against one minus
    // source alpha) would give the sprite's own colour, so it is drawn without.
    bool noBlend = false;
    // White at full alpha everywhere: the colour multiplies each texel by one, and the texture-only
    // program gives the same colour.
    bool textureOnly = false;
};

// Each texel count adds the u (or v) spans along both edges from bl, so the result is right
// whether or not the frame is stored turned. For example, u from 0.25 to 0.75 on a 512-pixel-wide
// texture gives 256 texels; 256 x 256 = 65536 clears the threshold, while 100 x 100 = 10000
// returns no shortcuts.
DrawShortcuts shortcutsFor(const ccV3F_C4B_T2F_Quad& q, CCTexture2D* texture, const ccBlendFunc& blend,
                           CCGLProgram* program) {
    DrawShortcuts cut;
    // The frame's texels each way, whether the frame lies in its texture upright or turned.
    const float texelsWide =
        (std::fabs(q.br.texCoords.u - q.bl.texCoords.u) + std::fabs(q.tl.texCoords.u - q.bl.texCoords.u)) *
        static_cast<float>(texture->getPixelsWide());
    const float texelsHigh =
        (std::fabs(q.tl.texCoords.v - q.bl.texCoords.v) + std::fabs(q.br.texCoords.v - q.bl.texCoords.v)) *
        static_cast<float>(texture->getPixelsHigh());
    if (texelsWide * texelsHigh < kShortcutTexels) return cut;
    const bool fullAlpha = q.bl.colors.a == 255 && q.br.colors.a == 255 && q.tl.colors.a == 255 && q.tr.colors.a == 255;
    cut.noBlend = fullAlpha && texture->isOpaque() && blend.dst == GL_ONE_MINUS_SRC_ALPHA &&
                  (blend.src == GL_SRC_ALPHA || blend.src == GL_ONE);
    // The texture-only swap applies only while the sprite uses the default texture-colour program,
    // so a custom shader is never replaced.
    cut.textureOnly = white(q.bl.colors) && white(q.br.colors) && white(q.tl.colors) && white(q.tr.colors) &&
                      program == CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    return cut;
}

// Runs the given initialiser on a new sprite. Success hands the sprite to the autorelease pool;
// failure deletes it at once.
template <typename Init>
CCSprite* make(Init init) {
    auto* sprite = new CCSprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

}  // namespace

// --- Making sprites -----------------------------------------------------------------------------

CCSprite* CCSprite::create() {
    return make([](CCSprite* s) { return s->init(); });
}

CCSprite* CCSprite::createWithFile(const char* pszFileName) {
    return make([pszFileName](CCSprite* s) { return s->initWithFile(pszFileName); });
}

CCSprite* CCSprite::createWithFile(const char* pszFileName, const CCRect& rect) {
    // rect is captured by reference; the lambda runs inside make, before the call returns.
    return make([pszFileName, &rect](CCSprite* s) { return s->initWithFileRect(pszFileName, rect); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture) {
    return make([pTexture](CCSprite* s) { return s->initWithTexture(pTexture); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture, const CCRect& rect) {
    return make([pTexture, &rect](CCSprite* s) { return s->initWithTextureRect(pTexture, rect); });
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    // A null frame returns before any sprite is allocated.
    if (pSpriteFrame == nullptr) {
        return nullptr;
    }
    return make([pSpriteFrame](CCSprite* s) { return s->initWithSpriteFrame(pSpriteFrame); });
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* pszSpriteFrameName) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    CC_FAIL_IF(frame == nullptr, nullptr, "no sprite frame named '%s'; load its sprite sheet first",
               pszSpriteFrameName != nullptr ? pszSpriteFrameName : "(null)");
    return createWithSpriteFrame(frame);
}

CCSprite::CCSprite()
    : m_pobBatchNode(nullptr),
      m_pobTextureAtlas(nullptr),
      m_transformToBatch(CCAffineTransformMakeIdentity()),
      m_obOffsetPosition(CCPointZero),
      m_obRect(CCRectZero),
      m_sQuad{},
      m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_pobTexture(nullptr),
      m_obUnflippedOffsetPositionFromCenter(CCPointZero),
      m_bRectRotated(false),
      m_bOpacityModifyRGB(true),
      m_bFlipX(false),
      m_bFlipY(false) {
    // The sprite starts outside any batch, with no atlas slot.
    m_uSpriteAtlasIndex = kCCSpriteIndexNotInitialized;
}

CCSprite::~CCSprite() {
    CC_SAFE_RELEASE(m_pobTexture);
}

bool CCSprite::init() {
    // No texture and a zero rectangle: setTexture(nullptr) picks the position-colour program.
    return initWithTextureRect(nullptr, CCRectZero);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture) {
    CC_FAIL_IF(pTexture == nullptr, false, "no texture given; pass a loaded texture");
    CCRect rect = CCRectZero;
    rect.size = pTexture->getContentSize();
    return initWithTextureRect(pTexture, rect);
}

bool CCSprite::initWithTextureRect(CCTexture2D* pTexture, const CCRect& rect) {
    return initWithTextureRectRotated(pTexture, rect, false);
}

// setTexture must come before setTextureRectRotated, because texture coordinates need the
// texture's pixel size; setTextureCoords writes nothing without a texture. setBatchNode(nullptr)
// then resets the atlas slot and dirty flags.
bool CCSprite::initWithTextureRectRotated(CCTexture2D* pTexture, const CCRect& rect, bool rotated) {
    if (!CCNodeRGBA::init()) {
        return false;
    }
    m_pobBatchNode = nullptr;
    m_bSpriteInBatch = false;
    m_bSpriteRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    // With a null texture, setTexture does not call updateBlendFunc (null equals the null current
    // texture), so this premultiplied default stays.
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_bFlipX = m_bFlipY = false;

    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    m_bSpriteHasChildren = false;

    // Zeroes positions and texture coordinates, then makes every corner opaque white, the neutral
    // colour for the colour-multiplying program.
    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
    const ccColor4B white = {255, 255, 255, 255};
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    setTexture(pTexture);
    setTextureRectRotated(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    CC_FAIL_IF(pSpriteFrame == nullptr, false, "no sprite frame given; look the frame up in the frame cache first");
    // The rectangle init gives the texture and rectangle. setDisplayFrame then applies the frame's
    // offset, rotation and original size; only the first call's result is returned.
    const bool ok = initWithTextureRect(pSpriteFrame->getTexture(), pSpriteFrame->getRect());
    setDisplayFrame(pSpriteFrame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* pszSpriteFrameName) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    CC_FAIL_IF(frame == nullptr, false, "no sprite frame named '%s'; load its sprite sheet first",
               pszSpriteFrameName != nullptr ? pszSpriteFrameName : "(null)");
    return initWithSpriteFrame(frame);
}

bool CCSprite::initWithFile(const char* pszFilename) {
    CC_FAIL_IF(pszFilename == nullptr, false, "no image file named; pass the image's file name");
    // The cache loads the image or returns an already loaded texture; the rectangle then covers
    // its whole content size.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    CC_FAIL_IF(texture == nullptr, false, "cannot load the image '%s'; check its name and format", pszFilename);
    CCRect rect = CCRectZero;
    rect.size = texture->getContentSize();
    return initWithTextureRect(texture, rect);
}

bool CCSprite::initWithFileRect(const char* pszFilename, const CCRect& rect) {
    CC_FAIL_IF(pszFilename == nullptr, false, "no image file named; pass the image's file name");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    CC_FAIL_IF(texture == nullptr, false, "cannot load the image '%s'; check its name and format", pszFilename);
    return initWithTextureRect(texture, rect);
}

// --- Texture, rectangle and frame ---------------------------------------------------------------

void CCSprite::setTexture(CCTexture2D* texture) {
    // The program follows the texture even for a batch-drawn sprite, which returns before storing
    // the texture.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(
        texture != nullptr ? kCCShader_PositionTextureColor : kCCShader_PositionColor));
    // A batch-drawn sprite draws with the batch node's texture.
    if (m_pobBatchNode != nullptr) {
        return;
    }
    // Only a real change swaps the retained texture and recomputes the blend mode, so setting the
    // same texture again keeps a custom blend function.
    if (m_pobTexture != texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
        updateBlendFunc();
    }
}

CCTexture2D* CCSprite::getTexture() {
    return m_pobTexture;
}

void CCSprite::setBlendFunc(ccBlendFunc blendFunc) {
    m_sBlendFunc = blendFunc;
}

ccBlendFunc CCSprite::getBlendFunc() {
    return m_sBlendFunc;
}

// A premultiplied texture blends with GL_ONE and the sprite premultiplies its colour; otherwise
// GL_SRC_ALPHA with unmultiplied colour. Changing opacityModifyRGB recolours the quad.
void CCSprite::updateBlendFunc() {
    if (m_pobTexture != nullptr && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

void CCSprite::setTextureRect(const CCRect& rect) {
    setTextureRectRotated(rect, false, rect.size);
}

// rect is the trimmed region in the texture and untrimmedSize becomes the content size. The offset
// centres the trimmed rectangle inside it and adds the frame's offset, mirrored when flipped. For
// example, content 100x80 and rect 60x40 give (20, 20); offset (5, -3) with flipX gives (15, 17).
void CCSprite::setTextureRectRotated(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CCPoint relative = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) relative.x = -relative.x;
    if (m_bFlipY) relative.y = -relative.y;
    m_obOffsetPosition.x = relative.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relative.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    // A batched sprite's positions are computed in batch space by updateTransform later; an
    // unbatched sprite gets local positions now.
    if (m_pobBatchNode != nullptr) {
        setDirty(true);
    } else {
        writeLocalPositions();
    }
}

// Local positions: the trimmed rectangle placed at the offset, with z 0 at every corner.
void CCSprite::writeLocalPositions() {
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = {x1, y1, 0};
    m_sQuad.br.vertices = {x2, y1, 0};
    m_sQuad.tl.vertices = {x1, y2, 0};
    m_sQuad.tr.vertices = {x2, y2, 0};
}

void CCSprite::setVertexRect(const CCRect& rect) {
    m_obRect = rect;
}

// Texture coordinates from a rectangle in points. Unrotated example: pixel rect (64, 0, 32, 32) in
// a 256x128 texture gives left 0.25, right 0.375, top 0 and bottom 0.25. bl and br take bottom
// because v grows downward in the texture.
void CCSprite::setTextureCoords(const CCRect& rect) {
    const CCRect r = rectInPixels(rect);
    CCTexture2D* tex = m_pobBatchNode != nullptr ? m_pobTextureAtlas->getTexture() : m_pobTexture;
    if (tex == nullptr) {
        return;
    }
    const auto atlasWidth = static_cast<float>(tex->getPixelsWide());
    const auto atlasHeight = static_cast<float>(tex->getPixelsHigh());

    // The turned frame occupies width along v and height along u. Hence flipX swaps top and bottom
    // here, and flipY swaps left and right.
    if (m_bRectRotated) {
        // Stored turned: the picture's width runs down the texture.
        float left = r.origin.x / atlasWidth;
        float right = (r.origin.x + r.size.height) / atlasWidth;
        float top = r.origin.y / atlasHeight;
        float bottom = (r.origin.y + r.size.width) / atlasHeight;
        if (m_bFlipX) std::swap(top, bottom);
        if (m_bFlipY) std::swap(left, right);
        m_sQuad.bl.texCoords = {left, top};
        m_sQuad.br.texCoords = {left, bottom};
        m_sQuad.tl.texCoords = {right, top};
        m_sQuad.tr.texCoords = {right, bottom};
    } else {
        float left = r.origin.x / atlasWidth;
        float right = (r.origin.x + r.size.width) / atlasWidth;
        float top = r.origin.y / atlasHeight;
        float bottom = (r.origin.y + r.size.height) / atlasHeight;
        if (m_bFlipX) std::swap(left, right);
        if (m_bFlipY) std::swap(top, bottom);
        m_sQuad.bl.texCoords = {left, bottom};
        m_sQuad.br.texCoords = {right, bottom};
        m_sQuad.tl.texCoords = {left, top};
        m_sQuad.tr.texCoords = {right, top};
    }
}

void CCSprite::setDisplayFrame(CCSpriteFrame* pNewFrame) {
    CC_FAIL_IF_VOID(pNewFrame == nullptr, "no sprite frame given; the sprite keeps showing what it showed");
    // The offset is stored first, because setTextureRectRotated reads it when placing the trimmed
    // rectangle.
    m_obUnflippedOffsetPositionFromCenter = pNewFrame->getOffset();
    CCTexture2D* newTexture = pNewFrame->getTexture();
    // The texture switches before the rectangle, so coordinates are computed against the new
    // texture's size.
    if (newTexture != m_pobTexture) {
        setTexture(newTexture);
    }
    m_bRectRotated = pNewFrame->isRotated();
    setTextureRectRotated(pNewFrame->getRect(), pNewFrame->isRotated(), pNewFrame->getOriginalSize());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* pFrame) {
    if (pFrame == nullptr) {
        return false;
    }
    // Compares rectangle, GL texture name and offset; rotation and original size are not compared.
    return pFrame->getRect().equals(m_obRect) && nameOf(pFrame->getTexture()) == nameOf(m_pobTexture) &&
           pFrame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

// Builds a new autoreleased frame from the sprite's point values, converted to pixels.
CCSpriteFrame* CCSprite::displayFrame() {
    const float s = CC_CONTENT_SCALE_FACTOR();
    return CCSpriteFrame::createWithTexture(
        m_pobTexture, rectInPixels(m_obRect), m_bRectRotated,
        CCPoint(m_obUnflippedOffsetPositionFromCenter.x * s, m_obUnflippedOffsetPositionFromCenter.y * s),
        CCSize(m_obContentSize.width * s, m_obContentSize.height * s));
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    CC_FAIL_IF_VOID(animationName == nullptr, "no animation named; the sprite keeps its frame");
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    CC_FAIL_IF_VOID(animation == nullptr, "no animation named %s in the animation cache; load its animation file first",
                    animationName);
    CCArray* frames = animation->getFrames();
    const unsigned int count = frames != nullptr ? frames->count() : 0;
    // The index is checked against the frame count, so a negative or too large index keeps the
    // current frame.
    CC_FAIL_IF_VOID(frameIndex < 0 || static_cast<unsigned int>(frameIndex) >= count,
                    "animation %s has %u frames, no frame %d; the sprite keeps its frame", animationName, count,
                    frameIndex);
    auto* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    setDisplayFrame(frame->getSpriteFrame());
}

void CCSprite::setFlipX(bool bFlipX) {
    if (m_bFlipX != bFlipX) {
        m_bFlipX = bFlipX;
        // Recomputes everything from the current rectangle and content size, so both the offset
        // and the texture coordinates pick up the new flip.
        setTextureRectRotated(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

void CCSprite::setFlipY(bool bFlipY) {
    if (m_bFlipY != bFlipY) {
        m_bFlipY = bFlipY;
        setTextureRectRotated(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

// --- Batch membership ---------------------------------------------------------------------------

CCSpriteBatchNode* CCSprite::getBatchNode() {
    return m_pobBatchNode;
}

// Joining resets the batch transform and takes the batch's atlas; the atlas slot is left for the
// batch node to assign. Leaving clears the slot and atlas and rewrites local positions, because
// the quad held batch-space positions.
void CCSprite::setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode) {
    m_pobBatchNode = pobSpriteBatchNode;
    m_bSpriteInBatch = m_pobBatchNode != nullptr;
    if (m_pobBatchNode != nullptr) {
        m_transformToBatch = CCAffineTransformMakeIdentity();
        m_pobTextureAtlas = m_pobBatchNode->getTextureAtlas();
    } else {
        m_uSpriteAtlasIndex = kCCSpriteIndexNotInitialized;
        m_pobTextureAtlas = nullptr;
        m_bSpriteRecursiveDirty = false;
        setDirty(false);
        writeLocalPositions();
    }
}

bool CCSprite::isDirty() {
    return m_bSpriteDirty;
}

void CCSprite::setDirty(bool bDirty) {
    m_bSpriteDirty = bDirty;
}

// Sets both flags on this sprite; sprite children are always marked dirty (true), so their
// batch-space quads are recomputed too.
void CCSprite::setDirtyRecursively(bool bValue) {
    m_bSpriteRecursiveDirty = bValue;
    setDirty(bValue);
    if (m_bSpriteHasChildren) {
        CCObject* child = nullptr;
        CCARRAY_FOREACH(m_pChildren, child) {
            if (auto* sprite = dynamic_cast<CCSprite*>(child)) {
                sprite->setDirtyRecursively(true);
            }
        }
    }
}

void CCSprite::setReorderChildDirtyRecursively() {
    // Stops when already marked, so repeated calls do not climb the ancestors again.
    if (m_bReorderChildDirty) {
        return;
    }
    m_bReorderChildDirty = true;
    // Ancestors below the batch node are sprites: each must sort again too.
    CCNode* node = m_pParent;
    // The climb ends at the batch node or at the first ancestor that is not a sprite.
    while (node != nullptr && node != m_pobBatchNode) {
        auto* sprite = dynamic_cast<CCSprite*>(node);
        if (sprite == nullptr) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

// --- Node setters -------------------------------------------------------------------------------

void CCSprite::setVertexZ(float fVertexZ) {
    CCNodeRGBA::setVertexZ(fVertexZ);
    markDirtyInBatch();
}

void CCSprite::setScaleX(float fScaleX) {
    CCNodeRGBA::setScaleX(fScaleX);
    markDirtyInBatch();
}

void CCSprite::setScaleY(float fScaleY) {
    CCNodeRGBA::setScaleY(fScaleY);
    markDirtyInBatch();
}

void CCSprite::setScale(float fScale) {
    CCNodeRGBA::setScale(fScale);
    markDirtyInBatch();
}

void CCSprite::setPosition(const CCPoint& pos) {
    CCNodeRGBA::setPosition(pos);
    markDirtyInBatch();
}

void CCSprite::setSkewX(float sx) {
    CCNodeRGBA::setSkewX(sx);
    markDirtyInBatch();
}

void CCSprite::setSkewY(float sy) {
    CCNodeRGBA::setSkewY(sy);
    markDirtyInBatch();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor) {
    CCNodeRGBA::setAnchorPoint(anchor);
    markDirtyInBatch();
}

void CCSprite::setVisible(bool bVisible) {
    CCNodeRGBA::setVisible(bVisible);
    markDirtyInBatch();
}

void CCSprite::setRotation(float fRotation) {
    CCNodeRGBA::setRotation(fRotation);
    markDirtyInBatch();
}

void CCSprite::setRotationX(float fRotationX) {
    CCNodeRGBA::setRotationX(fRotationX);
    markDirtyInBatch();
}

void CCSprite::setRotationY(float fRotationY) {
    CCNodeRGBA::setRotationY(fRotationY);
    markDirtyInBatch();
}

void CCSprite::setIgnoreAnchorPointForPosition(bool value) {
    CCNodeRGBA::setIgnoreAnchorPointForPosition(value);
}

// --- Children -----------------------------------------------------------------------------------

void CCSprite::addChildWithZOrderAndTag(CCNode* pChild, int zOrder, int tag) {
    CC_FAIL_IF_VOID(pChild == nullptr, "cannot add a null child to sprite %p", static_cast<void*>(this));
    // A batch-drawn sprite accepts only parentless sprite children, not itself, using the atlas's
    // GL texture. The batch node must accept the child before it joins the node tree.
    if (m_pobBatchNode != nullptr) {
        auto* childSprite = dynamic_cast<CCSprite*>(pChild);
        CC_FAIL_IF_VOID(childSprite == nullptr,
                        "cannot add node %p to a batch-drawn sprite: only sprites can be drawn by its batch node",
                        static_cast<void*>(pChild));
        CC_FAIL_IF_VOID(pChild->getParent() != nullptr || pChild == this,
                        "cannot add node %p: it already has a parent; remove it from that parent first",
                        static_cast<void*>(pChild));
        CC_FAIL_IF_VOID(nameOf(childSprite->getTexture()) != nameOf(m_pobTextureAtlas->getTexture()),
                        "cannot add sprite %p to a batch-drawn sprite: its texture %u is not the batch node's %u",
                        static_cast<void*>(pChild), nameOf(childSprite->getTexture()),
                        nameOf(m_pobTextureAtlas->getTexture()));
        if (!m_pobBatchNode->appendChild(childSprite)) {
            return;
        }
        if (!m_bReorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    CCNodeRGBA::addChildWithZOrderAndTag(pChild, zOrder, tag);
    m_bSpriteHasChildren = true;
}

void CCSprite::removeChildWithCleanup(CCNode* pChild, bool bCleanup) {
    // A null child, or one that is not among the children, is ignored.
    if (pChild == nullptr || m_pChildren == nullptr || !m_pChildren->containsObject(pChild)) {
        return;
    }
    if (m_pobBatchNode != nullptr) {
        // Batched sprite children give up their atlas quads before they leave the node tree.
        if (auto* sprite = dynamic_cast<CCSprite*>(pChild)) {
            m_pobBatchNode->removeSpriteFromAtlas(sprite);
        }
    }
    CCNodeRGBA::removeChildWithCleanup(pChild, bCleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool bCleanup) {
    if (m_pobBatchNode != nullptr) {
        CCObject* child = nullptr;
        CCARRAY_FOREACH(m_pChildren, child) {
            if (auto* sprite = dynamic_cast<CCSprite*>(child)) {
                m_pobBatchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    CCNodeRGBA::removeAllChildrenWithCleanup(bCleanup);
    m_bSpriteHasChildren = false;
}

void CCSprite::reorderChild(CCNode* pChild, int zOrder) {
    CC_FAIL_IF_VOID(pChild == nullptr, "cannot reorder a null child of sprite %p", static_cast<void*>(this));
    // An unchanged z order returns before anything is marked.
    if (zOrder == pChild->getZOrder()) {
        return;
    }
    // Marks only once per pass and asks the batch node to reorder its atlas.
    if (m_pobBatchNode != nullptr && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNodeRGBA::reorderChild(pChild, zOrder);
}

void CCSprite::sortAllChildren() {
    // Sorts only after a child was added or reordered; the flag is cleared at the end.
    if (!m_bReorderChildDirty) {
        return;
    }
    CCNodeRGBA::sortAllChildren();
    if (m_pobBatchNode != nullptr) {
        CCObject* child = nullptr;
        // In a batch, the whole subtree is sorted as well.
        CCARRAY_FOREACH(m_pChildren, child) {
            static_cast<CCNode*>(child)->sortAllChildren();
        }
    }
    m_bReorderChildDirty = false;
}

// --- Colour -------------------------------------------------------------------------------------

void CCSprite::updateColor() {
    // Premultiplies when m_bOpacityModifyRGB: colour (200, 100, 50) at opacity 128 scales by about
    // 0.502 to (100, 50, 25), truncated. In a batch with an assigned slot, the atlas quad is
    // updated at once; without a slot, the sprite is marked dirty.
    ccColor4B colour = {m_tDisplayedColor.r, m_tDisplayedColor.g, m_tDisplayedColor.b, m_cDisplayedOpacity};
    if (m_bOpacityModifyRGB) {
        const float alpha = static_cast<float>(m_cDisplayedOpacity) / 255.0f;
        colour.r = static_cast<GLubyte>(static_cast<float>(colour.r) * alpha);
        colour.g = static_cast<GLubyte>(static_cast<float>(colour.g) * alpha);
        colour.b = static_cast<GLubyte>(static_cast<float>(colour.b) * alpha);
    }
    m_sQuad.bl.colors = colour;
    m_sQuad.br.colors = colour;
    m_sQuad.tl.colors = colour;
    m_sQuad.tr.colors = colour;

    if (m_pobBatchNode != nullptr) {
        if (m_uSpriteAtlasIndex != kCCSpriteIndexNotInitialized) {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uSpriteAtlasIndex);
        } else {
            setDirty(true);
        }
    }
}

void CCSprite::setOpacity(GLubyte opacity) {
    CCNodeRGBA::setOpacity(opacity);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCSprite::setColor(const ccColor3B& color3) {
    CCNodeRGBA::setColor(color3);
    updateColor();
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool bValue) {
    if (m_bOpacityModifyRGB != bValue) {
        m_bOpacityModifyRGB = bValue;
        updateColor();
    }
}

bool CCSprite::isOpacityModifyRGB() {
    return m_bOpacityModifyRGB;
}

// --- Drawing ------------------------------------------------------------------------------------

void CCSprite::updateTransform() {
    // Only a dirty sprite recomputes its quad; clean ones keep what the atlas holds.
    if (m_bSpriteDirty) {
        updateDirtyQuad();
    }
    // The node's updateTransform only passes the call on to the children.
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        CCNodeRGBA::updateTransform();
    }
}

void CCSprite::updateDirtyQuad() {
    // By far the most common case, taken by every moving sprite of a batch each frame: a visible
    // plain sprite right under the batch node. A subclass may override the transform or the dirty
    // flag's setter, so it takes the general path with the virtual calls.
    if (m_pParent == m_pobBatchNode && m_bVisible && &typeid(*this) == &typeid(CCSprite)) {
        m_bSpriteShouldBeHidden = false;
        // Computes the transform once, keeps it as the batch transform that children concatenate
        // with, and writes the quad directly.
        const CCAffineTransform t = currentTransform();
        m_transformToBatch = t;
        writeQuadInBatch(&t);
        m_bSpriteRecursiveDirty = false;
        m_bSpriteDirty = false;
    } else {
        updateQuadInBatch();
    }
}

void CCSprite::updateQuadInBatch() {
    // Only a sprite parent below the batch node contributes a transform or hidden state; a direct
    // child of the batch uses its own transform. The parent's hidden flag and batch transform must
    // already be updated for this frame.
    auto* parentSprite =
        m_pParent != nullptr && m_pParent != m_pobBatchNode ? dynamic_cast<CCSprite*>(m_pParent) : nullptr;
    const bool hidden = !m_bVisible || (parentSprite != nullptr && parentSprite->m_bSpriteShouldBeHidden);
    m_bSpriteShouldBeHidden = hidden;
    if (hidden) {
        // A hidden sprite's quad collapses to zero-size vertices at the origin, so it keeps its
        // atlas slot but draws nothing.
        writeQuadInBatch(nullptr);
    } else {
        if (parentSprite == nullptr) {
            m_transformToBatch = nodeToParentTransform();
        } else {
            // A grandchild's batch-space transform is its own transform followed by its parent's
            // batch-space transform.
            m_transformToBatch = CCAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
        }
        writeQuadInBatch(&m_transformToBatch);
    }
    m_bSpriteRecursiveDirty = false;
    setDirty(false);
}

void CCSprite::writeQuadInBatch(const CCAffineTransform* toBatch) {
    // Null when the place is not in use (updateQuad then brings it into use).
    ccV3F_C4B_T2F_Quad* place =
        m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->quadToRewrite(m_uSpriteAtlasIndex) : nullptr;
    if (toBatch != nullptr) {
        ccV3F_C4B_T2F_Quad unused;
        writeCorners(*toBatch, place != nullptr ? place : &unused);
    } else {
        const ccVertex3F none{0, 0, 0};
        m_sQuad.bl.vertices = none;
        m_sQuad.br.vertices = none;
        m_sQuad.tr.vertices = none;
        m_sQuad.tl.vertices = none;
        if (place != nullptr) {
            *place = m_sQuad;
        }
    }
    // Without a place to rewrite, m_sQuad is handed to the atlas through updateQuad, which brings
    // the slot into use.
    if (place == nullptr && m_pobTextureAtlas != nullptr) {
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_uSpriteAtlasIndex);
    }
}

void CCSprite::setDrawShortcuts(bool enabled) {
    g_drawShortcuts = enabled;
}

void CCSprite::draw() {
    ccGLEnable(m_eGLServerState);
    // Shortcuts are recomputed every draw from the current quad, blend and program, so changing
    // colour or texture turns them off at once.
    const DrawShortcuts cut = g_drawShortcuts && m_pobTexture != nullptr
                                  ? shortcutsFor(m_sQuad, m_pobTexture, m_sBlendFunc, m_pShaderProgram)
                                  : DrawShortcuts{};
    CCGLProgram* program = cut.textureOnly
                               ? CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture)
                               : m_pShaderProgram;
    program->use();
    program->setUniformsForBuiltins();
    if (cut.noBlend) {
        // GL_ONE, GL_ZERO writes the source over the destination; for an opaque sprite at full
        // alpha this gives the same result as the blended draw.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    } else {
        ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    }

    const auto stride = static_cast<GLsizei>(sizeof(ccV3F_C4B_T2F));
    // The attribute pointers are addresses inside m_sQuad, read as client memory; this needs no
    // buffer bound to GL_ARRAY_BUFFER.
    const auto* base = reinterpret_cast<const unsigned char*>(&m_sQuad);
    if (m_pobTexture != nullptr) {
        ccGLBindTexture2D(m_pobTexture->getName());
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    } else {
        // An untextured sprite binds no texture and enables only position and colour; the texture
        // coordinate pointer is never set.
        ccGLBindTexture2D(0);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    }
    // Position reads three floats, so the sprite's z is passed through, unlike the particle
    // system's two.
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                                base + offsetof(ccV3F_C4B_T2F, vertices)));
    if (m_pobTexture != nullptr) {
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                                    base + offsetof(ccV3F_C4B_T2F, texCoords)));
    }
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                base + offsetof(ccV3F_C4B_T2F, colors)));
    // One strip of four vertices in the quad's memory order, counted as one draw call; the bytes
    // go to the client-vertex counter.
    CC_GL(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    ++ccDrawCallCount;
    detail::g_clientVertexBytes += sizeof(m_sQuad);
}

}  // namespace engine
