// One registration of a touch delegate with the touch dispatcher: the delegate and its priority.
#pragma once

#include "CCObject.h"

namespace engine {

class CCTouchDelegate;

class CCTouchHandler : public CCObject {
public:
    CCTouchHandler();
    ~CCTouchHandler() override;

    // Retains the delegate, which must also be a CCObject (layers are); false otherwise.
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    CCTouchDelegate* getDelegate() const { return m_pDelegate; }
    // Lower values are offered touches first.
    int getPriority() const { return m_nPriority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }

protected:
    CCTouchDelegate* m_pDelegate;  // retained as a CCObject
    int m_nPriority;
    int m_nEnabledSelectors;  // 0: not used
};

}  // namespace engine
