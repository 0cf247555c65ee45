// The engine's persistent settings: booleans and integers under text keys, kept in the host's
// user-defaults store. A set is answered by every get at once and reaches storage soon after, in
// the order of the sets, without the caller waiting; flush waits for it. The values of the older
// file-based store ("UserDefault.xml" in the user's cache folder) move over all together at the
// first get or set of any key, as one change of the store (one write), and the game reads them at
// once; a text "true" or "false" moves as that boolean, any other as the decimal number it begins
// with. They leave that file only once the store has them on disk, and that rewrite runs on the
// store's writer thread: no get or set waits for the disk. While the store cannot write, the entries
// stay there and their values are answered from the store's memory; a later start moves them. A
// key that both hold is answered by the store, whose value is the newer: it was moved or set after
// the older file's, and reached the disk before the entry could leave that file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class CCUserDefault {
public:
    ~CCUserDefault() = default;

    static CCUserDefault* sharedUserDefault();
    // Deletes the singleton; the next sharedUserDefault makes a new one and looks for the legacy
    // file afresh.
    static void purgeSharedUserDefault();

    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    // A stored value past int reads as the nearest int, never as its low 32 bits.
    int getIntegerForKey(const char* key, int defaultValue);
    // The whole stored value, for values that may pass int (times in seconds).
    int64_t getInteger64ForKey(const char* key, int64_t defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setInteger64ForKey(const char* key, int64_t value);
    // Stores several values as one change: one write reaches storage, so a process stopped at
    // any point leaves all of them or none (values that must move together, such as a balance
    // and the mark that a payment was counted in it, or the coins spent and the switch they
    // bought).
    void setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                          const std::vector<std::pair<std::string, bool>>& bools);
    // setValuesForKeys for integers alone.
    void setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values);

    // Waits until every value set so far is in storage (trying a failed write again) and tells
    // whether it is: false while the disk is full or the folder read-only. A caller that must not
    // lose a value (a paid credit) calls it, and checks it, before going on.
    bool flush();

private:
    CCUserDefault() = default;
};

}  // namespace engine
