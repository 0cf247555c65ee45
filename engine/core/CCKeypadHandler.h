// One registration of a keypad delegate.
#pragma once

#include "CCObject.h"

namespace engine {

class CCKeypadDelegate;

class CCKeypadHandler : public CCObject {
public:
    CCKeypadHandler();
    ~CCKeypadHandler() override;

    // Autoreleased; null when the delegate cannot be registered.
    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* pDelegate);
    // Retains the delegate, which must also be a CCObject (layers are); false otherwise.
    virtual bool initWithDelegate(CCKeypadDelegate* pDelegate);

    CCKeypadDelegate* getDelegate() const { return m_pDelegate; }

private:
    CCKeypadDelegate* m_pDelegate;  // retained as a CCObject
};

}  // namespace engine
