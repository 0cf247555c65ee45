// Backs up at the start and overshoots at the end (overshoot 1.70158 x 1.525).
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseBackInOut : public CCActionEase {
public:
    CCEaseBackInOut();
    ~CCEaseBackInOut() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseBackInOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // The back curves, each squeezed into half the time and half the range.
    void update(float t) override;
    // The same easing of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
