// The list of keypad delegates. Nothing dispatches key events on this platform, so the list is
// only filled and emptied.
#pragma once

#include "CCObject.h"

namespace engine {

class CCArray;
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

    // The handlers, in order of registration.
    CCArray* getDelegates() const { return m_pDelegates; }

private:
    CCArray* m_pDelegates;  // retained: CCKeypadHandler objects
    bool m_bLocked;         // never set: there is no dispatch during which changes must wait
    bool m_bToAdd;
    bool m_bToRemove;
    ccValueArray* m_pHandlersToAdd;     // owned: delegates (not retained)
    ccValueArray* m_pHandlersToRemove;  // owned: delegates (not retained)
};

}  // namespace engine
