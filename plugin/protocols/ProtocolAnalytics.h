// The analytics kind of plug-in: sessions, events and crash reporting.
#pragma once

#include "PluginProtocol.h"

#include <map>
#include <string>

namespace engine::plugin {

typedef std::map<std::string, std::string> LogEventParamMap;

class ProtocolAnalytics : public PluginProtocol {
public:
    ProtocolAnalytics();
    ~ProtocolAnalytics() override;

    void startSession(const char* appKey);
    void stopSession();
    // How long a session survives the application going to the background.
    void setSessionContinueMillis(long millis);
    // `paramMap` may be null (an event without attributes).
    void logEvent(const char* eventId, LogEventParamMap* paramMap = nullptr);
    void setCaptureUncaughtException(bool enabled);
};

}  // namespace engine::plugin
