// Fades a node from its opacity at start to a given opacity over a duration.
#pragma once

#include "CCActionInterval.h"
#include "CCGL.h"

namespace engine {

class CCFadeTo : public CCActionInterval {
public:
    CCFadeTo();
    ~CCFadeTo() override;

    // A new action fading its target to opacity over duration seconds, autoreleased.
    static CCFadeTo* create(float duration, GLubyte opacity);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Reads the opacity of a node with colour (CCRGBAProtocol) as the start; for another node the
    // previous start stays.
    void startWithTarget(CCNode* pTarget) override;
    // Opacity from + (to - from) x t, in float and truncated, on a target with colour.
    void update(float t) override;

    GLubyte getToOpacity() const { return m_toOpacity; }

protected:
    GLubyte m_toOpacity;
    GLubyte m_fromOpacity;
};

}  // namespace engine
