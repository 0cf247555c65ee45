// Priority-ordered delivery of touch batches with claims, swallowing and deferred registration
// changes.
#include "CCTouchDispatcher.h"

#include "CCArray.h"
#include "CCSet.h"
#include "CCStandardTouchHandler.h"
#include "CCTargetedTouchHandler.h"
#include "CCTouch.h"
#include "CCTouchDelegate.h"
#include "ccMacros.h"

namespace engine {
namespace {

// A new array (owned by the caller) holding the same handlers, each retained once more.
CCArray* handlerSnapshot(CCArray* pHandlers) {
    // The array is made with new rather than a create factory, so the single release at the end of
    // the batch frees it.
    CCArray* pSnapshot = new CCArray();
    pSnapshot->initWithCapacity(pHandlers->count());
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(pHandlers, pObject) {
        pSnapshot->addObject(pObject);
    }
    return pSnapshot;
}

}  // namespace

// Every array stays null here, so init must run before any registration or batch, since those
// methods use the arrays directly.
CCTouchDispatcher::CCTouchDispatcher()
    : m_pTargetedHandlers(nullptr),
      m_pStandardHandlers(nullptr),
      m_bLocked(false),
      m_bToAdd(false),
      m_bToRemove(false),
      m_pHandlersToAdd(nullptr),
      m_pHandlersToRemove(nullptr),
      m_bToQuit(false),
      m_bDispatchEvents(false) {}

// The removal queue holds bare delegate pointers rather than objects, so it is freed with the
// value-array function instead of being released.
CCTouchDispatcher::~CCTouchDispatcher() {
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
    CC_SAFE_RELEASE(m_pHandlersToAdd);
    ccValueArrayFree(m_pHandlersToRemove);
    m_pHandlersToRemove = nullptr;
}

bool CCTouchDispatcher::init() {
    m_bDispatchEvents = true;
    // The capacities are only starting sizes. The flags are reset so that a fresh dispatcher
    // starts unlocked, with no queued work.
    m_pTargetedHandlers = CCArray::createWithCapacity(8);
    m_pTargetedHandlers->retain();
    m_pStandardHandlers = CCArray::createWithCapacity(4);
    m_pStandardHandlers->retain();
    m_pHandlersToAdd = CCArray::createWithCapacity(8);
    m_pHandlersToAdd->retain();
    m_pHandlersToRemove = ccValueArrayNew(8);

    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bLocked = false;
    return true;
}

void CCTouchDispatcher::insertHandlerByPriority(CCTouchHandler* pHandler, CCArray* pArray) {
    // Placed after every handler of strictly lower priority, so among equal priorities the newest
    // handler comes first.
    unsigned int uIndex = 0;
    // The duplicate check runs over the whole array before anything is inserted. If the delegate
    // is already present anywhere, the new autoreleased handler is left unused and the old one
    // keeps its priority.
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(pArray, pObject) {
        auto* pExisting = static_cast<CCTouchHandler*>(pObject);
        if (pExisting->getDelegate() == pHandler->getDelegate()) {
            return;  // one handler per delegate and kind
        }
        // Because the array is ascending, the count of strictly lower priorities is the insertion
        // index. For example, with priorities [-1, 0, 0, 5] and a new 0, the index is 1, so the
        // new handler goes ahead of the existing zeros.
        if (pExisting->getPriority() < pHandler->getPriority()) {
            ++uIndex;
        }
    }
    pArray->insertObject(pHandler, uIndex);
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    // The factory's handler is autoreleased, so only an array that takes it keeps it past the pool
    // drain.
    CCTouchHandler* pHandler = CCStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority);
    if (pHandler == nullptr) {
        return;
    }
    if (!m_bLocked) {
        insertHandlerByPriority(pHandler, m_pStandardHandlers);
        return;
    }
    // Registered again before a queued removal took effect: the removal is cancelled instead.
    if (ccValueArrayContainsValue(m_pHandlersToRemove, pDelegate)) {
        ccValueArrayRemoveValue(m_pHandlersToRemove, pDelegate);
        return;
    }
    // The queue array holds the handler until the batch ends, and the flag tells touches() to
    // apply the queue.
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches) {
    CCTouchHandler* pHandler = CCTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches);
    if (pHandler == nullptr) {
        return;
    }
    if (!m_bLocked) {
        insertHandlerByPriority(pHandler, m_pTargetedHandlers);
        return;
    }
    // When a queued removal is cancelled, the freshly made handler is dropped. The existing
    // registration then keeps its original priority and swallowing setting, and nPriority and
    // bSwallowsTouches go unused.
    if (ccValueArrayContainsValue(m_pHandlersToRemove, pDelegate)) {
        ccValueArrayRemoveValue(m_pHandlersToRemove, pDelegate);
        return;
    }
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

// At most one handler per delegate and kind exists, so the loop stops at the first match. The
// break also avoids continuing a walk over an array that was just changed.
void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* pDelegate) {
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pStandardHandlers, pObject) {
        auto* pHandler = static_cast<CCTouchHandler*>(pObject);
        if (pHandler->getDelegate() == pDelegate) {
            m_pStandardHandlers->removeObject(pHandler);
            break;
        }
    }
    CCARRAY_FOREACH(m_pTargetedHandlers, pObject) {
        auto* pHandler = static_cast<CCTouchHandler*>(pObject);
        if (pHandler->getDelegate() == pDelegate) {
            m_pTargetedHandlers->removeObject(pHandler);
            break;
        }
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate) {
    if (pDelegate == nullptr) {
        return;
    }
    // Unlocked, both the standard and the targeted handler of the delegate go at once.
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // Added and removed within one batch: the queued addition is simply dropped.
    CCTouchHandler* pHandler = findHandler(m_pHandlersToAdd, pDelegate);
    if (pHandler != nullptr) {
        m_pHandlersToAdd->removeObject(pHandler);
        return;
    }
    // The queued removal is applied through forceRemoveDelegate, so it also takes both kinds of
    // handler.
    ccValueArrayAppendValue(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates() {
    // A targeted handler's claimed touches go away with the handler, so later phases of those
    // touches reach no one through it.
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllDelegates() {
    if (!m_bLocked) {
        forceRemoveAllDelegates();
    } else {
        // This is applied after the queued removals and additions, so handlers added during the
        // same batch are wiped too.
        m_bToQuit = true;
    }
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* pArray, CCTouchDelegate* pDelegate) {
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(pArray, pObject) {
        auto* pHandler = static_cast<CCTouchHandler*>(pObject);
        if (pHandler->getDelegate() == pDelegate) {
            return pHandler;
        }
    }
    return nullptr;
}

void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex) {
    // Setting the lock first makes every registration call a delegate makes during this batch go
    // to the queues.
    m_bLocked = true;

    unsigned int uTargetedHandlersCount = m_pTargetedHandlers->count();
    unsigned int uStandardHandlersCount = m_pStandardHandlers->count();
    // With both kinds registered, the standard delegates get a copy from which the swallowed
    // touches are taken out.
    bool bNeedsMutableSet = uTargetedHandlersCount > 0 && uStandardHandlersCount > 0;
    // The copy lets swallowed touches be removed without changing pTouches, which the targeted
    // loop below is still walking. With only one kind registered, nothing needs removing, and the
    // alias is enough.
    CCSet* pMutableTouches = bNeedsMutableSet ? new CCSet(*pTouches) : pTouches;

    // Registration changes are queued while the batch runs, but a delegate may still force one;
    // walking retained snapshots keeps every handler and its delegate alive until the batch ends.
    CCArray* pTargeted = handlerSnapshot(m_pTargetedHandlers);
    CCArray* pStandard = handlerSnapshot(m_pStandardHandlers);

    if (uTargetedHandlersCount > 0) {
        // Each touch is offered to the targeted handlers in priority order. A null entry ends the
        // walk.
        for (auto it = pTouches->begin(); it != pTouches->end(); ++it) {
            auto* pTouch = static_cast<CCTouch*>(*it);
            if (pTouch == nullptr) {
                break;
            }
            CCObject* pObject = nullptr;
            CCARRAY_FOREACH(pTargeted, pObject) {
                auto* pHandler = static_cast<CCTargetedTouchHandler*>(pObject);
                if (pHandler == nullptr) {
                    break;
                }

                bool bClaimed = false;
                // At Began, every handler is asked in turn. A non-swallowing claim lets later
                // handlers claim the same touch as well.
                if (uIndex == kCCTouchBegan) {
                    bClaimed = pHandler->getDelegate()->ccTouchBegan(pTouch, pEvent);
                    if (bClaimed) {
                        pHandler->getClaimedTouches()->addObject(pTouch);
                    }
                } else if (pHandler->getClaimedTouches()->containsObject(pTouch)) {
                    bClaimed = true;
                    switch (uIndex) {
                        case kCCTouchMoved:
                            pHandler->getDelegate()->ccTouchMoved(pTouch, pEvent);
                            break;
                        case kCCTouchEnded:
                            pHandler->getDelegate()->ccTouchEnded(pTouch, pEvent);
                            pHandler->getClaimedTouches()->removeObject(pTouch);
                            break;
                        case kCCTouchCancelled:
                            pHandler->getDelegate()->ccTouchCancelled(pTouch, pEvent);
                            pHandler->getClaimedTouches()->removeObject(pTouch);
                            break;
                        default:
                            break;
                    }
                }

                // For example, if a swallowing handler at priority -1 claims touch T, handlers at
                // 0 and above are never offered T, and the standard delegates get the batch
                // without it. Unclaimed touches keep going down the list.
                if (bClaimed && pHandler->isSwallowsTouches()) {
                    if (bNeedsMutableSet) {
                        pMutableTouches->removeObject(pTouch);
                    }
                    break;
                }
            }
        }
    }

    // When every touch was swallowed, the standard delegates are not called at all, rather than
    // being given an empty set.
    if (uStandardHandlersCount > 0 && pMutableTouches->count() > 0) {
        CCObject* pObject = nullptr;
        // Every standard handler receives the same set. Nothing is claimed or swallowed among
        // them, so an earlier one cannot hide touches from a later one.
        CCARRAY_FOREACH(pStandard, pObject) {
            auto* pHandler = static_cast<CCStandardTouchHandler*>(pObject);
            if (pHandler == nullptr) {
                break;
            }
            switch (uIndex) {
                case kCCTouchBegan:
                    pHandler->getDelegate()->ccTouchesBegan(pMutableTouches, pEvent);
                    break;
                case kCCTouchMoved:
                    pHandler->getDelegate()->ccTouchesMoved(pMutableTouches, pEvent);
                    break;
                case kCCTouchEnded:
                    pHandler->getDelegate()->ccTouchesEnded(pMutableTouches, pEvent);
                    break;
                case kCCTouchCancelled:
                    pHandler->getDelegate()->ccTouchesCancelled(pMutableTouches, pEvent);
                    break;
                default:
                    break;
            }
        }
    }

    // Only the copy is released here; the caller's set was never retained by this method.
    if (bNeedsMutableSet) {
        pMutableTouches->release();
    }
    // Releasing the snapshots drops their extra retain, so a handler removed during the batch may
    // be freed at this point.
    pTargeted->release();
    pStandard->release();

    // Registration changes made by the delegates during the batch take effect now, in the order
    // removals, additions, removal of everything.
    m_bLocked = false;
    if (m_bToRemove) {
        m_bToRemove = false;
        // Each queued delegate loses both its standard and its targeted handler, even if it only
        // asked through one kind.
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        }
        ccValueArrayRemoveAllValues(m_pHandlersToRemove);
    }

    if (m_bToAdd) {
        m_bToAdd = false;
        CCObject* pObject = nullptr;
        CCARRAY_FOREACH(m_pHandlersToAdd, pObject) {
            auto* pHandler = static_cast<CCTouchHandler*>(pObject);
            // The concrete type of each queued handler decides its list. insertHandlerByPriority
            // still skips a delegate that is already registered.
            if (dynamic_cast<CCTargetedTouchHandler*>(pHandler) != nullptr) {
                insertHandlerByPriority(pHandler, m_pTargetedHandlers);
            } else {
                insertHandlerByPriority(pHandler, m_pStandardHandlers);
            }
        }
        // Clearing the queue releases its hold. Inserted handlers stay alive through the main
        // arrays, and handlers that were skipped are freed.
        m_pHandlersToAdd->removeAllObjects();
    }

    if (m_bToQuit) {
        m_bToQuit = false;
        // Because this runs last, it removes even the handlers added by this batch's queue.
        forceRemoveAllDelegates();
    }
}

void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        // The this-> is needed because the parameter named touches hides the member function.
        // While dispatching is off, the batch is dropped without touching any claim set.
        this->touches(touches, pEvent, kCCTouchBegan);
    }
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, kCCTouchMoved);
    }
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, kCCTouchEnded);
    }
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, kCCTouchCancelled);
    }
}

}  // namespace engine
