// Interval, repeat and delay arithmetic of one scheduled callback.
#include "CCTimer.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "ccMacros.h"

namespace engine {

CCTimer::CCTimer()
    : m_pTarget(nullptr),
      m_fElapsed(-1.0f),
      m_bRunForever(false),
      m_bUseDelay(false),
      m_uTimesExecuted(0),
      m_uRepeat(0),
      m_fDelay(0.0f),
      m_fInterval(0.0f),
      m_pfnSelector(nullptr),
      m_nScriptHandler(0) {}

CCTimer::~CCTimer() = default;

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, ScheduleHandler pfnSelector, float fSeconds) {
    CC_FAIL_IF(pTarget == nullptr || pfnSelector == nullptr, nullptr,
               "a timer needs a target and a selector (target %p)", static_cast<void*>(pTarget));
    CCTimer* pTimer = new CCTimer();
    pTimer->initWithTarget(pTarget, pfnSelector, fSeconds, kCCRepeatForever, 0.0f);
    pTimer->autorelease();
    return pTimer;
}

bool CCTimer::initWithTarget(CCObject* pTarget, ScheduleHandler pfnSelector, float fSeconds, unsigned int nRepeat,
                             float fDelay) {
    m_pTarget = pTarget;
    m_pfnSelector = pfnSelector;
    m_fElapsed = -1.0f;
    m_fInterval = fSeconds;
    m_fDelay = fDelay;
    m_bUseDelay = fDelay > 0.0f;
    m_uRepeat = nRepeat;
    m_bRunForever = nRepeat == kCCRepeatForever;
    m_uTimesExecuted = 0;
    return true;
}

void CCTimer::fire() {
    // The callback gets the accumulated time, not the frame's dt.
    if (m_pTarget != nullptr && m_pfnSelector != nullptr) {
        (m_pTarget->*m_pfnSelector)(m_fElapsed);
    }
}

void CCTimer::update(float dt) {
    if (m_fElapsed == -1.0f) {
        // The first tick only starts the clock, so the earliest firing is on the second tick.
        m_fElapsed = 0.0f;
        m_uTimesExecuted = 0;
        return;
    }

    m_fElapsed += dt;
    if (m_bRunForever && !m_bUseDelay) {
        if (m_fElapsed >= m_fInterval) {
            fire();
            m_fElapsed = 0.0f;  // the surplus is dropped
        }
        return;
    }

    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire();
            m_fElapsed -= m_fDelay;  // the surplus carries over into the first interval
            ++m_uTimesExecuted;
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire();
        m_fElapsed = 0.0f;
        ++m_uTimesExecuted;
    }

    // A timer with repeat n fires n + 1 times. Unscheduling may release this timer; the scheduler
    // keeps the running timer alive until this update returns.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(m_pfnSelector, m_pTarget);
    }
}

}  // namespace engine
