#include "LifeCycleSchedule.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A soak's run as the bot makes it: steps of a given length, every event due at a step's start sent
// there, and each event taking time as the soak's do (a third of them a background stay of 1 to 60
// s, a third a resign of 2 s, the rest a memory warning of two frames). Returns the events sent over
// `playSeconds` of play. A schedule that answers one moment over and over, or whose clock of play
// stands still, fails here at twice the events or the steps a working one takes, not at the test's
// time limit.
int eventsOver(double mean, double stepSeconds, double playSeconds) {
    std::mt19937 random(7);
    LifeCycleSchedule schedule(mean, random);
    std::mt19937 eventRandom(11);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_real_distribution<double> away(1, 60);
    const long mostEvents = static_cast<long>(2 * playSeconds / mean) + 10;
    const long mostSteps = static_cast<long>(2 * playSeconds / stepSeconds) + 10;
    double now = 1000;
    schedule.start(now);
    int events = 0;
    for (long steps = 0; schedule.playedSeconds(now) < playSeconds; ++steps) {
        if (steps == mostSteps) {
            ADD_FAILURE() << steps << " steps of " << stepSeconds << " s played only " << schedule.playedSeconds(now)
                          << " s of " << playSeconds << " s: the clock of play does not move on with the steps";
            break;
        }
        while (schedule.due(now)) {
            if (events == mostEvents) {
                ADD_FAILURE() << events << " events in " << schedule.playedSeconds(now) << " s of play at a mean of "
                              << mean << " s: the moments do not move on as they are answered";
                return events;
            }
            const int which = kind(eventRandom);
            const double took = which == 0 ? away(eventRandom) : which == 1 ? 2.0 : 2.0 / 60;
            now += took;
            schedule.eventTook(took);
            ++events;
        }
        now += stepSeconds;
    }
    EXPECT_GT(schedule.eventSeconds(), 0);
    return events;
}

// The count over a long run is its time of play over the mean, within 5% (the count's own spread
// is 1%), however long the bot's steps and the events are: steps far shorter than the mean, as
// long as several means, and events that last ten times the mean.
TEST(LifeCycleScheduleTest, TheMeanHoldsOverThePlayWhateverTheStepsAndTheEvents) {
    struct Case {
        double mean;
        double step;
    };
    for (const Case& c : {Case{40, 0.7}, Case{10, 0.3}, Case{2, 0.7}, Case{2, 10}, Case{0.5, 1}}) {
        const double play = c.mean * 10000;
        const int events = eventsOver(c.mean, c.step, play);
        EXPECT_NEAR(events, 10000, 500) << "mean " << c.mean << " s, steps of " << c.step << " s";
    }
}

// The clock of play stands still while an event is under way, and each moment is answered once.
TEST(LifeCycleScheduleTest, EventsAreNotPlayAndEachMomentIsAnsweredOnce) {
    std::mt19937 random(3);
    LifeCycleSchedule schedule(1, random);
    schedule.start(50);
    EXPECT_DOUBLE_EQ(schedule.playedSeconds(60), 10);
    // About ten moments in ten seconds of play at a mean of one; a thousand answers at one moment
    // are a moment answered over and over.
    int due = 0;
    while (due < 1000 && schedule.due(60)) ++due;
    EXPECT_GT(due, 2);
    ASSERT_LT(due, 1000) << "the moments do not move on as they are answered";
    schedule.eventTook(400);
    EXPECT_DOUBLE_EQ(schedule.playedSeconds(460), 10);
    EXPECT_FALSE(schedule.due(460)) << "a background stay made moments due";
    EXPECT_DOUBLE_EQ(schedule.eventSeconds(), 400);
}

}  // namespace
