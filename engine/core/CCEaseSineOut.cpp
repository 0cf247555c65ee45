// Eases out along a quarter of a sine wave.
#include "CCEaseSineOut.h"

#include "CCEaseSineIn.h"

#include <cmath>

namespace engine {

CCEaseSineOut::CCEaseSineOut() = default;

CCEaseSineOut::~CCEaseSineOut() = default;

// Null, after release, when initWithAction fails; otherwise the object is autoreleased.
CCEaseSineOut* CCEaseSineOut::create(CCActionInterval* pAction) {
    CCEaseSineOut* pRet = new CCEaseSineOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

// No field of its own, so CCActionEase copies everything.
CCObject* CCEaseSineOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseSineOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseSineOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseSineOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// Example t = 0.5: sin(pi / 4) ≈ 0.707, so the inner action is past halfway at half time. t = 0
// gives exactly 0.
void CCEaseSineOut::update(float t) {
    m_pInner->update(sinf(t * 1.5707964f));
}

CCActionInterval* CCEaseSineOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseSineIn::create(pReversed) : nullptr;
}

}  // namespace engine
