// Overshoots the end a little before settling (overshoot 1.70158).
#include "CCEaseBackOut.h"

#include "CCEaseBackIn.h"

namespace engine {

CCEaseBackOut::CCEaseBackOut() = default;

CCEaseBackOut::~CCEaseBackOut() = default;

// Returns null, after release, when initWithAction fails; only an initialised object is
// autoreleased.
CCEaseBackOut* CCEaseBackOut::create(CCActionInterval* pAction) {
    CCEaseBackOut* pRet = new CCEaseBackOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

CCObject* CCEaseBackOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBackOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBackOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBackOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseBackOut::update(float t) {
    const float u = t - 1;
    m_pInner->update(u * u * (2.70158f * u + 1.70158f) + 1);
}

// Reverses to the back ease-in, not to another ease-out.
CCActionInterval* CCEaseBackOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseBackIn::create(pReversed) : nullptr;
}

}  // namespace engine
