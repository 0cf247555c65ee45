// When the soak's life-cycle events fall: at random moments of play, each gap drawn from an
// exponential distribution of the given mean, so the events form a Poisson process over the time the
// game is played and their count over a run is its time of play over the mean. The time an event
// itself takes (a stay in the background, a resign's wait) is not play: the clock of the moments
// stands still while one is under way, so the mean holds whatever the events take. Each moment is
// drawn from the one before it, not from when the bot looked: a bot step that outlasts several
// moments is given every one of them, one after another.
#pragma once

#include <random>

class LifeCycleSchedule {
public:
    // `random` is the bot's own source (not owned: it must outlive the schedule).
    LifeCycleSchedule(double meanSeconds, std::mt19937& random);

    // Starts the clock of play at virtual time `now` and draws the first moment.
    void start(double now);

    // Whether an event is due at virtual time `now`. Each moment is answered once: ask again until
    // the answer is no.
    bool due(double now);

    // The virtual seconds the event just sent took, which are not play.
    void eventTook(double seconds);

    // Virtual seconds of play from the start to `now`.
    double playedSeconds(double now) const;

    // Virtual seconds spent in events since the start.
    double eventSeconds() const { return m_eventSeconds; }

private:
    std::exponential_distribution<double> m_gap;
    std::mt19937& m_random;
    double m_start = 0;
    double m_eventSeconds = 0;
    double m_next = 0;  // the next moment, in seconds of play
};
