// The base of the easing actions shaped by a power of t: CCEaseIn, CCEaseOut and CCEaseInOut.
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseRateAction : public CCActionEase {
public:
    CCEaseRateAction();
    ~CCEaseRateAction() override;

    // Copies the wrapper and the rate too.
    CCObject* copyWithZone(CCZone* pZone) override;

    // The exponent of the curve.
    float getRate() const { return m_fRate; }

protected:
    float m_fRate;  // set by the factories of the concrete classes only
};

}  // namespace engine
