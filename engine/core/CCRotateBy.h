// Turns a node by an angle (degrees, clockwise) over a duration, from the rotation it has when
// the action starts; the x and y rotations may turn by different angles.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCRotateBy : public CCActionInterval {
public:
    CCRotateBy();
    ~CCRotateBy() override;

    // A new action turning both axes by fDeltaAngle over fDuration seconds, autoreleased.
    static CCRotateBy* create(float fDuration, float fDeltaAngle);
    // The same with separate angles for the x and y rotations.
    static CCRotateBy* createWithXY(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Reads the node's rotations as the start.
    void startWithTarget(CCNode* pTarget) override;
    // Sets the x rotation, then the y rotation, to start + angle x t.
    void update(float t) override;
    // The rotation by the opposite angles over the same duration.
    CCRotateBy* reverse() override;

    float getAngleX() const { return m_fAngleX; }
    float getAngleY() const { return m_fAngleY; }

protected:
    float m_fAngleX;       // degrees
    float m_fStartAngleX;  // degrees
    float m_fAngleY;       // degrees
    float m_fStartAngleY;  // degrees
};

}  // namespace engine
