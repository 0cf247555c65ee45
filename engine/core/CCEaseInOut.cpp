// Eases in over the first half and out over the second, with powers of the rate.
#include "CCEaseInOut.h"

#include <cmath>

namespace engine {

CCEaseInOut::CCEaseInOut() = default;

CCEaseInOut::~CCEaseInOut() = default;

// The rate is stored after initWithAction succeeds; a failed init returns null after release.
CCEaseInOut* CCEaseInOut::create(CCActionInterval* pAction, float fRate) {
    CCEaseInOut* pRet = new CCEaseInOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->m_fRate = fRate;
    pRet->autorelease();
    return pRet;
}

// Only the rate needs copying, and CCEaseRateAction does that.
CCObject* CCEaseInOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseInOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseInOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseInOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseRateAction::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseInOut::update(float t) {
    const float u = t * 2;
    // Both branches give 0.5 at t = 0.5. Example rate 2: t = 0.25 gives 0.5 x 0.5² = 0.125, and t
    // = 0.75 gives 1 - 0.5 x 0.5² = 0.875.
    if (u < 1) {
        m_pInner->update(0.5f * powf(u, m_fRate));
    } else {
        m_pInner->update(1.0f - 0.5f * powf(2 - u, m_fRate));
    }
}

// The curve maps itself onto itself when turned about (0.5, 0.5), so the reverse keeps the same
// rate.
CCActionInterval* CCEaseInOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseInOut::create(pReversed, m_fRate) : nullptr;
}

}  // namespace engine
