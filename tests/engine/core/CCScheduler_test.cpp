// The scheduler's update order, timer arithmetic and registrations changed from inside callbacks.
#include "CCScheduler.h"

#include "CCAction.h"
#include "CCActionManager.h"
#include "CCNode.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Wraps a hook so that it runs on the first call only; the hook stays in place, since clearing
// it from inside itself would destroy the running closure.
std::function<void()> once(std::function<void()> hook) {
    return [hook, done = false]() mutable {
        if (!done) {
            done = true;
            hook();
        }
    };
}

// A target that writes its per-frame updates and timer firings into a shared log, and can run a
// hook from inside either callback.
class Recorder : public CCObject {
public:
    Recorder(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}

    void update(float dt) override {
        m_log->push_back(m_name);
        updates.push_back(dt);
        if (onUpdate) onUpdate();
    }
    void tick(float elapsed) {
        m_log->push_back(m_name + ".tick");
        fires.push_back(elapsed);
        if (onTick) onTick();
    }
    void tock(float elapsed) {
        m_log->push_back(m_name + ".tock");
        if (onTock) onTock();
    }
    void third(float elapsed) { m_log->push_back(m_name + ".third"); }

    std::vector<float> updates;
    std::vector<float> fires;
    std::function<void()> onUpdate;
    std::function<void()> onTick;
    std::function<void()> onTock;

private:
    std::string m_name;
    Log* m_log;
};

const ScheduleHandler kTick = static_cast<ScheduleHandler>(&Recorder::tick);
const ScheduleHandler kTock = static_cast<ScheduleHandler>(&Recorder::tock);
const ScheduleHandler kThird = static_cast<ScheduleHandler>(&Recorder::third);

// An action that writes each step into the log; it never finishes.
class LoggingAction : public CCAction {
public:
    explicit LoggingAction(Log* log) : m_log(log) {}
    void step(float dt) override { m_log->push_back("action"); }
    bool isDone() override { return false; }

private:
    Log* m_log;
};

class SchedulerTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        scheduler = director->getScheduler();
    }
    void TearDown() override {
        scheduler->unscheduleAll();
        for (Recorder* r : recorders) r->release();
        EngineWorld::TearDown();
    }
    Recorder* make(const std::string& name) {
        recorders.push_back(new Recorder(name, &log));
        return recorders.back();
    }
    void tick(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) scheduler->update(dt);
    }

    CCScheduler* scheduler = nullptr;
    Log log;
    std::vector<Recorder*> recorders;
};

TEST_F(SchedulerTest, UpdatesRunByPriorityWithTheActionManagerFirst) {
    auto* node = new CCNode();
    auto* action = new LoggingAction(&log);
    director->getActionManager()->addAction(action, node, false);

    // Scheduled in this order; equal priorities keep the order of scheduling.
    const std::vector<std::pair<const char*, int>> registrations = {{"A", 5},  {"B", 5}, {"C", -1}, {"D", 0},
                                                                    {"E", -1}, {"F", 2}, {"G", 0},  {"H", -100}};
    for (const auto& [name, priority] : registrations) {
        scheduler->scheduleUpdateForTarget(make(name), priority, false);
    }

    tick(1.0f / 60);
    EXPECT_EQ(log, (Log{"action", "H", "C", "E", "D", "G", "F", "A", "B"}));

    director->getActionManager()->removeAllActionsFromTarget(node);
    action->release();
    node->release();
}

TEST_F(SchedulerTest, SchedulingRetainsTheTargetUntilUnscheduled) {
    Recorder* r = make("r");
    scheduler->scheduleUpdateForTarget(r, 0, false);
    scheduler->scheduleSelector(kTick, r, 0.0f, false);
    EXPECT_EQ(r->retainCount(), 3u);

    scheduler->unscheduleSelector(kTick, r);
    EXPECT_EQ(r->retainCount(), 2u);
    scheduler->unscheduleUpdateForTarget(r);
    EXPECT_EQ(r->retainCount(), 1u);
}

struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int ticks;
    std::vector<int> firingTicks;  // 1-based
};

class TimerArithmetic : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerArithmetic, FiresOnTheExpectedTicks) {
    const TimerCase& c = GetParam();
    Recorder* r = make("r");
    std::vector<int> fired;
    int current = 0;
    r->onTick = [&] { fired.push_back(current); };
    scheduler->scheduleSelector(kTick, r, c.interval, c.repeat, c.delay, false);
    for (current = 1; current <= c.ticks; ++current) tick(c.dt);
    EXPECT_EQ(fired, c.firingTicks);
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerArithmetic,
                         ::testing::Values(
                             // The first tick only starts the clock.
                             TimerCase{"EveryTick", 0.0f, kCCRepeatForever, 0.0f, 0.25f, 5, {2, 3, 4, 5}},
                             // 0.4 + 0.4 + 0.4 reaches 1 on the fourth tick; the surplus is dropped.
                             TimerCase{"IntervalDropsSurplus", 1.0f, kCCRepeatForever, 0.0f, 0.4f, 10, {4, 7, 10}},
                             TimerCase{"RepeatTwoFiresThreeTimes", 0.5f, 2, 0.0f, 0.5f, 10, {2, 3, 4}},
                             TimerCase{"RepeatZeroFiresOnce", 0.0f, 0, 0.0f, 0.5f, 6, {2}},
                             // 0.375 + 0.375 passes the delay with 0.25 left over, which counts toward the interval.
                             TimerCase{"DelayCarriesItsSurplus", 1.0f, 3, 0.5f, 0.375f, 14, {3, 5, 8, 11}},
                             // Run for ever with a delay: the delayed firing, then every interval.
                             TimerCase{"ForeverAfterDelay", 0.5f, kCCRepeatForever, 1.0f, 0.5f, 7, {3, 4, 5, 6, 7}}),
                         [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TimerPassesTheAccumulatedTime) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 1.0f, false);
    tick(0.4f, 4);
    ASSERT_EQ(r->fires.size(), 1u);
    EXPECT_FLOAT_EQ(r->fires[0], 0.4f + 0.4f + 0.4f);

    Recorder* every = make("every");
    scheduler->scheduleSelector(kTick, every, 0.0f, false);
    tick(0.125f, 3);
    EXPECT_EQ(every->fires, (std::vector<float>{0.125f, 0.125f}));
}

TEST_F(SchedulerTest, DelayedFiringKeepsTheSurplus) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 1.0f, 1, 0.5f, false);
    tick(0.3f, 3);
    ASSERT_EQ(r->fires.size(), 1u);
    EXPECT_EQ(r->fires[0], 0.3f + 0.3f);

    // The surplus of about 0.1 starts the interval, in the same single-precision steps.
    float expected = (0.3f + 0.3f) - 0.5f;
    int ticks = 0;
    do {
        expected += 0.3f;
        ++ticks;
    } while (expected < 1.0f);
    tick(0.3f, ticks - 1);
    EXPECT_EQ(r->fires.size(), 1u);
    tick(0.3f);
    ASSERT_EQ(r->fires.size(), 2u);
    EXPECT_EQ(r->fires[1], expected);
}

TEST_F(SchedulerTest, LimitedTimerLeavesAndReleasesItsTarget) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 0.0f, 2, 0.0f, false);
    EXPECT_EQ(r->retainCount(), 2u);
    tick(0.1f, 10);
    EXPECT_EQ(r->fires.size(), 3u);
    EXPECT_EQ(r->retainCount(), 1u);
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 1.0f, 1, 0.0f, false);
    tick(0.25f, 3);  // elapsed 0.5
    // A new repeat, delay and paused state are ignored; elapsed keeps counting.
    scheduler->scheduleSelector(kTick, r, 0.5f, 10, 5.0f, true);
    tick(0.25f);
    EXPECT_EQ(r->fires.size(), 1u);
    tick(0.25f, 2);
    tick(0.25f, 10);
    EXPECT_EQ(r->fires.size(), 2u);  // still repeat 1
    EXPECT_EQ(r->retainCount(), 1u);
}

TEST_F(SchedulerTest, TimerUnschedulingItselfLetsTheNextTimerRun) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 0.0f, false);
    scheduler->scheduleSelector(kTock, r, 0.0f, false);
    // The timer goes on with its own bookkeeping after the callback returns; the sanitizer would
    // report it had the timer been freed inside the callback.
    r->onTick = [&] { scheduler->unscheduleSelector(kTick, r); };
    tick(0.1f, 3);
    EXPECT_EQ(log, (Log{"r.tick", "r.tock", "r.tock"}));
}

TEST_F(SchedulerTest, RemovingAnEarlierTimerDoesNotSkipTheNextOne) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 0.0f, false);
    scheduler->scheduleSelector(kTock, r, 0.0f, false);
    scheduler->scheduleSelector(kThird, r, 0.0f, false);
    r->onTock = [&] { scheduler->unscheduleSelector(kTick, r); };
    tick(0.1f, 2);
    EXPECT_EQ(log, (Log{"r.tick", "r.tock", "r.third"}));
}

TEST_F(SchedulerTest, TargetUnschedulingEverythingOfItselfFromItsTimer) {
    Recorder* r = make("r");
    Recorder* next = make("next");
    scheduler->scheduleSelector(kTick, r, 0.0f, false);
    scheduler->scheduleSelector(kTock, r, 0.0f, false);
    scheduler->scheduleUpdateForTarget(r, 0, false);
    scheduler->scheduleSelector(kTick, next, 0.0f, false);
    r->onTick = [&] {
        scheduler->unscheduleAllForTarget(r);
        // Its timer element is kept until its turn ends, its update entry until the tick ends.
        EXPECT_EQ(r->retainCount(), 3u);
    };
    tick(0.1f, 3);
    EXPECT_EQ(log, (Log{"r", "r", "r.tick", "next.tick", "next.tick"}));
    EXPECT_EQ(r->retainCount(), 1u);
}

TEST_F(SchedulerTest, TimerAddedDuringItsTargetsTickRunsInTheSameTick) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 0.0f, false);
    tick(0.1f);  // starts the clock of tick
    r->onTick = once([&] { scheduler->scheduleSelector(kTock, r, 0.0f, false); });
    tick(0.1f);
    // The new timer is appended behind the running one and takes its first (clock-starting) tick.
    tick(0.1f);
    EXPECT_EQ(log, (Log{"r.tick", "r.tick", "r.tock"}));
}

TEST_F(SchedulerTest, UpdateUnschedulingALaterTargetSkipsItAndFreesItAtTheEnd) {
    Recorder* a = make("A");
    Recorder* b = make("B");
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(b);
        EXPECT_EQ(b->retainCount(), 2u);  // only marked while the tick runs
    };
    tick(0.1f);
    EXPECT_EQ(log, (Log{"A"}));
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(SchedulerTest, RescheduleDuringTheTickKeepsTheOldPriority) {
    Recorder* a = make("A");
    Recorder* b = make("B");
    scheduler->scheduleUpdateForTarget(b, -1, false);
    scheduler->scheduleUpdateForTarget(a, 3, false);
    a->onUpdate = once([&] {
        scheduler->unscheduleUpdateForTarget(a);
        scheduler->scheduleUpdateForTarget(a, -5, false);
    });
    tick(0.1f, 2);
    EXPECT_EQ(log, (Log{"B", "A", "B", "A"}));
    EXPECT_EQ(a->retainCount(), 2u);
}

TEST_F(SchedulerTest, UpdateScheduledDuringTheTick) {
    Recorder* a = make("A");
    Recorder* b = make("B");
    Recorder* c = make("C");
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    // B is the last entry when it runs, so an entry appended then waits for the next tick; one
    // inserted into a list not walked yet runs in this tick.
    Recorder* late = make("late");
    b->onUpdate = once([&] {
        scheduler->scheduleUpdateForTarget(late, 0, false);
        scheduler->scheduleUpdateForTarget(c, 1, false);
    });
    tick(0.1f, 2);
    EXPECT_EQ(log, (Log{"A", "B", "C", "A", "B", "late", "C"}));
}

TEST_F(SchedulerTest, PauseFreezesTimersAndUpdates) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 1.0f, false);
    scheduler->scheduleUpdateForTarget(r, 0, false);
    tick(0.25f, 3);  // elapsed 0.5
    scheduler->pauseTarget(r);
    tick(0.25f, 10);
    EXPECT_TRUE(r->fires.empty());
    EXPECT_EQ(r->updates.size(), 3u);

    scheduler->resumeTarget(r);
    tick(0.25f);
    EXPECT_TRUE(r->fires.empty());
    tick(0.25f);
    ASSERT_EQ(r->fires.size(), 1u);
    EXPECT_FLOAT_EQ(r->fires[0], 1.0f);
}

TEST_F(SchedulerTest, PausedArgumentAppliesToANewTargetOnly) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(kTick, r, 0.0f, true);
    scheduler->scheduleSelector(kTock, r, 0.0f, false);  // the element stays paused
    scheduler->scheduleUpdateForTarget(r, 0, true);
    tick(0.1f, 3);
    EXPECT_TRUE(log.empty());
    scheduler->resumeTarget(r);
    tick(0.1f, 2);
    EXPECT_EQ(log, (Log{"r", "r", "r.tick", "r.tock"}));
}

TEST_F(SchedulerTest, TimeScaleMultipliesTheDelta) {
    Recorder* r = make("r");
    scheduler->scheduleUpdateForTarget(r, 0, false);
    scheduler->setTimeScale(0.5f);
    tick(0.25f);
    EXPECT_EQ(r->updates, (std::vector<float>{0.125f}));
}

TEST_F(SchedulerTest, UnscheduleWithMinPriorityKeepsLowerPriorities) {
    auto* node = new CCNode();
    auto* action = new LoggingAction(&log);
    director->getActionManager()->addAction(action, node, false);

    Recorder* neg = make("neg");
    Recorder* zero = make("zero");
    Recorder* pos = make("pos");
    Recorder* timed = make("timed");
    scheduler->scheduleUpdateForTarget(neg, -3, false);
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(pos, 4, false);
    scheduler->scheduleSelector(kTick, timed, 0.0f, false);

    scheduler->unscheduleAllWithMinPriority(0);
    tick(0.1f, 2);
    EXPECT_EQ(log, (Log{"action", "neg", "action", "neg"}));

    // Everything, the action manager included.
    log.clear();
    scheduler->unscheduleAll();
    tick(0.1f);
    EXPECT_TRUE(log.empty());
    for (Recorder* r : recorders) EXPECT_EQ(r->retainCount(), 1u);

    director->getActionManager()->removeAllActionsFromTarget(node);
    action->release();
    node->release();
}

TEST_F(SchedulerTest, NullArgumentsChangeNothing) {
    Recorder* r = make("r");
    scheduler->scheduleSelector(nullptr, r, 0.0f, false);
    scheduler->scheduleSelector(kTick, nullptr, 0.0f, false);
    scheduler->scheduleUpdateForTarget(nullptr, 0, false);
    scheduler->unscheduleSelector(nullptr, r);
    scheduler->unscheduleSelector(kTick, nullptr);
    scheduler->unscheduleUpdateForTarget(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unscheduleUpdateForTarget(r);  // never scheduled
    tick(0.1f, 2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(r->retainCount(), 1u);
}

}  // namespace
}  // namespace engine
