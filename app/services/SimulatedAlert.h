// The alert view of this host: a title, a message and buttons over the game; clicking a button
// (in the window, or the script's alert command) closes it and tells its delegate the button's
// index. Alerts shown while another is up wait above it, as the platform stacks them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class SimulatedAlert {
public:
    // Called with the button index and the alert's tag.
    using ClickHandler = std::function<void(int buttonIndex, int tag)>;

    static void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                     int tag, ClickHandler onClick);
    // Clicks a button of the alert on top; false when none is shown or it has no such button.
    static bool click(int buttonIndex);
    static size_t shownCount();
};

}  // namespace engine
