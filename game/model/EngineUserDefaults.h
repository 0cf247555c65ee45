// The game's stored values in the engine's user-defaults store: the store GameData uses in the
// game, so every value a player earns outlives the process.
#pragma once

#include "UserDefaultsStore.h"

class EngineUserDefaults final : public UserDefaultsStore {
public:
    int getIntegerForKey(const char* key, int defaultValue) override;
    void setIntegerForKey(const char* key, int value) override;
    int64_t getInteger64ForKey(const char* key, int64_t defaultValue) override;
    void setInteger64ForKey(const char* key, int64_t value) override;
    bool getBoolForKey(const char* key, bool defaultValue) override;
    void setBoolForKey(const char* key, bool value) override;
    void setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                          const std::vector<std::pair<std::string, bool>>& bools) override;
    bool flush() override;
    bool canWrite() override;
    std::vector<std::string> integerKeysWithPrefix(const std::string& prefix) override;
    void removeKeys(const std::vector<std::string>& keys) override;
};
