// Blinks a node a number of times over a duration, then gives it back the visibility it had when
// the action started.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCBlink : public CCActionInterval {
public:
    CCBlink();
    ~CCBlink() override;

    // A new action blinking its target uBlinks times over duration seconds, autoreleased.
    static CCBlink* create(float duration, unsigned int uBlinks);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Remembers whether the node is visible.
    void startWithTarget(CCNode* pTarget) override;
    // Restores the remembered visibility, then stops.
    void stop() override;
    // Visible in the second half of each of the `times` slices of the duration.
    void update(float t) override;
    // The same blinking.
    CCBlink* reverse() override;

    unsigned int getTimes() const { return m_nTimes; }

protected:
    unsigned int m_nTimes;
    bool m_bOriginalState;  // the node's visibility at start
};

}  // namespace engine
