// The plain easing wrapper and what every easing action shares.
#include "CCActionEase.h"

#include "ccMacros.h"

namespace engine {

CCActionEase::CCActionEase() : m_pInner(nullptr) {}

CCActionEase::~CCActionEase() {
    // Releases the reference retained in initWithAction.
    CC_SAFE_RELEASE(m_pInner);
}

CCActionEase* CCActionEase::create(CCActionInterval* pAction) {
    CCActionEase* pRet = new CCActionEase();
    // A null action fails the init; the new object is released so it does not leak.
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

bool CCActionEase::initWithAction(CCActionInterval* pAction) {
    CC_FAIL_IF(pAction == nullptr, false, "the action to ease is null; pass an interval action");
    initWithDuration(pAction->getDuration());
    // The new action is retained before the old one is released, so re-initialising with the same
    // action never frees it in between.
    pAction->retain();
    CC_SAFE_RELEASE(m_pInner);
    m_pInner = pAction;
    return true;
}

CCActionInterval* CCActionEase::getInnerAction() {
    return m_pInner;
}

CCObject* CCActionEase::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCActionEase* pCopy = nullptr;
    // A subclass passes a zone holding its own object; otherwise a plain wrapper is made with a
    // temporary zone, deleted before returning.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCActionEase*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCActionEase();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // The inner copy is autoreleased and then retained by initWithAction, so the wrapper's retain
    // is the copy's only lasting reference.
    pCopy->initWithAction(static_cast<CCActionInterval*>(m_pInner->copy()->autorelease()));
    delete pNewZone;
    return pCopy;
}

void CCActionEase::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // m_pTarget was just set by the base call, so the inner action runs on the same node.
    m_pInner->startWithTarget(m_pTarget);
}

void CCActionEase::stop() {
    // The inner action is stopped first, while this action's target is still set.
    m_pInner->stop();
    CCActionInterval::stop();
}

void CCActionEase::update(float t) {
    m_pInner->update(t);
}

CCActionInterval* CCActionEase::reversedInner() {
    CCActionInterval* pReversed = m_pInner->reverse();
    // An interval action without its own reverse returns null here, as CCActionInterval::reverse
    // does.
    CC_FAIL_IF(pReversed == nullptr, nullptr, "the eased action has no reverse, so neither has the easing");
    return pReversed;
}

CCActionInterval* CCActionEase::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCActionEase::create(pReversed) : nullptr;
}

}  // namespace engine
