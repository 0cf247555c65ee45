// Backs up a little before moving ahead (overshoot 1.70158).
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseBackIn : public CCActionEase {
public:
    CCEaseBackIn();
    ~CCEaseBackIn() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseBackIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands t x t x (2.70158 t - 1.70158) to the inner action: below 0 until t = 0.6298.
    void update(float t) override;
    // The back ease-out of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
