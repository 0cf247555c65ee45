// Target-action records of controls.
#include "CCInvocation.h"

namespace engine::extension {

CCInvocation::CCInvocation(CCObject* target, ControlEventHandler action, unsigned int controlEvent)
    : m_action(action), m_pTarget(target), m_controlEvent(controlEvent) {}

CCInvocation* CCInvocation::create(CCObject* target, ControlEventHandler action, unsigned int controlEvent) {
    // A new object carries the one reference that new gives it; autorelease hands that reference
    // to the current pool, so a caller that keeps the record past this frame has to retain it.
    auto* invocation = new CCInvocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

void CCInvocation::invoke(CCObject* sender) {
    // With a null target or a null handler the call is skipped, so a record with neither set can
    // still be invoked.
    if (m_pTarget != nullptr && m_action != nullptr) {
        (m_pTarget->*m_action)(sender, m_controlEvent);
    }
}

}  // namespace engine::extension
