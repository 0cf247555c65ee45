// Repeats an interval action without end.
#include "CCRepeatForever.h"

#include "ccMacros.h"

namespace engine {

CCRepeatForever::CCRepeatForever() : m_pInnerAction(nullptr) {}

CCRepeatForever::~CCRepeatForever() {
    // The inner action was retained when it was stored, so this release balances that retain.
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction) {
    // A null action fails here, before anything is allocated, so there is nothing to free on that
    // path.
    CC_FAIL_IF(pAction == nullptr, nullptr, "the action to repeat is null; pass an interval action");
    CCRepeatForever* pRet = new CCRepeatForever();
    // This reference is held for the life of the repetition and is dropped in the destructor.
    pAction->retain();
    pRet->m_pInnerAction = pAction;
    pRet->autorelease();
    return pRet;
}

CCObject* CCRepeatForever::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCRepeatForever* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCRepeatForever*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCRepeatForever();
        pZone = pNewZone = new CCZone(pCopy);
    }
    // Only the tag: the duration of a repeat-forever is never set.
    CCFiniteTimeAction::copyWithZone(pZone);
    auto* pInner = static_cast<CCActionInterval*>(m_pInnerAction->copy());
    // A copy target taken from the zone may already hold an inner action, so that one is released
    // before the fresh copy takes its place.
    CC_SAFE_RELEASE(pCopy->m_pInnerAction);
    pCopy->m_pInnerAction = pInner;
    delete pNewZone;
    return pCopy;
}

void CCRepeatForever::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::step(float dt) {
    m_pInnerAction->step(dt);
    if (m_pInnerAction->isDone()) {
        // This is the time the inner action ran past its end. For example, with a 2-second inner
        // action whose elapsed time reaches 2.3, diff is 0.3.
        const float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->startWithTarget(m_pTarget);
        // The first tick applies t = 0; the overshoot then counts toward the new repetition.
        m_pInnerAction->step(0.0f);
        m_pInnerAction->step(diff);
    }
}

bool CCRepeatForever::isDone() {
    // The repetition never reports done, so it runs until it is removed from its node.
    return false;
}

CCRepeatForever* CCRepeatForever::reverse() {
    // If the inner action has no reverse, the repetition has none either; create then retains the
    // reversed action.
    CCActionInterval* pReversed = m_pInnerAction->reverse();
    CC_FAIL_IF(pReversed == nullptr, nullptr, "the repeated action has no reverse, so neither has the repetition");
    return create(pReversed);
}

}  // namespace engine
