// Skews a node to angles (degrees) over a duration, turning the shorter way round.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCSkewTo : public CCActionInterval {
public:
    CCSkewTo();
    ~CCSkewTo() override;

    // A new action skewing its target to (sx, sy) over t seconds, autoreleased.
    static CCSkewTo* create(float t, float sx, float sy);

    // The interval init, then the end angles; always true.
    virtual bool initWithDuration(float t, float sx, float sy);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Reduces the node's skews to one turn and picks the shorter way to the end angles.
    void startWithTarget(CCNode* pTarget) override;
    // Sets skew x, then skew y, to start + delta x t.
    void update(float t) override;

    float getStartSkewX() const { return m_fStartSkewX; }
    float getStartSkewY() const { return m_fStartSkewY; }
    float getDeltaX() const { return m_fDeltaX; }
    float getDeltaY() const { return m_fDeltaY; }

protected:
    float m_fStartSkewX;  // degrees
    float m_fStartSkewY;  // degrees
    float m_fEndSkewX;    // degrees
    float m_fEndSkewY;    // degrees
    float m_fDeltaX;      // degrees
    float m_fDeltaY;      // degrees
};

}  // namespace engine
