// The chat app's registration client of this host: the game registers its application identifier
// so that shares can go to the chat app and come back through its URL scheme.
#pragma once

#include <string>

namespace engine {

class SimulatedChatApp {
public:
    // Journals the registration; true, as the client always accepts it.
    static bool registerApp(const std::string& appId);
};

}  // namespace engine
