// Update lists by priority and timer elements per target. Registrations may change while update
// runs: update entries are only marked for deletion then, and a timer or element that is being
// ticked is salvaged (kept alive) until its tick returns.
#include "CCScheduler.h"

#include "CCArray.h"
#include "ccMacros.h"

#include <uthash.h>
#include <utlist.h>

#include <cstdlib>
#include <vector>

namespace engine {
namespace detail {

// One per-frame update registration, linked into one of the three priority lists. The lists are
// doubly linked with the head's prev pointing at the tail.
struct SchedulerListEntry {
    SchedulerListEntry* prev;
    SchedulerListEntry* next;
    CCObject* target;  // weak: retained by the update hash element
    int priority;
    bool paused;
    bool markedForDeletion;  // unscheduled during a tick; removed when the tick ends
};

struct SchedulerUpdateHashElement {
    SchedulerListEntry** list;  // the list that holds the entry
    SchedulerListEntry* entry;
    CCObject* target;  // retained by the scheduler
    UT_hash_handle hh;
};

struct SchedulerTimerHashElement {
    ccArray* timers;            // owned; made on first use, capacity 10
    CCObject* target;           // retained by the scheduler
    int timerIndex;             // position of the timer being ticked
    CCTimer* currentTimer;      // weak
    bool currentTimerSalvaged;  // the running timer was unscheduled; it is released when its tick returns
    bool paused;
    UT_hash_handle hh;
};

}  // namespace detail

using detail::SchedulerListEntry;
using detail::SchedulerTimerHashElement;
using detail::SchedulerUpdateHashElement;

namespace {

// Retains every target it is given, so a walk over registrations survives targets whose release
// tears down other registrations.
class TargetSnapshot {
public:
    ~TargetSnapshot() {
        for (CCObject* pTarget : m_targets) pTarget->release();
    }
    void add(CCObject* pTarget) {
        pTarget->retain();
        m_targets.push_back(pTarget);
    }
    const std::vector<CCObject*>& targets() const { return m_targets; }

private:
    std::vector<CCObject*> m_targets;
};

}  // namespace

CCScheduler::CCScheduler()
    : m_fTimeScale(1.0f),
      m_pUpdatesNegList(nullptr),
      m_pUpdates0List(nullptr),
      m_pUpdatesPosList(nullptr),
      m_pHashForUpdates(nullptr),
      m_pHashForTimers(nullptr),
      m_pCurrentTarget(nullptr),
      m_bCurrentTargetSalvaged(false),
      m_bUpdateHashLocked(false),
      m_pScriptHandlerEntries(nullptr) {}

CCScheduler::~CCScheduler() {
    unscheduleAll();
    CC_SAFE_RELEASE(m_pScriptHandlerEntries);
}

void CCScheduler::releaseTarget(CCObject* pTarget) {
    // A target's destructor may unschedule other targets; during a tick that would free elements
    // the tick is still walking, so the release waits until the tick has ended.
    if (m_bUpdateHashLocked) {
        m_deferredReleases.push_back(pTarget);
    } else {
        pTarget->release();
    }
}

void CCScheduler::removeHashElement(SchedulerTimerHashElement* pElement) {
    CCObject* pTarget = pElement->target;
    ccArrayFree(pElement->timers);
    HASH_DEL(m_pHashForTimers, pElement);
    std::free(pElement);
    releaseTarget(pTarget);
}

void CCScheduler::scheduleSelector(ScheduleHandler pfnSelector, CCObject* pTarget, float fInterval, bool bPaused) {
    scheduleSelector(pfnSelector, pTarget, fInterval, kCCRepeatForever, 0.0f, bPaused);
}

void CCScheduler::scheduleSelector(ScheduleHandler pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                                   float delay, bool bPaused) {
    CC_FAIL_IF_VOID(pfnSelector == nullptr || pTarget == nullptr,
                    "a timer needs a selector and a target (target %p); nothing scheduled",
                    static_cast<void*>(pTarget));

    SchedulerTimerHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement == nullptr) {
        pElement = static_cast<SchedulerTimerHashElement*>(std::calloc(1, sizeof(SchedulerTimerHashElement)));
        pElement->target = pTarget;
        pTarget->retain();
        HASH_ADD_PTR(m_pHashForTimers, target, pElement);
        // Only a new element takes the paused state; an existing one keeps its own.
        pElement->paused = bPaused;
    }

    if (pElement->timers == nullptr) {
        pElement->timers = ccArrayNew(10);
    } else {
        for (unsigned int i = 0; i < pElement->timers->num; ++i) {
            CCTimer* pTimer = static_cast<CCTimer*>(pElement->timers->arr[i]);
            if (pTimer->getSelector() == pfnSelector) {
                pTimer->setInterval(fInterval);
                return;
            }
        }
        ccArrayEnsureExtraCapacity(pElement->timers, 1);
    }

    CCTimer* pTimer = new CCTimer();
    pTimer->initWithTarget(pTarget, pfnSelector, fInterval, repeat, delay);
    ccArrayAppendObject(pElement->timers, pTimer);
    pTimer->release();  // the array owns it
}

void CCScheduler::unscheduleSelector(ScheduleHandler pfnSelector, CCObject* pTarget) {
    if (pfnSelector == nullptr || pTarget == nullptr) {
        return;
    }
    SchedulerTimerHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement == nullptr || pElement->timers == nullptr) {
        return;
    }

    for (unsigned int i = 0; i < pElement->timers->num; ++i) {
        CCTimer* pTimer = static_cast<CCTimer*>(pElement->timers->arr[i]);
        if (pTimer->getSelector() != pfnSelector) {
            continue;
        }
        if (pTimer == pElement->currentTimer && !pElement->currentTimerSalvaged) {
            // It is running now: keep it alive until its own update returns.
            pElement->currentTimer->retain();
            pElement->currentTimerSalvaged = true;
        }
        ccArrayRemoveObjectAtIndex(pElement->timers, i, true);

        // Keeps the running loop from skipping the timer that moved into this place.
        if (pElement->timerIndex >= static_cast<int>(i)) {
            --pElement->timerIndex;
        }

        if (pElement->timers->num == 0) {
            if (m_pCurrentTarget == pElement) {
                m_bCurrentTargetSalvaged = true;
            } else {
                removeHashElement(pElement);
            }
        }
        return;
    }
}

void CCScheduler::priorityIn(SchedulerListEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused) {
    auto* pEntry = static_cast<SchedulerListEntry*>(std::calloc(1, sizeof(SchedulerListEntry)));
    pEntry->target = pTarget;
    pEntry->priority = nPriority;
    pEntry->paused = bPaused;
    pEntry->markedForDeletion = false;

    // Before the first entry of strictly greater priority, so after entries of equal priority.
    SchedulerListEntry* pElement = nullptr;
    bool bInserted = false;
    DL_FOREACH(*ppList, pElement) {
        if (nPriority < pElement->priority) {
            DL_PREPEND_ELEM(*ppList, pElement, pEntry);
            bInserted = true;
            break;
        }
    }
    if (!bInserted) {
        DL_APPEND(*ppList, pEntry);
    }

    auto* pHashElement = static_cast<SchedulerUpdateHashElement*>(std::calloc(1, sizeof(SchedulerUpdateHashElement)));
    pHashElement->target = pTarget;
    pTarget->retain();
    pHashElement->list = ppList;
    pHashElement->entry = pEntry;
    HASH_ADD_PTR(m_pHashForUpdates, target, pHashElement);
}

void CCScheduler::appendIn(SchedulerListEntry** ppList, CCObject* pTarget, bool bPaused) {
    auto* pEntry = static_cast<SchedulerListEntry*>(std::calloc(1, sizeof(SchedulerListEntry)));
    pEntry->target = pTarget;
    pEntry->paused = bPaused;
    pEntry->markedForDeletion = false;
    DL_APPEND(*ppList, pEntry);

    auto* pHashElement = static_cast<SchedulerUpdateHashElement*>(std::calloc(1, sizeof(SchedulerUpdateHashElement)));
    pHashElement->target = pTarget;
    pTarget->retain();
    pHashElement->list = ppList;
    pHashElement->entry = pEntry;
    HASH_ADD_PTR(m_pHashForUpdates, target, pHashElement);
}

void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused) {
    CC_FAIL_IF_VOID(pTarget == nullptr, "cannot schedule the update of a null target");

    SchedulerUpdateHashElement* pHashElement = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pHashElement);
    if (pHashElement != nullptr) {
        // Scheduled again before the tick that would have removed it: it stays, with its old
        // priority and paused state.
        pHashElement->entry->markedForDeletion = false;
        return;
    }

    if (nPriority == 0) {
        appendIn(&m_pUpdates0List, pTarget, bPaused);
    } else if (nPriority < 0) {
        priorityIn(&m_pUpdatesNegList, pTarget, nPriority, bPaused);
    } else {
        priorityIn(&m_pUpdatesPosList, pTarget, nPriority, bPaused);
    }
}

void CCScheduler::removeUpdateFromHash(SchedulerListEntry* pEntry) {
    SchedulerUpdateHashElement* pElement = nullptr;
    CCObject* pKey = pEntry->target;
    HASH_FIND_PTR(m_pHashForUpdates, &pKey, pElement);
    if (pElement == nullptr) {
        return;
    }
    DL_DELETE(*pElement->list, pElement->entry);
    std::free(pElement->entry);
    CCObject* pTarget = pElement->target;
    HASH_DEL(m_pHashForUpdates, pElement);
    std::free(pElement);
    releaseTarget(pTarget);
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget) {
    if (pTarget == nullptr) {
        return;
    }
    SchedulerUpdateHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElement);
    if (pElement == nullptr) {
        return;
    }
    if (m_bUpdateHashLocked) {
        pElement->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(pElement->entry);
    }
}

void CCScheduler::unscheduleAllForTarget(CCObject* pTarget) {
    if (pTarget == nullptr) {
        return;
    }
    // When the target has an update entry, that entry's reference keeps it alive past the timer
    // element's release; otherwise the pointer is only used as a hash key from here on.
    SchedulerTimerHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement != nullptr) {
        if (pElement->timers != nullptr) {
            if (pElement->currentTimer != nullptr && !pElement->currentTimerSalvaged &&
                ccArrayContainsObject(pElement->timers, pElement->currentTimer)) {
                pElement->currentTimer->retain();
                pElement->currentTimerSalvaged = true;
            }
            ccArrayRemoveAllObjects(pElement->timers);
        }
        if (m_pCurrentTarget == pElement) {
            m_bCurrentTargetSalvaged = true;
        } else {
            removeHashElement(pElement);
        }
    }

    unscheduleUpdateForTarget(pTarget);
}

void CCScheduler::unscheduleAllWithMinPriority(int nMinPriority) {
    TargetSnapshot timerTargets;
    for (SchedulerTimerHashElement* pElement = m_pHashForTimers; pElement != nullptr;
         pElement = static_cast<SchedulerTimerHashElement*>(pElement->hh.next)) {
        timerTargets.add(pElement->target);
    }
    for (CCObject* pTarget : timerTargets.targets()) {
        unscheduleAllForTarget(pTarget);
    }

    TargetSnapshot updateTargets;
    SchedulerListEntry* pEntry = nullptr;
    if (nMinPriority < 0) {
        DL_FOREACH(m_pUpdatesNegList, pEntry) {
            if (pEntry->priority >= nMinPriority) updateTargets.add(pEntry->target);
        }
    }
    if (nMinPriority <= 0) {
        DL_FOREACH(m_pUpdates0List, pEntry) {
            updateTargets.add(pEntry->target);
        }
    }
    DL_FOREACH(m_pUpdatesPosList, pEntry) {
        if (pEntry->priority >= nMinPriority) updateTargets.add(pEntry->target);
    }
    for (CCObject* pTarget : updateTargets.targets()) {
        unscheduleUpdateForTarget(pTarget);
    }

    if (m_pScriptHandlerEntries != nullptr) {
        m_pScriptHandlerEntries->removeAllObjects();
    }
}

void CCScheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(kCCPrioritySystem);
}

void CCScheduler::pauseTarget(CCObject* pTarget) {
    CC_FAIL_IF_VOID(pTarget == nullptr, "cannot pause a null target");
    SchedulerTimerHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement != nullptr) {
        pElement->paused = true;
    }
    SchedulerUpdateHashElement* pUpdate = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pUpdate);
    if (pUpdate != nullptr) {
        pUpdate->entry->paused = true;
    }
}

void CCScheduler::resumeTarget(CCObject* pTarget) {
    CC_FAIL_IF_VOID(pTarget == nullptr, "cannot resume a null target");
    SchedulerTimerHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement != nullptr) {
        pElement->paused = false;
    }
    SchedulerUpdateHashElement* pUpdate = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pUpdate);
    if (pUpdate != nullptr) {
        pUpdate->entry->paused = false;
    }
}

void CCScheduler::update(float dt) {
    m_bUpdateHashLocked = true;
    if (m_fTimeScale != 1.0f) {
        dt *= m_fTimeScale;
    }

    // Update callbacks. The next entry is read before each call; entries unscheduled meanwhile
    // are only marked, so the walk never meets a freed entry.
    SchedulerListEntry* pEntry = nullptr;
    SchedulerListEntry* pNext = nullptr;
    for (SchedulerListEntry** ppList : {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList}) {
        DL_FOREACH_SAFE(*ppList, pEntry, pNext) {
            if (!pEntry->paused && !pEntry->markedForDeletion) {
                pEntry->target->update(dt);
            }
        }
    }

    // Timers, element by element in the order their targets were first scheduled.
    for (SchedulerTimerHashElement* pElement = m_pHashForTimers; pElement != nullptr;) {
        m_pCurrentTarget = pElement;
        m_bCurrentTargetSalvaged = false;

        if (!pElement->paused && pElement->timers != nullptr) {
            // The count is read again before every timer: callbacks may add and remove timers.
            for (pElement->timerIndex = 0; pElement->timerIndex < static_cast<int>(pElement->timers->num);
                 ++pElement->timerIndex) {
                pElement->currentTimer = static_cast<CCTimer*>(pElement->timers->arr[pElement->timerIndex]);
                pElement->currentTimerSalvaged = false;
                pElement->currentTimer->update(dt);
                if (pElement->currentTimerSalvaged) {
                    // It was unscheduled during its own tick and only this reference is left.
                    pElement->currentTimer->release();
                }
                pElement->currentTimer = nullptr;
            }
        }

        SchedulerTimerHashElement* pNextElement = static_cast<SchedulerTimerHashElement*>(pElement->hh.next);
        if (m_bCurrentTargetSalvaged && (pElement->timers == nullptr || pElement->timers->num == 0)) {
            removeHashElement(pElement);
        }
        pElement = pNextElement;
    }

    // Entries unscheduled during this tick.
    for (SchedulerListEntry** ppList : {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList}) {
        DL_FOREACH_SAFE(*ppList, pEntry, pNext) {
            if (pEntry->markedForDeletion) {
                removeUpdateFromHash(pEntry);
            }
        }
    }

    m_bUpdateHashLocked = false;
    m_pCurrentTarget = nullptr;

    std::vector<CCObject*> released;
    released.swap(m_deferredReleases);
    for (CCObject* pTarget : released) {
        pTarget->release();
    }
}

}  // namespace engine
