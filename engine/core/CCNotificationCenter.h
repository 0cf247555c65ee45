// A registry of observers waiting under notification names. Nothing in this system posts a
// notification, so the registry is only filled and emptied.
#pragma once

#include "CCNotificationObserver.h"
#include "CCObject.h"

namespace engine {

class CCArray;

class CCNotificationCenter : public CCObject {
public:
    CCNotificationCenter();
    ~CCNotificationCenter() override;

    // Made on first use.
    static CCNotificationCenter* sharedNotificationCenter();
    // Releases the singleton and its observers; the next use makes a new one.
    static void purgeNotificationCenter();

    // Nothing when the target already observes this name (the new selector and object are then
    // ignored). The target is not retained: it must remove its observer before it dies.
    void addObserver(CCObject* pTarget, NotificationHandler pfnSelector, const char* pszName, CCObject* pObject);
    void removeObserver(CCObject* pTarget, const char* pszName);
    bool observerExisted(CCObject* pTarget, const char* pszName);

    // The observers in order of registration.
    CCArray* getObservers() const { return m_pObservers; }
    int getScriptHandler() const { return m_nScriptHandler; }

private:
    CCArray* m_pObservers;  // retained: CCNotificationObserver objects
    int m_nScriptHandler;   // 0: no script engine exists
};

namespace detail {
// The shared centre when one exists, else NULL. For destructors that unregister: an object that
// dies after the purge must not bring a new, empty centre back to life.
CCNotificationCenter* existingNotificationCenter();
}  // namespace detail

}  // namespace engine
