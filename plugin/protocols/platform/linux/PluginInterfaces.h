// The four kinds of platform-side plug-in class. A plug-in class derives from HostObject and from
// the interface of its kind; the factory picks the engine-side wrapper by the first interface the
// instance has, and the wrappers call these operations directly. Every other method of a plug-in
// is reached by its selector text.
#pragma once

#include <jansson.h>

#include <string>

namespace engine::plugin {

class InterfaceAds {
public:
    virtual ~InterfaceAds() = default;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceAnalytics {
public:
    virtual ~InterfaceAnalytics() = default;
    virtual void startSession(const std::string& appKey) = 0;
    virtual void stopSession() = 0;
    virtual void setSessionContinueMillis(long millis) = 0;
    virtual void setCaptureUncaughtException(bool enabled) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual void logError(const std::string& errorId, const std::string& message) = 0;
    virtual void logEvent(const std::string& eventId) = 0;
    // `params` is a borrowed JSON object of strings, or null.
    virtual void logEvent(const std::string& eventId, json_t* params) = 0;
    virtual void logTimedEventBegin(const std::string& eventId) = 0;
    virtual void logTimedEventEnd(const std::string& eventId) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceIAP {
public:
    virtual ~InterfaceIAP() = default;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceSocial {
public:
    virtual ~InterfaceSocial() = default;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

}  // namespace engine::plugin
