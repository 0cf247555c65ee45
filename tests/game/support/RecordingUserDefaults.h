// Stored values in memory that note every call storing something, in the order made: one value as
// "key=value", several set together in one call as "{key=value key=value}" (keys in order),
// switches as true or false. A group of values the game changes together must come as one "{...}"
// call; the same values as separate calls could be split by a stop of the program.
#pragma once

#include "MemoryUserDefaults.h"
#include "UserDefaultsStore.h"

#include <map>
#include <string>
#include <vector>

class RecordingUserDefaults final : public UserDefaultsStore {
public:
    int getIntegerForKey(const char* key, int defaultValue) override {
        return values.getIntegerForKey(key, defaultValue);
    }
    void setIntegerForKey(const char* key, int value) override {
        values.setIntegerForKey(key, value);
        changes.push_back(std::string(key) + "=" + std::to_string(value));
    }
    int64_t getInteger64ForKey(const char* key, int64_t defaultValue) override {
        return values.getInteger64ForKey(key, defaultValue);
    }
    void setInteger64ForKey(const char* key, int64_t value) override {
        values.setInteger64ForKey(key, value);
        changes.push_back(std::string(key) + "=" + std::to_string(value));
    }
    bool getBoolForKey(const char* key, bool defaultValue) override { return values.getBoolForKey(key, defaultValue); }
    void setBoolForKey(const char* key, bool value) override {
        values.setBoolForKey(key, value);
        changes.push_back(std::string(key) + (value ? "=true" : "=false"));
    }
    void setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                          const std::vector<std::pair<std::string, bool>>& bools) override {
        std::map<std::string, std::string> together;
        for (const auto& [key, value] : integers) {
            values.setInteger64ForKey(key.c_str(), value);
            together[key] = std::to_string(value);
        }
        for (const auto& [key, value] : bools) {
            values.setBoolForKey(key.c_str(), value);
            together[key] = value ? "true" : "false";
        }
        std::string change;
        for (const auto& [key, value] : together) change += (change.empty() ? "" : " ") + key + "=" + value;
        // One value is one change however it was set.
        changes.push_back(together.size() == 1 ? change : "{" + change + "}");
    }

    MemoryUserDefaults values;
    std::vector<std::string> changes;
};
