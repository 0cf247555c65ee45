// The instant action that makes its node invisible.
#include "CCHide.h"

#include "CCNode.h"
#include "CCShow.h"
#include "ccMacros.h"

namespace engine {

CCHide::CCHide() = default;

CCHide::~CCHide() = default;

CCHide* CCHide::create() {
    // The action comes back autoreleased, so a caller that keeps it must retain it.
    CCHide* pRet = new CCHide();
    pRet->autorelease();
    return pRet;
}

CCObject* CCHide::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCHide* pCopy = nullptr;
    // A zone with a copy object means a subclass is copying and that object is filled in;
    // otherwise a fresh CCHide gets a temporary zone, deleted once the base class has copied its
    // state.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCHide*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCHide();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInstant::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCHide::update(float t) {
    CC_UNUSED_PARAM(t);
    // The time is ignored: the target is hidden in full on any update, and the target must already
    // be set.
    m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() {
    return CCShow::create();
}

}  // namespace engine
