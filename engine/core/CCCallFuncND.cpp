// The instant action that calls a member function with the node running the action and a data
// pointer.
#include "CCCallFuncND.h"

#include "ccMacros.h"

namespace engine {

CCCallFuncND::CCCallFuncND() : m_pCallFuncND(nullptr), m_pData(nullptr) {}

CCCallFuncND::~CCCallFuncND() = default;

CCCallFuncND* CCCallFuncND::create(CCObject* pSelectorTarget, CallFuncNDHandler selector, void* data) {
    CC_FAIL_IF(pSelectorTarget == nullptr && selector != nullptr, nullptr,
               "a selector needs an object to be called on; pass the object that has it");
    CCCallFuncND* pRet = new CCCallFuncND();
    // The data pointer is stored as given, and the action neither copies nor frees it, so it must
    // stay valid for every call.
    pRet->initWithTargetSelectorAndData(pSelectorTarget, selector, data);
    pRet->autorelease();
    return pRet;
}

bool CCCallFuncND::initWithTargetSelectorAndData(CCObject* pSelectorTarget, CallFuncNDHandler selector, void* data) {
    // m_pCallFunc and m_pCallFuncN stay null; only execute below reads m_pCallFuncND.
    initWithTarget(pSelectorTarget);
    m_pCallFuncND = selector;
    m_pData = data;
    return true;
}

CCObject* CCCallFuncND::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCCallFuncND* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCCallFuncND*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCCallFuncND();
        pZone = pNewZone = new CCZone(pCopy);
    }
    // The call chains through CCCallFuncN and CCCallFunc, which fill pCopy with the retained
    // target and their null selectors.
    CCCallFuncN::copyWithZone(pZone);
    pCopy->m_pCallFuncND = m_pCallFuncND;
    // Both actions now share the same data pointer, not a copy of what it points to.
    pCopy->m_pData = m_pData;
    delete pNewZone;
    return pCopy;
}

void CCCallFuncND::execute() {
    if (m_pCallFuncND != nullptr) {
        CCObject* pSelectorTarget = m_pSelectorTarget;
        // The node is whatever this action currently runs on, while the data is the pointer given
        // when the action was created or copied.
        CCNode* pNode = m_pTarget;
        (pSelectorTarget->*m_pCallFuncND)(pNode, m_pData);
    }
}

}  // namespace engine
