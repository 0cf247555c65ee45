// The analytics wrapper: each operation goes straight to the instance's analytics interface.
#include "ProtocolAnalytics.h"

#include "HostObject.h"
#include "PluginInterfaces.h"
#include "PluginUtils.h"

namespace engine::plugin {
namespace {

// The bound instance's analytics interface; null (with a log line) for an unbound wrapper, which
// can only be one made by hand rather than by the factory.
InterfaceAnalytics* analyticsOf(ProtocolAnalytics* pPlugin) {
    _PluginOCData* pData = PluginUtils::getOCData(pPlugin);
    if (pData == nullptr || pData->obj == nullptr) {
        PluginUtils::outputLog("Plugin %s not right initilized; load it through the plug-in manager",
                               pPlugin->getPluginName());
        return nullptr;
    }
    return dynamic_cast<InterfaceAnalytics*>(pData->obj);
}

}  // namespace

ProtocolAnalytics::ProtocolAnalytics() = default;

ProtocolAnalytics::~ProtocolAnalytics() {
    PluginUtils::eraseOCData(this);
}

void ProtocolAnalytics::startSession(const char* appKey) {
    if (InterfaceAnalytics* obj = analyticsOf(this)) {
        obj->startSession(appKey != nullptr ? appKey : "");
    }
}

void ProtocolAnalytics::stopSession() {
    if (InterfaceAnalytics* obj = analyticsOf(this)) {
        obj->stopSession();
    }
}

void ProtocolAnalytics::setSessionContinueMillis(long millis) {
    if (InterfaceAnalytics* obj = analyticsOf(this)) {
        obj->setSessionContinueMillis(millis);
    }
}

void ProtocolAnalytics::logEvent(const char* eventId, LogEventParamMap* paramMap) {
    if (InterfaceAnalytics* obj = analyticsOf(this)) {
        json_t* dict = PluginUtils::stringMapToDictionary(paramMap);
        obj->logEvent(eventId != nullptr ? eventId : "", dict);
        json_decref(dict);
    }
}

void ProtocolAnalytics::setCaptureUncaughtException(bool enabled) {
    if (InterfaceAnalytics* obj = analyticsOf(this)) {
        obj->setCaptureUncaughtException(enabled);
    }
}

}  // namespace engine::plugin
