// The game's build settings: the analytics application key and the game-analytics application
// identifier this build reports under. Both are our own values, kept in this one place.
#pragma once

namespace app_settings {

// 24 hexadecimal digits.
constexpr const char* kAnalyticsAppKey = "5f1a9c3e7b2d4a6c8e0f1b3d";
// 32 hexadecimal digits.
constexpr const char* kGameAnalyticsAppId = "3c9e1f5a7b2d4e6f8a0c1e3b5d7f9a2c";
// The channel the game-analytics service is told the game came from.
constexpr const char* kGameAnalyticsChannel = "App Store";

}  // namespace app_settings
