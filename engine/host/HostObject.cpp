// Selector and protocol tables of platform-side objects.
#include "HostObject.h"

#include <utility>

namespace engine::host {

HostObject::HostObject(std::string className) : className_(std::move(className)) {}

HostObject::~HostObject() = default;

bool HostObject::respondsToSelector(const std::string& selector) const {
    return methods_.count(selector) != 0;
}

bool HostObject::conformsToProtocol(const std::string& protocol) const {
    return protocols_.count(protocol) != 0;
}

json_t* HostObject::performSelector(const std::string& selector, json_t* argument) {
    auto it = methods_.find(selector);
    if (it == methods_.end()) {
        return nullptr;
    }
    // A copy of the method keeps it alive should the method replace its own table entry.
    Method method = it->second;
    return method(argument);
}

void HostObject::addMethod(const std::string& selector, Method method) {
    methods_[selector] = std::move(method);
}

void HostObject::addProtocol(const std::string& protocol) {
    protocols_.insert(protocol);
}

}  // namespace engine::host
