// The platform end of the bridge in the dialog tests: records each request the game sends (name
// and parameters as compact JSON with sorted keys) and sends answers back the way the platform
// does. Installed as the bridge's receiver while it lives.
#pragma once

#include "HostObject.h"

#include <jansson.h>

#include <string>
#include <vector>

namespace engine::test {

class BridgeRecorder : public host::HostObject {
public:
    BridgeRecorder();
    ~BridgeRecorder() override;

    struct Request {
        std::string name;
        json_t* params = nullptr;  // owned by the recorder
        std::string text() const;
        std::string value(const char* key) const;
    };
    const std::vector<Request>& requests() const { return requests_; }
    // The requests of one name, in order.
    std::vector<const Request*> requestsNamed(const std::string& name) const;

    // An answer from the platform side, with parameters given as JSON text (empty for none).
    static void answer(const std::string& name, const std::string& jsonParams);

private:
    std::vector<Request> requests_;
};

}  // namespace engine::test
