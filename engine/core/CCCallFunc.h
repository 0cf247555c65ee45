// The instant action that calls a member function of an object; CCCallFuncN and CCCallFuncND
// pass the node running the action (and a data pointer) as well.
#pragma once

#include "CCActionInstant.h"

namespace engine {

class CCNode;

// Member functions of CCObject subclasses, called on the action's selector target. Written as
// static_cast<CallFuncHandler>(&MyClass::done), or with the callfunc_selector macros below.
using CallFuncHandler = void (CCObject::*)();
using CallFuncNHandler = void (CCObject::*)(CCNode* node);
using CallFuncNDHandler = void (CCObject::*)(CCNode* node, void* data);

#define callfunc_selector(_SELECTOR) static_cast<::engine::CallFuncHandler>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<::engine::CallFuncNHandler>(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) static_cast<::engine::CallFuncNDHandler>(&_SELECTOR)

class CCCallFunc : public CCActionInstant {
public:
    CCCallFunc();
    // Releases the selector target.
    ~CCCallFunc() override;

    // A new action calling pSelectorTarget->selector(), autoreleased. A null selector makes an
    // action that does nothing; a selector without a target to call it on is refused (null).
    static CCCallFunc* create(CCObject* pSelectorTarget, CallFuncHandler selector);

    // Retains the new target (when not null), releases the previous one; always true.
    virtual bool initWithTarget(CCObject* pSelectorTarget);
    // Calls the selector; nothing when there is none.
    virtual void execute();

    // Copies the selector target (retained once more by the copy) and the selector.
    CCObject* copyWithZone(CCZone* pZone) override;
    // execute() through the virtual slot, whatever t is.
    void update(float t) override;

    CCObject* getSelectorTarget() const { return m_pSelectorTarget; }
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    CCObject* m_pSelectorTarget;  // retained from init until destruction
    int m_nScriptHandler;         // 0: no script engine is ever installed
    CallFuncHandler m_pCallFunc;  // null in CCCallFuncN and CCCallFuncND, which keep their own
};

}  // namespace engine
