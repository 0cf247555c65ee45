// Factory of the set-wise touch registration.
#include "CCStandardTouchHandler.h"

namespace engine {

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    auto* pHandler = new CCStandardTouchHandler();
    // A failed init deletes the handler directly, because it was never autoreleased, and returns
    // null.
    if (!pHandler->initWithDelegate(pDelegate, nPriority)) {
        delete pHandler;
        return nullptr;
    }
    // On success the caller gets an autoreleased handler and must retain it to keep it.
    pHandler->autorelease();
    return pHandler;
}

}  // namespace engine
