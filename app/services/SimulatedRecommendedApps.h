// The recommended-apps list of this host, presented in a navigation screen: a card over the game.
#pragma once

namespace engine {

class SimulatedRecommendedApps {
public:
    // Presents the list with the navigation screen's transition and bar styles; it closes when
    // clicked away.
    static void present(int modalTransitionStyle, int navigationBarStyle, bool animated);
};

}  // namespace engine
