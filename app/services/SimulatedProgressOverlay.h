// The progress overlay of this host: a label over a dimmed screen while the game waits for a
// service (the store). Shown and hidden on the overlay the services draw over the game.
#pragma once

#include <string>

namespace engine {

class SimulatedProgressOverlay {
public:
    // Shows the overlay over the window with the label; dim darkens the game below it.
    static void showOnWindow(const std::string& label, bool dimBackground, bool animated);
    // Hides it; nothing when it is not shown.
    static void hideOnWindow(bool animated);
    static bool isShown();
};

}  // namespace engine
