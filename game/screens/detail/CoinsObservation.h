// The screens that show the coin count keep it up to date: while a screen is on the stage, every
// change of the coins (whoever made it: a dialog, the offer wall, a pack the store hands over late)
// calls its handler at once.
#pragma once

#include "CCNotificationObserver.h"

namespace screens::detail {

// Starts calling `handler` on `screen` at every change of the coins; nothing when it already is.
// The screen must stop before it dies (its exit).
void observeCoins(engine::CCObject* screen, engine::NotificationHandler handler);
void stopObservingCoins(engine::CCObject* screen);

}  // namespace screens::detail
