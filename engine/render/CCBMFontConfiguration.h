// A parsed bitmap font (".fnt" text format): the page image, the line height, and per character
// its rectangle in the page, offsets and advance, plus kerning between pairs. Labels share one
// configuration per font file through a cache.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

#include <set>
#include <string>

namespace engine {

// One character of a bitmap font; numbers in pixels of the page image.
struct ccBMFontCharDef {
    unsigned int charID = 0;
    CCRect rect;  // in the page image, y from its top
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct ccBMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

namespace detail {
struct BMFontDefEntry;
struct BMFontKerningEntry;
}  // namespace detail

class CCBMFontConfiguration : public CCObject {
public:
    CCBMFontConfiguration();
    ~CCBMFontConfiguration() override;

    // The font read from the file, autoreleased; null when it cannot be read, defines no character
    // or names no page image.
    static CCBMFontConfiguration* create(const char* fntFile);
    // False in the same cases.
    bool initWithFNTfile(const char* fntFile);

    // The definition of a character id, or null when the font lacks it. Of two definitions of one
    // id, the later one.
    const ccBMFontCharDef* charDef(unsigned int charID) const;
    // The amount stored for the pair, or 0.
    int kerningAmount(unsigned int first, unsigned int second) const;
    bool hasKerning() const { return m_pKerningDictionary != nullptr; }

    const std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    const char* getAtlasName() const { return m_sAtlasName.c_str(); }
    void setAtlasName(const char* name) { m_sAtlasName = name ? name : ""; }
    int m_nCommonHeight;         // the line height in pixels
    ccBMFontPadding m_tPadding;  // read and kept; the label does not use it

private:
    // The character ids defined, or null when the file cannot be read.
    std::set<unsigned int>* parseConfigFile(const char* controlFile);
    void parseCharacterDefinition(const std::string& line, ccBMFontCharDef* def);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const char* fntFile);
    void parseKerningEntry(const std::string& line);
    void purgeFontDefDictionary();
    void purgeKerningDictionary();

    detail::BMFontDefEntry* m_pFontDefDictionary;      // owned uthash table, character id -> definition
    std::string m_sAtlasName;                          // full path of the page image
    detail::BMFontKerningEntry* m_pKerningDictionary;  // owned uthash table, (first << 16 | second) -> amount
    std::set<unsigned int>* m_pCharacterSet;           // owned
};

// The configuration cached under that file name (as given, not the full path), made and cached
// on first use; null when the file cannot be parsed. The cache keeps its own reference.
CCBMFontConfiguration* ccLoadBMFontConfiguration(const char* file);
// Releases every cached configuration and drops the cache.
void FNTConfigRemoveCache();

}  // namespace engine
