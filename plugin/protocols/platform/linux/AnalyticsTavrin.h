// The analytics plug-in class "AnalyticsTavrin": adapts the framework's analytics operations to
// the host's analytics client. Operations that take several values receive one dictionary with
// "Param1", "Param2", "Param3"; a single text argument stands for "Param1".
#pragma once

#include "HostObject.h"
#include "PluginInterfaces.h"

namespace engine::plugin {

class AnalyticsTavrin : public host::HostObject, public InterfaceAnalytics {
public:
    AnalyticsTavrin();
    ~AnalyticsTavrin() override;

    void startSession(const std::string& appKey) override;
    void stopSession() override;
    void setSessionContinueMillis(long millis) override;
    void setCaptureUncaughtException(bool enabled) override;
    void setDebugMode(bool debug) override;
    void logError(const std::string& errorId, const std::string& message) override;
    void logEvent(const std::string& eventId) override;
    void logEvent(const std::string& eventId, json_t* params) override;
    void logTimedEventBegin(const std::string& eventId) override;
    void logTimedEventEnd(const std::string& eventId) override;
    std::string getSDKVersion() override { return "2.2.0"; }
    std::string getPluginVersion() override { return "0.2.0"; }

    void updateOnlineConfig();
    // The online configuration value of the key as a new JSON string, or null when it has none.
    json_t* getConfigParams(const std::string& key);
    void logEventWithLabel(json_t* params);
    void logEventWithDuration(json_t* params);
    void logEventWithDurationLabel(json_t* params);
    void logEventWithDurationParams(json_t* params);
    void logTimedEventWithLabelBegin(json_t* params);
    void logTimedEventWithLabelEnd(json_t* params);
    void logTimedKVEventBegin(json_t* params);
    void logTimedKVEventEnd(json_t* params);
    void startSessionWithParams(json_t* params);
    void checkUpdate();

    bool debug() const { return debug_; }
    void setDebug(bool debug) { debug_ = debug; }

private:
    void registerSelectors();

    bool debug_ = false;  // while true every operation first writes its log line
};

}  // namespace engine::plugin
