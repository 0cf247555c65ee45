// Nine-slice sprites: cutting the picture into parts and laying them out for a size.
#include "CCScale9Sprite.h"

#include "CCAffineTransform.h"
#include "CCArray.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "ccMacros.h"

namespace engine::extension {
namespace {

// Room for the nine parts.
constexpr unsigned int kPartCapacity = 9;

// A quarter turn, as the sheet packer turns pictures.
constexpr float kQuarterTurn = 1.57079633f;

// Z orders and tags of the parts inside the batch node.
enum PartTag {
    // These values also index the nine-entry partRects and parts arrays in updateWithBatchNode, so
    // they must stay distinct and run from 0 to 8.
    kCentre = 0,
    kTop = 1,
    kLeft = 2,
    kRight = 3,
    kBottom = 4,
    kTopRight = 5,
    kTopLeft = 6,
    kBottomRight = 7,
    kBottomLeft = 8,
};

// Calls f on every child of the batch node that has a colour: the nine parts.
template <class F>
void forEachColouredPart(CCSpriteBatchNode* batch, F f) {
    // Before any picture is given there is no batch node, so colour and opacity setters only store
    // their value and reach no part.
    if (batch == nullptr || batch->getChildren() == nullptr) {
        return;
    }
    CCArray* children = batch->getChildren();
    for (unsigned int i = 0; i < children->count(); ++i) {
        // Children of the batch node that do not take a colour are passed over rather than cast
        // blindly.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i))) {
            f(rgba);
        }
    }
}

// sizable / part, or 0 for a part of no extent: a zero-width centre is stretched by nothing rather
// than by an infinite or undefined factor.
float stretchFactor(float sizable, float part) {
    // Example: 90 points to fill with a centre 30 wide gives 3.
    return part == 0.0f ? 0.0f : sizable / part;
}

}  // namespace

// No picture, batch node or parts until an init or setSpriteFrame cuts one; opacity 255 and white
// are the values later copied onto the parts.
CCScale9Sprite::CCScale9Sprite()
    : m_insetLeft(0),
      m_insetTop(0),
      m_insetRight(0),
      m_insetBottom(0),
      m_bSpritesGenerated(false),
      m_bSpriteFrameRotated(false),
      m_positionsAreDirty(false),
      m_scale9Image(nullptr),
      m_topLeft(nullptr),
      m_top(nullptr),
      m_topRight(nullptr),
      m_left(nullptr),
      m_centre(nullptr),
      m_right(nullptr),
      m_bottomLeft(nullptr),
      m_bottom(nullptr),
      m_bottomRight(nullptr),
      m_bOpacityModifyRGB(false),
      m_cOpacity(255),
      m_tColor(ccWHITE) {}

// Parts go first and the batch node after, each giving up the reference this sprite holds.
CCScale9Sprite::~CCScale9Sprite() {
    releaseParts();
    CC_SAFE_RELEASE(m_scale9Image);
}

// Each part holds one reference from new; releasing and nulling each pointer lets this run again
// safely before a recut and again in the destructor.
void CCScale9Sprite::releaseParts() {
    CC_SAFE_RELEASE_NULL(m_centre);
    CC_SAFE_RELEASE_NULL(m_top);
    CC_SAFE_RELEASE_NULL(m_topLeft);
    CC_SAFE_RELEASE_NULL(m_topRight);
    CC_SAFE_RELEASE_NULL(m_left);
    CC_SAFE_RELEASE_NULL(m_right);
    CC_SAFE_RELEASE_NULL(m_bottomLeft);
    CC_SAFE_RELEASE_NULL(m_bottom);
    CC_SAFE_RELEASE_NULL(m_bottomRight);
}

// The result has no picture, so it shows nothing until a picture is given.
CCScale9Sprite* CCScale9Sprite::create() {
    auto* sprite = new CCScale9Sprite();
    if (sprite->init()) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// Null when the frame is null or no batch node can be made for its texture.
CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    auto* sprite = new CCScale9Sprite();
    if (sprite->initWithSpriteFrame(spriteFrame)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// A null batch node and zero rects: nothing is cut, and the sprite waits for a picture.
bool CCScale9Sprite::init() {
    return initWithBatchNodeRect(nullptr, CCRectZero, CCRectZero);
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect, bool rotated,
                                       const CCRect& capInsets) {
    // A null batch node still counts as success; the sprite simply stays empty, and only a cut
    // picture gets the centred anchor.
    if (batchnode != nullptr) {
        updateWithBatchNode(batchnode, rect, rotated, capInsets);
        setAnchorPoint(CCPoint(0.5f, 0.5f));
    }
    // Set even without parts so that the first visit after a cut lays them out.
    m_positionsAreDirty = true;
    return true;
}

bool CCScale9Sprite::initWithBatchNodeRect(CCSpriteBatchNode* batchnode, const CCRect& rect, const CCRect& capInsets) {
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

bool CCScale9Sprite::initWithFileRectInsets(const char* file, const CCRect& rect, const CCRect& capInsets) {
    CC_FAIL_IF(file == nullptr, false, "cannot make a nine-slice sprite from a null file name; pass an image path");
    // Room for nine children; the batch node is retained in updateWithBatchNode, which keeps it
    // alive.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::create(file, kPartCapacity);
    CC_FAIL_IF(batch == nullptr, false, "cannot make a nine-slice sprite from '%s': the image does not load", file);
    return initWithBatchNodeRect(batch, rect, capInsets);
}

bool CCScale9Sprite::initWithFileRect(const char* file, const CCRect& rect) {
    return initWithFileRectInsets(file, rect, CCRectZero);
}

// The insets come first here, unlike the other file-based inits.
bool CCScale9Sprite::initWithInsetsFile(const CCRect& capInsets, const char* file) {
    return initWithFileRectInsets(file, CCRectZero, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file) {
    return initWithFileRectInsets(file, CCRectZero, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameInsets(CCSpriteFrame* spriteFrame, const CCRect& capInsets) {
    CC_FAIL_IF(spriteFrame == nullptr, false, "cannot make a nine-slice sprite from a null sprite frame");
    // The batch node draws from the frame's texture, and the frame's rect and rotated flag pick
    // the picture out of it.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kPartCapacity);
    CC_FAIL_IF(batch == nullptr, false, "cannot make a nine-slice sprite: no batch node for the frame's texture");
    return initWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return initWithSpriteFrameInsets(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameNameInsets(const char* spriteFrameName, const CCRect& capInsets) {
    CC_FAIL_IF(spriteFrameName == nullptr, false, "cannot make a nine-slice sprite from a null frame name");
    // The frame has to be in the cache already; nothing is loaded here.
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    CC_FAIL_IF(frame == nullptr, false,
               "cannot make a nine-slice sprite from frame '%s': the sprite-frame cache has no such frame; load its "
               "sheet first",
               spriteFrameName);
    return initWithSpriteFrameInsets(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName) {
    return initWithSpriteFrameNameInsets(spriteFrameName, CCRectZero);
}

bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rectIn, bool rotated,
                                         const CCRect& capInsets) {
    CC_FAIL_IF(batchnode == nullptr, false,
               "cannot cut a nine-slice sprite without a picture; give it a file or a sprite frame first");
    // Read before the old parts are thrown away, so a recut can give the new parts the same look.
    const GLubyte opacity = getOpacity();
    const ccColor3B color = getColor();

    // Drops the old batch node from this sprite's children; it is added back once the new parts
    // are in it.
    removeAllChildrenWithCleanup(true);
    releaseParts();

    // The new node is retained before the old one is released; when the same node comes back, as
    // from setCapInsets, its reference is left as it is.
    if (m_scale9Image != batchnode) {
        batchnode->retain();
        CC_SAFE_RELEASE(m_scale9Image);
        m_scale9Image = batchnode;
    }
    // Clears the old parts out of the node, which may be the very node being reused.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;
    CCRect rect = rectIn;
    // A zero rect means the whole texture: a 64x32 texture gives (0, 0, 64, 32).
    if (rect.equals(CCRectZero)) {
        const CCSize textureSize = m_scale9Image->getTextureAtlas()->getTexture()->getContentSize();
        rect = CCRect(0, 0, textureSize.width, textureSize.height);
    }

    m_spriteRect = rect;
    m_bSpriteFrameRotated = rotated;
    // The original and preferred sizes are both reset to the picture's size on every cut.
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;
    m_capInsetsInternal = capInsets;
    const float w = rect.size.width;
    const float h = rect.size.height;
    // Zero insets mean equal thirds: a 90x60 picture gets (30, 20, 30, 20), so every part is
    // 30x20.
    if (m_capInsetsInternal.equals(CCRectZero)) {
        m_capInsetsInternal = CCRect(w / 3, h / 3, w / 3, h / 3);
    }

    // The inset rect's origin gives the left and top cap sizes and its size gives the centre;
    // right and bottom take what is left. Example: 100x50 with (10, 5, 70, 30) gives columns 10,
    // 70 and 20 and rows 5, 30 and 15.
    const float leftW = m_capInsetsInternal.origin.x;
    const float centerW = m_capInsetsInternal.size.width;
    const float rightW = w - (leftW + centerW);
    const float topH = m_capInsetsInternal.origin.y;
    const float centerH = m_capInsetsInternal.size.height;
    const float bottomH = h - (topH + centerH);

    // Measured from the picture's top-left corner, y downwards, as in the texture.
    const float x0 = 0.0f;
    const float x1 = leftW;
    const float x2 = leftW + centerW;
    const float y0 = 0.0f;
    const float y1 = topH;
    const float y2 = topH + centerH;
    // Each part rect is relative to the picture's own origin and is indexed by its PartTag.
    CCRect partRects[9];
    partRects[kCentre] = CCRect(x1, y1, centerW, centerH);
    partRects[kTop] = CCRect(x1, y0, centerW, topH);
    partRects[kLeft] = CCRect(x0, y1, leftW, centerH);
    partRects[kRight] = CCRect(x2, y1, rightW, centerH);
    partRects[kBottom] = CCRect(x1, y2, centerW, bottomH);
    partRects[kTopRight] = CCRect(x2, y0, rightW, topH);
    partRects[kTopLeft] = CCRect(x0, y0, leftW, topH);
    partRects[kBottomRight] = CCRect(x2, y2, rightW, bottomH);
    partRects[kBottomLeft] = CCRect(x0, y2, leftW, bottomH);

    CCTexture2D* texture = m_scale9Image->getTexture();
    CCSprite* parts[9] = {};
    if (!rotated) {
        // Moves each part into texture space: with the picture at (128, 64), the centre (10, 5,
        // 70, 30) becomes (138, 69, 70, 30).
        const CCAffineTransform t =
            CCAffineTransformTranslate(CCAffineTransformMakeIdentity(), rect.origin.x, rect.origin.y);
        for (int i = 0; i < 9; ++i) {
            // The reference from new belongs to this sprite and is given up in releaseParts.
            parts[i] = new CCSprite();
            parts[i]->initWithTextureRect(texture, CCRectApplyAffineTransform(partRects[i], t));
        }
    } else {
        // The picture lies turned a quarter in the texture: a part keeps its size and takes the
        // origin of its turned rectangle.
        CCAffineTransform t = CCAffineTransformTranslate(CCAffineTransformMakeIdentity(),
                                                         rect.origin.x + rect.size.height, rect.origin.y);
        // Shifting by the picture's height and then turning a quarter maps a part's rectangle onto
        // its place in the turned region; only the origin of the result is used.
        t = CCAffineTransformRotate(t, kQuarterTurn);
        for (int i = 0; i < 9; ++i) {
            const CCRect turned = CCRectApplyAffineTransform(partRects[i], t);
            const CCRect textureRect(turned.origin.x, turned.origin.y, partRects[i].size.width,
                                     partRects[i].size.height);
            parts[i] = new CCSprite();
            parts[i]->initWithTextureRectRotated(texture, textureRect, true);
        }
    }
    m_centre = parts[kCentre];
    m_top = parts[kTop];
    m_left = parts[kLeft];
    m_right = parts[kRight];
    m_bottom = parts[kBottom];
    m_topRight = parts[kTopRight];
    m_topLeft = parts[kTopLeft];
    m_bottomRight = parts[kBottomRight];
    m_bottomLeft = parts[kBottomLeft];

    // Centre under the edges, edges under the corners.
    m_scale9Image->addChildWithZOrderAndTag(m_centre, 0, kCentre);
    m_scale9Image->addChildWithZOrderAndTag(m_top, 1, kTop);
    m_scale9Image->addChildWithZOrderAndTag(m_bottom, 1, kBottom);
    m_scale9Image->addChildWithZOrderAndTag(m_left, 1, kLeft);
    m_scale9Image->addChildWithZOrderAndTag(m_right, 1, kRight);
    m_scale9Image->addChildWithZOrderAndTag(m_topLeft, 2, kTopLeft);
    m_scale9Image->addChildWithZOrderAndTag(m_topRight, 2, kTopRight);
    m_scale9Image->addChildWithZOrderAndTag(m_bottomLeft, 2, kBottomLeft);
    m_scale9Image->addChildWithZOrderAndTag(m_bottomRight, 2, kBottomRight);

    // Content size becomes the picture's size, and the override marks the layout dirty.
    setContentSize(rect.size);
    // After the clear above, the batch node is this sprite's only child, and all nine parts draw
    // through it.
    addChild(m_scale9Image);

    // The first cut is skipped here; only later cuts copy the stored values onto the new parts.
    if (m_bSpritesGenerated) {
        // The new parts take the colour the old ones had.
        setOpacity(opacity);
        setColor(color);
    }
    m_bSpritesGenerated = true;
    return true;
}

void CCScale9Sprite::updatePositions() {
    // Returns until a picture has been cut; the five checked parts are made together with the
    // other four.
    if (m_topLeft == nullptr || m_topRight == nullptr || m_bottomRight == nullptr || m_bottomLeft == nullptr ||
        m_centre == nullptr) {
        return;
    }
    const CCSize size = m_obContentSize;
    const CCSize topLeft = m_topLeft->getContentSize();
    const CCSize topRight = m_topRight->getContentSize();
    const CCSize bottomRight = m_bottomRight->getContentSize();
    const CCSize bottomLeft = m_bottomLeft->getContentSize();
    const CCSize centre = m_centre->getContentSize();

    // Width left for the middle column once both corner widths are taken. Example: thirds of a
    // 90x60 picture at content 150x100 give corners 30x20, so 150 - 60 = 90 and scale 90 / 30 = 3,
    // and the height gives 100 - 40 = 60 and scale 60 / 20 = 3.
    const float sizableWidth = size.width - topLeft.width - topRight.width;
    const float sizableHeight = size.height - topLeft.height - bottomRight.height;
    const float horizontalScale = stretchFactor(sizableWidth, centre.width);
    const float verticalScale = stretchFactor(sizableHeight, centre.height);

    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);
    // In the example both come to 90 and 60, putting the right column at x = 30 + 90 = 120 and the
    // top row at y = 20 + 60 = 80.
    const float rescaledWidth = centre.width * horizontalScale;
    const float rescaledHeight = centre.height * verticalScale;
    const float leftWidth = bottomLeft.width;
    const float bottomHeight = bottomLeft.height;

    for (CCSprite* part :
         {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left, m_right, m_top, m_bottom, m_centre}) {
        // With a zero anchor each position is a part's lower-left corner in node space, y upward,
        // unlike the y-downward part rects.
        part->setAnchorPoint(CCPointZero);
    }

    // Corners keep their size, edges stretch along one axis only, and the centre stretches along
    // both.
    m_bottomLeft->setPosition(CCPoint(0, 0));
    m_bottomRight->setPosition(CCPoint(leftWidth + rescaledWidth, 0));
    m_topLeft->setPosition(CCPoint(0, bottomHeight + rescaledHeight));
    m_topRight->setPosition(CCPoint(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    m_left->setPosition(CCPoint(0, bottomHeight));
    m_left->setScaleY(verticalScale);
    m_right->setPosition(CCPoint(leftWidth + rescaledWidth, bottomHeight));
    m_right->setScaleY(verticalScale);
    m_bottom->setPosition(CCPoint(leftWidth, 0));
    m_bottom->setScaleX(horizontalScale);
    m_top->setPosition(CCPoint(leftWidth, bottomHeight + rescaledHeight));
    m_top->setScaleX(horizontalScale);
    m_centre->setPosition(CCPoint(leftWidth, bottomHeight));
}

void CCScale9Sprite::setContentSize(const CCSize& size) {
    CCNodeRGBA::setContentSize(size);
    // Layout waits for the next visit, so several size changes within one frame cost a single
    // layout.
    m_positionsAreDirty = true;
}

void CCScale9Sprite::visit() {
    // Parts are placed just before drawing, and only after a size change or a cut.
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNodeRGBA::visit();
}

GLubyte CCScale9Sprite::getOpacity() {
    // These getters return the stored values and never read them back from the parts.
    return m_cOpacity;
}

void CCScale9Sprite::setOpacity(GLubyte opacity) {
    m_cOpacity = opacity;
    // Stored first so the value survives when there are no parts yet and is there for a later
    // recut.
    forEachColouredPart(m_scale9Image, [opacity](CCRGBAProtocol* part) { part->setOpacity(opacity); });
}

const ccColor3B& CCScale9Sprite::getColor() {
    return m_tColor;
}

void CCScale9Sprite::setColor(const ccColor3B& color) {
    m_tColor = color;
    forEachColouredPart(m_scale9Image, [color](CCRGBAProtocol* part) { part->setColor(color); });
}

void CCScale9Sprite::setOpacityModifyRGB(bool bValue) {
    m_bOpacityModifyRGB = bValue;
    forEachColouredPart(m_scale9Image, [bValue](CCRGBAProtocol* part) { part->setOpacityModifyRGB(bValue); });
}

bool CCScale9Sprite::isOpacityModifyRGB() {
    return m_bOpacityModifyRGB;
}

CCSize CCScale9Sprite::getOriginalSize() {
    return m_originalSize;
}

CCSize CCScale9Sprite::getPreferredSize() {
    return m_preferredSize;
}

void CCScale9Sprite::setPreferredSize(const CCSize& size) {
    // The content size is set first and then recorded as the preferred size.
    setContentSize(size);
    m_preferredSize = size;
}

CCRect CCScale9Sprite::getCapInsets() {
    return m_capInsets;
}

void CCScale9Sprite::setCapInsets(const CCRect& capInsets) {
    if (m_scale9Image == nullptr) {
        // Nothing to cut yet; the insets apply once a picture is given through an init.
        m_capInsets = capInsets;
        return;
    }
    const CCSize contentSize = m_obContentSize;
    // The recut resets the content size to the picture's size, so the size saved above is put back
    // afterwards.
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_bSpriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

// Turns the four margins into an inset rect of (left, top, centre width, centre height). Example:
// a 100x50 picture with left 10, top 5, right 20 and bottom 15 gives (10, 5, 70, 30).
void CCScale9Sprite::updateCapInset() {
    CCRect insets;
    // All four at zero give the zero rect, which the cut reads as equal thirds.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        insets = CCRectZero;
    } else if (m_bSpriteFrameRotated) {
        // For a turned frame the origin takes the bottom and left margins instead.
        insets = CCRect(m_insetBottom, m_insetLeft, m_spriteRect.size.width - m_insetRight - m_insetLeft,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    } else {
        insets = CCRect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

float CCScale9Sprite::getInsetLeft() {
    return m_insetLeft;
}

void CCScale9Sprite::setInsetLeft(float value) {
    // Each setter recuts straight away, so setting all four margins cuts four times, each cut
    // using whatever the other three hold at that moment.
    m_insetLeft = value;
    updateCapInset();
}

float CCScale9Sprite::getInsetTop() {
    return m_insetTop;
}

void CCScale9Sprite::setInsetTop(float value) {
    m_insetTop = value;
    updateCapInset();
}

float CCScale9Sprite::getInsetRight() {
    return m_insetRight;
}

void CCScale9Sprite::setInsetRight(float value) {
    m_insetRight = value;
    updateCapInset();
}

float CCScale9Sprite::getInsetBottom() {
    return m_insetBottom;
}

void CCScale9Sprite::setInsetBottom(float value) {
    m_insetBottom = value;
    updateCapInset();
}

void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    CC_FAIL_IF_VOID(spriteFrame == nullptr, "cannot show a null sprite frame; the picture is unchanged");
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kPartCapacity);
    CC_FAIL_IF_VOID(batch == nullptr, "cannot show the sprite frame: no batch node for its texture");
    // Cut with default thirds; content and preferred size become the frame's size.
    updateWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    // Cleared after the cut so that the stored margins match the default thirds just applied.
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

}  // namespace engine::extension
