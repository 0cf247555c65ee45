// The base of the actions that act at one instant: their single step applies t = 1, and they are
// done right after it.
#pragma once

#include "CCFiniteTimeAction.h"

namespace engine {

class CCActionInstant : public CCFiniteTimeAction {
public:
    CCActionInstant();
    ~CCActionInstant() override;

    CCObject* copyWithZone(CCZone* pZone) override;
    // Always true.
    bool isDone() override;
    // update(1) through the virtual slot, whatever dt is.
    void step(float dt) override;
    // An autoreleased copy of this action: acting at an instant undoes nothing.
    CCFiniteTimeAction* reverse() override;
};

}  // namespace engine
