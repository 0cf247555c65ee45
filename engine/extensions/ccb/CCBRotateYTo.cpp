// The step of a "rotationY" track.
#include "CCBRotateYTo.h"

#include "CCNode.h"

namespace engine::extension {

CCBRotateYTo::CCBRotateYTo() : m_fStartAngle(0.0f), m_fDstAngle(0.0f), m_fDiffAngle(0.0f) {}

CCBRotateYTo::~CCBRotateYTo() = default;

// Autoreleased; retain it to keep it past the current frame.
CCBRotateYTo* CCBRotateYTo::create(float fDuration, float fAngle) {
    CCBRotateYTo* pRet = new CCBRotateYTo();
    pRet->initWithDuration(fDuration, fAngle);
    pRet->autorelease();
    return pRet;
}

bool CCBRotateYTo::initWithDuration(float fDuration, float fAngle) {
    CCActionInterval::initWithDuration(fDuration);
    m_fDstAngle = fAngle;
    return true;
}

CCObject* CCBRotateYTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBRotateYTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBRotateYTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBRotateYTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // Only duration and destination go to the copy; the angles it works with are recomputed when
    // it starts.
    pCopy->initWithDuration(m_fDuration, m_fDstAngle);
    delete pNewZone;
    return pCopy;
}

void CCBRotateYTo::startWithTarget(CCNode* pTarget) {
    // The same state as an interval start, set here directly.
    m_pOriginalTarget = pTarget;
    m_pTarget = pTarget;
    m_fElapsed = 0.0f;
    m_bFirstTick = true;
    // The start comes from the node's rotationY at start time, so a sequence that moves the node
    // first changes where this step begins.
    m_fStartAngle = pTarget->getRotationY();
    // For example, start 30 and destination 720 give 690, so the node turns almost twice.
    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
}

void CCBRotateYTo::update(float t) {
    // t = 0.5 with start 30 and difference 690 gives 375.
    m_pTarget->setRotationY(m_fStartAngle + m_fDiffAngle * t);
}

}  // namespace engine::extension
