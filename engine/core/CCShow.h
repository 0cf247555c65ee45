// The instant action that makes its node visible.
#pragma once

#include "CCActionInstant.h"

namespace engine {

class CCShow : public CCActionInstant {
public:
    CCShow();
    ~CCShow() override;

    // A new action, autoreleased.
    static CCShow* create();

    CCObject* copyWithZone(CCZone* pZone) override;
    // The target's setVisible(true).
    void update(float t) override;
    // A new CCHide.
    CCFiniteTimeAction* reverse() override;
};

}  // namespace engine
