// Shows part of a sprite by a percentage: a clockwise sweep from twelve o'clock around a midpoint
// (radial), or a rectangle growing from a point of the sprite (bar). The sprite is not drawn
// itself: its texture coordinates, corners and colour are copied into a small vertex list.
#pragma once

#include "CCNodeRGBA.h"
#include "ccVertexTypes.h"

namespace engine {

class CCSprite;

enum {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

class CCProgressTimer : public CCNodeRGBA {
public:
    CCProgressTimer();
    ~CCProgressTimer() override;

    // New timer over `sprite`, autoreleased. A NULL sprite is accepted: the timer then draws
    // nothing and has size zero.
    static CCProgressTimer* create(CCSprite* sprite);
    bool initWithSprite(CCSprite* sprite);

    void draw() override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    virtual CCPoint getMidpoint();
    // Clamped to the unit square.
    virtual void setMidpoint(const CCPoint& point);
    virtual CCPoint getBarChangeRate();
    virtual void setBarChangeRate(const CCPoint& rate);

    // Clamped to 0..100; the shape is rebuilt only when the argument differs from the stored value.
    void setPercentage(float percentage);
    float getPercentage() const { return m_fPercentage; }
    // Frees the shape; the next new percentage rebuilds it for the new type.
    void setType(int type);
    int getType() const { return m_eType; }
    // The content size follows the sprite. Replacing a sprite by NULL is refused.
    void setSprite(CCSprite* sprite);
    CCSprite* getSprite() const { return m_pSprite; }
    bool isReverseDirection() const { return m_bReverseDirection; }

    int getVertexDataCount() const { return m_nVertexDataCount; }
    const ccV2F_C4B_T2F* getVertexData() const { return m_pVertexData; }

protected:
    void updateProgress();
    void updateBar();
    void updateRadial();
    void updateColor();
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    static CCPoint boundaryTexCoord(int index);

private:
    void freeVertexData();

    int m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;  // retained; never a child
    int m_nVertexDataCount;
    ccV2F_C4B_T2F* m_pVertexData;  // owned, malloc'd; NULL until a shape is built
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
};

}  // namespace engine
