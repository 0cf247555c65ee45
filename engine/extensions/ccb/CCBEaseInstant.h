// The "instant" easing of a timeline step: the step shows its end value from its first frame.
#pragma once

#include "CCActionEase.h"

namespace engine::extension {

class CCBEaseInstant : public CCActionEase {
public:
    CCBEaseInstant();
    ~CCBEaseInstant() override;

    // Autoreleased; null when pAction is null.
    static CCBEaseInstant* create(CCActionInterval* pAction);

    // A copy around a copy of the inner action.
    CCObject* copyWithZone(CCZone* pZone) override;
    // The inner action at 0 for t < 0, and at its end for every other t.
    void update(float t) override;
};

}  // namespace engine::extension
