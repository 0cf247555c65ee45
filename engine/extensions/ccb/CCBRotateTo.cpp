// The step of a "rotation" track.
#include "CCBRotateTo.h"

#include "CCNode.h"

namespace engine::extension {

CCBRotateTo::CCBRotateTo() : m_fStartAngle(0.0f), m_fDstAngle(0.0f), m_fDiffAngle(0.0f) {}

CCBRotateTo::~CCBRotateTo() = default;

// The object from new is autoreleased before it is returned, so a caller that keeps the action
// past the current frame must retain it; the result of initWithDuration is not checked because it
// is always true.
CCBRotateTo* CCBRotateTo::create(float fDuration, float fAngle) {
    CCBRotateTo* pRet = new CCBRotateTo();
    pRet->initWithDuration(fDuration, fAngle);
    pRet->autorelease();
    return pRet;
}

bool CCBRotateTo::initWithDuration(float fDuration, float fAngle) {
    CCActionInterval::initWithDuration(fDuration);
    m_fDstAngle = fAngle;
    return true;
}

CCObject* CCBRotateTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBRotateTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBRotateTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBRotateTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // Both a reused zone object and a fresh copy get the same duration and destination; the start
    // angle and difference are left for startWithTarget to work out.
    pCopy->initWithDuration(m_fDuration, m_fDstAngle);
    delete pNewZone;
    return pCopy;
}

void CCBRotateTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_fStartAngle = pTarget->getRotation();
    // The difference is plain subtraction, so start 350 and destination 10 give -340 and the node
    // turns back 340 degrees rather than 20 forward.
    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
}

void CCBRotateTo::update(float t) {
    // With start 350 and difference -340, t = 0.5 sets 180 and t = 1 lands exactly on 10.
    m_pTarget->setRotation(m_fStartAngle + m_fDiffAngle * t);
}

}  // namespace engine::extension
