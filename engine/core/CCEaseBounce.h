// The base of the bouncing easing actions: the shared curve of a ball that falls and bounces
// three times, each bounce lower.
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseBounce : public CCActionEase {
public:
    CCEaseBounce();
    ~CCEaseBounce() override;

    // The bounce curve over t in 0..1: four parabolas of curvature 7.5625 meeting the ends at 0 and
    // 1. The pieces are chosen by double-precision comparisons; the rest is single precision.
    static float bounceTime(float t);

    CCObject* copyWithZone(CCZone* pZone) override;
};

}  // namespace engine
