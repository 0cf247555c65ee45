// Bounces at the end, like a ball landing.
#include "CCEaseBounceOut.h"

#include "CCEaseBounceIn.h"

namespace engine {

CCEaseBounceOut::CCEaseBounceOut() = default;

CCEaseBounceOut::~CCEaseBounceOut() = default;

// Null after release when initWithAction fails; otherwise the object is autoreleased.
CCEaseBounceOut* CCEaseBounceOut::create(CCActionInterval* pAction) {
    CCEaseBounceOut* pRet = new CCEaseBounceOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

// Filling goes through CCEaseBounce, which adds no state of its own.
CCObject* CCEaseBounceOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBounceOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBounceOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBounceOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseBounce::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// Example t = 0.5: bounceTime gives 7.5625 x (0.5 - 0.54545)² + 0.75 = 0.765625. The inner action
// first reaches 1 at t = 1/2.75 ≈ 0.364 and then falls back.
void CCEaseBounceOut::update(float t) {
    m_pInner->update(bounceTime(t));
}

// Swaps to bounce-in, whose curve is this one turned about (0.5, 0.5).
CCActionInterval* CCEaseBounceOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseBounceIn::create(pReversed) : nullptr;
}

}  // namespace engine
