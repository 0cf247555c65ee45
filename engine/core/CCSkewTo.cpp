// Skews a node to angles over a duration.
#include "CCSkewTo.h"

#include "CCNode.h"

#include <cmath>

namespace engine {
namespace {

// A change of angle taken the shorter way round: within -180 to 180 degrees.
float shorterWay(float delta) {
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    if (delta < -180.0f) {
        delta += 360.0f;
    }
    return delta;
}

}  // namespace

CCSkewTo::CCSkewTo()
    : m_fStartSkewX(0.0f),
      m_fStartSkewY(0.0f),
      m_fEndSkewX(0.0f),
      m_fEndSkewY(0.0f),
      m_fDeltaX(0.0f),
      m_fDeltaY(0.0f) {}

CCSkewTo::~CCSkewTo() = default;

CCSkewTo* CCSkewTo::create(float t, float sx, float sy) {
    CCSkewTo* pAction = new CCSkewTo();
    pAction->initWithDuration(t, sx, sy);
    pAction->autorelease();
    return pAction;
}

bool CCSkewTo::initWithDuration(float t, float sx, float sy) {
    CCActionInterval::initWithDuration(t);
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCSkewTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCSkewTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCSkewTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    delete pNewZone;
    return pCopy;
}

void CCSkewTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);

    // The x start is reduced by half a turn and the y start by a whole turn; the first update may
    // therefore jump the node to the reduced start.
    m_fStartSkewX = pTarget->getSkewX();
    m_fStartSkewX = m_fStartSkewX > 0.0f ? fmodf(m_fStartSkewX, 180.0f) : fmodf(m_fStartSkewX, -180.0f);
    m_fDeltaX = shorterWay(m_fEndSkewX - m_fStartSkewX);

    m_fStartSkewY = pTarget->getSkewY();
    m_fStartSkewY = m_fStartSkewY > 0.0f ? fmodf(m_fStartSkewY, 360.0f) : fmodf(m_fStartSkewY, -360.0f);
    m_fDeltaY = shorterWay(m_fEndSkewY - m_fStartSkewY);
}

void CCSkewTo::update(float t) {
    m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
    m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
}

}  // namespace engine
