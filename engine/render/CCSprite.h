// The node that shows a rectangle of a texture as one coloured quad. It draws itself, or, as a
// member of a sprite batch node, keeps its quad in the batch node's atlas and is drawn with all
// the batch node's sprites in one call.
#pragma once

#include "CCAffineTransform.h"
#include "CCNodeRGBA.h"
#include "CCTextureProtocol.h"
#include "ccVertexTypes.h"

namespace engine {

class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTexture2D;
class CCTextureAtlas;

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
    // In a batch: when dirty, rewrites the quad in batch-node space and into the atlas; then the
    // children.
    void updateTransform() override;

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

    unsigned int getAtlasIndex() const { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int uAtlasIndex) { m_uAtlasIndex = uAtlasIndex; }
    // Weak: the batch node's atlas, or null.
    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }
    const CCRect& getTextureRect() const { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    const ccV3F_C4B_T2F_Quad& getQuad() const { return m_sQuad; }
    bool isRecursiveDirty() const { return m_bRecursiveDirty; }
    bool isShouldBeHidden() const { return m_bShouldBeHidden; }
    const CCAffineTransform& getTransformToBatch() const { return m_transformToBatch; }

protected:
    // After a node setter: in a batch, marks this sprite and its children dirty once. Inline, as
    // every move of a batched sprite passes here.
    void markDirtyInBatch() {
        if (m_pobBatchNode != nullptr && !m_bRecursiveDirty) {
            m_bRecursiveDirty = true;
            setDirty(true);
            if (m_bHasChildren) {
                setDirtyRecursively(true);
            }
        }
    }
    // The quad's corner positions in local space, from the offset position and the rect size.
    void writeLocalPositions();
    // updateTransform's work for a dirty sprite in the general case: a sprite under another
    // sprite, an invisible one, or one of a subclass.
    void updateQuadInBatch();
    // The quad's corners in batch-node space through the transform (all zero for none: a hidden
    // sprite), written to the sprite's quad and to its place in the atlas.
    void writeQuadInBatch(const CCAffineTransform* toBatch);

    // What a moving batched sprite reads and writes every frame comes first and together, after
    // the node's own such fields; the rest follows.
    bool m_bDirty;           // the quad must be rewritten into the atlas
    bool m_bRecursiveDirty;  // dirty has been passed on to the children
    bool m_bHasChildren;
    bool m_bShouldBeHidden;             // this sprite or an ancestor below the batch node is invisible
    unsigned int m_uAtlasIndex;         // kCCSpriteIndexNotInitialized when not placed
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
