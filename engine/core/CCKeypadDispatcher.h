// The list of keypad delegates, and the delivery of the back and menu keys to them. A phone
// without keys never dispatches; on this host the back key comes from the window's Escape key
// and from the script harness.
#pragma once

#include "CCObject.h"

namespace engine {

class CCArray;

enum ccKeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
};

class CCKeypadDelegate;
struct ccValueArray;

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // A delegate added twice gets two handlers; one removal removes the first.
    void addDelegate(CCKeypadDelegate* pDelegate);
    void removeDelegate(CCKeypadDelegate* pDelegate);
    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);

    // Calls keyBackClicked or keyMenuClicked of every delegate, in order of registration. The
    // list is walked as it stood when the key came: delegates added or removed by a handler take
    // effect after the last one has been called. Returns whether any delegate was registered.
    bool dispatchKeypadMSG(ccKeypadMSGType type);

    // The handlers, in order of registration.
    CCArray* getDelegates() const { return m_pDelegates; }

private:
    CCArray* m_pDelegates;  // retained: CCKeypadHandler objects
    bool m_bLocked;         // set while a key is dispatched: changes wait in the queues
    bool m_bToAdd;
    bool m_bToRemove;
    ccValueArray* m_pHandlersToAdd;     // owned: delegates (not retained)
    ccValueArray* m_pHandlersToRemove;  // owned: delegates (not retained)
};

}  // namespace engine
