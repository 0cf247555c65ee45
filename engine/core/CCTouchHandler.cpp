// A touch delegate's registration.
#include "CCTouchHandler.h"

#include "CCTouchDelegate.h"
#include "ccMacros.h"

namespace engine {
namespace {

// The delegate interface does not itself reach the reference count, so this cross-cast finds it;
// the cast yields null for a delegate that is not also a CCObject.
CCObject* asObject(CCTouchDelegate* pDelegate) {
    return dynamic_cast<CCObject*>(pDelegate);
}

}  // namespace

CCTouchHandler::CCTouchHandler() : m_pDelegate(nullptr), m_nPriority(0), m_nEnabledSelectors(0) {}

CCTouchHandler::~CCTouchHandler() {
    if (m_pDelegate != nullptr) {
        // Balances the retain taken in initWithDelegate; a handler that was never initialised
        // holds null and releases nothing.
        asObject(m_pDelegate)->release();
    }
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    CC_FAIL_IF(pDelegate == nullptr, false, "a touch handler needs a delegate");
    CCObject* pObject = asObject(pDelegate);
    // The handler keeps its delegate alive through the delegate's reference count.
    CC_FAIL_IF(pObject == nullptr, false,
               "touch delegate %p is not a CCObject; derive it from CCObject (as layers are)",
               static_cast<void*>(pDelegate));
    // The new delegate is retained before the old one is released, so passing the same delegate
    // again never drops its count to zero in between.
    pObject->retain();
    if (m_pDelegate != nullptr) {
        asObject(m_pDelegate)->release();
    }
    m_pDelegate = pDelegate;
    m_nPriority = nPriority;
    // Re-initialising also clears the enabled selectors.
    m_nEnabledSelectors = 0;
    return true;
}

}  // namespace engine
