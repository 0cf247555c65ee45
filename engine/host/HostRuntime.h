// The registry of platform-side classes by name: what the platform's run-time class look-up
// answers on this host. A class is registered with a factory that makes an initialised instance.
#pragma once

#include <functional>
#include <string>

namespace engine::host {

class HostObject;

class HostRuntime {
public:
    // Makes a new instance owned by the caller (deleted with `delete`), or null when it cannot.
    using Factory = std::function<HostObject*()>;

    // Registers or replaces the factory of a class name.
    static void registerClass(const std::string& className, Factory factory);
    static void unregisterClass(const std::string& className);
    static bool hasClass(const std::string& className);

    // The "alloc and init" of a class looked up by its exact name: a new instance owned by the
    // caller, or null when no class has that name or its factory made none.
    static HostObject* createInstance(const std::string& className);
};

}  // namespace engine::host
