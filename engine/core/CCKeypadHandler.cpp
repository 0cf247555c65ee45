// A keypad delegate's registration.
#include "CCKeypadHandler.h"

#include "CCKeypadDelegate.h"
#include "ccMacros.h"

namespace engine {

CCKeypadHandler::CCKeypadHandler() : m_pDelegate(nullptr) {}

CCKeypadHandler::~CCKeypadHandler() {
    if (m_pDelegate != nullptr) {
        // The release goes through the delegate's CCObject side, matching the retain taken in
        // initWithDelegate.
        dynamic_cast<CCObject*>(m_pDelegate)->release();
    }
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* pDelegate) {
    auto* pHandler = new CCKeypadHandler();
    // A failed init deletes the handler directly, because it has not been autoreleased yet.
    if (!pHandler->initWithDelegate(pDelegate)) {
        delete pHandler;
        return nullptr;
    }
    pHandler->autorelease();
    return pHandler;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* pDelegate) {
    CC_FAIL_IF(pDelegate == nullptr, false, "a keypad handler needs a delegate");
    // The delegate interface has no reference count; the cross-cast finds the CCObject when the
    // delegate's class also derives from it, and gives null otherwise.
    auto* pObject = dynamic_cast<CCObject*>(pDelegate);
    CC_FAIL_IF(pObject == nullptr, false,
               "keypad delegate %p is not a CCObject; derive it from CCObject (as layers are)",
               static_cast<void*>(pDelegate));
    // The new delegate is retained before any old one is released, so init with the same delegate
    // again never lets its count reach zero in between.
    pObject->retain();
    if (m_pDelegate != nullptr) {
        dynamic_cast<CCObject*>(m_pDelegate)->release();
    }
    m_pDelegate = pDelegate;
    return true;
}

}  // namespace engine
