// One keyframe of a timeline track: the value a property reaches at a time, and the easing of the
// step that leaves it.
#pragma once

#include "CCObject.h"

namespace engine::extension {

class CCBKeyframe : public CCObject {
public:
    // Time 0, easing 0 (instant), option 0 and no value; owned by the caller (not autoreleased).
    CCBKeyframe();
    ~CCBKeyframe() override;

    // The value's class follows the track's property type: a CCBValue, a CCArray of two float
    // CCBValue, a ccColor3BWapper or a CCSpriteFrame; a channel keyframe holds a CCArray of
    // CCString.
    CCObject* getValue() const { return m_pValue; }
    // Retains the new value, then releases the old one.
    void setValue(CCObject* pValue);

    // Seconds from the start of the sequence.
    float getTime() const { return m_fTime; }
    void setTime(float fTime) { m_fTime = fTime; }

    // A CCBEasingType (the curve of the step that leaves this keyframe); unknown values play
    // linearly.
    int getEasingType() const { return m_nEasingType; }
    void setEasingType(int nEasingType) { m_nEasingType = nEasingType; }

    // The rate of the ease-in/out types, the period of the elastic ones; unused by the others.
    float getEasingOpt() const { return m_fEasingOpt; }
    void setEasingOpt(float fEasingOpt) { m_fEasingOpt = fEasingOpt; }

private:
    CCObject* m_pValue;  // retained
    float m_fTime;       // seconds
    int m_nEasingType;
    float m_fEasingOpt;
};

}  // namespace engine::extension
