// Elastic ease-out: the inner action overshoots its end and settles with shrinking oscillations.
#include "CCEaseElasticOut.h"

#include "CCEaseElasticIn.h"

#include <cmath>

namespace engine {

CCEaseElasticOut::CCEaseElasticOut() = default;

CCEaseElasticOut::~CCEaseElasticOut() = default;

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction, float fPeriod) {
    CCEaseElasticOut* pRet = new CCEaseElasticOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->m_fPeriod = fPeriod;
    pRet->autorelease();
    return pRet;
}

CCObject* CCEaseElasticOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseElasticOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseElasticOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseElasticOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseElastic::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseElasticOut::update(float t) {
    float newT = t;
    if (t != 0.0f && t != 1.0f) {
        // A period of 0 would divide by zero; it takes the default, as the in-out curve does.
        if (m_fPeriod == 0.0f) {
            m_fPeriod = 0.45f;
        }
        const float s = m_fPeriod / 4;
        newT = exp2f(-10 * t) * sinf((t - s) * (3.1415927f * 2) / m_fPeriod) + 1;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseElasticIn::create(pReversed, m_fPeriod) : nullptr;
}

}  // namespace engine
