// Fades a node in: its opacity runs from 0 to 255 over the duration.
#include "CCFadeIn.h"

#include "CCFadeOut.h"
#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace engine {

CCFadeIn::CCFadeIn() = default;

CCFadeIn::~CCFadeIn() = default;

CCFadeIn* CCFadeIn::create(float d) {
    CCFadeIn* pAction = new CCFadeIn();
    pAction->initWithDuration(d);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeIn::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCFadeIn* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCFadeIn*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCFadeIn();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCFadeIn::update(float t) {
    // A target without colour is left alone; the action still runs its course.
    if (auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(m_pTarget)) {
        pRGBA->setOpacity(static_cast<GLubyte>(255 * t));
    }
}

CCActionInterval* CCFadeIn::reverse() {
    return CCFadeOut::create(m_fDuration);
}

}  // namespace engine
