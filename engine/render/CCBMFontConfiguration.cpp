// The ".fnt" reader and the process-wide cache of parsed fonts.
#include "CCBMFontConfiguration.h"

#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "ccMacros.h"

#include <uthash.h>

#include <cstdio>
#include <cstring>

namespace engine {
namespace detail {

// One uthash node of the character table; key repeats fontDef.charID because HASH_ADD_INT and
// HASH_FIND_INT work on a named int field.
struct BMFontDefEntry {
    unsigned int key;
    ccBMFontCharDef fontDef;
    UT_hash_handle hh;
};

// One uthash node of the kerning table; key packs the first id into the high 16 bits and the
// second into the low 16.
struct BMFontKerningEntry {
    int key;
    int amount;
    UT_hash_handle hh;
};

}  // namespace detail

namespace {

// Made on the first load and deleted by FNTConfigRemoveCache, after which the next load makes a
// new one.
CCDictionary* s_configurations = nullptr;  // owned; font file name -> CCBMFontConfiguration

// The text of a field "name=value": from after the name up to the next space; empty when the line
// lacks the field.
std::string field(const std::string& line, const char* name) {
    // Finds the first occurrence of name anywhere in the line: for "char id=65 x=10 y=0" and "x="
    // it returns "10"; a value at the end of the line runs to the end.
    const size_t at = line.find(name);
    if (at == std::string::npos) return std::string();
    const size_t start = at + std::strlen(name);
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool startsWith(const std::string& line, const char* prefix) {
    // Compares only the prefix's length, so a line shorter than the prefix does not match.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

CCBMFontConfiguration* ccLoadBMFontConfiguration(const char* file) {
    if (!file) return nullptr;
    if (!s_configurations) s_configurations = new CCDictionary();
    // dynamic_cast turns an object of another type stored under the key into a miss.
    auto* config = dynamic_cast<CCBMFontConfiguration*>(s_configurations->objectForKey(std::string(file)));
    if (!config) {
        config = new CCBMFontConfiguration();
        if (!config->initWithFNTfile(file)) {
            // The configuration is not yet cached or autoreleased, so deleting it directly is all
            // the cleanup needed.
            delete config;
            return nullptr;
        }
        s_configurations->setObject(config, std::string(file));
        // The cache's own reference keeps the configuration alive; dropping the one from new
        // leaves the returned pointer valid until FNTConfigRemoveCache.
        config->release();
    }
    return config;
}

void FNTConfigRemoveCache() {
    if (s_configurations) {
        s_configurations->removeAllObjects();
        CC_SAFE_RELEASE_NULL(s_configurations);
    }
}

CCBMFontConfiguration::CCBMFontConfiguration()
    : m_nCommonHeight(0), m_pFontDefDictionary(nullptr), m_pKerningDictionary(nullptr), m_pCharacterSet(nullptr) {}

CCBMFontConfiguration::~CCBMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    CC_SAFE_DELETE(m_pCharacterSet);
}

CCBMFontConfiguration* CCBMFontConfiguration::create(const char* fntFile) {
    auto* config = new CCBMFontConfiguration();
    if (!config->initWithFNTfile(fntFile)) {
        delete config;
        return nullptr;
    }
    config->autorelease();
    return config;
}

bool CCBMFontConfiguration::initWithFNTfile(const char* fntFile) {
    CC_FAIL_IF(!fntFile || !*fntFile, false, "no font file given");
    // Clearing first lets a configuration be initialised again without leaking, or merging in, the
    // previous font's characters, kerning and page name.
    purgeFontDefDictionary();
    purgeKerningDictionary();
    CC_SAFE_DELETE(m_pCharacterSet);
    m_sAtlasName.clear();
    // Besides returning the id set, parsing fills both hash tables and the page name as side
    // effects.
    m_pCharacterSet = parseConfigFile(fntFile);
    CC_FAIL_IF(!m_pCharacterSet, false, "cannot read the bitmap font '%s': check the file name", fntFile);
    CC_FAIL_IF(m_pCharacterSet->empty(), false, "the bitmap font '%s' defines no character", fntFile);
    // Without a page image every label of the font would draw from nothing.
    CC_FAIL_IF(m_sAtlasName.empty(), false, "the bitmap font '%s' names no page image: add a \"page id\" line",
               fntFile);
    return true;
}

const ccBMFontCharDef* CCBMFontConfiguration::charDef(unsigned int charID) const {
    detail::BMFontDefEntry* entry = nullptr;
    HASH_FIND_INT(m_pFontDefDictionary, &charID, entry);
    return entry ? &entry->fontDef : nullptr;
}

int CCBMFontConfiguration::kerningAmount(unsigned int first, unsigned int second) const {
    if (!m_pKerningDictionary) return 0;
    // This is the same packing as parseKerningEntry: first 65 and second 86 give 65 * 65536 + 86 =
    // 4259926; only the low 16 bits of second are kept.
    int key = static_cast<int>(first << 16 | (second & 0xFFFF));
    detail::BMFontKerningEntry* entry = nullptr;
    HASH_FIND_INT(m_pKerningDictionary, &key, entry);
    return entry ? entry->amount : 0;
}

void CCBMFontConfiguration::purgeFontDefDictionary() {
    detail::BMFontDefEntry* entry = nullptr;
    detail::BMFontDefEntry* next = nullptr;
    // HASH_ITER holds the next node before the body runs, so the current one can be unlinked and
    // deleted.
    HASH_ITER(hh, m_pFontDefDictionary, entry, next) {
        HASH_DEL(m_pFontDefDictionary, entry);
        delete entry;
    }
}

void CCBMFontConfiguration::purgeKerningDictionary() {
    detail::BMFontKerningEntry* entry = nullptr;
    detail::BMFontKerningEntry* next = nullptr;
    HASH_ITER(hh, m_pKerningDictionary, entry, next) {
        HASH_DEL(m_pKerningDictionary, entry);
        delete entry;
    }
}

std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile) {
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(controlFile);
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    if (!data) return nullptr;
    // The buffer is copied into a string, so it can be freed at once.
    const std::string contents(reinterpret_cast<const char*>(data), size);
    delete[] data;

    auto* characterSet = new std::set<unsigned int>();
    size_t start = 0;
    // Splits on newlines; a last line without one is still read, and moving start past the end
    // stops the loop.
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos) end = contents.size();
        const std::string line = contents.substr(start, end - start);
        start = end + 1;
        // Order matters: "chars c" is tested before "char", its prefix, so the count line is not
        // read as a character.
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, fullPath.c_str());
        } else if (startsWith(line, "chars c")) {
            // the count is not needed: the table grows as characters come
        } else if (startsWith(line, "char")) {
            auto* entry = new detail::BMFontDefEntry();
            parseCharacterDefinition(line, &entry->fontDef);
            entry->key = entry->fontDef.charID;
            // The table takes ownership of the entry; purgeFontDefDictionary deletes it.
            HASH_ADD_INT(m_pFontDefDictionary, key, entry);
            characterSet->insert(entry->fontDef.charID);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return characterSet;
}

void CCBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile) {
    // The name is the text between the first two quotes, so file="font.png" gives font.png,
    // resolved against the .fnt file's full path; without a closing quote the name stays empty and
    // initWithFNTfile fails.
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) return;
    const std::string name = line.substr(open + 1, close - open - 1);
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(name.c_str(), fntFile);
}

// A missing field gives sscanf an empty string, which matches nothing and leaves the padding as it
// was.
void CCBMFontConfiguration::parseInfoArguments(const std::string& line) {
    // "padding=top,right,bottom,left"
    std::sscanf(field(line, "padding=").c_str(), "%d,%d,%d,%d", &m_tPadding.top, &m_tPadding.right, &m_tPadding.bottom,
                &m_tPadding.left);
}

void CCBMFontConfiguration::parseCommonArguments(const std::string& line) {
    // Without lineHeight= the height keeps its previous value.
    std::sscanf(field(line, "lineHeight=").c_str(), "%d", &m_nCommonHeight);
}

void CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, ccBMFontCharDef* def) {
    // Each missing field leaves the definition's initial value, so a char line without id= is
    // stored under id 0.
    std::sscanf(field(line, "id=").c_str(), "%u", &def->charID);
    std::sscanf(field(line, "x=").c_str(), "%f", &def->rect.origin.x);
    std::sscanf(field(line, "y=").c_str(), "%f", &def->rect.origin.y);
    std::sscanf(field(line, "width=").c_str(), "%f", &def->rect.size.width);
    std::sscanf(field(line, "height=").c_str(), "%f", &def->rect.size.height);
    // %hd reads into the short offset and advance fields.
    std::sscanf(field(line, "xoffset=").c_str(), "%hd", &def->xOffset);
    std::sscanf(field(line, "yoffset=").c_str(), "%hd", &def->yOffset);
    std::sscanf(field(line, "xadvance=").c_str(), "%hd", &def->xAdvance);
}

void CCBMFontConfiguration::parseKerningEntry(const std::string& line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    std::sscanf(field(line, "first=").c_str(), "%d", &first);
    std::sscanf(field(line, "second=").c_str(), "%d", &second);
    std::sscanf(field(line, "amount=").c_str(), "%d", &amount);
    auto* entry = new detail::BMFontKerningEntry();
    // Packed the same way kerningAmount builds its lookup key.
    entry->key =
        static_cast<int>(static_cast<unsigned int>(first) << 16 | (static_cast<unsigned int>(second) & 0xFFFF));
    entry->amount = amount;
    // Any kerning line makes the table non-null, which is what hasKerning reports.
    HASH_ADD_INT(m_pKerningDictionary, key, entry);
}

}  // namespace engine
