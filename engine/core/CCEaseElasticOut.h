// Elastic ease-out: the inner action overshoots its end and settles with shrinking oscillations.
#pragma once

#include "CCEaseElastic.h"

namespace engine {

class CCEaseElasticOut : public CCEaseElastic {
public:
    CCEaseElasticOut();
    ~CCEaseElasticOut() override;

    // A new action easing pAction with the given period, autoreleased; null when pAction is null.
    static CCEaseElasticOut* create(CCActionInterval* pAction, float fPeriod);

    CCObject* copyWithZone(CCZone* pZone) override;
    // 0 and 1 exactly at the ends; between them 1 plus a sine shrinking with 2 to the power of -10 t.
    void update(float t) override;
    // The elastic ease-in of the inner action's reverse, same period; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
