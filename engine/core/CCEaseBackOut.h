// Overshoots the end a little before settling (overshoot 1.70158).
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseBackOut : public CCActionEase {
public:
    CCEaseBackOut();
    ~CCEaseBackOut() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseBackOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // With u = t - 1, hands u x u x (2.70158 u + 1.70158) + 1 to the inner action.
    void update(float t) override;
    // The back ease-in of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
