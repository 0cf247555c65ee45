// Bitmap-font files: info, common, page, char and kerning lines; the cache by file name; and the
// fonts that cannot be used (no file, no characters, no page).
#include "CCBMFontConfiguration.h"

#include <gtest/gtest.h>

#include <string>

#include "CCFileUtils.h"
#include "EngineTest.h"
#include "LogCapture.h"
#include "TestFiles.h"

using namespace engine;

namespace {

// Two page lines share id 0, and char 65 is defined twice with different x and xadvance; the test
// below expects the later line to win in both cases. "chars count=3" is more than the two distinct
// ids, and the kerning sits on a final line with no line break, yet it must still be read.
const char* kFont =
    "info face=\"Test\" size=20 bold=0 padding=1,2,3,4 spacing=0,0\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
    "page id=0 file=\"old.png\"\n"
    "page id=0 file=\"pages/test.png\"\n"
    "chars count=3\n"
    "char id=65 x=1 y=2 width=10 height=12 xoffset=-1 yoffset=3 xadvance=11 page=0\n"
    "char id=86 x=20 y=0 width=9 height=12 xoffset=0 yoffset=2 xadvance=9 page=0\n"
    "char id=65 x=40 y=2 width=10 height=12 xoffset=0 yoffset=3 xadvance=12 page=0\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2";  // the last line has no line break

// TearDown empties the configuration cache before the base teardown, so a font loaded by one test
// under the same temporary path is not returned to the next.
class CCBMFontConfigurationTest : public test::EngineTest {
protected:
    void TearDown() override {
        FNTConfigRemoveCache();
        CCFileUtils::purgeFileUtils();
        test::EngineTest::TearDown();
    }
    // Joins the name to the temporary folder and returns the full path; EXPECT_TRUE is used
    // because gtest's ASSERT macros cannot appear in a function that returns a value.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_.path() + name;
        EXPECT_TRUE(test::writeTextFile(path, text));
        return path;
    }
    test::TemporaryDirectory dir_;
};

TEST_F(CCBMFontConfigurationTest, ReadsEveryKindOfLine) {
    CCBMFontConfiguration* font = CCBMFontConfiguration::create(write("test.fnt", kFont).c_str());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_nCommonHeight, 20);
    EXPECT_EQ(font->m_tPadding.top, 1);
    EXPECT_EQ(font->m_tPadding.right, 2);
    EXPECT_EQ(font->m_tPadding.bottom, 3);
    EXPECT_EQ(font->m_tPadding.left, 4);
    EXPECT_EQ(std::string(font->getAtlasName()), dir_.path() + "pages/test.png");  // the later page line
    // Only the ids 65 and 86 appear, so the set has two members even though three char lines were
    // read.
    EXPECT_EQ(*font->getCharacterSet(), (std::set<unsigned int>{65, 86}));

    const ccBMFontCharDef* a = font->charDef(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect.origin.x, 40.0f);  // of two definitions, the later one
    EXPECT_EQ(a->xAdvance, 12);
    const ccBMFontCharDef* v = font->charDef(86);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->rect.origin.x, 20.0f);  // "x=" is not taken from "xoffset="
    EXPECT_EQ(v->rect.size.width, 9.0f);
    EXPECT_EQ(v->yOffset, 2);
    EXPECT_EQ(font->charDef(66), nullptr);

    EXPECT_EQ(font->kerningAmount(65, 86), -2);  // stored under (65 << 16) | 86
    // The pair is ordered: (86, 65) has no entry and reads as 0.
    EXPECT_EQ(font->kerningAmount(86, 65), 0);
}

TEST_F(CCBMFontConfigurationTest, CacheKeepsOneConfigurationPerNameUntilPurged) {
    const std::string path = write("test.fnt", kFont);
    CCBMFontConfiguration* first = ccLoadBMFontConfiguration(path.c_str());
    ASSERT_NE(first, nullptr);
    // A second load of the same path returns the cached pointer rather than parsing again.
    EXPECT_EQ(ccLoadBMFontConfiguration(path.c_str()), first);
    first->retain();
    FNTConfigRemoveCache();
    // The extra retain above kept the object alive through the purge; a count of 1 shows the cache
    // held, and then dropped, exactly one reference.
    EXPECT_EQ(first->retainCount(), 1u);
    CCBMFontConfiguration* second = ccLoadBMFontConfiguration(path.c_str());
    EXPECT_NE(second, nullptr);
    first->release();
}

TEST_F(CCBMFontConfigurationTest, UnusableFontsGiveNull) {
    test::LogCapture log;
    EXPECT_EQ(ccLoadBMFontConfiguration((dir_.path() + "absent.fnt").c_str()), nullptr);
    EXPECT_EQ(
        CCBMFontConfiguration::create(write("nochars.fnt", "common lineHeight=20\npage id=0 file=\"a.png\"\n").c_str()),
        nullptr);
    EXPECT_EQ(CCBMFontConfiguration::create(write("nopage.fnt", "char id=65 x=0 y=0 width=1 height=1\n").c_str()),
              nullptr);
    EXPECT_TRUE(log.contains("absent.fnt")) << log.joined();
    EXPECT_TRUE(log.contains("names no page image")) << log.joined();
}

}  // namespace
