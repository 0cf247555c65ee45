// Delivers the GL view's touch batches to the registered delegates: targeted delegates first, by
// priority, with claims and swallowing; then the standard delegates. Registrations changed while
// a batch is delivered are queued and applied when the batch ends.
#pragma once

#include "CCObject.h"
#include "EGLTouchDelegate.h"

namespace engine {

class CCArray;
class CCTouchDelegate;
class CCTouchHandler;
struct ccValueArray;

// The phases of a touch batch.
enum {
    kCCTouchBegan = 0,
    kCCTouchMoved = 1,
    kCCTouchEnded = 2,
    kCCTouchCancelled = 3,
    kCCTouchMax = 4,
};

class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    // Makes the handler lists; dispatching is on. Always true.
    bool init();

    // While off, touch batches are dropped.
    bool isDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool bDispatchEvents) { m_bDispatchEvents = bDispatchEvents; }

    // Registers a delegate for whole sets of touches. A delegate that already has a handler of
    // this kind is not added again. The delegate is retained.
    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    // Registers a delegate that is offered touches one by one; with bSwallowsTouches the touches it
    // claims reach no later delegate.
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    // While a batch is delivered the removal waits for its end; a handler still queued for
    // addition is simply dropped.
    void removeDelegate(CCTouchDelegate* pDelegate);
    // Removes the delegate's standard handler, then its targeted handler, at once.
    void forceRemoveDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates();

    // The first handler of the delegate in the array, or null.
    CCTouchHandler* findHandler(CCArray* pArray, CCTouchDelegate* pDelegate);

    // Delivers one batch of the given phase.
    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex);

    void touchesBegan(CCSet* touches, CCEvent* pEvent) override;
    void touchesMoved(CCSet* touches, CCEvent* pEvent) override;
    void touchesEnded(CCSet* touches, CCEvent* pEvent) override;
    void touchesCancelled(CCSet* touches, CCEvent* pEvent) override;

private:
    void insertHandlerByPriority(CCTouchHandler* pHandler, CCArray* pArray);
    void forceRemoveAllDelegates();

    CCArray* m_pTargetedHandlers;  // retained; ascending priority, newest first among equals
    CCArray* m_pStandardHandlers;  // retained; the same order
    bool m_bLocked;                // a batch is being delivered
    bool m_bToAdd;
    bool m_bToRemove;
    CCArray* m_pHandlersToAdd;          // retained: additions queued during a batch
    ccValueArray* m_pHandlersToRemove;  // owned: delegates whose removal is queued (not retained)
    bool m_bToQuit;                     // removal of every delegate queued
    bool m_bDispatchEvents;
};

}  // namespace engine
