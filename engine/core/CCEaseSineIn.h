// Eases in along a quarter of a cosine wave.
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseSineIn : public CCActionEase {
public:
    CCEaseSineIn();
    ~CCEaseSineIn() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseSineIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands 1 - cos(t x pi / 2) to the inner action.
    void update(float t) override;
    // The sine ease-out of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
