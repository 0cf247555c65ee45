// Fades a node out: its opacity runs from 255 to 0 over the duration.
#include "CCFadeOut.h"

#include "CCFadeIn.h"
#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace engine {

CCFadeOut::CCFadeOut() = default;

CCFadeOut::~CCFadeOut() = default;

CCFadeOut* CCFadeOut::create(float d) {
    CCFadeOut* pAction = new CCFadeOut();
    pAction->initWithDuration(d);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeOut::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCFadeOut* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCFadeOut*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCFadeOut();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    delete pNewZone;
    return pCopy;
}

void CCFadeOut::update(float t) {
    // A target without colour is left alone; the action still runs its course.
    if (auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(m_pTarget)) {
        pRGBA->setOpacity(static_cast<GLubyte>(255 * (1 - t)));
    }
}

CCActionInterval* CCFadeOut::reverse() {
    return CCFadeIn::create(m_fDuration);
}

}  // namespace engine
