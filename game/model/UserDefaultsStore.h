// Where the player's values live between runs. The game reads and writes them through this
// interface; the engine's user-defaults store backs it in the game, an in-memory store in tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

class UserDefaultsStore {
public:
    virtual ~UserDefaultsStore() = default;
    // An absent key reads as the default given.
    virtual int getIntegerForKey(const char* key, int defaultValue) = 0;
    virtual void setIntegerForKey(const char* key, int value) = 0;
    // Integers that may pass int, such as times in seconds. A store that keeps only ints reads and
    // writes them through the int calls, a value past int saturated rather than cut.
    virtual int64_t getInteger64ForKey(const char* key, int64_t defaultValue) {
        return getIntegerForKey(key, saturatedInt(defaultValue));
    }
    virtual void setInteger64ForKey(const char* key, int64_t value) { setIntegerForKey(key, saturatedInt(value)); }
    virtual bool getBoolForKey(const char* key, bool defaultValue) = 0;
    virtual void setBoolForKey(const char* key, bool value) = 0;
    // Stores several values, integers and switches, as one change that a stop of the program
    // cannot split. An in-memory store keeps nothing across a stop, so setting them one by one is
    // enough there.
    virtual void setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                                  const std::vector<std::pair<std::string, bool>>& bools) {
        for (const auto& [key, value] : integers) setInteger64ForKey(key.c_str(), value);
        for (const auto& [key, value] : bools) setBoolForKey(key.c_str(), value);
    }
    // setValuesForKeys for integers alone.
    void setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values) {
        setValuesForKeys({values.begin(), values.end()}, {});
    }
    // Waits until every value set so far is in storage (trying a failed write again) and tells
    // whether it is. The setters change a value in memory at once and do not wait for the disk;
    // they keep it in memory even when it could not be written.
    virtual bool flush() { return true; }
    // Whether a value set now could reach storage (a store in memory always can).
    virtual bool canWrite() { return true; }
    // The keys of the integers stored under a prefix (the purchase ledger walks its orders). A
    // store that cannot list its keys answers none, and so keeps every entry.
    virtual std::vector<std::string> integerKeysWithPrefix(const std::string&) { return {}; }
    // Removes keys as one change.
    virtual void removeKeys(const std::vector<std::string>&) {}

    static int saturatedInt(int64_t value) {
        return static_cast<int>(
            std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
};
