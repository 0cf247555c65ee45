// The base behaviour of every action.
#include "CCAction.h"

namespace engine {

// The action has no target until startWithTarget binds one, and no tag until one is set.
CCAction::CCAction() : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kCCActionTagInvalid) {}

CCAction::~CCAction() = default;

// A subclass copying itself passes a zone holding its new object, which receives the tag here;
// otherwise a plain CCAction is made.
CCObject* CCAction::copyWithZone(CCZone* pZone) {
    CCAction* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCAction*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCAction();
    }
    pCopy->m_nTag = m_nTag;
    return pCopy;
}

void CCAction::update(float t) {}

// A base action is done after its first step.
bool CCAction::isDone() {
    return true;
}

void CCAction::startWithTarget(CCNode* pTarget) {
    m_pOriginalTarget = pTarget;
    m_pTarget = pTarget;
}

void CCAction::stop() {
    m_pTarget = nullptr;
}

void CCAction::step(float dt) {}

}  // namespace engine
