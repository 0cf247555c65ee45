// The feedback screen of this host: a card over the game where a player would write to the maker.
#pragma once

#include <string>

namespace engine {

class SimulatedFeedback {
public:
    // Shows the screen for the application key (journaled as its fingerprint); it closes when
    // clicked away.
    static void show(const std::string& appKey);
};

}  // namespace engine
