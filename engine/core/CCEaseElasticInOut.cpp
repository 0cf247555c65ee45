// Elastic ease-in over the first half and elastic ease-out over the second.
#include "CCEaseElasticInOut.h"

#include <cmath>

namespace engine {

CCEaseElasticInOut::CCEaseElasticInOut() = default;

CCEaseElasticInOut::~CCEaseElasticInOut() = default;

// The period is stored only after initWithAction succeeds. It is not checked here, and 0 is
// replaced later in update.
CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction, float fPeriod) {
    CCEaseElasticInOut* pRet = new CCEaseElasticInOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->m_fPeriod = fPeriod;
    pRet->autorelease();
    return pRet;
}

// m_fPeriod reaches the copy through CCEaseElastic::copyWithZone, which fills the object held in
// the zone.
CCObject* CCEaseElasticInOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseElasticInOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseElasticInOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseElasticInOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseElastic::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseElasticInOut::update(float t) {
    float newT = t;
    // Exact ends are passed through unchanged, because the formula alone leaves a term of up to
    // 1/2048 there.
    if (t != 0.0f && t != 1.0f) {
        // This writes the member, so later copies and reverse also carry 0.45.
        if (m_fPeriod == 0.0f) {
            m_fPeriod = 0.45f;
        }
        const float s = m_fPeriod / 4;
        const float u = t * 2 - 1;
        // s is a quarter period, so at u = 0 the sine is sin(-pi / 2) = -1, and both branches give
        // 0.5.
        if (u < 0) {
            newT = -0.5f * exp2f(10 * u) * sinf((u - s) * (3.1415927f * 2) / m_fPeriod);
        } else {
            newT = exp2f(-10 * u) * sinf((u - s) * (3.1415927f * 2) / m_fPeriod) * 0.5f + 1;
        }
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticInOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseElasticInOut::create(pReversed, m_fPeriod) : nullptr;
}

}  // namespace engine
