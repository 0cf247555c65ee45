// The instant action that makes its node invisible.
#pragma once

#include "CCActionInstant.h"

namespace engine {

class CCHide : public CCActionInstant {
public:
    CCHide();
    ~CCHide() override;

    // A new action, autoreleased.
    static CCHide* create();

    CCObject* copyWithZone(CCZone* pZone) override;
    // The target's setVisible(false).
    void update(float t) override;
    // A new CCShow.
    CCFiniteTimeAction* reverse() override;
};

}  // namespace engine
