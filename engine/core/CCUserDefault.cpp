// Settings over the host's user-defaults store, with the one-way migration from the legacy XML
// file: each legacy key is taken over at its first read and removed from the file, and a file
// left without entries is deleted at the next lookup.
#include "CCUserDefault.h"

#include <tinyxml2.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

const std::string& legacyFilePath() {
    if (!s_legacyFilePathKnown) {
        s_legacyFilePath = host::userCacheDirectory() + "UserDefault.xml";
        s_legacyFilePathKnown = true;
        // The file is rewritten atomically as its keys move out; a killed rewrite leaves its
        // temporary file, removed here.
        host::removeStaleTemporaries(s_legacyFilePath);
    }
    return s_legacyFilePath;
}

// A key's element in the legacy file, with the document that holds it.
struct LegacyEntry {
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* element = nullptr;
};

LegacyEntry findLegacyEntry(const char* key) {
    LegacyEntry entry;
    if (!key) return entry;
    const std::string& path = legacyFilePath();
    // Looked at without opening it: opening a FIFO for reading would wait for a writer for ever.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return entry;
    if (!S_ISREG(info.st_mode)) {
        host::hostLog("can not read xml file: '%s' is not a regular file", path.c_str());
        return entry;
    }

    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!data) {
        host::hostLog("can not read xml file");
        return entry;
    }
    if (size > 0) document->Parse(reinterpret_cast<const char*>(data), size);
    delete[] data;

    tinyxml2::XMLElement* root = size > 0 ? document->RootElement() : nullptr;
    if (!root) {
        host::hostLog("read root node error");
        return entry;
    }
    tinyxml2::XMLElement* child = root->FirstChildElement();
    if (!child) {
        std::remove(path.c_str());
        return entry;
    }
    for (; child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), key) == 0) {
            entry.element = child;
            entry.document = std::move(document);
            break;
        }
    }
    return entry;
}

// Deletes the entry's element and writes its document back over the legacy file.
void removeLegacyEntry(LegacyEntry& entry) {
    if (!entry.element) return;
    entry.document->DeleteNode(entry.element);
    entry.element = nullptr;
    tinyxml2::XMLPrinter printer(nullptr, false);
    entry.document->Print(&printer);
    host::writeFileAtomically(legacyFilePath(), printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    entry.document.reset();
}

// Hands a key's legacy text to storeValue, then removes the key from the file: the value is in
// the store before the file forgets it, so a kill in between loses nothing. True when the file
// held a value for the key; an entry without a value is only removed.
template <typename StoreValue>
bool migrateLegacyEntry(const char* key, StoreValue storeValue) {
    LegacyEntry entry = findLegacyEntry(key);
    if (!entry.element) return false;
    const tinyxml2::XMLNode* first = entry.element->FirstChild();
    if (first) storeValue(first->Value() ? first->Value() : "");
    removeLegacyEntry(entry);
    return first != nullptr;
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
}

bool CCUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    CC_FAIL_IF(!key, defaultValue, "no key given; the default %d applies", defaultValue);
    bool migrated = false;
    if (migrateLegacyEntry(key, [&](const char* text) {
            migrated = std::strcmp(text, "true") == 0;
            host::defaultsStore().setBool(key, migrated);
        })) {
        return migrated;
    }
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
    int64_t migrated = 0;
    if (migrateLegacyEntry(key, [&](const char* text) {
            // strtoll saturates a number past 64 bits; a cut to int would change its value.
            migrated = std::strtoll(text, nullptr, 10);
            host::defaultsStore().setInteger(key, migrated);
        })) {
        return migrated;
    }
    const auto stored = host::defaultsStore().get(key);
    return stored ? stored->number : defaultValue;
}

void CCUserDefault::setBoolForKey(const char* key, bool value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %d is not stored", value);
    LegacyEntry entry = findLegacyEntry(key);
    removeLegacyEntry(entry);
    host::defaultsStore().setBool(key, value);
}

void CCUserDefault::setIntegerForKey(const char* key, int value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %d is not stored", value);
    LegacyEntry entry = findLegacyEntry(key);
    removeLegacyEntry(entry);
    host::defaultsStore().setInteger(key, value);
}

void CCUserDefault::setInteger64ForKey(const char* key, int64_t value) {
    CC_FAIL_IF_VOID(!key, "no key given; the value %lld is not stored", static_cast<long long>(value));
    LegacyEntry entry = findLegacyEntry(key);
    removeLegacyEntry(entry);
    host::defaultsStore().setInteger(key, value);
}

void CCUserDefault::setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values) {
    std::vector<std::pair<std::string, int64_t>> stored;
    stored.reserve(values.size());
    for (const auto& [key, value] : values) {
        LegacyEntry entry = findLegacyEntry(key.c_str());
        removeLegacyEntry(entry);
        stored.emplace_back(key, value);
    }
    host::defaultsStore().setIntegers(stored);
}

bool CCUserDefault::flush() {
    return host::defaultsStore().flush();
}

}  // namespace engine
