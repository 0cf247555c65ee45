// The process-wide game-analytics client.
#include "GameAnalytics.h"

#include "GameAnalyticsRecorder.h"

namespace {
GameAnalytics* g_client = nullptr;
}  // namespace

// With no client set, a recorder built on first use answers; it has no journal, so its calls are
// dropped until one is given.
GameAnalytics* GameAnalytics::shared() {
    if (g_client) return g_client;
    static GameAnalyticsRecorder fallback;
    return &fallback;
}

void GameAnalytics::setShared(GameAnalytics* client) {
    g_client = client;
}
