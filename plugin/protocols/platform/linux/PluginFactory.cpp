// Making plug-in wrappers from platform class names through the host's class registry.
#include "PluginFactory.h"

#include "AnalyticsTavrin.h"
#include "HostObject.h"
#include "HostRuntime.h"
#include "PluginInterfaces.h"
#include "PluginUtils.h"
#include "ProtocolAds.h"
#include "ProtocolAnalytics.h"
#include "ProtocolIAP.h"
#include "ProtocolSocial.h"

namespace engine::plugin {
namespace {

PluginFactory* s_pFactory = nullptr;  // owned: the singleton

// The plug-in classes this build carries. Registered here rather than by static initialisers,
// which a static library drops when nothing refers to their file.
void registerBuiltInClasses() {
    static const bool registered = [] {
        host::HostRuntime::registerClass("AnalyticsTavrin", [] { return new AnalyticsTavrin(); });
        return true;
    }();
    (void)registered;
}

}  // namespace

PluginFactory::~PluginFactory() = default;

PluginFactory* PluginFactory::sharedPluginFactory() {
    if (s_pFactory == nullptr) {
        s_pFactory = new PluginFactory();
    }
    return s_pFactory;
}

void PluginFactory::purgeFactory() {
    delete s_pFactory;
    s_pFactory = nullptr;
}

PluginProtocol* PluginFactory::createPlugin(const char* name) {
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    registerBuiltInClasses();
    host::HostObject* obj = host::HostRuntime::createInstance(name);
    if (obj == nullptr) {
        return nullptr;
    }
    PluginProtocol* pRet = nullptr;
    if (dynamic_cast<InterfaceAds*>(obj) != nullptr) {
        pRet = new ProtocolAds();
    } else if (dynamic_cast<InterfaceAnalytics*>(obj) != nullptr) {
        pRet = new ProtocolAnalytics();
    } else if (dynamic_cast<InterfaceIAP*>(obj) != nullptr) {
        pRet = new ProtocolIAP();
    } else if (dynamic_cast<InterfaceSocial*>(obj) != nullptr) {
        pRet = new ProtocolSocial();
    } else {
        PluginUtils::outputLog("Plugin %s not implements a right protocol", name);
        delete obj;
        return nullptr;
    }
    pRet->setPluginName(name);
    PluginUtils::bindObjCInstance(pRet, obj, name);
    return pRet;
}

}  // namespace engine::plugin
