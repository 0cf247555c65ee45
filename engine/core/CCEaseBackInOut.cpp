// Backs up at the start and overshoots at the end (overshoot 1.70158 x 1.525).
#include "CCEaseBackInOut.h"

namespace engine {

CCEaseBackInOut::CCEaseBackInOut() = default;

CCEaseBackInOut::~CCEaseBackInOut() = default;

// Only an object whose initWithAction succeeds is autoreleased and returned; on failure, release
// drops it and the caller gets null.
CCEaseBackInOut* CCEaseBackInOut::create(CCActionInterval* pAction) {
    CCEaseBackInOut* pRet = new CCEaseBackInOut();
    if (!pRet->initWithAction(pAction)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

// When a subclass has started the copy, the zone already holds the object, and this fills that
// object in. Otherwise it makes a new object and a temporary zone, and deletes only that zone.
CCObject* CCEaseBackInOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBackInOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBackInOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBackInOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCEaseBackInOut::update(float t) {
    // Overshoot 1.70158 x 1.525.
    const float u = t * 2;
    // 3.5949094 is 2.5949094 + 1. Example t = 0.25: u = 0.5 gives 0.25 x (1.7974547 - 2.5949094) /
    // 2 ≈ -0.0997, a small step back. At t = 0.5 both branches give 0.5.
    if (u < 1) {
        m_pInner->update((u * u * (3.5949094f * u - 2.5949094f)) / 2);
    } else {
        // v runs from -1 to 0, mirroring the first half, so t = 1 gives exactly 1.
        const float v = u - 2;
        m_pInner->update((v * v * (3.5949094f * v + 2.5949094f)) / 2 + 1);
    }
}

// The curve maps itself onto itself when turned about (0.5, 0.5), so the reverse keeps the in-out
// kind.
CCActionInterval* CCEaseBackInOut::reverse() {
    CCActionInterval* pReversed = reversedInner();
    return pReversed != nullptr ? CCEaseBackInOut::create(pReversed) : nullptr;
}

}  // namespace engine
