// The instant action that puts its node at a position.
#include "CCPlace.h"

#include "CCNode.h"
#include "ccMacros.h"

namespace engine {

CCPlace::CCPlace() = default;

CCPlace::~CCPlace() = default;

CCPlace* CCPlace::create(const CCPoint& position) {
    CCPlace* pRet = new CCPlace();
    pRet->m_tPosition = position;
    pRet->autorelease();
    return pRet;
}

// With a zone that already holds an object, a subclass is copying into its own instance; otherwise
// a new CCPlace is made and wrapped in a temporary zone for the base class.
CCObject* CCPlace::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCPlace* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCPlace*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCPlace();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInstant::copyWithZone(pZone);
    pCopy->m_tPosition = m_tPosition;
    // Null when the caller's zone was used, and deleting null does nothing.
    delete pNewZone;
    return pCopy;
}

void CCPlace::update(float t) {
    CC_UNUSED_PARAM(t);
    // The progress value is ignored: an instant action only places the target.
    m_pTarget->setPosition(m_tPosition);
}

}  // namespace engine
