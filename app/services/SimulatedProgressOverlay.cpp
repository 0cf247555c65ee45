// The simulated progress overlay.
#include "SimulatedProgressOverlay.h"

#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

namespace engine {
namespace {

bool g_shown = false;  // also kept here so the state is known without a drawn overlay

}  // namespace

void SimulatedProgressOverlay::showOnWindow(const std::string& label, bool dimBackground, bool animated) {
    // Set before anything else, so isShown() is true even when no overlay exists to draw it.
    g_shown = true;
    json_t* args = json_pack("{s:s, s:b, s:b}", "label", label.c_str(), "dim", dimBackground, "animated", animated);
    host::ServicesJournal::record("progress", "show", args);
    json_decref(args);
    // Without an overlay, only the flag and the journal change.
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->showProgress(label, dimBackground);
    }
}

void SimulatedProgressOverlay::hideOnWindow(bool animated) {
    // Read before clearing, so the journal says whether a hide matched an earlier show; a second
    // hide in a row records false.
    const bool wasShown = g_shown;
    g_shown = false;
    json_t* args = json_pack("{s:b, s:b}", "animated", animated, "wasShown", wasShown);
    host::ServicesJournal::record("progress", "hide", args);
    json_decref(args);
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->hideProgress();
    }
}

bool SimulatedProgressOverlay::isShown() {
    // The flag, not the overlay, is what answers.
    return g_shown;
}

}  // namespace engine
