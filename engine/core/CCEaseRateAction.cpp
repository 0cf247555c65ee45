// The base of the easing actions shaped by a power of t: CCEaseIn, CCEaseOut and CCEaseInOut.
#include "CCEaseRateAction.h"

namespace engine {

CCEaseRateAction::CCEaseRateAction() : m_fRate(0.0f) {}

CCEaseRateAction::~CCEaseRateAction() = default;

CCObject* CCEaseRateAction::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseRateAction* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseRateAction*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseRateAction();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    pCopy->m_fRate = m_fRate;
    delete pNewZone;
    return pCopy;
}

}  // namespace engine
