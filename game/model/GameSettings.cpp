// Reading the game's settings from the environment.
#include "GameSettings.h"

#include "GameLog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace game_settings {
namespace {

constexpr const char* kAppKeyVariable = "GAME_APP_KEY";
constexpr const char* kBuiltInAppKey = "5f42ea3be3604ce55e4e6d7c";
constexpr size_t kAppKeyDigits = 24;

// True only for exactly kAppKeyDigits characters, each a hexadecimal digit in either case; the
// lambda takes unsigned char so isxdigit stays defined for bytes above 127.
bool isAppKey(const std::string& key) {
    return key.size() == kAppKeyDigits &&
           std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so a variable set to nothing still yields the fallback.
    return value == nullptr || value[0] == '\0' ? fallback : value;
}

std::string applicationKey() {
    const std::string key = setting(kAppKeyVariable, kBuiltInAppKey);
    if (isAppKey(key)) return key;
    // Only the variable's name and the expected length are logged, never the rejected value.
    gameLog("%s is not %zu hexadecimal digits: the built-in application key is used", kAppKeyVariable, kAppKeyDigits);
    return kBuiltInAppKey;
}

}  // namespace game_settings
