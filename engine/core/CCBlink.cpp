// Blinks a node a number of times over a duration.
#include "CCBlink.h"

#include "CCNode.h"

#include <cmath>

namespace engine {

CCBlink::CCBlink() : m_nTimes(0), m_bOriginalState(false) {}

CCBlink::~CCBlink() = default;

// initWithDuration runs before m_nTimes is set, and the returned action belongs to the autorelease
// pool, so a caller that keeps it must retain it.
CCBlink* CCBlink::create(float duration, unsigned int uBlinks) {
    CCBlink* pAction = new CCBlink();
    pAction->initWithDuration(duration);
    pAction->m_nTimes = uBlinks;
    pAction->autorelease();
    return pAction;
}

CCObject* CCBlink::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBlink* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBlink*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBlink();
        pZone = pNewZone = new CCZone(pCopy);
    }
    // m_bOriginalState is not copied, because startWithTarget sets it on every run.
    CCActionInterval::copyWithZone(pZone);
    pCopy->m_nTimes = m_nTimes;
    // This deletes only the temporary zone; when the caller supplied a zone it is null, so the
    // delete does nothing.
    delete pNewZone;
    return pCopy;
}

void CCBlink::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_bOriginalState = pTarget->isVisible();
}

void CCBlink::stop() {
    if (m_pTarget != nullptr) {
        m_pTarget->setVisible(m_bOriginalState);
    }
    CCActionInterval::stop();
}

void CCBlink::update(float t) {
    if (m_pTarget != nullptr && !isDone()) {
        // Example: 4 blinks give slices of 0.25; t = 0.3 leaves m = 0.05, below 0.125, so the node
        // is hidden; t = 0.4 leaves 0.15, so it is visible.
        const float slice = 1.0f / static_cast<float>(m_nTimes);
        const float m = fmodf(t, slice);
        m_pTarget->setVisible(m > slice / 2);
    }
}

CCBlink* CCBlink::reverse() {
    return CCBlink::create(m_fDuration, m_nTimes);
}

}  // namespace engine
