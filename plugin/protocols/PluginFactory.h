// Makes plug-in wrappers from platform class names.
#pragma once

namespace engine::plugin {

class PluginProtocol;

class PluginFactory {
public:
    virtual ~PluginFactory();

    static PluginFactory* sharedPluginFactory();
    static void purgeFactory();

    // A new wrapper owned by the caller, bound to a new instance of the platform class named
    // exactly `name`, of the kind of the first protocol the instance conforms to (ads,
    // analytics, in-app purchase, social); null when there is no such class or it conforms to
    // none of them.
    PluginProtocol* createPlugin(const char* name);

private:
    PluginFactory() = default;
};

}  // namespace engine::plugin
