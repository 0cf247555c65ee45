// The plug-in manager: one wrapper per plug-in name.
#include "PluginManager.h"

#include "PluginFactory.h"
#include "PluginProtocol.h"

namespace engine::plugin {
namespace {
PluginManager* s_pPluginManager = nullptr;  // owned: the singleton
}

PluginManager::~PluginManager() {
    for (auto& entry : _pluginsMap) {
        // Null entries left by failed loads reach this delete too, which is harmless for null.
        delete entry.second;
    }
    _pluginsMap.clear();
}

PluginManager* PluginManager::sharedPluginManager() {
    if (s_pPluginManager == nullptr) {
        s_pPluginManager = new PluginManager();
    }
    return s_pPluginManager;
}

void PluginManager::end() {
    // A later sharedPluginManager call makes a new, empty manager.
    delete s_pPluginManager;
    s_pPluginManager = nullptr;
}

PluginProtocol* PluginManager::loadPlugin(const char* name) {
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    auto it = _pluginsMap.find(name);
    // A null entry from an earlier failed load falls through, so the factory is asked again.
    if (it != _pluginsMap.end() && it->second != nullptr) {
        return it->second;
    }
    PluginProtocol* pRet = PluginFactory::sharedPluginFactory()->createPlugin(name);
    // The result is stored even when null, so the next call for this name retries.
    _pluginsMap[name] = pRet;
    return pRet;
}

}  // namespace engine::plugin
