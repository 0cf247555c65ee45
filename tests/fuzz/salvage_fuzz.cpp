// The recoveries of damaged data files, fed large files made of one short pattern repeated: the
// shape of damage that makes a careless recovery quadratic ('{"a":' a hundred thousand times, or
// "<key>" as often before one "</key>"). The input is a byte that picks the file, the lengths of a
// prefix and a suffix, then the prefix, the pattern and the suffix; the file is the prefix, the
// pattern repeated to 256 KiB, and the suffix. Each input must finish well within the target's
// time limit, and a recovered values file must read back, once written again, exactly as the
// store held it.
#include "CCUserDefault.h"
#include "FuzzSupport.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "JsonDataFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kFileSize = 256 * 1024;

void valuesFile(const std::string& text) {
    const std::string path =
        engine::fuzz::writeInput("UserDefaults.plist", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    engine::host::FileDefaultsStore store(path);
    store.setInteger("coins", 445);
    // On disk before the next store reads it: the set itself only hands the write to the writer.
    store.flush();
    const engine::host::FileDefaultsStore next(path);
    if (next.keys() != store.keys()) {
        std::fprintf(stderr, "salvage_fuzz: the values file read back with other keys\n");
        std::abort();
    }
    for (const std::string& key : store.keys()) {
        if (next.get(key)->kind != store.get(key)->kind || next.get(key)->number != store.get(key)->number) {
            std::fprintf(stderr, "salvage_fuzz: the values file read back with another value\n");
            std::abort();
        }
    }
    // Both atomic writes and any damaged copies: the next input starts from nothing.
    std::remove(path.c_str());
    for (int number = 1; number <= engine::host::kMaxDamagedCopies; ++number) {
        std::remove((path + ".damaged-" + std::to_string(number)).c_str());
    }
}

void jsonList(const std::string& text, const char* number, const char* list, const char* itemKey) {
    json_decref(engine::salvageJsonList(text, number, list, itemKey));
}

// The legacy file holds the pattern inside a root element; lookups after the first reuse what the
// first one parsed.
void legacyFile(const std::string& text) {
    const std::string legacy = "<root>" + text + "</root>";
    const std::string path =
        engine::fuzz::writeLegacyDefaults(reinterpret_cast<const uint8_t*>(legacy.data()), legacy.size());
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    for (int i = 0; i < 200; ++i) defaults->getIntegerForKey(("key" + std::to_string(i)).c_str(), i);
    defaults->getIntegerForKey("a", 1);
    defaults->setIntegerForKey("b", 2);
    engine::CCUserDefault::purgeSharedUserDefault();
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    if (size < 4) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t prefixLength = data[1] % (rest.size() + 1);
    const size_t suffixLength = data[2] % (rest.size() - prefixLength + 1);
    const std::string pattern = rest.substr(prefixLength, rest.size() - prefixLength - suffixLength);
    std::string text = rest.substr(0, prefixLength);
    text.reserve(kFileSize + rest.size());
    while (!pattern.empty() && text.size() < kFileSize) text += pattern;
    text += rest.substr(rest.size() - suffixLength);
    switch (data[0] % 4) {
        case 0:
            valuesFile(text);
            break;
        case 1:
            jsonList(text, "next", "transactions", "transaction");
            break;
        case 2:
            jsonList(text, "badge", "scheduled", "fireDate");
            break;
        default:
            legacyFile(text);
            break;
    }
    return 0;
}
