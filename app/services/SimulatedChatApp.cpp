// The simulated chat-app registration.
#include "SimulatedChatApp.h"

#include "ServicesJournal.h"

#include <jansson.h>

namespace engine {

// Nothing is checked: any identifier, an empty one included, is journaled and accepted.
bool SimulatedChatApp::registerApp(const std::string& appId) {
    json_t* args = json_pack("{s:s}", "appId", appId.c_str());
    host::ServicesJournal::record("chatApp", "registerApp", args);
    json_decref(args);
    return true;
}

}  // namespace engine
