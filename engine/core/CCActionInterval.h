// The base of the actions spread over a duration: each frame turns the elapsed time into a
// progress t from 0 to 1 and applies it with update(t).
#pragma once

#include "CCFiniteTimeAction.h"

namespace engine {

class CCActionInterval : public CCFiniteTimeAction {
public:
    CCActionInterval();
    ~CCActionInterval() override;

    // A duration of 0 is stored as FLT_EPSILON, so the action still takes two steps: one at t = 0
    // and one at t = 1. Always true.
    bool initWithDuration(float d);

    // Copies the tag and the duration; the run state starts afresh.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Done once the elapsed time reaches the duration.
    bool isDone() override;
    // Starts over: no time elapsed, and the next step is the first tick.
    void startWithTarget(CCNode* pTarget) override;
    // The first step after a start applies t = 0 without advancing time; each later step adds dt.
    void step(float dt) override;
    // None at this level.
    CCActionInterval* reverse() override;

    // Seconds since the start.
    float getElapsed() const { return m_fElapsed; }

protected:
    float m_fElapsed;  // seconds
    bool m_bFirstTick;
};

}  // namespace engine
