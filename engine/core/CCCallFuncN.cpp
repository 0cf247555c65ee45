// The instant action that calls a member function with the node running the action.
#include "CCCallFuncN.h"

#include "ccMacros.h"

namespace engine {

CCCallFuncN::CCCallFuncN() : m_pCallFuncN(nullptr) {}

CCCallFuncN::~CCCallFuncN() = default;

CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, CallFuncNHandler selector) {
    CC_FAIL_IF(pSelectorTarget == nullptr && selector != nullptr, nullptr,
               "a selector needs an object to be called on; pass the object that has it");
    CCCallFuncN* pRet = new CCCallFuncN();
    // initWithTarget retains the selector target; m_pCallFunc stays null, so the selector
    // inherited from CCCallFunc is never set.
    pRet->initWithTargetAndSelector(pSelectorTarget, selector);
    pRet->autorelease();
    return pRet;
}

long CCCallFuncN::getClassTypeInfo() {
    // The function-local static is computed on the first call and reused by every later call.
    static const long id = detail::typeNameHash("N6engine10CCCallFuncE");
    return id;
}

bool CCCallFuncN::initWithTargetAndSelector(CCObject* pSelectorTarget, CallFuncNHandler selector) {
    // The call goes through the virtual initWithTarget, so a subclass override also runs here.
    initWithTarget(pSelectorTarget);
    m_pCallFuncN = selector;
    return true;
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCCallFuncN* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCCallFuncN*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCCallFuncN();
        pZone = pNewZone = new CCZone(pCopy);
    }
    // Passing the zone makes CCCallFunc fill pCopy instead of allocating its own object; the
    // target is copied there with a retain.
    CCCallFunc::copyWithZone(pZone);
    pCopy->m_pCallFuncN = m_pCallFuncN;
    delete pNewZone;
    return pCopy;
}

void CCCallFuncN::execute() {
    if (m_pCallFuncN != nullptr) {
        CCObject* pSelectorTarget = m_pSelectorTarget;
        // m_pTarget is the node the action runs on and is passed as the argument; the selector
        // target is the object the member function is called on.
        CCNode* pNode = m_pTarget;
        (pSelectorTarget->*m_pCallFuncN)(pNode);
    }
}

}  // namespace engine
