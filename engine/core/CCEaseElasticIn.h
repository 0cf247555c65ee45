// Elastic ease-in: the inner action winds up with growing oscillations before it springs to its end.
#pragma once

#include "CCEaseElastic.h"

namespace engine {

class CCEaseElasticIn : public CCEaseElastic {
public:
    CCEaseElasticIn();
    ~CCEaseElasticIn() override;

    // A new action easing pAction with the given period, autoreleased; null when pAction is null.
    static CCEaseElasticIn* create(CCActionInterval* pAction, float fPeriod);

    CCObject* copyWithZone(CCZone* pZone) override;
    // 0 and 1 exactly at the ends; between them a sine growing with 2 to the power of 10 (t - 1).
    void update(float t) override;
    // The elastic ease-out of the inner action's reverse, same period; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
