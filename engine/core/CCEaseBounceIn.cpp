// Bounces at the start: the bounce curve played backwards.
#include "CCEaseBounceIn.h"

#include "CCEaseBounceOut.h"

namespace engine {

CCEaseBounceIn::CCEaseBounceIn() = default;

CCEaseBounceIn::~CCEaseBounceIn() = default;

// Null after release when initWithAction fails; otherwise the object is autoreleased.
CCEaseBounceIn* CCEaseBounceIn::create(CCActionInterval* pAction) {
    CCEaseBounceIn* pRet = new CCEaseBounceIn();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

// CCEaseBounce::copyWithZone finds this copy in the zone and fills it instead of making its own.
CCObject* CCEaseBounceIn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBounceIn* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBounceIn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBounceIn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseBounce::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// The ends stay exact: t = 0 gives 1 - bounceTime(1) = 0. Example t = 0.1: bounceTime(0.9) =
// 7.5625 x 0.0818² + 0.9375 ≈ 0.9881, so the inner action gets ≈ 0.0119.
void CCEaseBounceIn::update(float t) {
    m_pInner->update(1 - bounceTime(1 - t));
}

CCActionInterval* CCEaseBounceIn::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseBounceOut::create(pReversed) : nullptr;
}

}  // namespace engine
