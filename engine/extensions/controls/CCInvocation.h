// One target-action record of a control: the member function to call, the object to call it on
// and the single control event it was registered for.
#pragma once

#include "CCObject.h"

namespace engine::extension {

// A member function of a CCObject subclass that hears a control event: (sender, the event's bit).
// Written as static_cast<ControlEventHandler>(&MyLayer::onButtonClicked) or with
// cccontrol_selector. The null handler means none.
using ControlEventHandler = void (CCObject::*)(CCObject* sender, unsigned int controlEvent);

#define cccontrol_selector(_SELECTOR) static_cast<::engine::extension::ControlEventHandler>(&_SELECTOR)

class CCInvocation : public CCObject {
public:
    CCInvocation(CCObject* target, ControlEventHandler action, unsigned int controlEvent);

    // A new record, autoreleased.
    static CCInvocation* create(CCObject* target, ControlEventHandler action, unsigned int controlEvent);

    virtual ControlEventHandler getAction() const { return m_action; }
    virtual CCObject* getTarget() const { return m_pTarget; }
    virtual unsigned int getControlEvent() const { return m_controlEvent; }

    // Calls the action on the target with (sender, this record's event); nothing unless both are set.
    void invoke(CCObject* sender);

private:
    ControlEventHandler m_action;
    CCObject* m_pTarget;  // weak: a screen registering itself on its buttons outlives them as their ancestor
    unsigned int m_controlEvent;
};

}  // namespace engine::extension
