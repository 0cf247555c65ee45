// Eases in over the first half and out over the second, with powers of the rate.
#pragma once

#include "CCEaseRateAction.h"

namespace engine {

class CCEaseInOut : public CCEaseRateAction {
public:
    CCEaseInOut();
    ~CCEaseInOut() override;

    // A new action easing pAction with the given rate, autoreleased; null when pAction is null.
    static CCEaseInOut* create(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Two mirrored power curves meeting at t = 0.5.
    void update(float t) override;
    // Eases the inner action's reverse the same way; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
