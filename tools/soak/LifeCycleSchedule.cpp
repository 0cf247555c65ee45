/*
 * Play time is the virtual time since start() minus the seconds passed to eventTook(). Each next
 * moment is the previous moment plus an exponential gap with rate one over the mean, so a late
 * check catches up one moment per call.
 */
#include "LifeCycleSchedule.h"

LifeCycleSchedule::LifeCycleSchedule(double meanSeconds, std::mt19937& random)
    : m_gap(1.0 / meanSeconds), m_random(random) {}

void LifeCycleSchedule::start(double now) {
    m_start = now;
    m_eventSeconds = 0;
    m_next = m_gap(m_random);
}

bool LifeCycleSchedule::due(double now) {
    if (playedSeconds(now) < m_next) {
        return false;
    }
    m_next += m_gap(m_random);
    return true;
}

void LifeCycleSchedule::eventTook(double seconds) {
    m_eventSeconds += seconds;
}

double LifeCycleSchedule::playedSeconds(double now) const {
    return now - m_start - m_eventSeconds;
}
