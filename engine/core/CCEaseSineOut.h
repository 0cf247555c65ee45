// Eases out along a quarter of a sine wave.
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseSineOut : public CCActionEase {
public:
    CCEaseSineOut();
    ~CCEaseSineOut() override;

    // A new action easing pAction, autoreleased; null when pAction is null.
    static CCEaseSineOut* create(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Hands sin(t x pi / 2) to the inner action.
    void update(float t) override;
    // The sine ease-in of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
