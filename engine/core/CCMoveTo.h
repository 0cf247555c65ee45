// Moves a node to a position over a duration: a move by the offset from where the node is when
// the action starts, so it stacks with other movements like CCMoveBy.
#pragma once

#include "CCMoveBy.h"

namespace engine {

class CCMoveTo : public CCMoveBy {
public:
    CCMoveTo();
    ~CCMoveTo() override;

    // A new action moving its target to position (points, in the parent's space) over duration
    // seconds, autoreleased. The offset stays (0, 0) until the action starts.
    static CCMoveTo* create(float duration, const CCPoint& position);

    // Copies the end position; the copy works out its own offset when it starts.
    CCObject* copyWithZone(CCZone* pZone) override;
    // The move-by start, then the offset from the node's position to the end position.
    void startWithTarget(CCNode* pTarget) override;

    const CCPoint& getEndPosition() const { return m_endPosition; }

protected:
    CCPoint m_endPosition;
};

}  // namespace engine
