// The game's settings: values read from the environment, each with its built-in default, so that a
// build can be pointed at other services or keys without being rebuilt.
#pragma once

#include <string>

namespace game_settings {

// The environment variable's value, or `fallback` when it is unset or empty.
std::string setting(const char* name, const char* fallback);

// The one application key of this build, given to the sharing client, the feedback screen and the
// analytics plug-in alike: GAME_APP_KEY when it is 24 hexadecimal digits, else the built-in key (a
// malformed setting is logged by name; a key is never written to the log).
std::string applicationKey();

}  // namespace game_settings
