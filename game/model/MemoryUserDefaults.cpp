// The in-memory user-defaults store.
#include "MemoryUserDefaults.h"

// Both integer widths share ints_, so a value stored through setInteger64ForKey is passed through
// UserDefaultsStore::saturatedInt before being answered as an int.
int MemoryUserDefaults::getIntegerForKey(const char* key, int defaultValue) {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : saturatedInt(it->second);
}

void MemoryUserDefaults::setIntegerForKey(const char* key, int value) {
    ints_[key] = value;
}

int64_t MemoryUserDefaults::getInteger64ForKey(const char* key, int64_t defaultValue) {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
}

void MemoryUserDefaults::setInteger64ForKey(const char* key, int64_t value) {
    ints_[key] = value;
}

// Booleans live in their own map, so a key stored only as an integer is absent here and reads the
// default.
bool MemoryUserDefaults::getBoolForKey(const char* key, bool defaultValue) {
    auto it = bools_.find(key);
    return it == bools_.end() ? defaultValue : it->second;
}

void MemoryUserDefaults::setBoolForKey(const char* key, bool value) {
    bools_[key] = value;
}

void MemoryUserDefaults::clear() {
    ints_.clear();
    bools_.clear();
}

// The map keeps keys sorted, so the keys with the prefix form one run starting at lower_bound; the
// loop stops at the first key that no longer begins with it.
std::vector<std::string> MemoryUserDefaults::integerKeysWithPrefix(const std::string& prefix) {
    std::vector<std::string> keys;
    for (auto it = ints_.lower_bound(prefix); it != ints_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        keys.push_back(it->first);
    }
    return keys;
}

void MemoryUserDefaults::removeKeys(const std::vector<std::string>& keys) {
    // Each key is erased from both maps, and a key in neither is ignored.
    for (const std::string& key : keys) {
        ints_.erase(key);
        bools_.erase(key);
    }
}
