// The game's build settings: the game-analytics application identifier this build reports under
// and its channel. (The application key the analytics plug-in starts with is the one of
// GameSettings.h, shared with the sharing client.)
#pragma once

namespace app_settings {

// 32 hexadecimal digits.
constexpr const char* kGameAnalyticsAppId = "3c9e1f5a7b2d4e6f8a0c1e3b5d7f9a2c";
// The channel the game-analytics service is told the game came from.
constexpr const char* kGameAnalyticsChannel = "App Store";

}  // namespace app_settings
