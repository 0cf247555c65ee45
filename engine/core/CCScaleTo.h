// Scales a node to factors over a duration, from the scale it has when the action starts.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCScaleTo : public CCActionInterval {
public:
    CCScaleTo();
    ~CCScaleTo() override;

    // A new action scaling both axes of its target to s over duration seconds, autoreleased.
    static CCScaleTo* create(float duration, float s);
    // The same with separate factors for x and y.
    static CCScaleTo* createWithXY(float duration, float sx, float sy);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Reads the node's scales as the start.
    void startWithTarget(CCNode* pTarget) override;
    // Sets scale x, then scale y, to start + delta x t.
    void update(float t) override;

    float getEndScaleX() const { return m_fEndScaleX; }
    float getEndScaleY() const { return m_fEndScaleY; }

protected:
    float m_fStartScaleX;
    float m_fStartScaleY;
    float m_fEndScaleX;
    float m_fEndScaleY;
    float m_fDeltaX;
    float m_fDeltaY;
};

}  // namespace engine
