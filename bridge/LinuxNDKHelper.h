// The platform end of the message bridge: the receiver of every request (a platform-side object
// answering selectors such as "startBuy:"), and the sending of answers back to the engine.
#pragma once

#include <jansson.h>

#include <functional>
#include <string>

namespace engine::host {
class HostObject;
}

namespace engine {

class LinuxNDKHelper {
public:
    // The receiver of all requests; not owned.
    static void SetNDKReciever(host::HostObject* receiver);
    static host::HostObject* receiver();

    // Sends an answer to the engine side; `parameters` (a JSON object, borrowed) may be null.
    // `onDelivered` (may be empty) runs once the engine side's callback has taken the answer, on a
    // later frame, and never when the answer is dropped. True when the engine side has a receiver.
    static bool SendMessage(const std::string& methodName, json_t* parameters,
                            std::function<void()> onDelivered = nullptr);
};

// The entry of requests from the engine side: performs the receiver's "<name>:" with a dictionary
// of the parameters (empty when there are none). Both values are borrowed.
void deliverMessageToReceiver(json_t* methodName, json_t* methodParams);

}  // namespace engine
