// The shared bounce curve.
#include "CCEaseBounce.h"

namespace engine {

CCEaseBounce::CCEaseBounce() = default;

CCEaseBounce::~CCEaseBounce() = default;

// 7.5625 is 2.75 squared, so each parabola reaches 1 at both ends of its piece and dips to 0.75,
// 0.9375 and 0.984375 in between. Example t = 1: (0.125 / 2.75)² x 7.5625 + 0.984375 = 1.
float CCEaseBounce::bounceTime(float t) {
    if (t < 1 / 2.75) {
        return 7.5625f * t * t;
    }
    if (t < 2 / 2.75) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Adds no field, so the copy only forwards to CCActionEase.
CCObject* CCEaseBounce::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCEaseBounce* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCEaseBounce*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCEaseBounce();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionEase::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

}  // namespace engine
