// The analytics plug-in over the host's analytics client.
#include "AnalyticsTavrin.h"

#include "HostLog.h"
#include "ServicesJournal.h"
#include "SimulatedAnalytics.h"

#include <cstdlib>
#include <string>

namespace engine::plugin {
namespace {

// Every operation goes through this one shared client, so all AnalyticsTavrin instances drive the
// same client state.
host::SimulatedAnalytics& client() {
    return host::SimulatedAnalytics::shared();
}

// Anything but a JSON string, null included, reads as "": a number 5 given as Param1 gives event
// id "".
std::string textOf(json_t* value) {
    return json_is_string(value) ? json_string_value(value) : "";
}

// A dictionary member; a text argument stands for "Param1".
json_t* param(json_t* params, const char* key) {
    // A single text argument answers only "Param1"; every other key gives null, so
    // logEventWithLabel with just "win" sends no label.
    if (json_is_string(params)) {
        return std::string(key) == "Param1" ? params : nullptr;
    }
    // Also null when params is not an object or lacks the key, which the callers then read as "",
    // 0 or no label.
    return json_object_get(params, key);
}

// Durations and policies arrive as numbers, or as text when the caller passed strings.
long long numberOf(json_t* value) {
    // Reals are truncated: 2.9 gives 2; text is parsed by atoll, so "1500ms" gives 1500 and "abc"
    // gives 0; anything else gives 0.
    if (json_is_integer(value)) {
        return json_integer_value(value);
    }
    if (json_is_real(value)) {
        return static_cast<long long>(json_real_value(value));
    }
    if (json_is_string(value)) {
        return std::atoll(json_string_value(value));
    }
    return 0;
}

bool flagOf(json_t* value) {
    // JSON true or any nonzero number or numeric text: "1" is true, while "0", false and null are
    // false.
    return json_is_true(value) || numberOf(value) != 0;
}

// The debug description of a dictionary, as the log lines print it.
std::string describe(json_t* params) {
    if (params == nullptr) {
        return "(null)";
    }
    // JSON_ENCODE_ANY lets a bare string argument be printed too; the buffer json_dumps allocates
    // is released with free below.
    char* text = json_dumps(params, JSON_INDENT(4) | JSON_PRESERVE_ORDER | JSON_ENCODE_ANY);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// Points into the caller's local string, which has to outlive the client call; null, rather than
// "", when the argument is not text, so a missing label differs from an empty one.
const char* labelOrNull(const std::string& label, json_t* value) {
    return json_is_string(value) ? label.c_str() : nullptr;
}

}  // namespace

AnalyticsTavrin::AnalyticsTavrin() : HostObject("AnalyticsTavrin") {
    registerSelectors();
}

AnalyticsTavrin::~AnalyticsTavrin() = default;

void AnalyticsTavrin::registerSelectors() {
    // none and one adapt a void operation to the selector signature of one JSON argument and a
    // JSON result; both always return null.
    auto none = [](auto fn) {
        return [fn](json_t*) -> json_t* {
            fn();
            return nullptr;
        };
    };
    auto one = [](auto fn) {
        return [fn](json_t* arg) -> json_t* {
            fn(arg);
            return nullptr;
        };
    };
    // Selectors ending in ":" read their argument; the rest ignore it.
    addMethod("startSession:", one([this](json_t* a) { startSession(textOf(a)); }));
    addMethod("stopSession", none([this] { stopSession(); }));
    addMethod("setSessionContinueMillis:",
              one([this](json_t* a) { setSessionContinueMillis(static_cast<long>(numberOf(a))); }));
    addMethod("setCaptureUncaughtException:", one([this](json_t* a) { setCaptureUncaughtException(flagOf(a)); }));
    addMethod("setDebugMode:", one([this](json_t* a) { setDebugMode(flagOf(a)); }));
    // Only a text argument is read, as the event id; attributes are not passed through this
    // selector.
    addMethod("logEvent:", one([this](json_t* a) { logEvent(textOf(a)); }));
    addMethod("logTimedEventBegin:", one([this](json_t* a) { logTimedEventBegin(textOf(a)); }));
    addMethod("logTimedEventEnd:", one([this](json_t* a) { logTimedEventEnd(textOf(a)); }));
    addMethod("updateOnlineConfig", none([this] { updateOnlineConfig(); }));
    // Returns the operation's own result: a new JSON string, or null when the key has no value.
    addMethod("getConfigParams:", [this](json_t* a) { return getConfigParams(textOf(a)); });
    addMethod("logEventWithLabel:", one([this](json_t* a) { logEventWithLabel(a); }));
    addMethod("logEventWithDuration:", one([this](json_t* a) { logEventWithDuration(a); }));
    addMethod("logEventWithDurationLabel:", one([this](json_t* a) { logEventWithDurationLabel(a); }));
    addMethod("logEventWithDurationParams:", one([this](json_t* a) { logEventWithDurationParams(a); }));
    addMethod("logTimedEventWithLabelBegin:", one([this](json_t* a) { logTimedEventWithLabelBegin(a); }));
    addMethod("logTimedEventWithLabelEnd:", one([this](json_t* a) { logTimedEventWithLabelEnd(a); }));
    addMethod("logTimedKVEventBegin:", one([this](json_t* a) { logTimedKVEventBegin(a); }));
    addMethod("logTimedKVEventEnd:", one([this](json_t* a) { logTimedKVEventEnd(a); }));
    addMethod("startSessionWithParams:", one([this](json_t* a) { startSessionWithParams(a); }));
    addMethod("checkUpdate", none([this] { checkUpdate(); }));
    // Each call builds a new JSON value from the version text.
    addMethod("getSDKVersion", [this](json_t*) { return json_string(getSDKVersion().c_str()); });
    addMethod("getPluginVersion", [this](json_t*) { return json_string(getPluginVersion().c_str()); });
    addMethod("debug", [this](json_t*) { return json_boolean(debug_); });
    // setDebug: changes only the flag, while setDebugMode: also switches the client's own logging.
    addMethod("setDebug:", one([this](json_t* a) { setDebug(flagOf(a)); }));
}

void AnalyticsTavrin::startSession(const std::string& appKey) {
    if (debug_) host::hostLog("Tavrin startSession invoked");
    // The wrapper name and version are set again before every start.
    client().setWrapper("Engine", "1.0");
    client().startWithAppKey(appKey);
}

void AnalyticsTavrin::stopSession() {
    if (debug_) host::hostLog("Tavrin stopSession is not available on this platform");
}

void AnalyticsTavrin::setSessionContinueMillis(long) {
    if (debug_) host::hostLog("Tavrin setSessionContinueMillis is not available on this platform");
}

void AnalyticsTavrin::setCaptureUncaughtException(bool enabled) {
    if (debug_) host::hostLog("Tavrin setCaptureUncaughtException invoked");
    client().setCrashReportEnabled(enabled);
}

void AnalyticsTavrin::setDebugMode(bool debug) {
    // The line depends on the mode before the change.
    if (debug_) host::hostLog("Tavrin setDebugMode invoked");
    // The client's logging follows the new mode.
    client().setLogEnabled(debug);
    debug_ = debug;
}

void AnalyticsTavrin::logError(const std::string&, const std::string&) {
    if (debug_) host::hostLog("Tavrin logError is not available on this platform");
}

void AnalyticsTavrin::logEvent(const std::string& eventId) {
    if (debug_) host::hostLog("Tavrin logEvent invoked");
    // No attributes and no label are sent.
    client().event(eventId, nullptr, nullptr, -1);
}

void AnalyticsTavrin::logEvent(const std::string& eventId, json_t* params) {
    if (debug_) host::hostLog("Tavrin logEventWithParam invoked");
    // A params value that is not an object, such as an array or a string, is sent as null, meaning
    // no attributes.
    client().event(eventId, json_is_object(params) ? params : nullptr, nullptr, -1);
}

void AnalyticsTavrin::logTimedEventBegin(const std::string& eventId) {
    if (debug_) host::hostLog("Tavrin logTimedEventBegin invoked");
    client().beginEvent(eventId, nullptr);
}

void AnalyticsTavrin::logTimedEventEnd(const std::string& eventId) {
    if (debug_) host::hostLog("Tavrin logTimedEventEnd invoked");
    client().endEvent(eventId, nullptr);
}

void AnalyticsTavrin::updateOnlineConfig() {
    if (debug_) host::hostLog("Tavrin updateOnlineConfig invoked");
    client().updateOnlineConfig();
}

json_t* AnalyticsTavrin::getConfigParams(const std::string& key) {
    if (debug_) host::hostLog("Tavrin getConfigParams invoked (%s)", key.c_str());
    std::optional<std::string> value = client().configParam(key);
    // Null when the client has no value for the key.
    return value ? json_string(value->c_str()) : nullptr;
}

void AnalyticsTavrin::logEventWithLabel(json_t* params) {
    if (debug_) host::hostLog("Tavrin logEventWithLabel invoked (%s)", describe(params).c_str());
    // Layout: Param1 is the event id and Param2 the label.
    json_t* label = param(params, "Param2");
    const std::string text = textOf(label);
    // text holds the label alive until event returns, because labelOrNull points into it.
    client().event(textOf(param(params, "Param1")), nullptr, labelOrNull(text, label), -1);
}

void AnalyticsTavrin::logEventWithDuration(json_t* params) {
    if (debug_) host::hostLog("Tavrin logEventWithDuration invoked(%s)", describe(params).c_str());
    // Param2 is the duration: 3000 and "3000" both give 3000, and a missing one gives 0.
    client().event(textOf(param(params, "Param1")), nullptr, nullptr, numberOf(param(params, "Param2")));
}

void AnalyticsTavrin::logEventWithDurationLabel(json_t* params) {
    if (debug_) host::hostLog("Tavrin logEventWithDurationLabel invoked(%s)", describe(params).c_str());
    // Layout: Param1 event id, Param2 duration, Param3 label.
    json_t* label = param(params, "Param3");
    const std::string text = textOf(label);
    client().event(textOf(param(params, "Param1")), nullptr, labelOrNull(text, label),
                   numberOf(param(params, "Param2")));
}

void AnalyticsTavrin::logEventWithDurationParams(json_t* params) {
    if (debug_) host::hostLog("Tavrin logEventWithDurationParams invoked(%s)", describe(params).c_str());
    json_t* attributes = param(params, "Param3");
    // Param3 is used as attributes only when it is an object; otherwise none are sent.
    client().event(textOf(param(params, "Param1")), json_is_object(attributes) ? attributes : nullptr, nullptr,
                   numberOf(param(params, "Param2")));
}

void AnalyticsTavrin::logTimedEventWithLabelBegin(json_t* params) {
    if (debug_) host::hostLog("Tavrin logTimedEventWithLabelBegin invoked(%s)", describe(params).c_str());
    // Layout: Param1 event id, Param2 label; a single text argument begins the event with no
    // label.
    json_t* label = param(params, "Param2");
    const std::string text = textOf(label);
    client().beginEvent(textOf(param(params, "Param1")), labelOrNull(text, label));
}

void AnalyticsTavrin::logTimedEventWithLabelEnd(json_t* params) {
    if (debug_) host::hostLog("Tavrin logTimedEventWithLabelEnd invoked(%s)", describe(params).c_str());
    // The same layout as the begin call: Param1 event id, Param2 label.
    json_t* label = param(params, "Param2");
    const std::string text = textOf(label);
    client().endEvent(textOf(param(params, "Param1")), labelOrNull(text, label));
}

void AnalyticsTavrin::logTimedKVEventBegin(json_t* params) {
    if (debug_) host::hostLog("Tavrin logTimedKVEventBegin invoked(%s)", describe(params).c_str());
    json_t* key = param(params, "Param2");
    json_t* attributes = param(params, "Param3");
    const std::string eventId = textOf(param(params, "Param1"));
    // A keyed begin needs both a text key and object attributes; otherwise it falls back to a
    // plain begin with no label, so {"Param1":"lvl","Param2":"k"} gives beginEvent("lvl", null).
    if (json_is_string(key) && json_is_object(attributes)) {
        client().beginKeyedEvent(eventId, textOf(key), attributes);
    } else {
        client().beginEvent(eventId, nullptr);
    }
}

void AnalyticsTavrin::logTimedKVEventEnd(json_t* params) {
    if (debug_) host::hostLog("Tavrin logTimedKVEventEnd invoked(%s)", describe(params).c_str());
    json_t* key = param(params, "Param2");
    const std::string eventId = textOf(param(params, "Param1"));
    // Ending by key needs only a text key; otherwise it falls back to a plain end with no label.
    if (json_is_string(key)) {
        client().endKeyedEvent(eventId, textOf(key));
    } else {
        client().endEvent(eventId, nullptr);
    }
}

void AnalyticsTavrin::startSessionWithParams(json_t* params) {
    if (debug_) {
        // The application key (Param1) is shown as its fingerprint: a key is never logged.
        json_t* shown = nullptr;
        if (json_is_string(params)) {
            // A single text argument is itself the key, so the whole text is replaced by its
            // fingerprint.
            shown = json_string(host::ServicesJournal::fingerprint(textOf(params)).c_str());
        } else if (json_is_object(params)) {
            // The deep copy keeps the fingerprint in the logged copy only; the client below still
            // gets the unchanged params.
            shown = json_deep_copy(params);
            if (json_t* key = param(shown, "Param1")) {
                json_object_set_new(shown, "Param1",
                                    json_string(host::ServicesJournal::fingerprint(textOf(key)).c_str()));
            }
        }
        // For an argument that is neither text nor an object, shown stays null and the raw
        // argument is printed; a null one prints "(null)".
        host::hostLog("Tavrin startSessionWithParams invoked(%s)", describe(shown != nullptr ? shown : params).c_str());
        // json_decref does nothing for null, so the case where no copy was made needs no check.
        json_decref(shown);
    }
    client().setWrapper("Engine", "1.0");
    // Param1 is the key, Param2 is read as a number and Param3 as text; a single text argument
    // gives 0 and "" for the last two.
    client().startWithAppKey(textOf(param(params, "Param1")), numberOf(param(params, "Param2")),
                             textOf(param(params, "Param3")));
}

void AnalyticsTavrin::checkUpdate() {
    if (debug_) host::hostLog("Tavrin checkUpdate invoked");
    client().checkUpdate();
}

}  // namespace engine::plugin
