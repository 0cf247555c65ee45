// The simulated recommended-apps list.
#include "SimulatedRecommendedApps.h"

#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

namespace engine {

void SimulatedRecommendedApps::present(int modalTransitionStyle, int navigationBarStyle, bool animated) {
    // The styles and animation flag are only journaled; the card looks the same for any values.
    json_t* args = json_pack("{s:i, s:i, s:b}", "transitionStyle", modalTransitionStyle, "barStyle", navigationBarStyle,
                             "animated", animated);
    host::ServicesJournal::record("recommendedApps", "present", args);
    json_decref(args);
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        // Dismissing the card journals a close with no arguments. Without an overlay nothing is
        // shown and no close is recorded.
        overlay->showCard("推荐游戏", "开发者的更多好玩游戏。",
                          [] { host::ServicesJournal::record("recommendedApps", "close", nullptr); });
    }
}

}  // namespace engine
