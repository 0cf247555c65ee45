// Moves a node by an offset over a duration. Moves stack: whatever else moves the node meanwhile
// (other code, another move) stays in effect, so two moves on one node add up.
#pragma once

#include "CCActionInterval.h"
#include "CCGeometry.h"

namespace engine {

class CCMoveBy : public CCActionInterval {
public:
    CCMoveBy();
    ~CCMoveBy() override;

    // A new action moving its target by deltaPosition (points) over duration seconds,
    // autoreleased.
    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Reads the node's position as the start.
    void startWithTarget(CCNode* pTarget) override;
    // Takes in any movement made since the last update, then places the node at
    // start + delta x t.
    void update(float t) override;
    // The move by the opposite offset over the same duration.
    CCMoveBy* reverse() override;

    const CCPoint& getPositionDelta() const { return m_positionDelta; }

protected:
    CCPoint m_positionDelta;
    CCPoint m_startPosition;     // shifted by movements made by others while the action runs
    CCPoint m_previousPosition;  // where the last update put the node
};

}  // namespace engine
