// Eases out: starts fast and slows down, as t to the power of the inverse rate.
#pragma once

#include "CCEaseRateAction.h"

namespace engine {

class CCEaseOut : public CCEaseRateAction {
public:
    CCEaseOut();
    ~CCEaseOut() override;

    // A new action easing pAction with the given rate, autoreleased; null when pAction is null.
    static CCEaseOut* create(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands powf(t, 1 / rate) to the inner action.
    void update(float t) override;
    // Eases out the inner action's reverse with the inverse rate; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
