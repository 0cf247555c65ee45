// Tints a node to a colour over a duration.
#include "CCTintTo.h"

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace engine {
namespace {

// The difference is taken in int, so a falling channel works: from 200 to 100 at t 0.25 gives 200
// + (-100 x 0.25) = 175, and the cast drops any fraction.
GLubyte channelAt(GLubyte from, GLubyte to, float t) {
    return static_cast<GLubyte>(static_cast<float>(from) + static_cast<float>(to - from) * t);
}

}  // namespace

CCTintTo::CCTintTo() : m_to(ccWHITE), m_from(ccWHITE) {}

CCTintTo::~CCTintTo() = default;

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    CCTintTo* pAction = new CCTintTo();
    pAction->initWithDuration(duration);
    pAction->m_to = ccc3(red, green, blue);
    pAction->autorelease();
    return pAction;
}

// A subclass passes a zone that already holds its own copy; otherwise a fresh CCTintTo and a
// temporary zone are made, and deleting the still-null pNewZone in the first case does nothing.
CCObject* CCTintTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCTintTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCTintTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCTintTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // Only the target colour is copied, because the start colour is read again in startWithTarget.
    pCopy->m_to = m_to;
    delete pNewZone;
    return pCopy;
}

void CCTintTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // A target without colour leaves m_from as it was (white at first), and update then changes
    // nothing on it.
    if (auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(pTarget)) {
        m_from = pRGBA->getColor();
    }
}

void CCTintTo::update(float t) {
    if (auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(m_pTarget)) {
        pRGBA->setColor(
            ccc3(channelAt(m_from.r, m_to.r, t), channelAt(m_from.g, m_to.g, t), channelAt(m_from.b, m_to.b, t)));
    }
}

}  // namespace engine
