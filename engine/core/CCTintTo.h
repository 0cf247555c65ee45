// Tints a node from its colour at start to a given colour over a duration.
#pragma once

#include "CCActionInterval.h"
#include "CCGL.h"
#include "ccColorTypes.h"

namespace engine {

class CCTintTo : public CCActionInterval {
public:
    CCTintTo();
    ~CCTintTo() override;

    // A new action tinting its target to (red, green, blue) over duration seconds, autoreleased.
    static CCTintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Reads the colour of a node with colour (CCRGBAProtocol) as the start.
    void startWithTarget(CCNode* pTarget) override;
    // Each channel from + (to - from) x t, in float and truncated, on a target with colour.
    void update(float t) override;

    const ccColor3B& getToColor() const { return m_to; }

protected:
    ccColor3B m_to;
    ccColor3B m_from;
};

}  // namespace engine
