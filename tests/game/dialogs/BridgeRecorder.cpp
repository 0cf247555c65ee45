// The recording platform end of the bridge.
#include "BridgeRecorder.h"

#include "LinuxNDKHelper.h"

#include <cstdlib>

namespace engine::test {

BridgeRecorder::BridgeRecorder() : HostObject("AppController") {
    // Each name is registered with a trailing colon; a call stores a deep copy of its parameters,
    // which the recorder owns and frees when it is destroyed.
    for (const char* name : {"startBuy", "startRate", "startShare", "startRec", "startOffer", "startFeedback"}) {
        addMethod(std::string(name) + ":", [this, name](json_t* params) -> json_t* {
            requests_.push_back({name, params != nullptr ? json_deep_copy(params) : nullptr});
            return nullptr;
        });
    }
    // The recorder is the bridge's receiver until its destructor clears it.
    LinuxNDKHelper::SetNDKReciever(this);
}

BridgeRecorder::~BridgeRecorder() {
    // The receiver is cleared before the stored parameters are released.
    LinuxNDKHelper::SetNDKReciever(nullptr);
    for (Request& request : requests_) json_decref(request.params);
}

std::string BridgeRecorder::Request::text() const {
    // Requests without parameters print as their name alone.
    if (params == nullptr) return name;
    char* dumped = json_dumps(params, JSON_COMPACT | JSON_SORT_KEYS);
    std::string result = name + " " + dumped;
    std::free(dumped);
    return result;
}

std::string BridgeRecorder::Request::value(const char* key) const {
    const char* text = json_string_value(json_object_get(params, key));
    // A missing key or a value that is not a string gives an empty string.
    return text != nullptr ? text : "";
}

std::vector<const BridgeRecorder::Request*> BridgeRecorder::requestsNamed(const std::string& name) const {
    std::vector<const Request*> out;
    for (const Request& request : requests_) {
        if (request.name == name) out.push_back(&request);
    }
    return out;
}

void BridgeRecorder::answer(const std::string& name, const std::string& jsonParams) {
    json_t* params = nullptr;
    // Empty text sends no parameters; text that fails to parse also leaves them null.
    if (!jsonParams.empty()) {
        json_error_t error;
        params = json_loads(jsonParams.c_str(), 0, &error);
    }
    LinuxNDKHelper::SendMessage(name, params);
    json_decref(params);
}

}  // namespace engine::test
