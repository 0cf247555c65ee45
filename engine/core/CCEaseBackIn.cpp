// Backs up a little before moving ahead (overshoot 1.70158).
#include "CCEaseBackIn.h"

#include "CCEaseBackOut.h"

namespace engine {

CCEaseBackIn::CCEaseBackIn() = default;

CCEaseBackIn::~CCEaseBackIn() = default;

CCEaseBackIn* CCEaseBackIn::create(CCActionInterval* pAction) {
    CCEaseBackIn* pRet = new CCEaseBackIn();
    // On failure the bare object is released rather than autoreleased, and null is returned.
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

CCObject* CCEaseBackIn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBackIn* pCopy = nullptr;
    // A subclass being copied hands in its own object. Otherwise a fresh copy and a temporary zone
    // are made, and the zone is deleted once the base class has copied into it. The copy is
    // returned without autorelease.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBackIn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBackIn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseBackIn::update(float t) {
    // t²(2.70158t − 1.70158) runs from 0 at t = 0 to 1 at t = 1 and dips below zero on the way; t
    // = 0.5 gives 0.25 × (−0.351) ≈ −0.088.
    m_pInner->update(t * t * (2.70158f * t - 1.70158f));
}

CCActionInterval* CCEaseBackIn::reverse() {
    CCActionInterval* pReversed = reversedInner();
    // The reverse eases with back-out over the reversed inner action, and is null when the inner
    // action gives no reverse.
    return pReversed != nullptr ? CCEaseBackOut::create(pReversed) : nullptr;
}

}  // namespace engine
