// The step of a "rotationY" track: turns the node's rotation about y to an angle. The angle
// moves by the plain difference from where the node stands, never the shorter way round, so a
// track from 0 to 720 turns twice.
#pragma once

#include "CCActionInterval.h"

namespace engine::extension {

class CCBRotateYTo : public CCActionInterval {
public:
    CCBRotateYTo();
    ~CCBRotateYTo() override;

    // Autoreleased. Degrees, seconds.
    static CCBRotateYTo* create(float fDuration, float fAngle);
    // Always true.
    bool initWithDuration(float fDuration, float fAngle);

    float getDestinationAngle() const { return m_fDstAngle; }

    // A copy with the same duration and destination.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Reads the start angle from the node.
    void startWithTarget(CCNode* pTarget) override;
    // Angle = start + difference x t.
    void update(float t) override;

private:
    float m_fStartAngle;  // degrees
    float m_fDstAngle;    // degrees
    float m_fDiffAngle;   // degrees
};

}  // namespace engine::extension
