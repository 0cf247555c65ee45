// The interval action that does nothing for its duration: a pause inside a sequence.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCDelayTime : public CCActionInterval {
public:
    CCDelayTime();
    ~CCDelayTime() override;

    // A new delay of d seconds, autoreleased.
    static CCDelayTime* create(float d);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Nothing.
    void update(float t) override;
    // A new delay of the same duration.
    CCDelayTime* reverse() override;
};

}  // namespace engine
