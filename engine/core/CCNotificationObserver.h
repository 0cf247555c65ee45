// One observer of the notification centre: a target and a member function waiting under a name.
#pragma once

#include "CCObject.h"

namespace engine {

// A member function of a CCObject subclass taking the notification's object; called on its
// target. Written as static_cast<NotificationHandler>(&MyClass::onEvent).
using NotificationHandler = void (CCObject::*)(CCObject*);

class CCNotificationObserver : public CCObject {
public:
    // Copies the name; a null name is kept as an empty one.
    CCNotificationObserver(CCObject* pTarget, NotificationHandler pfnSelector, const char* pszName, CCObject* pObject);
    ~CCNotificationObserver() override;

    virtual CCObject* getTarget();
    virtual NotificationHandler getSelector();
    virtual const char* getName();
    virtual CCObject* getObject();
    virtual int getHandler();
    virtual void setHandler(int nHandler);

private:
    CCObject* m_pTarget;  // weak: the target removes its observer before it dies
    NotificationHandler m_pfnSelector;
    char* m_pszName;      // owned copy
    CCObject* m_pObject;  // weak
    int m_nHandler;       // a script handler id; 0 (no script engine exists)
};

}  // namespace engine
