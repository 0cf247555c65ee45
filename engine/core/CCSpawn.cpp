// Runs two actions at the same time.
#include "CCSpawn.h"

#include "CCDelayTime.h"
#include "CCSequence.h"
#include "ccMacros.h"
#include "detail/ActionChain.h"

#include <cstdarg>

namespace engine {

CCSpawn::CCSpawn() : m_pOne(nullptr), m_pTwo(nullptr) {}

CCSpawn::~CCSpawn() {
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    // When init fails the new spawn is released and null is returned, so nothing leaks.
    CCSpawn* pSpawn = new CCSpawn();
    if (!pSpawn->initWithTwoActions(pAction1, pAction2)) {
        pSpawn->release();
        return nullptr;
    }
    pSpawn->autorelease();
    return pSpawn;
}

CCSpawn* CCSpawn::create(CCFiniteTimeAction* pAction1, ...) {
    va_list params;
    va_start(params, pAction1);
    // For example, create(a, b, c, nullptr) builds Spawn(Spawn(a, b), c).
    CCSpawn* pRet = detail::chainActions<CCSpawn>(pAction1, params);
    va_end(params);
    return pRet;
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    CC_FAIL_IF(pAction1 == nullptr || pAction2 == nullptr, false, "the %s action is null; a spawn needs two actions",
               pAction1 == nullptr ? "first" : "second");

    const float d1 = pAction1->getDuration();
    const float d2 = pAction2->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    CCFiniteTimeAction* pOne = pAction1;
    CCFiniteTimeAction* pTwo = pAction2;
    // Padding example: with d1 = 2 and d2 = 0.5 the second action becomes Sequence(action2, Delay
    // 1.5), so both last 2 s and update can pass the same t to each. Equal durations need no
    // padding.
    if (d1 > d2) {
        pTwo = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        pOne = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));
    }
    // Retained before the old pair is released, so re-initialising with the current actions cannot
    // free them.
    pOne->retain();
    pTwo->retain();
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
    m_pOne = pOne;
    m_pTwo = pTwo;
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCSpawn* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCSpawn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCSpawn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // The children copied may already be padded sequences. Their durations are then equal, so init
    // adds no further padding.
    pCopy->initWithTwoActions(static_cast<CCFiniteTimeAction*>(m_pOne->copy()->autorelease()),
                              static_cast<CCFiniteTimeAction*>(m_pTwo->copy()->autorelease()));
    delete pNewZone;
    return pCopy;
}

void CCSpawn::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Both children start on the node at once, unlike CCSequence, which starts each in turn.
    m_pOne->startWithTarget(pTarget);
    m_pTwo->startWithTarget(pTarget);
}

void CCSpawn::stop() {
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(float t) {
    // Both pointers are null only in a spawn that was never initialised.
    if (m_pOne != nullptr) {
        m_pOne->update(t);
    }
    if (m_pTwo != nullptr) {
        // In the padded Sequence(action2 0.5 s, Delay 1.5 s) the split is 0.25, so action2
        // completes at t = 0.25 and the delay fills the rest.
        m_pTwo->update(t);
    }
}

CCSpawn* CCSpawn::reverse() {
    // A padded child is a sequence, so its reverse, when there is one, puts the reversed delay
    // first.
    CCFiniteTimeAction* pOneReversed = m_pOne->reverse();
    CCFiniteTimeAction* pTwoReversed = m_pTwo->reverse();
    CC_FAIL_IF(pOneReversed == nullptr || pTwoReversed == nullptr, nullptr,
               "the %s action has no reverse, so neither has the spawn", pOneReversed == nullptr ? "first" : "second");
    return createWithTwoActions(pOneReversed, pTwoReversed);
}

}  // namespace engine
