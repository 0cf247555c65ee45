// Turns a node by an angle over a duration.
#include "CCRotateBy.h"

#include "CCNode.h"

namespace engine {

CCRotateBy::CCRotateBy() : m_fAngleX(0.0f), m_fStartAngleX(0.0f), m_fAngleY(0.0f), m_fStartAngleY(0.0f) {}

CCRotateBy::~CCRotateBy() = default;

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngle) {
    // One angle turns both the x and y rotations by the same amount.
    return createWithXY(fDuration, fDeltaAngle, fDeltaAngle);
}

CCRotateBy* CCRotateBy::createWithXY(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCRotateBy* pAction = new CCRotateBy();
    // The duration is set first; the angles are stored right after it.
    pAction->initWithDuration(fDuration);
    pAction->m_fAngleX = fDeltaAngleX;
    pAction->m_fAngleY = fDeltaAngleY;
    pAction->autorelease();
    return pAction;
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCRotateBy* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCRotateBy*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCRotateBy();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // Only the angles are copied. The start angles are read again when the copy is started on a
    // node.
    pCopy->m_fAngleX = m_fAngleX;
    pCopy->m_fAngleY = m_fAngleY;
    delete pNewZone;
    return pCopy;
}

void CCRotateBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The rotation is relative to wherever the node points at the start. For example, with a start
    // of 30 and an angle of 90, t = 0.5 sets 75.
    m_fStartAngleX = pTarget->getRotationX();
    m_fStartAngleY = pTarget->getRotationY();
}

void CCRotateBy::update(float t) {
    // Without a target, update changes nothing.
    if (m_pTarget != nullptr) {
        m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * t);
        m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * t);
    }
}

CCRotateBy* CCRotateBy::reverse() {
    // The reverse uses the same duration with negated angles. After a turn from 30 to 120, the
    // reverse started there turns back to 30.
    return createWithXY(m_fDuration, -m_fAngleX, -m_fAngleY);
}

}  // namespace engine
