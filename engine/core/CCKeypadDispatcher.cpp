// Registration of keypad delegates.
#include "CCKeypadDispatcher.h"

#include "CCArray.h"
#include "CCKeypadDelegate.h"
#include "CCKeypadHandler.h"
#include "ccMacros.h"
#include "ccPlainArray.h"

namespace engine {

// The handler array is made autoreleased and retained in the body, then released in the
// destructor; the two queues are owned and freed there too.
CCKeypadDispatcher::CCKeypadDispatcher()
    : m_pDelegates(CCArray::create()),
      m_bLocked(false),
      m_bToAdd(false),
      m_bToRemove(false),
      m_pHandlersToAdd(ccValueArrayNew(8)),
      m_pHandlersToRemove(ccValueArrayNew(8)) {
    m_pDelegates->retain();
}

CCKeypadDispatcher::~CCKeypadDispatcher() {
    CC_SAFE_RELEASE(m_pDelegates);
    ccValueArrayFree(m_pHandlersToAdd);
    ccValueArrayFree(m_pHandlersToRemove);
}

// Outside a dispatch the handler is made at once; during one, the delegate is queued and its
// handler is made after the walk.
void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr) {
        return;
    }
    if (!m_bLocked) {
        forceAddDelegate(pDelegate);
    } else {
        ccValueArrayAppendValue(m_pHandlersToAdd, pDelegate);
        m_bToAdd = true;
    }
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == nullptr) {
        return;
    }
    // Likewise a removal during a dispatch waits in its queue until the walk ends.
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
    } else {
        ccValueArrayAppendValue(m_pHandlersToRemove, pDelegate);
        m_bToRemove = true;
    }
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType type) {
    if (m_bLocked) {
        return false;  // a handler sent another key: one at a time
    }
    // Taken before the walk, so the result still holds if handlers remove every delegate.
    const bool any = m_pDelegates->count() > 0;
    // The handlers stay alive through the walk: removals wait in the queue until it ends.
    m_bLocked = true;
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pDelegates, pObject) {
        // Each handler keeps its delegate retained, so the delegate stays alive while it is
        // called.
        CCKeypadDelegate* pDelegate = static_cast<CCKeypadHandler*>(pObject)->getDelegate();
        if (type == kTypeBackClicked) {
            pDelegate->keyBackClicked();
        } else if (type == kTypeMenuClicked) {
            pDelegate->keyMenuClicked();
        }
    }
    m_bLocked = false;
    // Removals are applied before additions. Example: a delegate that removes itself and adds
    // itself again during a dispatch first loses its old handler, then gets a new one at the end
    // of the list.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToRemove->arr[i]));
        }
        ccValueArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->num; ++i) {
            forceAddDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToAdd->arr[i]));
        }
        ccValueArrayRemoveAllValues(m_pHandlersToAdd);
    }
    return any;
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate) {
    // handlerWithDelegate gives null for a delegate that is not a CCObject, and such a delegate is
    // not added.
    CCKeypadHandler* pHandler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    if (pHandler != nullptr) {
        m_pDelegates->addObject(pHandler);
    }
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate) {
    CCObject* pObject = nullptr;
    // Only the first handler for the delegate goes; the break stops the walk right after the array
    // has changed.
    CCARRAY_FOREACH(m_pDelegates, pObject) {
        auto* pHandler = static_cast<CCKeypadHandler*>(pObject);
        if (pHandler->getDelegate() == pDelegate) {
            m_pDelegates->removeObject(pHandler);
            break;
        }
    }
}

}  // namespace engine
