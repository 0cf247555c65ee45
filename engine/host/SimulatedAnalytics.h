// The analytics client of this host. It keeps what a real client would send to its service as
// lines of the services journal (service "analytics"): sessions, events with their attributes,
// labels and durations, and timed events with the time measured between their begin and end on
// the host clock. Its online configuration comes from the "onlineConfig" object of the
// "analytics" section of the services configuration; a fetch answers on a later main-queue drain,
// never inside the call that asked for it.
#pragma once

#include <jansson.h>

#include <map>
#include <optional>
#include <string>

namespace engine::host {

class SimulatedAnalytics {
public:
    static SimulatedAnalytics& shared();

    void setWrapper(const std::string& type, const std::string& version);
    // The key is journaled as its fingerprint, never in clear.
    void startWithAppKey(const std::string& appKey);
    void startWithAppKey(const std::string& appKey, long long reportPolicy, const std::string& channelId);
    void setCrashReportEnabled(bool enabled);
    void setLogEnabled(bool enabled);

    // One event. `attributes` is borrowed and may be null; `label` may be null; a negative
    // duration means none.
    void event(const std::string& eventId, json_t* attributes, const char* label, long long durationMs);

    // Timed events; the end records the milliseconds since the matching begin (when there was
    // one). A keyed event is told apart by its primary key.
    void beginEvent(const std::string& eventId, const char* label);
    void endEvent(const std::string& eventId, const char* label);
    void beginKeyedEvent(const std::string& eventId, const std::string& primaryKey, json_t* attributes);
    void endKeyedEvent(const std::string& eventId, const std::string& primaryKey);

    // Asks for the online configuration; the answer arrives on a later drain of the main queue.
    void updateOnlineConfig();
    // The online configuration value of a key as last received; nothing when the key has no value
    // (numbers and booleans are given as their text).
    std::optional<std::string> configParam(const std::string& key) const;

    void checkUpdate();

    // Forgets sessions, timed events and the received configuration (tests).
    void reset();

private:
    SimulatedAnalytics() = default;
    std::string timedKey(const std::string& eventId, const std::string& qualifier) const;
    void record(const char* call, json_t* args);  // takes the reference of args

    std::map<std::string, long long> timedStarts_;     // begin time (microseconds) by event key
    std::map<std::string, std::string> onlineConfig_;  // the values received last
    unsigned long fetchGeneration_ = 0;                // so reset() cancels a pending answer
};

}  // namespace engine::host
