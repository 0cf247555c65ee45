// The base of the elastic easing actions, which spring past the ends of the inner action and settle.
#include "CCEaseElastic.h"

namespace engine {

CCEaseElastic::CCEaseElastic() : m_fPeriod(0.0f) {}

CCEaseElastic::~CCEaseElastic() = default;

CCObject* CCEaseElastic::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseElastic* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseElastic*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseElastic();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    pCopy->m_fPeriod = m_fPeriod;
    delete pNewZone;
    return pCopy;
}

}  // namespace engine
