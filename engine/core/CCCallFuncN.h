// The instant action that calls a member function with the node running the action.
#pragma once

#include "CCCallFunc.h"
#include "TypeInfo.h"

namespace engine {

class CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    CCCallFuncN();
    ~CCCallFuncN() override;

    // A new action calling pSelectorTarget->selector(node), autoreleased; refused (null) like
    // CCCallFunc::create when there is a selector but no object.
    static CCCallFuncN* create(CCObject* pSelectorTarget, CallFuncNHandler selector);

    // The hash of the call-function class name, computed once.
    long getClassTypeInfo() override;
    // initWithTarget, then stores the selector; always true.
    virtual bool initWithTargetAndSelector(CCObject* pSelectorTarget, CallFuncNHandler selector);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Calls the selector with the action's target.
    void execute() override;

protected:
    CallFuncNHandler m_pCallFuncN;  // null in CCCallFuncND, which keeps its own
};

}  // namespace engine
