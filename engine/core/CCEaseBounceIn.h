// Bounces at the start: the bounce curve played backwards.
#pragma once

#include "CCEaseBounce.h"

namespace engine {

class CCEaseBounceIn : public CCEaseBounce {
public:
    CCEaseBounceIn();
    ~CCEaseBounceIn() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseBounceIn* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands 1 - bounceTime(1 - t) to the inner action.
    void update(float t) override;
    // The bounce-out of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
