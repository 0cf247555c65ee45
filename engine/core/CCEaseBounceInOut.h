// Bounces at the start and at the end: bounce-in over the first half, bounce-out over the second.
#pragma once

#include "CCEaseBounce.h"

namespace engine {

class CCEaseBounceInOut : public CCEaseBounce {
public:
    CCEaseBounceInOut();
    ~CCEaseBounceInOut() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseBounceInOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // The two bounce curves, each squeezed into half the time and half the range.
    void update(float t) override;
    // The same easing of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
