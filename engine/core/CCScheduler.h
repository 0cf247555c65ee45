// The per-frame heartbeat: per-target update callbacks in priority order and timed callbacks,
// both safe to add and remove from inside the callbacks they run.
#pragma once

#include "CCObject.h"
#include "CCTimer.h"

#include <climits>
#include <vector>

namespace engine {

class CCArray;

// The smallest priority: the director schedules the action manager with it, so actions advance
// before every other per-frame update.
constexpr int kCCPrioritySystem = INT_MIN;

namespace detail {
struct SchedulerListEntry;
struct SchedulerUpdateHashElement;
struct SchedulerTimerHashElement;
}  // namespace detail

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    // Multiplies every tick's dt; 1 by default.
    float getTimeScale() const { return m_fTimeScale; }
    void setTimeScale(float fTimeScale) { m_fTimeScale = fTimeScale; }

    // One frame: the update callbacks by priority (negative, zero, positive), then every timer.
    void update(float dt) override;

    // Schedules `pfnSelector` on `pTarget` every `fInterval` seconds, `repeat` times after the first
    // firing (kCCRepeatForever for ever), first after `delay` seconds. When the target already has
    // a timer for the selector only its interval changes. The target is retained while it has
    // timers; `bPaused` applies only to a target that has no timers yet.
    void scheduleSelector(ScheduleHandler pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                          float delay, bool bPaused);
    void scheduleSelector(ScheduleHandler pfnSelector, CCObject* pTarget, float fInterval, bool bPaused);
    void unscheduleSelector(ScheduleHandler pfnSelector, CCObject* pTarget);

    // Calls the target's update(dt) every frame. Lower priorities run first; equal priorities run
    // in the order they were scheduled. A target already scheduled keeps its priority.
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);
    void unscheduleUpdateForTarget(const CCObject* pTarget);

    void unscheduleAllForTarget(CCObject* pTarget);
    // Every timer, and every update callback whose priority is at least nMinPriority.
    void unscheduleAllWithMinPriority(int nMinPriority);
    // Everything, the action manager included.
    void unscheduleAll();

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);

private:
    void releaseTarget(CCObject* pTarget);
    void removeHashElement(detail::SchedulerTimerHashElement* pElement);
    void removeUpdateFromHash(detail::SchedulerListEntry* pEntry);
    void priorityIn(detail::SchedulerListEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused);
    void appendIn(detail::SchedulerListEntry** ppList, CCObject* pTarget, bool bPaused);

    float m_fTimeScale;
    detail::SchedulerListEntry* m_pUpdatesNegList;          // owned: priority < 0, ascending
    detail::SchedulerListEntry* m_pUpdates0List;            // owned: priority 0, in order of scheduling
    detail::SchedulerListEntry* m_pUpdatesPosList;          // owned: priority > 0, ascending
    detail::SchedulerUpdateHashElement* m_pHashForUpdates;  // owned; each retains its target
    detail::SchedulerTimerHashElement* m_pHashForTimers;    // owned; each retains its target
    detail::SchedulerTimerHashElement* m_pCurrentTarget;    // weak: the element whose timers are ticking
    bool m_bCurrentTargetSalvaged;                          // the current element lost its last timer while ticking
    bool m_bUpdateHashLocked;                   // true while update runs: update entries are only marked for deletion
    CCArray* m_pScriptHandlerEntries;           // retained; stays null (no script engine exists)
    std::vector<CCObject*> m_deferredReleases;  // targets let go during a tick, released when it ends
};

}  // namespace engine
