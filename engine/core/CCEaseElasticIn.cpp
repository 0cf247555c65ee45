// Elastic ease-in: the inner action winds up with growing oscillations before it springs to its end.
#include "CCEaseElasticIn.h"

#include "CCEaseElasticOut.h"

#include <cmath>

namespace engine {

CCEaseElasticIn::CCEaseElasticIn() = default;

CCEaseElasticIn::~CCEaseElasticIn() = default;

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction, float fPeriod) {
    CCEaseElasticIn* pRet = new CCEaseElasticIn();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->m_fPeriod = fPeriod;
    pRet->autorelease();
    return pRet;
}

CCObject* CCEaseElasticIn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseElasticIn* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseElasticIn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseElasticIn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCEaseElastic::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseElasticIn::update(float t) {
    float newT = t;
    if (t != 0.0f && t != 1.0f) {
        // A period of 0 would divide by zero; it takes the default, as the in-out curve does.
        if (m_fPeriod == 0.0f) {
            m_fPeriod = 0.45f;
        }
        const float s = m_fPeriod / 4;
        const float u = t - 1;
        newT = -exp2f(10 * u) * sinf((u - s) * (3.1415927f * 2) / m_fPeriod);
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticIn::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseElasticOut::create(pReversed, m_fPeriod) : nullptr;
}

}  // namespace engine
