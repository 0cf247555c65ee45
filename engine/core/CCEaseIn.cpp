// Eases in: starts slowly and speeds up, as t to the power of the rate.
#include "CCEaseIn.h"

#include <cmath>

namespace engine {

CCEaseIn::CCEaseIn() = default;

CCEaseIn::~CCEaseIn() = default;

// The rate is stored only once initWithAction succeeds, and it is not range-checked.
CCEaseIn* CCEaseIn::create(CCActionInterval* pAction, float fRate) {
    CCEaseIn* pRet = new CCEaseIn();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->m_fRate = fRate;
    pRet->autorelease();
    return pRet;
}

// The rate travels with the copy through CCEaseRateAction::copyWithZone.
CCObject* CCEaseIn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseIn* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseIn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseIn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseRateAction::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// Example rate 2: t = 0.5 gives 0.25. Rate 1 passes t through unchanged.
void CCEaseIn::update(float t) {
    m_pInner->update(powf(t, m_fRate));
}

// Example rate 2: the reverse gets rate 0.5, so it hands the square root of t to the reversed
// inner action.
CCActionInterval* CCEaseIn::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseIn::create(pReversed, 1 / m_fRate) : nullptr;
}

}  // namespace engine
