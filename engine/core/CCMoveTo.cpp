// Moves a node to a position over a duration.
#include "CCMoveTo.h"

#include "CCNode.h"

namespace engine {

CCMoveTo::CCMoveTo() = default;

CCMoveTo::~CCMoveTo() = default;

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    CCMoveTo* pAction = new CCMoveTo();
    pAction->initWithDuration(duration);
    pAction->m_endPosition = position;
    pAction->autorelease();
    return pAction;
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCMoveTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCMoveTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCMoveTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    // Past the move-by copy: the offset belongs to the source's last start, not to the copy.
    CCActionInterval::copyWithZone(pZone);
    pCopy->m_endPosition = m_endPosition;
    delete pNewZone;
    return pCopy;
}

void CCMoveTo::startWithTarget(CCNode* pTarget) {
    CCMoveBy::startWithTarget(pTarget);
    m_positionDelta = m_endPosition - pTarget->getPosition();
}

}  // namespace engine
