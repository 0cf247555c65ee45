// Eases in along a quarter of a cosine wave.
#include "CCEaseSineIn.h"

#include "CCEaseSineOut.h"

#include <cmath>

namespace engine {

CCEaseSineIn::CCEaseSineIn() = default;

CCEaseSineIn::~CCEaseSineIn() = default;

// Null, after release, when initWithAction fails; otherwise the object is autoreleased.
CCEaseSineIn* CCEaseSineIn::create(CCActionInterval* pAction) {
    CCEaseSineIn* pRet = new CCEaseSineIn();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

// No field of its own, so CCActionEase copies everything.
CCObject* CCEaseSineIn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseSineIn* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseSineIn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseSineIn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

// 1.5707964 is pi / 2 in float. t = 0 gives 0, and t = 0.5 gives 1 - 0.7071 ≈ 0.293, slower than
// linear. t = 1 gives 1 only to within the float rounding of the cosine.
void CCEaseSineIn::update(float t) {
    m_pInner->update(1 - cosf(t * 1.5707964f));
}

CCActionInterval* CCEaseSineIn::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseSineOut::create(pReversed) : nullptr;
}

}  // namespace engine
