// Settings over the host's user-defaults store, with the one-way migration from the legacy XML
// file: each legacy key is taken over at its first read (or write) and removed from the file once
// the store has its value on disk, and a file left without entries is deleted at the next lookup.
#include "CCUserDefault.h"

#include <tinyxml2.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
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

// The legacy file as parsed, kept for the process: it is read once, not at every get and set
// (a large file would cost a parse each time), and read again only when the file on disk is no
// longer the one read (put back by someone else). Only this process writes it, through
// removeLegacyEntries, which notes the file it wrote.
struct LegacyFile {
    std::unique_ptr<tinyxml2::XMLDocument> document;  // owned; null until read
    struct stat stamp {};                             // the file as read or last written
    // Every entry of each key, in document order: the first one migrates, and removing a key
    // removes them all, so that an older entry of a key set or migrated since never comes back.
    std::unordered_map<std::string, std::vector<tinyxml2::XMLElement*>> entries;
    size_t entryCount = 0;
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
        // The file is rewritten atomically as its keys move out; a killed rewrite leaves its
        // temporary file, removed here.
        host::removeStaleTemporaries(s_legacyFilePath);
    }
    return s_legacyFilePath;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The legacy document with its entries when the file holds a root element with entries; null
// otherwise, after the log line or the deletion that each case calls for.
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
    if (!s_legacy.document || !sameFile(info, s_legacy.stamp)) {
        forgetLegacyFile();
        unsigned long size = 0;
        unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
        if (!data) {
            host::hostLog("can not read xml file");
            return nullptr;
        }
        auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        if (size > 0) document->Parse(reinterpret_cast<const char*>(data), size);
        delete[] data;
        if (size > 0 && document->RootElement()) {
            for (tinyxml2::XMLElement* child = document->RootElement()->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                s_legacy.entries[child->Name()].push_back(child);
                ++s_legacy.entryCount;
            }
        }
        s_legacy.document = std::move(document);
        s_legacy.stamp = info;
    }
    if (!s_legacy.document->RootElement()) {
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

// The first legacy entry of the key, or null.
const tinyxml2::XMLElement* findLegacyEntry(const char* key) {
    if (!key) return nullptr;
    LegacyFile* legacy = openLegacyFile();
    if (!legacy) return nullptr;
    const auto found = legacy->entries.find(key);
    return found == legacy->entries.end() ? nullptr : found->second.front();
}

// Deletes every entry of the keys from the legacy document and writes it back over the file
// once, when any was there.
void removeLegacyEntries(const std::vector<const char*>& keys) {
    if (!s_legacy.document) return;
    bool removed = false;
    for (const char* key : keys) {
        const auto found = s_legacy.entries.find(key);
        if (found == s_legacy.entries.end()) continue;
        for (tinyxml2::XMLElement* element : found->second) s_legacy.document->DeleteNode(element);
        s_legacy.entryCount -= found->second.size();
        s_legacy.entries.erase(found);
        removed = true;
    }
    if (!removed) return;
    tinyxml2::XMLPrinter printer(nullptr, false);
    s_legacy.document->Print(&printer);
    const std::string& path = legacyFilePath();
    // A failed write leaves the old file, still the one read: the entries removed here stay
    // removed for the rest of the process rather than come back from it.
    if (host::writeFileAtomically(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1))) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) s_legacy.stamp = info;
    }
}

// Keys whose value the store now holds in place of the legacy file's (moved from it, or set since)
// while their entries are still in that file. An entry leaves the file only once the store has the
// key's value on disk: a store that cannot write (a full or read-only data folder) would otherwise
// lose the older version's values with the process. They stay in the legacy file for a later start
// to move, and are answered from the store's memory meanwhile.
std::set<std::string> s_unsettled;

// Removes the entries of the unsettled keys from the legacy file: the store's values are on disk.
void removeSettledEntries() {
    std::vector<const char*> keys;
    if (openLegacyFile()) {
        for (const std::string& key : s_unsettled) keys.push_back(key.c_str());
        removeLegacyEntries(keys);
    }
    s_unsettled.clear();
}

// The store has taken the keys over from the legacy file: a flush (which writes the store's values
// now) tells whether they are on disk, and their entries then go. When it says no, the keys wait
// for a later flush that succeeds, or for a later start, which finds them in the store's file; a key
// already waiting does not try the disk again at each get or set.
void settleLegacyKeys(const std::vector<std::string>& keys) {
    bool waiting = false;
    for (const std::string& key : keys) waiting = s_unsettled.insert(key).second || waiting;
    if (waiting && host::defaultsStore().flush()) removeSettledEntries();
}

// When the legacy file holds the key, the store takes it over: the entry's text goes to storeValue
// unless the store holds a value of the key already, which is newer (set or moved since, in this run
// or an earlier one whose write reached the disk before the entry could go). An entry without a value
// is only removed.
template <typename StoreValue>
void takeOverLegacyEntry(const char* key, StoreValue storeValue) {
    const tinyxml2::XMLElement* entry = findLegacyEntry(key);
    if (!entry) return;
    const tinyxml2::XMLNode* first = entry->FirstChild();
    if (!first) {
        removeLegacyEntries({key});
        return;
    }
    if (!host::defaultsStore().get(key)) storeValue(first->Value() ? first->Value() : "");
    settleLegacyKeys({key});
}

// After a set of the keys: those the legacy file still holds leave it once the new values are on
// disk, never before (an entry left there would otherwise be the only value on disk).
void settleSetKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> held;
    for (const std::string& key : keys) {
        if (findLegacyEntry(key.c_str())) held.push_back(key);
    }
    if (!held.empty()) settleLegacyKeys(held);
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
    forgetLegacyFile();
    // A later lookup settles each key afresh: its entry goes at once when the store's file holds the
    // key by then, and moves again otherwise.
    s_unsettled.clear();
}

bool CCUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    CC_FAIL_IF(!key, defaultValue, "no key given; the default %d applies", defaultValue);
    takeOverLegacyEntry(
        key, [key](const char* text) { host::defaultsStore().setBool(key, std::strcmp(text, "true") == 0); });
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
    // strtoll saturates a number past 64 bits; a cut to int would change its value.
    takeOverLegacyEntry(
        key, [key](const char* text) { host::defaultsStore().setInteger(key, std::strtoll(text, nullptr, 10)); });
    const auto stored = host::defaultsStore().get(key);
    return stored ? stored->number : defaultValue;
}

void CCUserDefault::setBoolForKey(const char* key, bool value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %d is not stored", value);
    host::defaultsStore().setBool(key, value);
    settleSetKeys({key});
}

void CCUserDefault::setIntegerForKey(const char* key, int value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %d is not stored", value);
    host::defaultsStore().setInteger(key, value);
    settleSetKeys({key});
}

void CCUserDefault::setInteger64ForKey(const char* key, int64_t value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %lld is not stored", static_cast<long long>(value));
    host::defaultsStore().setInteger(key, value);
    settleSetKeys({key});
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
    host::defaultsStore().setValues(stored);
    settleSetKeys(keys);
}

void CCUserDefault::setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values) {
    setValuesForKeys({values.begin(), values.end()}, {});
}

bool CCUserDefault::flush() {
    const bool stored = host::defaultsStore().flush();
    if (stored && !s_unsettled.empty()) removeSettledEntries();
    return stored;
}

}  // namespace engine
