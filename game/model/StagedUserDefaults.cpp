// The values of a change held until they are stored together.
#include "StagedUserDefaults.h"

#include <algorithm>

int StagedUserDefaults::getIntegerForKey(const char* key, int defaultValue) {
    if (const auto it = integers_.find(key); it != integers_.end()) return saturatedInt(it->second);
    if (const auto it = bools_.find(key); it != bools_.end()) return it->second ? 1 : 0;
    return stored_.getIntegerForKey(key, defaultValue);
}

// Widened to the 64-bit setter, so both integer setters share one held map and the held value is
// the int itself.
void StagedUserDefaults::setIntegerForKey(const char* key, int value) {
    setInteger64ForKey(key, value);
}

int64_t StagedUserDefaults::getInteger64ForKey(const char* key, int64_t defaultValue) {
    if (const auto it = integers_.find(key); it != integers_.end()) return it->second;
    if (const auto it = bools_.find(key); it != bools_.end()) return it->second ? 1 : 0;
    return stored_.getInteger64ForKey(key, defaultValue);
}

// The switch is erased first to keep a key in one held map at most, so a read sees the kind that
// was set last.
void StagedUserDefaults::setInteger64ForKey(const char* key, int64_t value) {
    bools_.erase(key);
    integers_[key] = value;
}

bool StagedUserDefaults::getBoolForKey(const char* key, bool defaultValue) {
    if (const auto it = bools_.find(key); it != bools_.end()) return it->second;
    if (const auto it = integers_.find(key); it != integers_.end()) return it->second != 0;
    return stored_.getBoolForKey(key, defaultValue);
}

void StagedUserDefaults::setBoolForKey(const char* key, bool value) {
    integers_.erase(key);
    bools_[key] = value;
}

// The stored keys keep their order and the held keys under the prefix follow, each once. In a
// sorted map the keys sharing a prefix lie together from lower_bound on, so the walk stops at the
// first key without it.
std::vector<std::string> StagedUserDefaults::integerKeysWithPrefix(const std::string& prefix) {
    std::vector<std::string> keys = stored_.integerKeysWithPrefix(prefix);
    for (auto it = integers_.lower_bound(prefix);
         it != integers_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        if (std::find(keys.begin(), keys.end(), it->first) == keys.end()) keys.push_back(it->first);
    }
    return keys;
}

// Held values are dropped too, so a later commit cannot bring the removed keys back.
void StagedUserDefaults::removeKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        integers_.erase(key);
        bools_.erase(key);
    }
    stored_.removeKeys(keys);
}

StagedUserDefaults::Held StagedUserDefaults::take() {
    Held held{{integers_.begin(), integers_.end()}, {bools_.begin(), bools_.end()}};
    integers_.clear();
    bools_.clear();
    return held;
}

// take empties the held maps before storing, so nothing is held afterwards whatever
// setValuesForKeys does.
void StagedUserDefaults::commit() {
    const Held held = take();
    if (!held.empty()) stored_.setValuesForKeys(held.integers, held.bools);
}
