// The coin screens' observation of the coins, through the engine's notification centre.
#include "screens/detail/CoinsObservation.h"

#include "CCNotificationCenter.h"
#include "GameData.h"

namespace screens::detail {

void observeCoins(engine::CCObject* screen, engine::NotificationHandler handler) {
    engine::CCNotificationCenter::sharedNotificationCenter()->addObserver(screen, handler,
                                                                          GameData::kCoinsChangedNotification, nullptr);
}

void stopObservingCoins(engine::CCObject* screen) {
    // A screen that leaves in the director's purge, after the centre went, has nothing to remove.
    if (engine::CCNotificationCenter* center = engine::detail::existingNotificationCenter()) {
        center->removeObserver(screen, GameData::kCoinsChangedNotification);
    }
}

}  // namespace screens::detail
