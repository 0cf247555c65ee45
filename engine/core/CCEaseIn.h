// Eases in: starts slowly and speeds up, as t to the power of the rate.
#pragma once

#include "CCEaseRateAction.h"

namespace engine {

class CCEaseIn : public CCEaseRateAction {
public:
    CCEaseIn();
    ~CCEaseIn() override;

    // A new action easing pAction with the given rate, autoreleased; null when pAction is null.
    static CCEaseIn* create(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands powf(t, rate) to the inner action.
    void update(float t) override;
    // Eases in the inner action's reverse with the inverse rate; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
