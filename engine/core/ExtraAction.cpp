// The empty padding action.
#include "ExtraAction.h"

#include "ccMacros.h"

namespace engine {

ExtraAction::ExtraAction() = default;

ExtraAction::~ExtraAction() = default;

ExtraAction* ExtraAction::create() {
    ExtraAction* pRet = new ExtraAction();
    pRet->autorelease();
    return pRet;
}

CCObject* ExtraAction::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    ExtraAction* pCopy = nullptr;
    // A subclass's copy passes its own new object in the zone; only then is it filled here instead
    // of making a fresh ExtraAction.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<ExtraAction*>(pZone->m_pCopyObject);
    } else {
        pCopy = new ExtraAction();
        pZone = pNewZone = new CCZone(pCopy);
    }
    // The base class copies its own fields into pCopy through the zone.
    CCFiniteTimeAction::copyWithZone(pZone);
    // Deletes only the zone made above; a caller's zone leaves pNewZone null, and deleting null
    // does nothing.
    delete pNewZone;
    return pCopy;
}

void ExtraAction::update(float t) {
    CC_UNUSED_PARAM(t);
}

void ExtraAction::step(float dt) {
    CC_UNUSED_PARAM(dt);
}

ExtraAction* ExtraAction::reverse() {
    // With no effect to undo, the reverse is simply another new, autoreleased empty action.
    return ExtraAction::create();
}

}  // namespace engine
