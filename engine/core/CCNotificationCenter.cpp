// Observers are found by target pointer and by name text.
#include "CCNotificationCenter.h"

#include "CCArray.h"
#include "ccMacros.h"

#include <cstring>

namespace engine {
namespace {

// The singleton pointer is null before the first use and null again after a purge.
CCNotificationCenter* s_pSharedNotifCenter = nullptr;

// A null name is compared as an empty one, which is how observers store a null name, so null and
// "" select the same entry. The stored name is never null.
bool sameName(const char* pszStored, const char* pszName) {
    return std::strcmp(pszStored, pszName != nullptr ? pszName : "") == 0;
}

}  // namespace

// The array is created autoreleased, so it is retained here and released in the destructor.
CCNotificationCenter::CCNotificationCenter() : m_pObservers(CCArray::createWithCapacity(3)), m_nScriptHandler(0) {
    m_pObservers->retain();
}

CCNotificationCenter::~CCNotificationCenter() {
    m_pObservers->release();
}

// This only reads the pointer and never creates a centre.
CCNotificationCenter* detail::existingNotificationCenter() {
    return s_pSharedNotifCenter;
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    if (s_pSharedNotifCenter == nullptr) {
        s_pSharedNotifCenter = new CCNotificationCenter();
    }
    return s_pSharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter() {
    CC_SAFE_RELEASE_NULL(s_pSharedNotifCenter);
}

bool CCNotificationCenter::observerExisted(CCObject* pTarget, const char* pszName) {
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pObservers, pObject) {
        auto* pObserver = static_cast<CCNotificationObserver*>(pObject);
        // Both the target and the name must match, so one target can observe several names as
        // separate entries.
        if (pObserver->getTarget() == pTarget && sameName(pObserver->getName(), pszName)) {
            return true;
        }
    }
    return false;
}

void CCNotificationCenter::addObserver(CCObject* pTarget, NotificationHandler pfnSelector, const char* pszName,
                                       CCObject* pObject) {
    if (observerExisted(pTarget, pszName)) {
        return;
    }
    auto* pObserver = new CCNotificationObserver(pTarget, pfnSelector, pszName, pObject);
    // After this the array holds the only reference the centre keeps, so removing the observer
    // from the array releases it.
    pObserver->autorelease();
    m_pObservers->addObject(pObserver);
}

void CCNotificationCenter::removeObserver(CCObject* pTarget, const char* pszName) {
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pObservers, pObject) {
        auto* pObserver = static_cast<CCNotificationObserver*>(pObject);
        if (pObserver->getTarget() == pTarget && sameName(pObserver->getName(), pszName)) {
            m_pObservers->removeObject(pObserver);
            // The loop stops at once because the array has just changed under it; addObserver
            // refuses duplicates, so no second match can exist.
            return;
        }
    }
}

}  // namespace engine
