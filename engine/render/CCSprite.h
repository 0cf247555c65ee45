// The node that shows a rectangle of a texture as one coloured quad. It draws itself, or, as a
// member of a sprite batch node, keeps its quad in the batch node's atlas and is drawn with all
// the batch node's sprites in one call.
#pragma once

#include "CCAffineTransform.h"
#include "CCNodeRGBA.h"
#include "CCSpriteBatchNode.h"
#include "CCTextureAtlas.h"
#include "CCTextureProtocol.h"
#include "ccVertexTypes.h"

namespace engine {

class CCSpriteFrame;
class CCTexture2D;

// The atlas index of a sprite that has no place in an atlas.
constexpr unsigned int kCCSpriteIndexNotInitialized = 0xffffffffu;

class CCSprite : public CCNodeRGBA, public CCTextureProtocol {
public:
    // Each factory returns an autoreleased sprite, or null when its init fails.
    static CCSprite* create();
    // Null when the image does not load.
    static CCSprite* createWithFile(const char* pszFileName);
    static CCSprite* createWithFile(const char* pszFileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* pTexture);
    static CCSprite* createWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    // Null for a null frame.
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    // Null when the frame cache has no frame of that name.
    static CCSprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    CCSprite();
    // Releases the texture.
    ~CCSprite() override;

    // No texture and an empty rectangle.
    bool init() override;

    // Node setters: the node's work, then, in a batch, the sprite (and its children) marked dirty
    // so the batch node rewrites their quads before it draws.
    void setVertexZ(float fVertexZ) override;
    void setScaleX(float fScaleX) override;
    void setScaleY(float fScaleY) override;
    void setScale(float fScale) override;
    void setPosition(const CCPoint& pos) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const CCPoint& anchor) override;
    void setVisible(bool bVisible) override;
    void setRotation(float fRotation) override;
    void setRotationX(float fRotationX) override;
    void setRotationY(float fRotationY) override;
    void setIgnoreAnchorPointForPosition(bool value) override;

    // In a batch only sprites on the batch node's texture are taken; each joins the atlas first.
    void addChildWithZOrderAndTag(CCNode* pChild, int zOrder, int tag) override;
    // In a batch the child's quad (and its children's) leaves the atlas first.
    void removeChildWithCleanup(CCNode* pChild, bool bCleanup) override;
    void removeAllChildrenWithCleanup(bool bCleanup) override;
    // Nothing when the z-order does not change.
    void reorderChild(CCNode* pChild, int zOrder) override;
    // In a batch the children then sort their own children.
    void sortAllChildren() override;
    // Draws a stand-alone sprite from its own quad, with one draw call.
    void draw() override;
    // A large sprite drawn alone takes cheaper means where every pixel stays the same: no blending
    // for an opaque texture at full alpha, the texture-only program when its colour is white. On
    // at start; off draws every sprite as it is (for comparing pictures).
    static void setDrawShortcuts(bool enabled);
    // In a batch: when dirty, rewrites the quad in batch-node space and into the atlas; then the
    // children.
    void updateTransform() override;
    // updateTransform for a child of `parent` whose class is exactly CCSprite, called by the batch
    // node's pass over its children without the virtual call (the batch node checks the class).
    // The case every moving sprite of a batch takes each frame, a visible sprite right under its
    // batch node with its place in use, is inline and writes through the pass; any other case does
    // what updateTransform does. (A child's parent is `parent`, so "right under its batch node" is
    // its batch node being `parent`, and the parent link need not be read.)
    void updateTransformInPass(const CCSpriteBatchNode* parent, CCTextureAtlas::QuadPass& pass) {
        if (m_bSpriteDirty) {
            const unsigned int index = m_uSpriteAtlasIndex;
            if (m_pobBatchNode == parent && m_bVisible && m_pobTextureAtlas == pass.atlas && index < pass.usable) {
                m_bSpriteShouldBeHidden = false;
                const CCAffineTransform t = transformForBatch();
                m_transformToBatch = t;
                writeCorners(t, &pass.quads[index]);
                pass.wrote(index);
                m_bSpriteRecursiveDirty = false;
                m_bSpriteDirty = false;
            } else {
                updateDirtyQuad();
            }
        }
        // Set by every addition of a child and cleared only when all are removed: false means none.
        if (m_bSpriteHasChildren) {
            CCNodeRGBA::updateTransform();
        }
    }

    // Colour setters recompute the quad's colours.
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setColor(const ccColor3B& color3) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    // The whole texture, by its content size in points.
    virtual bool initWithTexture(CCTexture2D* pTexture);
    // The rectangle is in points.
    virtual bool initWithTextureRect(CCTexture2D* pTexture, const CCRect& rect);
    // The designated initializer: white, opaque, anchored at its centre, drawing itself.
    virtual bool initWithTextureRectRotated(CCTexture2D* pTexture, const CCRect& rect, bool rotated);
    // False for a null frame.
    virtual bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual bool initWithSpriteFrameName(const char* pszSpriteFrameName);
    // False when the image does not load.
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFileRect(const char* pszFilename, const CCRect& rect);

    // Sets the shader program for a texture (or for none); a stand-alone sprite also retains the
    // texture and takes the blend function its alpha calls for.
    void setTexture(CCTexture2D* texture) override;
    CCTexture2D* getTexture() override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override;

    // Weak.
    virtual CCSpriteBatchNode* getBatchNode();
    // Joins the batch node (null: leaves it and draws itself again). Called by the batch node.
    virtual void setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode);
    // The rectangle of the texture shown, in points; the content size becomes its size.
    virtual void setTextureRect(const CCRect& rect);
    // The rectangle, whether it is stored turned, and the untrimmed size (the content size).
    virtual void setTextureRectRotated(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect);
    virtual void setDisplayFrame(CCSpriteFrame* pNewFrame);
    virtual bool isFrameDisplayed(CCSpriteFrame* pFrame);
    // A new autoreleased frame of what the sprite shows.
    virtual CCSpriteFrame* displayFrame();
    // Shows frame `frameIndex` of the cached animation `animationName`; an unknown name or an
    // index past the last frame is logged and changes nothing.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);
    virtual bool isDirty();
    virtual void setDirty(bool bDirty);
    // The texture coordinates of the four corners for the rectangle (points).
    virtual void setTextureCoords(const CCRect& rect);
    virtual void updateBlendFunc();
    // Marks this sprite and its sprite ancestors below the batch node for sorting.
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool bValue);

    void setFlipX(bool bFlipX);
    bool isFlipX() const { return m_bFlipX; }
    void setFlipY(bool bFlipY);
    bool isFlipY() const { return m_bFlipY; }
    // Writes the displayed colour (premultiplied when the opacity modifies RGB) to the corners.
    void updateColor();

    unsigned int getAtlasIndex() const { return m_uSpriteAtlasIndex; }
    void setAtlasIndex(unsigned int uAtlasIndex) { m_uSpriteAtlasIndex = uAtlasIndex; }
    // Weak: the batch node's atlas, or null.
    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }
    const CCRect& getTextureRect() const { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    const ccV3F_C4B_T2F_Quad& getQuad() const { return m_sQuad; }
    bool isRecursiveDirty() const { return m_bSpriteRecursiveDirty; }
    bool isShouldBeHidden() const { return m_bSpriteShouldBeHidden; }
    const CCAffineTransform& getTransformToBatch() const { return m_transformToBatch; }

protected:
    // After a node setter: in a batch, marks this sprite and its children dirty once. Inline, as
    // every move of a batched sprite passes here.
    void markDirtyInBatch() {
        if (m_bSpriteInBatch && !m_bSpriteRecursiveDirty) {
            m_bSpriteRecursiveDirty = true;
            setDirty(true);
            if (m_bSpriteHasChildren) {
                setDirtyRecursively(true);
            }
        }
    }
    // The quad's corner positions in local space, from the offset position and the rect size.
    void writeLocalPositions();
    // updateTransform's work for a dirty sprite: inline for a plain sprite right under its batch
    // node, else updateQuadInBatch.
    void updateDirtyQuad();
    // updateTransform's work for a dirty sprite in the general case: a sprite under another
    // sprite, an invisible one, or one of a subclass.
    void updateQuadInBatch();
    // The quad's corners in batch-node space through the transform (all zero for none: a hidden
    // sprite), written to the sprite's quad and to its place in the atlas.
    void writeQuadInBatch(const CCAffineTransform* toBatch);
    // The corners through `t`, written to the sprite's quad and, with the sprite's colours and
    // texture coordinates, to `place` in the atlas: one write of the quad, no copy of it (a copy
    // of the quad just written would read back stores still in flight and wait for them).
    void writeCorners(const CCAffineTransform& t, ccV3F_C4B_T2F_Quad* place) {
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        const ccVertex3F bl = {x1 * t.a + y1 * t.c + t.tx, x1 * t.b + y1 * t.d + t.ty, m_fVertexZ};
        const ccVertex3F br = {x2 * t.a + y1 * t.c + t.tx, x2 * t.b + y1 * t.d + t.ty, m_fVertexZ};
        const ccVertex3F tr = {x2 * t.a + y2 * t.c + t.tx, x2 * t.b + y2 * t.d + t.ty, m_fVertexZ};
        const ccVertex3F tl = {x1 * t.a + y2 * t.c + t.tx, x1 * t.b + y2 * t.d + t.ty, m_fVertexZ};
        m_sQuad.bl.vertices = bl;
        m_sQuad.br.vertices = br;
        m_sQuad.tr.vertices = tr;
        m_sQuad.tl.vertices = tl;
        place->bl.vertices = bl;
        place->bl.colors = m_sQuad.bl.colors;
        place->bl.texCoords = m_sQuad.bl.texCoords;
        place->br.vertices = br;
        place->br.colors = m_sQuad.br.colors;
        place->br.texCoords = m_sQuad.br.texCoords;
        place->tr.vertices = tr;
        place->tr.colors = m_sQuad.tr.colors;
        place->tr.texCoords = m_sQuad.tr.texCoords;
        place->tl.vertices = tl;
        place->tl.colors = m_sQuad.tl.colors;
        place->tl.texCoords = m_sQuad.tl.texCoords;
    }

    // What a moving batched sprite reads and writes every frame comes first and together, after
    // the node's own such fields; the rest follows.
    // (The sprite's batch flags and atlas place are the node's m_bSprite... and m_uSprite...
    // fields, next to the position.) The fields a batched sprite reads and writes every frame
    // come first, from m_pobBatchNode to the quad: 160 bytes that start 304 bytes into the object
    // (a multiple of 64, less 16), so three cache lines whether the object starts 16 or 48 bytes
    // into a line, which is what the allocator gives. A field added before them moves them.
    CCSpriteBatchNode* m_pobBatchNode;  // weak: the batch node owns this sprite, or null
    CCTextureAtlas* m_pobTextureAtlas;  // weak: the batch node's atlas, or null
    CCAffineTransform m_transformToBatch;
    CCPoint m_obOffsetPosition;  // the quad's lower-left corner inside the content size
    CCRect m_obRect;             // points
    ccV3F_C4B_T2F_Quad m_sQuad;
    ccBlendFunc m_sBlendFunc;
    CCTexture2D* m_pobTexture;  // retained while the sprite draws itself
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    bool m_bRectRotated;
    bool m_bOpacityModifyRGB;
    bool m_bFlipX;
    bool m_bFlipY;
};

}  // namespace engine
