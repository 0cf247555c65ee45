// One timed callback of the scheduler: calls a member function of its target at an interval,
// optionally after a delay and for a limited number of repeats.
#pragma once

#include "CCObject.h"

#include <climits>

namespace engine {

// A member function of a CCObject subclass taking the elapsed seconds; called on its target.
// Written as static_cast<ScheduleHandler>(&MyClass::tick).
using ScheduleHandler = void (CCObject::*)(float);

// As a repeat count: fire for ever. One below UINT_MAX, so a limited count can never reach it.
constexpr unsigned int kCCRepeatForever = UINT_MAX - 1;

class CCTimer : public CCObject {
public:
    CCTimer();
    ~CCTimer() override;

    // A new timer firing every `seconds` for ever, without delay; autoreleased. Null for a null
    // target or selector.
    static CCTimer* timerWithTarget(CCObject* pTarget, ScheduleHandler pfnSelector, float fSeconds = 0.0f);

    // repeat: firings after the first one (kCCRepeatForever for ever); delay: seconds before the
    // first firing. Always true.
    bool initWithTarget(CCObject* pTarget, ScheduleHandler pfnSelector, float fSeconds, unsigned int nRepeat,
                        float fDelay);

    // One frame: accumulates dt and fires when the interval (or the first delay) has passed.
    void update(float dt) override;

    float getInterval() const { return m_fInterval; }
    void setInterval(float fInterval) { m_fInterval = fInterval; }
    ScheduleHandler getSelector() const { return m_pfnSelector; }
    CCObject* getTarget() const { return m_pTarget; }
    // Seconds accumulated since the last firing; -1 before the first tick.
    float getElapsed() const { return m_fElapsed; }
    unsigned int getTimesExecuted() const { return m_uTimesExecuted; }
    unsigned int getRepeat() const { return m_uRepeat; }
    float getDelay() const { return m_fDelay; }
    int getScriptHandler() const { return m_nScriptHandler; }

private:
    void fire();

    CCObject* m_pTarget;  // weak: the scheduler retains the target for as long as the timer is scheduled
    float m_fElapsed;
    bool m_bRunForever;
    bool m_bUseDelay;  // a delay was given and the delayed first firing has not happened yet
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;  // seconds; 0 fires on every tick
    ScheduleHandler m_pfnSelector;
    int m_nScriptHandler;  // 0: no script engine exists
};

}  // namespace engine
