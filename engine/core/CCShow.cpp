// The instant action that makes its node visible.
#include "CCShow.h"

#include "CCHide.h"
#include "CCNode.h"
#include "ccMacros.h"

namespace engine {

CCShow::CCShow() = default;

CCShow::~CCShow() = default;

CCShow* CCShow::create() {
    CCShow* pRet = new CCShow();
    pRet->autorelease();
    return pRet;
}

CCObject* CCShow::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCShow* pCopy = nullptr;
    // A subclass copying through this passes its own object in the zone. Otherwise a new CCShow is
    // made inside a temporary zone, and only that zone is deleted.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCShow*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCShow();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInstant::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCShow::update(float t) {
    CC_UNUSED_PARAM(t);
    // m_pTarget is set by startWithTarget, so the action must be started on a node first. t is
    // ignored because the effect is immediate.
    m_pTarget->setVisible(true);
}

CCFiniteTimeAction* CCShow::reverse() {
    // A fresh CCHide, which undoes the visibility change.
    return CCHide::create();
}

}  // namespace engine
