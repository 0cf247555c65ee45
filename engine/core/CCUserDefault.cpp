// Settings over the host's user-defaults store, with the one-way migration from the legacy XML
// file: its values are taken over all at once, in one change of the store, at the first get or set,
// and removed from the file on the store's writer thread once the store has them on disk; a file
// left without entries is deleted at the next lookup.
#include "CCUserDefault.h"

#include <tinyxml2.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "CCFileUtils.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostLog.h"
#include "ccMacros.h"

namespace engine {
namespace {

CCUserDefault* s_sharedUserDefault = nullptr;
std::string s_legacyFilePath;
bool s_legacyFilePathKnown = false;

// The legacy file as last read, by the lookups (the frame thread): it is read once, not at every
// get and set (a large file would cost a parse each time), and read again only when the file on
// disk is no longer the one read (emptied once its values are in the store's file, or put back by
// someone else). Its values are taken over at the first lookup after each reading.
struct LegacyFile {
    bool read = false;
    struct stat stamp {};  // the file as read
    bool rooted = false;   // it holds a root element
    size_t entryCount = 0;
    // The text of each key's first entry (the one that moves; every entry of the key leaves with
    // it), in document order; none for an entry without a value.
    std::vector<std::pair<std::string, std::optional<std::string>>> firstValues;
    bool takenOver = false;  // the store has this reading's values
};
LegacyFile s_legacy;

void forgetLegacyFile() {
    s_legacy = LegacyFile();
}

const std::string& legacyFilePath() {
    if (!s_legacyFilePathKnown) {
        s_legacyFilePath = host::userCacheDirectory() + "UserDefault.xml";
        s_legacyFilePathKnown = true;
        forgetLegacyFile();
        // The file is rewritten atomically as its values move out; a killed rewrite leaves its
        // temporary file, removed here.
        host::removeStaleTemporaries(s_legacyFilePath);
    }
    return s_legacyFilePath;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The legacy file's reading when the file holds a root element with entries; null otherwise, after
// the log line or the deletion that each case calls for.
LegacyFile* openLegacyFile() {
    const std::string& path = legacyFilePath();
    // Looked at without opening it: opening a FIFO for reading would wait for a writer for ever.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        forgetLegacyFile();
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        forgetLegacyFile();
        host::hostLog("can not read xml file: '%s' is not a regular file", path.c_str());
        return nullptr;
    }
    if (!s_legacy.read || !sameFile(info, s_legacy.stamp)) {
        forgetLegacyFile();
        unsigned long size = 0;
        unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
        if (!data) {
            host::hostLog("can not read xml file");
            return nullptr;
        }
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (size > 0) document.Parse(reinterpret_cast<const char*>(data), size);
        delete[] data;
        s_legacy.read = true;
        s_legacy.stamp = info;
        s_legacy.rooted = size > 0 && document.RootElement();
        if (s_legacy.rooted) {
            std::unordered_set<std::string> seen;
            for (const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                ++s_legacy.entryCount;
                if (!seen.insert(child->Name()).second) continue;
                const tinyxml2::XMLNode* first = child->FirstChild();
                s_legacy.firstValues.emplace_back(
                    child->Name(),
                    first ? std::optional<std::string>(first->Value() ? first->Value() : "") : std::nullopt);
            }
        }
    }
    if (!s_legacy.rooted) {
        host::hostLog("read root node error");
        return nullptr;
    }
    if (s_legacy.entryCount == 0) {
        std::remove(path.c_str());
        forgetLegacyFile();
        return nullptr;
    }
    return &s_legacy;
}

// Deletes every entry of the keys from the legacy file at `path` and writes it back over the file,
// when any was there. It runs on the store's writer thread, so it reads the file afresh rather than
// share the lookups' reading. The file is replaced atomically, as the program's own files are: a
// failure is logged, but it is not a failed write of the game's state (the values are in the
// store's file, and a later start removes the entries again).
void removeLegacyEntries(const std::string& path, const std::vector<std::string>& keys) {
    std::string text;
    if (host::readDataFile(path, text) != host::DataFileRead::Read || text.empty()) return;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = document.RootElement();
    if (!root) return;
    const std::unordered_set<std::string> leaving(keys.begin(), keys.end());
    bool removed = false;
    for (tinyxml2::XMLElement* child = root->FirstChildElement(); child;) {
        tinyxml2::XMLElement* next = child->NextSiblingElement();
        if (leaving.count(child->Name()) > 0) {
            root->DeleteChild(child);
            removed = true;
        }
        child = next;
    }
    if (!removed) return;
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    host::replaceOwnFile(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

// A legacy text as the value it stands for: "true" and "false" are the booleans the older version
// wrote so, any other text the decimal integer it begins with (0 when none: 'TRUE' reads false).
host::DefaultsValue legacyValue(const std::string& text) {
    if (text == "true" || text == "false") return {host::DefaultsValue::Kind::Bool, text == "true" ? 1 : 0};
    // strtoll saturates a number past 64 bits; a cut to int would change its value.
    return {host::DefaultsValue::Kind::Integer, std::strtoll(text.c_str(), nullptr, 10)};
}

// The keys taken over from the legacy file whose entries are to leave it.
std::vector<std::string> s_leaving;

// Takes the legacy file's values over at the first lookup after each reading: all of them in one
// change of the store, so that they reach its file in one write, and no disk is waited for. Left
// out are the keys the store holds already, whose value is newer (set or moved since, in this run or
// an earlier one whose write reached the disk before the entry could go), and those being set now
// (`setting`), whose new value replaces them. An entry without a value is only dropped.
void takeOverLegacyFile(const std::vector<std::string>& setting) {
    LegacyFile* legacy = openLegacyFile();
    if (!legacy || legacy->takenOver) return;
    legacy->takenOver = true;
    host::DefaultsStore& store = host::defaultsStore();
    std::vector<std::pair<std::string, host::DefaultsValue>> moved;
    for (const auto& [key, text] : legacy->firstValues) {
        s_leaving.push_back(key);
        if (text && std::find(setting.begin(), setting.end(), key) == setting.end() && !store.get(key)) {
            moved.emplace_back(key, legacyValue(*text));
        }
    }
    legacy->firstValues.clear();
    if (!moved.empty()) store.setValues(moved);
}

// After the get or set that took them over (and its own change): the entries leave the legacy file
// once every value set so far is on disk in the store's file, on the store's writer thread, never
// before. While the store cannot write (a full or read-only data folder) they stay there, answered
// from the store's memory, for a later start to move; a process stopped at any moment leaves each
// value in one file or the other.
void letTakenOverEntriesGo() {
    if (s_leaving.empty()) return;
    std::vector<std::string> keys;
    keys.swap(s_leaving);
    host::defaultsStore().whenStored(
        [path = legacyFilePath(), keys = std::move(keys)] { removeLegacyEntries(path, keys); });
}

// Before a get: the legacy file's values are the store's from the first one on.
void takeOverBeforeLookup() {
    takeOverLegacyFile({});
    letTakenOverEntriesGo();
}

}  // namespace

CCUserDefault* CCUserDefault::sharedUserDefault() {
    legacyFilePath();
    if (!s_sharedUserDefault) s_sharedUserDefault = new CCUserDefault();
    return s_sharedUserDefault;
}

void CCUserDefault::purgeSharedUserDefault() {
    delete s_sharedUserDefault;
    s_sharedUserDefault = nullptr;
    s_legacyFilePathKnown = false;
    // A later lookup reads the legacy file afresh: what it still holds is taken over again, the
    // store's values winning, and leaves it once they are on disk.
    forgetLegacyFile();
}

bool CCUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    CC_FAIL_IF(!key, defaultValue, "no key given; the default %d applies", defaultValue);
    takeOverBeforeLookup();
    const auto stored = host::defaultsStore().get(key);
    return stored ? stored->boolValue() : defaultValue;
}

int CCUserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int CCUserDefault::getIntegerForKey(const char* key, int defaultValue) {
    CC_FAIL_IF(!key, defaultValue, "no key given; the default %d applies", defaultValue);
    const int64_t value = getInteger64ForKey(key, defaultValue);
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int64_t CCUserDefault::getInteger64ForKey(const char* key, int64_t defaultValue) {
    CC_FAIL_IF(!key, defaultValue, "no key given; the default %lld applies", static_cast<long long>(defaultValue));
    takeOverBeforeLookup();
    const auto stored = host::defaultsStore().get(key);
    return stored ? stored->number : defaultValue;
}

void CCUserDefault::setBoolForKey(const char* key, bool value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %d is not stored", value);
    takeOverLegacyFile({key});
    host::defaultsStore().setBool(key, value);
    letTakenOverEntriesGo();
}

void CCUserDefault::setIntegerForKey(const char* key, int value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %d is not stored", value);
    takeOverLegacyFile({key});
    host::defaultsStore().setInteger(key, value);
    letTakenOverEntriesGo();
}

void CCUserDefault::setInteger64ForKey(const char* key, int64_t value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %lld is not stored", static_cast<long long>(value));
    takeOverLegacyFile({key});
    host::defaultsStore().setInteger(key, value);
    letTakenOverEntriesGo();
}

void CCUserDefault::setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                                     const std::vector<std::pair<std::string, bool>>& bools) {
    std::vector<std::pair<std::string, host::DefaultsValue>> stored;
    std::vector<std::string> keys;
    stored.reserve(integers.size() + bools.size());
    keys.reserve(integers.size() + bools.size());
    for (const auto& [key, value] : integers) {
        stored.emplace_back(key, host::DefaultsValue{host::DefaultsValue::Kind::Integer, value});
        keys.push_back(key);
    }
    for (const auto& [key, value] : bools) {
        stored.emplace_back(key, host::DefaultsValue{host::DefaultsValue::Kind::Bool, value ? 1 : 0});
        keys.push_back(key);
    }
    takeOverLegacyFile(keys);
    host::defaultsStore().setValues(stored);
    letTakenOverEntriesGo();
}

void CCUserDefault::setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values) {
    setValuesForKeys({values.begin(), values.end()}, {});
}

bool CCUserDefault::flush() {
    return host::defaultsStore().flush();
}

}  // namespace engine
