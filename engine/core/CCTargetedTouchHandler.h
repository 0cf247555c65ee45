// The registration of a delegate that is offered touches one at a time and claims them.
#pragma once

#include "CCTouchHandler.h"

namespace engine {

class CCSet;

class CCTargetedTouchHandler : public CCTouchHandler {
public:
    CCTargetedTouchHandler();
    ~CCTargetedTouchHandler() override;

    // Autoreleased; null when the delegate cannot be registered.
    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);
    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    // A swallowing handler hides the touches it claims from every later delegate.
    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool bSwallowsTouches) { m_bSwallowsTouches = bSwallowsTouches; }
    // The touches this delegate claimed and that have not ended.
    CCSet* getClaimedTouches() const { return m_pClaimedTouches; }

private:
    using CCTouchHandler::initWithDelegate;

    bool m_bSwallowsTouches;
    CCSet* m_pClaimedTouches;  // owned
};

}  // namespace engine
