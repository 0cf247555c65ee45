// The base of the elastic easing actions, which spring past the ends of the inner action and settle.
#pragma once

#include "CCActionEase.h"

namespace engine {

class CCEaseElastic : public CCActionEase {
public:
    CCEaseElastic();
    ~CCEaseElastic() override;

    // Copies the wrapper and the period too.
    CCObject* copyWithZone(CCZone* pZone) override;

    // The length of one oscillation, in units of progress; 0 means the default 0.45.
    float getPeriod() const { return m_fPeriod; }

protected:
    float m_fPeriod;  // set by the factories of the concrete classes only
};

}  // namespace engine
