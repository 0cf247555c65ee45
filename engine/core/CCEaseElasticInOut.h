// Elastic ease-in over the first half and elastic ease-out over the second.
#pragma once

#include "CCEaseElastic.h"

namespace engine {

class CCEaseElasticInOut : public CCEaseElastic {
public:
    CCEaseElasticInOut();
    ~CCEaseElasticInOut() override;

    // A new action easing pAction with the given period, autoreleased; null when pAction is null.
    static CCEaseElasticInOut* create(CCActionInterval* pAction, float fPeriod);

    CCObject* copyWithZone(CCZone* pZone) override;
    // 0 and 1 exactly at the ends; a period of 0 becomes 0.45 (and stays so) at the first update between them.
    void update(float t) override;
    // The same easing of the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;
};

}  // namespace engine
