// Share results from platform-side social plug-ins.
#include "SocialWrapper.h"

#include "PluginUtils.h"
#include "ProtocolSocial.h"

namespace engine::plugin {

void SocialWrapper::onShareResult(host::HostObject* instance, int ret, const char* msg) {
    // The cast gives null both for an instance bound to no wrapper and for one whose wrapper is
    // not a ProtocolSocial, and both cases take the same log line.
    auto* pSocial = dynamic_cast<ProtocolSocial*>(PluginUtils::getPluginForObjCInstance(instance));
    if (pSocial == nullptr) {
        PluginUtils::outputLog("Can't find the engine-side object of the social plug-in");
        return;
    }
    pSocial->onShareResult(ret, msg);
}

}  // namespace engine::plugin
