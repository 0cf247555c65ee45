// The simulated alert view.
#include "SimulatedAlert.h"

#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

namespace engine {
namespace {

// The alert service's own stack, kept in step with the overlay's. It lets scripts click alerts
// even with no overlay, and it holds the tag and handler that the overlay does not know.
struct ShownAlert {
    std::string title;
    std::vector<std::string> buttons;
    int tag;
    SimulatedAlert::ClickHandler onClick;
};
std::vector<ShownAlert> g_alerts;  // the stack as the player sees it; the last is on top

// Callers make sure the stack is not empty and that the index is in range. The alert is popped
// before its handler runs, so the handler may show the next one on top.
void clicked(int buttonIndex) {
    ShownAlert alert = std::move(g_alerts.back());
    g_alerts.pop_back();
    json_t* args = json_pack("{s:s, s:i, s:s}", "title", alert.title.c_str(), "button", buttonIndex, "text",
                             alert.buttons[static_cast<size_t>(buttonIndex)].c_str());
    host::ServicesJournal::record("alert", "click", args);
    json_decref(args);
    if (alert.onClick) {
        alert.onClick(buttonIndex, alert.tag);
    }
}

}  // namespace

void SimulatedAlert::show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                          int tag, ClickHandler onClick) {
    json_t* list = json_array();
    for (const std::string& b : buttons) {
        json_array_append_new(list, json_string(b.c_str()));
    }
    json_t* args = json_pack("{s:s, s:s, s:o, s:i}", "title", title.c_str(), "message", message.c_str(), "buttons",
                             list, "tag", tag);
    host::ServicesJournal::record("alert", "show", args);
    json_decref(args);
    // The alert is pushed whether or not an overlay exists, so shownCount and click work with no
    // window.
    g_alerts.push_back(ShownAlert{title, buttons, tag, std::move(onClick)});
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        // The drawn alert answers through the same path as the script's click.
        overlay->pushAlert(title, message, buttons, [](int index) {
            // This guards against the two stacks having come apart, so back() is never taken from
            // an empty stack.
            if (!g_alerts.empty()) {
                clicked(index);
            }
        });
    }
}

bool SimulatedAlert::click(int buttonIndex) {
    if (g_alerts.empty() || buttonIndex < 0 || buttonIndex >= static_cast<int>(g_alerts.back().buttons.size())) {
        return false;
    }
    // With an overlay showing alerts, the click goes through it. The overlay pops its own alert
    // and calls the lambda above, which pops this stack, so each stack loses one alert.
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        if (overlay->alertCount() > 0) {
            return overlay->clickAlert(buttonIndex);
        }
    }
    clicked(buttonIndex);
    return true;
}

size_t SimulatedAlert::shownCount() {
    return g_alerts.size();
}

}  // namespace engine
