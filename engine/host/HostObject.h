// Platform-side objects on this host: an instance answers selectors by their text and names the
// protocols it conforms to, in place of a run-time that looks methods up by name. Values crossing
// to and from these objects are JSON values (strings, numbers, booleans, objects), standing for
// the platform's foundation classes.
#pragma once

#include <jansson.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace engine::host {

class HostObject {
public:
    // A method called with its one argument (borrowed; null for selectors without a colon or a nil
    // argument). Returns a new reference, or null for nil or no result.
    using Method = std::function<json_t*(json_t* argument)>;

    explicit HostObject(std::string className);
    virtual ~HostObject();

    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    const std::string& className() const { return className_; }

    // Selector text as the platform writes it: "startBuy:" takes one argument, "stopSession" none.
    bool respondsToSelector(const std::string& selector) const;
    bool conformsToProtocol(const std::string& protocol) const;

    // Runs the method of the selector; null when the object does not answer it or the method has
    // no result. The result is a new reference owned by the caller.
    json_t* performSelector(const std::string& selector, json_t* argument = nullptr);

protected:
    void addMethod(const std::string& selector, Method method);
    void addProtocol(const std::string& protocol);

private:
    std::string className_;
    std::map<std::string, Method> methods_;
    std::set<std::string> protocols_;
};

}  // namespace engine::host
