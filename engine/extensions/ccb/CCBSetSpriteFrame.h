// The instant step of a "displayFrame" track: shows one sprite frame on the target sprite.
#pragma once

#include "CCActionInstant.h"

namespace engine {
class CCSpriteFrame;
}

namespace engine::extension {

class CCBSetSpriteFrame : public CCActionInstant {
public:
    CCBSetSpriteFrame();
    ~CCBSetSpriteFrame() override;

    // Autoreleased; null when pSpriteFrame is null.
    static CCBSetSpriteFrame* create(CCSpriteFrame* pSpriteFrame);
    // Retains the frame. False (logged) for a null frame.
    bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);

    CCSpriteFrame* getSpriteFrame() const { return m_pSpriteFrame; }

    // A copy showing the same frame.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Sets the frame as the target's display frame; the target must be a sprite.
    void update(float t) override;

private:
    CCSpriteFrame* m_pSpriteFrame;  // retained
};

}  // namespace engine::extension
