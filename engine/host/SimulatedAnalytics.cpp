// The analytics client of this host: journal lines and configured online values.
#include "SimulatedAnalytics.h"

#include "HostClock.h"
#include "HostMainQueue.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"

#include <cstdio>

namespace engine::host {
namespace {

// Both the journal's service name and the configuration section this client reads.
constexpr const char* kService = "analytics";

// Adds "label" only when one is given and returns the same object, so calls can be chained inside
// record(...).
json_t* withLabel(json_t* args, const char* label) {
    if (label != nullptr) {
        json_object_set_new(args, "label", json_string(label));
    }
    return args;
}

}  // namespace

// One client for the process; the function-local static lives until exit, which the capture of
// this in updateOnlineConfig points at.
SimulatedAnalytics& SimulatedAnalytics::shared() {
    static SimulatedAnalytics client;
    return client;
}

// Takes ownership of args: the journal keeps its own deep copy, then this reference is dropped.
// Null args are journaled as an empty object, and json_decref ignores null.
void SimulatedAnalytics::record(const char* call, json_t* args) {
    ServicesJournal::record(kService, call, args);
    json_decref(args);
}

void SimulatedAnalytics::setWrapper(const std::string& type, const std::string& version) {
    record("setWrapper", json_pack("{s:s, s:s}", "type", type.c_str(), "version", version.c_str()));
}

void SimulatedAnalytics::startWithAppKey(const std::string& appKey) {
    // The key is never written as given, only its fingerprint, so two sessions can be compared
    // without the journal holding the key.
    record("startSession", json_pack("{s:s}", "appKey", ServicesJournal::fingerprint(appKey).c_str()));
}

void SimulatedAnalytics::startWithAppKey(const std::string& appKey, long long reportPolicy,
                                         const std::string& channelId) {
    // The "I" format reads a json_int_t, hence the cast of reportPolicy.
    record("startSession",
           json_pack("{s:s, s:I, s:s}", "appKey", ServicesJournal::fingerprint(appKey).c_str(), "reportPolicy",
                     static_cast<json_int_t>(reportPolicy), "channelId", channelId.c_str()));
}

void SimulatedAnalytics::setCrashReportEnabled(bool enabled) {
    record("setCrashReportEnabled", json_pack("{s:b}", "enabled", enabled));
}

void SimulatedAnalytics::setLogEnabled(bool enabled) {
    record("setLogEnabled", json_pack("{s:b}", "enabled", enabled));
}

// A negative durationMs means none: -1 leaves the key out. The attributes are deep-copied, so the
// caller keeps its own.
void SimulatedAnalytics::event(const std::string& eventId, json_t* attributes, const char* label,
                               long long durationMs) {
    json_t* args = json_pack("{s:s}", "eventId", eventId.c_str());
    if (attributes != nullptr) {
        json_object_set_new(args, "attributes", json_deep_copy(attributes));
    }
    withLabel(args, label);
    if (durationMs >= 0) {
        json_object_set_new(args, "durationMs", json_integer(static_cast<json_int_t>(durationMs)));
    }
    record("event", args);
}

// Joins id and qualifier so that a begin and an end with the same id and label meet; a null label
// counts as the empty text in both.
std::string SimulatedAnalytics::timedKey(const std::string& eventId, const std::string& qualifier) const {
    // The unit separator cannot appear in the texts the game sends.
    return eventId + '\x1f' + qualifier;
}

void SimulatedAnalytics::beginEvent(const std::string& eventId, const char* label) {
    // A second begin before the end overwrites the start, so the duration runs from the latest
    // begin.
    timedStarts_[timedKey(eventId, label != nullptr ? label : "")] = clock().nowMicroseconds();
    record("beginEvent", withLabel(json_pack("{s:s}", "eventId", eventId.c_str()), label));
}

void SimulatedAnalytics::endEvent(const std::string& eventId, const char* label) {
    json_t* args = withLabel(json_pack("{s:s}", "eventId", eventId.c_str()), label);
    auto it = timedStarts_.find(timedKey(eventId, label != nullptr ? label : ""));
    if (it != timedStarts_.end()) {
        // Microseconds are truncated to milliseconds: 1,999,999 µs becomes 1999 ms. An end with no
        // matching begin is journaled without durationMs.
        const long long ms = (clock().nowMicroseconds() - it->second) / 1000;
        json_object_set_new(args, "durationMs", json_integer(static_cast<json_int_t>(ms)));
        timedStarts_.erase(it);
    }
    record("endEvent", args);
}

void SimulatedAnalytics::beginKeyedEvent(const std::string& eventId, const std::string& primaryKey,
                                         json_t* attributes) {
    // Keyed starts use "key:" followed by the primary key as the qualifier, in the same map as
    // labelled starts.
    timedStarts_[timedKey(eventId, "key:" + primaryKey)] = clock().nowMicroseconds();
    json_t* args = json_pack("{s:s, s:s}", "eventId", eventId.c_str(), "primaryKey", primaryKey.c_str());
    if (attributes != nullptr) {
        json_object_set_new(args, "attributes", json_deep_copy(attributes));
    }
    record("beginKeyedEvent", args);
}

void SimulatedAnalytics::endKeyedEvent(const std::string& eventId, const std::string& primaryKey) {
    json_t* args = json_pack("{s:s, s:s}", "eventId", eventId.c_str(), "primaryKey", primaryKey.c_str());
    auto it = timedStarts_.find(timedKey(eventId, "key:" + primaryKey));
    if (it != timedStarts_.end()) {
        const long long ms = (clock().nowMicroseconds() - it->second) / 1000;
        json_object_set_new(args, "durationMs", json_integer(static_cast<json_int_t>(ms)));
        timedStarts_.erase(it);
    }
    record("endKeyedEvent", args);
}

// The request is journaled at once; the answer arrives later on the main queue, as a fetch would.
void SimulatedAnalytics::updateOnlineConfig() {
    record("updateOnlineConfig", nullptr);
    // reset increments fetchGeneration_, so an answer posted before a reset is dropped instead of
    // refilling the values it cleared.
    const unsigned long generation = fetchGeneration_;
    postToMainQueue([this, generation] {
        if (generation != fetchGeneration_) {
            return;
        }
        std::map<std::string, std::string> values;
        // The section is read when the answer is delivered, so a reload in between takes effect.
        // Without onlineConfig, json_object_get gives null and the loop runs zero times, leaving
        // an empty map.
        json_t* config = json_object_get(ServicesConfig::section(kService), "onlineConfig");
        const char* key;
        json_t* value;
        json_object_foreach(config, key, value) {
            if (json_is_string(value)) {
                values[key] = json_string_value(value);
            } else if (json_is_integer(value)) {
                values[key] = std::to_string(json_integer_value(value));
            } else if (json_is_boolean(value)) {
                // Booleans become "1" or "0"; "%g" keeps six significant digits, so 3.14159265
                // becomes "3.14159". Null, arrays and objects are skipped.
                values[key] = json_is_true(value) ? "1" : "0";
            } else if (json_is_real(value)) {
                char text[64];
                std::snprintf(text, sizeof text, "%g", json_real_value(value));
                values[key] = text;
            }
        }
        // The whole map is replaced, so keys missing from the new configuration disappear.
        onlineConfig_ = std::move(values);
        record("onlineConfigReceived", json_pack("{s:i}", "count", static_cast<int>(onlineConfig_.size())));
    });
}

// Nothing is found before the first answer arrives or after reset.
std::optional<std::string> SimulatedAnalytics::configParam(const std::string& key) const {
    auto it = onlineConfig_.find(key);
    if (it == onlineConfig_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void SimulatedAnalytics::checkUpdate() {
    record("checkUpdate", nullptr);
}

// Pending starts are forgotten, so a later end carries no duration.
void SimulatedAnalytics::reset() {
    timedStarts_.clear();
    onlineConfig_.clear();
    ++fetchGeneration_;
}

}  // namespace engine::host
