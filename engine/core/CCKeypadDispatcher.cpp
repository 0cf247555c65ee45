// Registration of keypad delegates.
#include "CCKeypadDispatcher.h"

#include "CCArray.h"
#include "CCKeypadDelegate.h"
#include "CCKeypadHandler.h"
#include "ccMacros.h"

namespace engine {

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
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
    } else {
        ccValueArrayAppendValue(m_pHandlersToRemove, pDelegate);
        m_bToRemove = true;
    }
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate) {
    CCKeypadHandler* pHandler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    if (pHandler != nullptr) {
        m_pDelegates->addObject(pHandler);
    }
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate) {
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pDelegates, pObject) {
        auto* pHandler = static_cast<CCKeypadHandler*>(pObject);
        if (pHandler->getDelegate() == pDelegate) {
            m_pDelegates->removeObject(pHandler);
            break;
        }
    }
}

}  // namespace engine
