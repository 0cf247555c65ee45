// One frame of a frame animation: the sprite frame to show, for how many delay units, and the
// notification data attached to it.
#pragma once

#include "CCObject.h"

namespace engine {

class CCDictionary;
class CCSpriteFrame;

class CCAnimationFrame : public CCObject {
public:
    CCAnimationFrame();
    // Releases the sprite frame and the user info.
    ~CCAnimationFrame() override;

    // The three setters through their virtual slots; always true.
    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    // A copy of the sprite frame, the same delay units and a copy of the user info.
    CCObject* copyWithZone(CCZone* pZone) override;

    // The object setters retain the new value and release the old one, unless it is the same.
    virtual CCSpriteFrame* getSpriteFrame();
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);
    virtual float getDelayUnits();
    virtual void setDelayUnits(float delayUnits);
    // Null when the frame sends no notification.
    virtual CCDictionary* getUserInfo();
    virtual void setUserInfo(CCDictionary* userInfo);

protected:
    CCSpriteFrame* m_pSpriteFrame;  // retained
    float m_fDelayUnits;
    CCDictionary* m_pUserInfo;  // retained, may be null
};

}  // namespace engine
