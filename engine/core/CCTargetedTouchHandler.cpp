// Factory and claimed-touch set of the one-touch-at-a-time registration.
#include "CCTargetedTouchHandler.h"

#include "CCSet.h"
#include "ccMacros.h"

namespace engine {

// The claimed set stays null until initWithDelegate succeeds; the destructor's safe release
// tolerates that null.
CCTargetedTouchHandler::CCTargetedTouchHandler() : m_bSwallowsTouches(false), m_pClaimedTouches(nullptr) {}

CCTargetedTouchHandler::~CCTargetedTouchHandler() {
    CC_SAFE_RELEASE(m_pClaimedTouches);
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                                    bool bSwallow) {
    auto* pHandler = new CCTargetedTouchHandler();
    // On failure the handler was never autoreleased, so a plain delete frees it and the caller
    // gets null.
    if (!pHandler->initWithDelegate(pDelegate, nPriority, bSwallow)) {
        delete pHandler;
        return nullptr;
    }
    pHandler->autorelease();
    return pHandler;
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow) {
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority)) {
        return false;
    }
    // Releasing any earlier set first lets a handler be initialised again without keeping two
    // sets; the new set starts empty and is the one the destructor releases.
    CC_SAFE_RELEASE(m_pClaimedTouches);
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = bSwallow;
    return true;
}

}  // namespace engine
