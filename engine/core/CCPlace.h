// The instant action that puts its node at a position.
#pragma once

#include "CCActionInstant.h"
#include "CCGeometry.h"

namespace engine {

class CCPlace : public CCActionInstant {
public:
    CCPlace();
    ~CCPlace() override;

    // A new action placing its target at `position` (in the parent's space), autoreleased.
    static CCPlace* create(const CCPoint& position);

    CCObject* copyWithZone(CCZone* pZone) override;
    // The target's setPosition(position).
    void update(float t) override;

    const CCPoint& getPosition() const { return m_tPosition; }

protected:
    CCPoint m_tPosition;
};

}  // namespace engine
