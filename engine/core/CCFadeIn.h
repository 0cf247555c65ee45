// Fades a node in: its opacity runs from 0 to 255 over the duration.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCFadeIn : public CCActionInterval {
public:
    CCFadeIn();
    ~CCFadeIn() override;

    // A new action over d seconds, autoreleased.
    static CCFadeIn* create(float d);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Opacity 255 x t, truncated, on a target with colour (CCRGBAProtocol).
    void update(float t) override;
    // A CCFadeOut of the same duration.
    CCActionInterval* reverse() override;
};

}  // namespace engine
