// Forwards every stored value to the engine's shared user-defaults store.
#include "EngineUserDefaults.h"

#include "CCUserDefault.h"
#include "HostDefaultsStore.h"

using engine::CCUserDefault;

// Each method fetches the shared store on every call and keeps no state of its own.
int EngineUserDefaults::getIntegerForKey(const char* key, int defaultValue) {
    return CCUserDefault::sharedUserDefault()->getIntegerForKey(key, defaultValue);
}

void EngineUserDefaults::setIntegerForKey(const char* key, int value) {
    CCUserDefault::sharedUserDefault()->setIntegerForKey(key, value);
}

int64_t EngineUserDefaults::getInteger64ForKey(const char* key, int64_t defaultValue) {
    return CCUserDefault::sharedUserDefault()->getInteger64ForKey(key, defaultValue);
}

void EngineUserDefaults::setInteger64ForKey(const char* key, int64_t value) {
    CCUserDefault::sharedUserDefault()->setInteger64ForKey(key, value);
}

bool EngineUserDefaults::getBoolForKey(const char* key, bool defaultValue) {
    return CCUserDefault::sharedUserDefault()->getBoolForKey(key, defaultValue);
}

void EngineUserDefaults::setBoolForKey(const char* key, bool value) {
    CCUserDefault::sharedUserDefault()->setBoolForKey(key, value);
}

// Both lists go to the store in one call instead of a setter per key, so how they are grouped is
// up to the store.
void EngineUserDefaults::setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                                          const std::vector<std::pair<std::string, bool>>& bools) {
    CCUserDefault::sharedUserDefault()->setValuesForKeys(integers, bools);
}

// The store's result is passed back, so a failed write reaches the caller.
bool EngineUserDefaults::flush() {
    return CCUserDefault::sharedUserDefault()->flush();
}

// This is asked of the host store below the engine's settings, like the key walk and the removal.
bool EngineUserDefaults::canWrite() {
    return engine::host::defaultsStore().canWrite();
}

// The engine's settings offer no walk over their keys; the host's store below them does.
std::vector<std::string> EngineUserDefaults::integerKeysWithPrefix(const std::string& prefix) {
    std::vector<std::string> keys;
    engine::host::DefaultsStore& store = engine::host::defaultsStore();
    for (const std::string& key : store.keys()) {
        // This is a prefix test: prefix "ab" keeps "abc" and skips "a", and an empty prefix keeps
        // every key.
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        const auto value = store.get(key);
        // A key with no value, or one holding a bool or another kind, is left out.
        if (value && value->kind == engine::host::DefaultsValue::Kind::Integer) keys.push_back(key);
    }
    return keys;
}

// Removal goes straight to the host store in one call.
void EngineUserDefaults::removeKeys(const std::vector<std::string>& keys) {
    engine::host::defaultsStore().removeAll(keys);
}
