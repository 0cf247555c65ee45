// The step of a "rotationX" track.
#include "CCBRotateXTo.h"

#include "CCNode.h"

namespace engine::extension {

CCBRotateXTo::CCBRotateXTo() : m_fStartAngle(0.0f), m_fDstAngle(0.0f), m_fDiffAngle(0.0f) {}

CCBRotateXTo::~CCBRotateXTo() = default;

// The object is autoreleased; a caller that keeps the action beyond the current frame must retain
// it.
CCBRotateXTo* CCBRotateXTo::create(float fDuration, float fAngle) {
    CCBRotateXTo* pRet = new CCBRotateXTo();
    pRet->initWithDuration(fDuration, fAngle);
    pRet->autorelease();
    return pRet;
}

bool CCBRotateXTo::initWithDuration(float fDuration, float fAngle) {
    CCActionInterval::initWithDuration(fDuration);
    m_fDstAngle = fAngle;
    return true;
}

CCObject* CCBRotateXTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBRotateXTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBRotateXTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBRotateXTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // The copy gets the duration and destination only; its start angle and difference stay 0 until
    // it is started on a node.
    pCopy->initWithDuration(m_fDuration, m_fDstAngle);
    delete pNewZone;
    return pCopy;
}

void CCBRotateXTo::startWithTarget(CCNode* pTarget) {
    // The same state as an interval start, set here directly.
    m_pOriginalTarget = pTarget;
    m_pTarget = pTarget;
    m_fElapsed = 0.0f;
    m_bFirstTick = true;
    // The start is read from rotationX when the action starts, not when it is made, so the same
    // action run twice starts from wherever the node then stands.
    m_fStartAngle = pTarget->getRotationX();
    // For example, start 90 and destination -90 give -180: the node turns back through 0, not
    // forward through 180.
    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
}

void CCBRotateXTo::update(float t) {
    // With start 90 and difference -180, t = 0.25 gives 45.
    m_pTarget->setRotationX(m_fStartAngle + m_fDiffAngle * t);
}

}  // namespace engine::extension
