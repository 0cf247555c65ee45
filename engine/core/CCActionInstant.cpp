// The shared behaviour of instant actions.
#include "CCActionInstant.h"

#include "ccMacros.h"

namespace engine {

CCActionInstant::CCActionInstant() = default;

CCActionInstant::~CCActionInstant() = default;

CCObject* CCActionInstant::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCActionInstant* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCActionInstant*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCActionInstant();
        // A temporary zone carries the new object through the base copy and is deleted afterwards;
        // a subclass's zone is left to its caller.
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCFiniteTimeAction::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

bool CCActionInstant::isDone() {
    return true;
}

void CCActionInstant::step(float dt) {
    CC_UNUSED_PARAM(dt);
    // dt is ignored: the one step applies the full effect, and since isDone is true the manager
    // stops the action right after it.
    update(1.0f);
}

CCFiniteTimeAction* CCActionInstant::reverse() {
    // The copy is autoreleased; the caller must retain it to keep it.
    return static_cast<CCFiniteTimeAction*>(copy()->autorelease());
}

}  // namespace engine
