// Fades a node out: its opacity runs from 255 to 0 over the duration.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCFadeOut : public CCActionInterval {
public:
    CCFadeOut();
    ~CCFadeOut() override;

    // A new action over d seconds, autoreleased.
    static CCFadeOut* create(float d);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Opacity 255 x (1 - t), truncated, on a target with colour (CCRGBAProtocol).
    void update(float t) override;
    // A CCFadeIn of the same duration.
    CCActionInterval* reverse() override;
};

}  // namespace engine
