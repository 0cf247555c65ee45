// A user-defaults store held in memory: the store of tests and of the level tools, and the
// game's store until the engine's persistent one is installed.
#pragma once

#include "UserDefaultsStore.h"

#include <map>
#include <string>

class MemoryUserDefaults final : public UserDefaultsStore {
public:
    int getIntegerForKey(const char* key, int defaultValue) override;
    void setIntegerForKey(const char* key, int value) override;
    int64_t getInteger64ForKey(const char* key, int64_t defaultValue) override;
    void setInteger64ForKey(const char* key, int64_t value) override;
    bool getBoolForKey(const char* key, bool defaultValue) override;
    void setBoolForKey(const char* key, bool value) override;

    // While failing (tests), the store acts as one on a full disk: values change in memory, but
    // flush reports that they are not in storage.
    bool flush() override { return !failing_; }
    std::vector<std::string> integerKeysWithPrefix(const std::string& prefix) override;
    void removeKeys(const std::vector<std::string>& keys) override;
    void setFailing(bool failing) { failing_ = failing; }

    bool hasKey(const std::string& key) const { return ints_.count(key) || bools_.count(key); }
    void clear();

private:
    std::map<std::string, int64_t> ints_;  // 64-bit, as the engine's store keeps them
    std::map<std::string, bool> bools_;
    bool failing_ = false;
};
