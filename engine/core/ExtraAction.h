// The empty action that pads a sequence or spawn built from a single action: no duration, done at
// once, and doing nothing.
#pragma once

#include "CCFiniteTimeAction.h"

namespace engine {

class ExtraAction : public CCFiniteTimeAction {
public:
    ExtraAction();
    ~ExtraAction() override;

    // A new action, autoreleased.
    static ExtraAction* create();

    CCObject* copyWithZone(CCZone* pZone) override;
    // Nothing.
    void update(float t) override;
    // Nothing.
    void step(float dt) override;
    // A new ExtraAction.
    ExtraAction* reverse() override;
};

}  // namespace engine
