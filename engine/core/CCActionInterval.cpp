// The shared stepping of interval actions.
#include "CCActionInterval.h"

#include <cfloat>

namespace engine {

CCActionInterval::CCActionInterval() : m_fElapsed(0.0f), m_bFirstTick(true) {}

CCActionInterval::~CCActionInterval() = default;

bool CCActionInterval::initWithDuration(float d) {
    // Only an exact 0 is replaced; a negative duration is stored as given.
    m_fDuration = d;
    // A zero duration would divide by zero in step.
    if (m_fDuration == 0.0f) {
        m_fDuration = FLT_EPSILON;
    }
    m_fElapsed = 0.0f;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCActionInterval* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCActionInterval*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCActionInterval();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCFiniteTimeAction::copyWithZone(pZone);
    // initWithDuration also resets the elapsed time and the first tick, so the copy starts afresh.
    pCopy->initWithDuration(m_fDuration);
    delete pNewZone;
    return pCopy;
}

bool CCActionInterval::isDone() {
    return m_fElapsed >= m_fDuration;
}

void CCActionInterval::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_fElapsed = 0.0f;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt) {
    // Example: with a duration of 0.5 and dt 0.2 each frame, the steps apply t = 0, 0.4 and 0.8.
    // Elapsed time then reaches 0.6, t is clamped to 1, and isDone becomes true.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_fElapsed = 0.0f;
    } else {
        m_fElapsed += dt;
    }
    // The divisor is never below FLT_EPSILON, so a negative or tiny duration cannot divide by
    // zero.
    float t = m_fElapsed / (m_fDuration > FLT_EPSILON ? m_fDuration : FLT_EPSILON);
    if (t >= 1.0f) {
        t = 1.0f;
    } else if (!(t > 0.0f)) {
        t = 0.0f;
    }
    update(t);
}

// Null means the action has no reverse; CCActionEase::reversedInner logs and passes that on.
CCActionInterval* CCActionInterval::reverse() {
    return nullptr;
}

}  // namespace engine
