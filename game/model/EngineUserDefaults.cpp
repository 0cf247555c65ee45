// Forwards every stored value to the engine's shared user-defaults store.
#include "EngineUserDefaults.h"

#include "CCUserDefault.h"

using engine::CCUserDefault;

int EngineUserDefaults::getIntegerForKey(const char* key, int defaultValue) {
    return CCUserDefault::sharedUserDefault()->getIntegerForKey(key, defaultValue);
}

void EngineUserDefaults::setIntegerForKey(const char* key, int value) {
    CCUserDefault::sharedUserDefault()->setIntegerForKey(key, value);
}

bool EngineUserDefaults::getBoolForKey(const char* key, bool defaultValue) {
    return CCUserDefault::sharedUserDefault()->getBoolForKey(key, defaultValue);
}

void EngineUserDefaults::setBoolForKey(const char* key, bool value) {
    CCUserDefault::sharedUserDefault()->setBoolForKey(key, value);
}

void EngineUserDefaults::setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values) {
    CCUserDefault::sharedUserDefault()->setIntegersForKeys(values);
}
