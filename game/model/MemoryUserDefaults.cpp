// The in-memory user-defaults store.
#include "MemoryUserDefaults.h"

int MemoryUserDefaults::getIntegerForKey(const char* key, int defaultValue) {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
}

void MemoryUserDefaults::setIntegerForKey(const char* key, int value) {
    ints_[key] = value;
}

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
