// Eases out: starts fast and slows down, as t to the power of the inverse rate.
#include "CCEaseOut.h"

#include <cmath>

namespace engine {

CCEaseOut::CCEaseOut() = default;

CCEaseOut::~CCEaseOut() = default;

// The rate is stored after initWithAction succeeds, and it is not range-checked.
CCEaseOut* CCEaseOut::create(CCActionInterval* pAction, float fRate) {
    CCEaseOut* pRet = new CCEaseOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->m_fRate = fRate;
    pRet->autorelease();
    return pRet;
}

// CCEaseRateAction::copyWithZone carries the rate to the copy.
CCObject* CCEaseOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseRateAction::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// Example rate 2: t = 0.25 gives powf(0.25, 0.5) = 0.5, already halfway.
void CCEaseOut::update(float t) {
    m_pInner->update(powf(t, 1 / m_fRate));
}

// Example rate 2: the reverse is an ease-out with rate 0.5, which hands t squared to the reversed
// inner action, so it starts slowly.
CCActionInterval* CCEaseOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseOut::create(pReversed, 1 / m_fRate) : nullptr;
}

}  // namespace engine
