// Fades a node to an opacity over a duration.
#include "CCFadeTo.h"

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace engine {

// Fades a node from the opacity it has when the action starts to a fixed target opacity. create
// stores the target, startWithTarget reads the start from a target with colour, and update moves
// between the two in a straight line. copyWithZone copies only the target, so a copy reads its own
// start when it is started.
CCFadeTo::CCFadeTo() : m_toOpacity(0), m_fromOpacity(0) {}

CCFadeTo::~CCFadeTo() = default;

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity) {
    CCFadeTo* pAction = new CCFadeTo();
    pAction->initWithDuration(duration);
    pAction->m_toOpacity = opacity;
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCFadeTo* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCFadeTo*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCFadeTo();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    pCopy->m_toOpacity = m_toOpacity;
    delete pNewZone;
    return pCopy;
}

void CCFadeTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(pTarget)) {
        m_fromOpacity = pRGBA->getOpacity();
    }
}

void CCFadeTo::update(float t) {
    if (auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(m_pTarget)) {
        const float from = m_fromOpacity;
        // GLubyte operands are promoted to int, so a fall stays negative: from 200 to 50 the
        // change is -150, and at t = 0.5 the opacity is 200 - 75 = 125.
        const float change = static_cast<float>(m_toOpacity - m_fromOpacity);
        pRGBA->setOpacity(static_cast<GLubyte>(from + change * t));
    }
}

}  // namespace engine
