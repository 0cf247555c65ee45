// The "instant" easing of a timeline step.
#include "CCBEaseInstant.h"

namespace engine::extension {

// Wraps a timeline step so it jumps to its end: the inner action runs at 1 for every t of 0 or
// more, and copies wrap a copy of it.
CCBEaseInstant::CCBEaseInstant() = default;

CCBEaseInstant::~CCBEaseInstant() = default;

CCBEaseInstant* CCBEaseInstant::create(CCActionInterval* pAction) {
    CCBEaseInstant* pRet = new CCBEaseInstant();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

CCObject* CCBEaseInstant::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBEaseInstant* pCopy = nullptr;
    // A subclass that copies itself passes its own object in the zone, and this fills that object
    // instead of making one.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBEaseInstant*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBEaseInstant();
        // A fresh copy gets a temporary zone for the base copy, deleted right after.
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCBEaseInstant::update(float t) {
    m_pInner->update(t < 0.0f ? 0.0f : 1.0f);
}

}  // namespace engine::extension
