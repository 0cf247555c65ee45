// Repeats an interval action without end, carrying the time by which each repetition overshoots
// into the next one. It is never done: it runs until it is removed from its node.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCRepeatForever : public CCActionInterval {
public:
    CCRepeatForever();
    // Releases the inner action.
    ~CCRepeatForever() override;

    // A new action repeating pAction, autoreleased; null when pAction is null. Its own duration
    // stays 0 and is never used.
    static CCRepeatForever* create(CCActionInterval* pAction);

    // Copies the inner action.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Starts the inner action on the node.
    void startWithTarget(CCNode* pTarget) override;
    // Steps the inner action; when it is done, starts it again and steps it by the overshoot.
    void step(float dt) override;
    // Always false.
    bool isDone() override;
    // Repeats the inner action's reverse; null when it has none.
    CCRepeatForever* reverse() override;

    CCActionInterval* getInnerAction() const { return m_pInnerAction; }

protected:
    CCActionInterval* m_pInnerAction;  // retained
};

}  // namespace engine
