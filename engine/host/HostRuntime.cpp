// Class-name registry of the platform side.
#include "HostRuntime.h"

#include "HostObject.h"

#include <map>
#include <utility>

namespace engine::host {
namespace {

// Built on first use, so classes may register from any static initialiser.
std::map<std::string, HostRuntime::Factory>& classes() {
    static std::map<std::string, HostRuntime::Factory> table;
    return table;
}

}  // namespace

void HostRuntime::registerClass(const std::string& className, Factory factory) {
    classes()[className] = std::move(factory);
}

void HostRuntime::unregisterClass(const std::string& className) {
    classes().erase(className);
}

bool HostRuntime::hasClass(const std::string& className) {
    return classes().count(className) != 0;
}

HostObject* HostRuntime::createInstance(const std::string& className) {
    auto it = classes().find(className);
    if (it == classes().end() || !it->second) {
        return nullptr;
    }
    Factory factory = it->second;
    return factory();
}

}  // namespace engine::host
