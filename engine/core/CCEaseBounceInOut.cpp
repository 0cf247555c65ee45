// Bounces at the start and at the end: bounce-in over the first half, bounce-out over the second.
#include "CCEaseBounceInOut.h"

namespace engine {

CCEaseBounceInOut::CCEaseBounceInOut() = default;

CCEaseBounceInOut::~CCEaseBounceInOut() = default;

// Null after release when initWithAction fails; otherwise the object is autoreleased.
CCEaseBounceInOut* CCEaseBounceInOut::create(CCActionInterval* pAction) {
    CCEaseBounceInOut* pRet = new CCEaseBounceInOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

// The zone carries this copy down through CCEaseBounce to CCActionEase, so only one object is
// made.
CCObject* CCEaseBounceInOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBounceInOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBounceInOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBounceInOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseBounce::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseBounceInOut::update(float t) {
    // Both branches give 0.5 at t = 0.5, since bounceTime(0) is 0. Example t = 0.25:
    // bounceTime(0.5) = 0.765625, so the inner action gets (1 - 0.765625) x 0.5 ≈ 0.117.
    if (t < 0.5f) {
        m_pInner->update((1 - bounceTime(1 - t * 2)) * 0.5f);
    } else {
        m_pInner->update(bounceTime(t * 2 - 1) * 0.5f + 0.5f);
    }
}

// f(1 - t) equals 1 - f(t) here, so the reverse keeps the in-out kind.
CCActionInterval* CCEaseBounceInOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseBounceInOut::create(pReversed) : nullptr;
}

}  // namespace engine
