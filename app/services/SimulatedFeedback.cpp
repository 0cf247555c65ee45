// The simulated feedback screen.
#include "SimulatedFeedback.h"

#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

namespace engine {

void SimulatedFeedback::show(const std::string& appKey) {
    // Only the key's fingerprint is written to the journal.
    json_t* args = json_pack("{s:s}", "appKey", host::ServicesJournal::fingerprint(appKey).c_str());
    host::ServicesJournal::record("feedback", "show", args);
    json_decref(args);
    // Without an overlay nothing is shown, so no close is ever journaled. The close is journaled
    // with no arguments.
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->showCard("意见反馈", "告诉我们你对游戏的看法吧。",
                          [] { host::ServicesJournal::record("feedback", "close", nullptr); });
    }
}

}  // namespace engine
