// Scales a node to factors over a duration.
#include "CCScaleTo.h"

#include "CCNode.h"

namespace engine {

CCScaleTo::CCScaleTo()
    : m_fStartScaleX(0.0f),
      m_fStartScaleY(0.0f),
      m_fEndScaleX(0.0f),
      m_fEndScaleY(0.0f),
      m_fDeltaX(0.0f),
      m_fDeltaY(0.0f) {}

CCScaleTo::~CCScaleTo() = default;

CCScaleTo* CCScaleTo::create(float duration, float s) {
    // One factor scales both axes to the same value.
    return createWithXY(duration, s, s);
}

CCScaleTo* CCScaleTo::createWithXY(float duration, float sx, float sy) {
    CCScaleTo* pAction = new CCScaleTo();
    pAction->initWithDuration(duration);
    pAction->m_fEndScaleX = sx;
    pAction->m_fEndScaleY = sy;
    pAction->autorelease();
    return pAction;
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCScaleTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCScaleTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCScaleTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // Only the end scales are copied. The start and delta values are worked out again when the
    // copy is started.
    pCopy->m_fEndScaleX = m_fEndScaleX;
    pCopy->m_fEndScaleY = m_fEndScaleY;
    delete pNewZone;
    return pCopy;
}

void CCScaleTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    // The delta is taken from the scale the node has at the start. For example, a start of 1 and
    // an end of 3 give a delta of 2.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float t) {
    if (m_pTarget != nullptr) {
        // Continuing that example, t = 0.25 gives 1 + 2 × 0.25 = 1.5, and t = 1 reaches the end
        // scale.
        m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * t);
        m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * t);
    }
}

}  // namespace engine
