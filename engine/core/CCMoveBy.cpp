// Moves a node by an offset over a duration, stacking with other movements.
#include "CCMoveBy.h"

#include "CCNode.h"

namespace engine {

// Nothing to set up here: the offset is set in create, and both positions are set by
// startWithTarget.
CCMoveBy::CCMoveBy() = default;

CCMoveBy::~CCMoveBy() = default;

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    CCMoveBy* pAction = new CCMoveBy();
    pAction->initWithDuration(duration);
    pAction->m_positionDelta = deltaPosition;
    pAction->autorelease();
    return pAction;
}

// A subclass copy arrives with its object already in the zone and is filled in place. Otherwise a
// new action and a temporary zone are made here. pNewZone is non-null only for a zone made here,
// so the delete at the end never frees a caller's zone.
CCObject* CCMoveBy::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCMoveBy* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCMoveBy*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCMoveBy();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    pCopy->m_positionDelta = m_positionDelta;
    delete pNewZone;
    return pCopy;
}

void CCMoveBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Both positions start at the node's position, so the first update sees no outside movement.
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCMoveBy::update(float t) {
    if (m_pTarget != nullptr) {
        const CCPoint currentPos = m_pTarget->getPosition();
        const CCPoint diff = currentPos - m_previousPosition;
        // With start (0,0), delta (100,0) and t 0.5 the node goes to (50,0). If other code then
        // moves it by (0,10), at t 0.6 diff is (0,10), the start becomes (0,10) and the node goes
        // to (60,10).
        m_startPosition = m_startPosition + diff;
        const CCPoint newPos = m_startPosition + m_positionDelta * t;
        m_pTarget->setPosition(newPos);
        m_previousPosition = newPos;
    }
}

CCMoveBy* CCMoveBy::reverse() {
    // Delta (30,-5) reverses to (-30,5) over the same duration.
    return CCMoveBy::create(m_fDuration, CCPoint(-m_positionDelta.x, -m_positionDelta.y));
}

}  // namespace engine
