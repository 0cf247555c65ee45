// Loads plug-ins by name and keeps them for the life of the process.
#pragma once

#include <map>
#include <string>

namespace engine::plugin {

class PluginProtocol;

class PluginManager {
public:
    virtual ~PluginManager();

    static PluginManager* sharedPluginManager();
    static void end();

    // The wrapper loaded under `name`, made on first use; null when it cannot be made (a failed
    // name is tried again on the next call). The manager owns the wrapper.
    PluginProtocol* loadPlugin(const char* name);

private:
    PluginManager() = default;

    std::map<std::string, PluginProtocol*> _pluginsMap;  // owned wrappers; a null entry is a failed load
};

}  // namespace engine::plugin
