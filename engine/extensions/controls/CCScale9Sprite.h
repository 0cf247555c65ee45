// A picture cut into a 3 x 3 grid by four cap insets so it stretches to any size: the corners keep
// their size, the edges stretch along one axis, the centre along both. The nine parts are sprites
// drawn through one sprite batch node.
#pragma once

#include "CCNodeRGBA.h"

namespace engine {
class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;
}  // namespace engine

namespace engine::extension {

class CCScale9Sprite : public CCNodeRGBA {
public:
    // Sizes, rectangles and insets zero, no batch node or parts, opacity 255, colour white.
    CCScale9Sprite();
    // Releases the nine parts and the batch node.
    ~CCScale9Sprite() override;

    // An empty nine-slice sprite, autoreleased; null when init fails.
    static CCScale9Sprite* create();
    // Over the frame with default insets, autoreleased; null when the frame is null.
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame);

    // An empty nine-slice sprite: no batch node, nothing drawn.
    bool init() override;
    // The node's, then the layout is recomputed at the next visit.
    void setContentSize(const CCSize& size) override;
    // Lays the parts out when the size or the parts changed, then draws like any node.
    void visit() override;

    // This sprite's own values (white, 255 and false until set); the setters also give the value
    // to each part.
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    // The size of the whole picture rectangle, in points.
    virtual CCSize getOriginalSize();
    virtual CCSize getPreferredSize();
    // Sets the content size too.
    virtual void setPreferredSize(const CCSize& size);
    // The centre region as the caller passed it.
    virtual CCRect getCapInsets();
    // Rebuilds the parts over the same picture, keeping the content size.
    virtual void setCapInsets(const CCRect& capInsets);
    // Distances from the picture's edges, in points; each setter rebuilds the parts.
    virtual float getInsetLeft();
    virtual void setInsetLeft(float value);
    virtual float getInsetTop();
    virtual void setInsetTop(float value);
    virtual float getInsetRight();
    virtual void setInsetRight(float value);
    virtual float getInsetBottom();
    virtual void setInsetBottom(float value);

    // rect is the picture inside the batch node's texture, in points (the zero rectangle: the whole
    // texture); rotated says the picture is stored turned by 90 degrees; zero insets cut the
    // picture into equal thirds. Without a batch node the sprite stays empty. No node init runs.
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect, bool rotated,
                                   const CCRect& capInsets);
    virtual bool initWithBatchNodeRect(CCSpriteBatchNode* batchnode, const CCRect& rect, const CCRect& capInsets);
    // False when the image does not load.
    virtual bool initWithFileRectInsets(const char* file, const CCRect& rect, const CCRect& capInsets);
    virtual bool initWithFileRect(const char* file, const CCRect& rect);
    virtual bool initWithInsetsFile(const CCRect& capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    // False for a null frame.
    virtual bool initWithSpriteFrameInsets(CCSpriteFrame* spriteFrame, const CCRect& capInsets);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameNameInsets(const char* spriteFrameName, const CCRect& capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // Replaces the picture and all nine parts; the preferred size becomes the picture's size.
    // False without a batch node.
    virtual bool updateWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect, bool rotated,
                                     const CCRect& capInsets);
    // A new picture from the frame with default insets; the four inset values become 0.
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);

    // The cap insets made from the four inset values (all zero: the zero rectangle), applied.
    void updateCapInset();
    // Places and scales the parts for the content size.
    void updatePositions();

    // The batch node holding the parts (null when empty); owned by this sprite.
    CCSpriteBatchNode* getBatchNode() const { return m_scale9Image; }
    // The centre region actually used, after defaults.
    const CCRect& getCapInsetsInternal() const { return m_capInsetsInternal; }

protected:
    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft;
    float m_insetTop;
    float m_insetRight;
    float m_insetBottom;
    bool m_bSpritesGenerated;
    CCRect m_spriteRect;  // points, inside the texture
    bool m_bSpriteFrameRotated;
    CCRect m_capInsetsInternal;
    bool m_positionsAreDirty;

    CCSpriteBatchNode* m_scale9Image;  // retained; also a child of this node
    // The nine parts, each retained (and a child of the batch node).
    CCSprite* m_topLeft;
    CCSprite* m_top;
    CCSprite* m_topRight;
    CCSprite* m_left;
    CCSprite* m_centre;
    CCSprite* m_right;
    CCSprite* m_bottomLeft;
    CCSprite* m_bottom;
    CCSprite* m_bottomRight;

    bool m_bOpacityModifyRGB;
    GLubyte m_cOpacity;
    ccColor3B m_tColor;

private:
    void releaseParts();
};

}  // namespace engine::extension
