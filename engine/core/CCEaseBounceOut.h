// Bounces at the end, like a ball landing.
#pragma once

#include "CCEaseBounce.h"

namespace engine {

class CCEaseBounceOut : public CCEaseBounce {
public:
    CCEaseBounceOut();
    ~CCEaseBounceOut() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseBounceOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands bounceTime(t) to the inner action.
    void update(float t) override;
    // The bounce-in of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
