// The values of a change in the making: what is set through it is held here, every read sees the
// values held before the stored ones, and commit hands them all to the stored values as one change,
// so a stop of the program keeps all of them or none.
#pragma once

#include "UserDefaultsStore.h"

#include <map>
#include <string>
#include <vector>

class StagedUserDefaults final : public UserDefaultsStore {
public:
    // `stored` is not owned and must outlive this object.
    explicit StagedUserDefaults(UserDefaultsStore& stored) : stored_(stored) {}

    // As in the engine's store, a switch reads as the integer 0 or 1 and an integer as a switch
    // that is on when it is not 0.
    int getIntegerForKey(const char* key, int defaultValue) override;
    void setIntegerForKey(const char* key, int value) override;
    int64_t getInteger64ForKey(const char* key, int64_t defaultValue) override;
    void setInteger64ForKey(const char* key, int64_t value) override;
    bool getBoolForKey(const char* key, bool defaultValue) override;
    void setBoolForKey(const char* key, bool value) override;

    // The stored values' own: the values held here are not among them until commit.
    bool flush() override { return stored_.flush(); }
    bool canWrite() override { return stored_.canWrite(); }
    // The stored integers under the prefix and those held here.
    std::vector<std::string> integerKeysWithPrefix(const std::string& prefix) override;
    // No part of the change: the keys leave the stored values at once, and the values held here.
    void removeKeys(const std::vector<std::string>& keys) override;

    // The values held, by kind.
    struct Held {
        std::vector<std::pair<std::string, int64_t>> integers;
        std::vector<std::pair<std::string, bool>> bools;
        bool empty() const { return integers.empty() && bools.empty(); }
    };
    // Hands over the values held and holds nothing from then on, for a caller that stores them by
    // a rule of its own.
    Held take();
    // Stores every value held in one call of the stored values' setValuesForKeys (none when
    // nothing is held) and holds nothing from then on.
    void commit();

private:
    UserDefaultsStore& stored_;
    // A key is held in one of the two at most: the kind it was last set as.
    std::map<std::string, int64_t> integers_;
    std::map<std::string, bool> bools_;
};
