// The interval action that only lets time pass.
#include "CCDelayTime.h"

#include "ccMacros.h"

namespace engine {

CCDelayTime::CCDelayTime() = default;

CCDelayTime::~CCDelayTime() = default;

CCDelayTime* CCDelayTime::create(float d) {
    CCDelayTime* pAction = new CCDelayTime();
    pAction->initWithDuration(d);
    pAction->autorelease();
    return pAction;
}

// When a subclass's copy passes its own half-built object in the zone, that object is filled in.
// Otherwise a new delay is made and wrapped in a temporary zone, which is deleted once the base
// class has copied the duration.
CCObject* CCDelayTime::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCDelayTime* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCDelayTime*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCDelayTime();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// Time still passes through the base interval, so the action finishes after its duration without
// touching its target.
void CCDelayTime::update(float t) {
    CC_UNUSED_PARAM(t);
}

// A pause has no direction, so its reverse is a new pause of the same length.
CCDelayTime* CCDelayTime::reverse() {
    return CCDelayTime::create(m_fDuration);
}

}  // namespace engine
