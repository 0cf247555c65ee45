// The instant action that calls a member function of an object.
#include "CCCallFunc.h"

#include "ccMacros.h"

namespace engine {

CCCallFunc::CCCallFunc() : m_pSelectorTarget(nullptr), m_nScriptHandler(0), m_pCallFunc(nullptr) {}

CCCallFunc::~CCCallFunc() {
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, CallFuncHandler selector) {
    // The macro logs and returns null, because a member pointer can only be called on an object; a
    // null target with a null selector is allowed and makes an action that does nothing.
    CC_FAIL_IF(pSelectorTarget == nullptr && selector != nullptr, nullptr,
               "a selector needs an object to be called on; pass the object that has it");
    CCCallFunc* pRet = new CCCallFunc();
    pRet->initWithTarget(pSelectorTarget);
    pRet->m_pCallFunc = selector;
    pRet->autorelease();
    return pRet;
}

bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget) {
    // The target is retained before the old one is released, so passing the object already held
    // does not drop its last reference in between.
    CC_SAFE_RETAIN(pSelectorTarget);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = pSelectorTarget;
    return true;
}

void CCCallFunc::execute() {
    if (m_pCallFunc != nullptr) {
        (m_pSelectorTarget->*m_pCallFunc)();
    }
}

CCObject* CCCallFunc::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCCallFunc* pCopy = nullptr;
    // A subclass passes a zone holding its own object for this code to fill; otherwise a new
    // CCCallFunc and a temporary zone are made.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCCallFunc*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCCallFunc();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInstant::copyWithZone(pZone);
    // The copy starts with a null target, so this only retains; afterwards both actions hold the
    // same target.
    pCopy->initWithTarget(m_pSelectorTarget);
    pCopy->m_pCallFunc = m_pCallFunc;
    delete pNewZone;
    return pCopy;
}

void CCCallFunc::update(float t) {
    CC_UNUSED_PARAM(t);
    execute();
}

}  // namespace engine
