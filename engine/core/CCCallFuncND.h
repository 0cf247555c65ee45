// The instant action that calls a member function with the node running the action and a data
// pointer.
#pragma once

#include "CCCallFuncN.h"

namespace engine {

class CCCallFuncND : public CCCallFuncN {
public:
    CCCallFuncND();
    ~CCCallFuncND() override;

    // A new action calling pSelectorTarget->selector(node, data), autoreleased; refused (null)
    // like CCCallFunc::create when there is a selector but no object. The data is not owned.
    static CCCallFuncND* create(CCObject* pSelectorTarget, CallFuncNDHandler selector, void* data);

    // initWithTarget, then stores the selector and the data; always true.
    virtual bool initWithTargetSelectorAndData(CCObject* pSelectorTarget, CallFuncNDHandler selector, void* data);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Calls the selector with the action's target and the data.
    void execute() override;

    void* getData() const { return m_pData; }

protected:
    CallFuncNDHandler m_pCallFuncND;
    void* m_pData;  // weak: never touched by the action
};

}  // namespace engine
