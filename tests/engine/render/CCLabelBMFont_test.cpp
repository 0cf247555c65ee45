// The bitmap-font label over small fonts written by the test: glyph positions from offsets,
// advances and kerning, content sizes, sprites reused by index, line breaking at a width limit,
// alignment, the colour and opacity that reach the glyphs, fonts that cannot be used, and a label
// drawn on the real driver.
#include "CCLabelBMFont.h"

#include "CCArray.h"
#include "CCDirector.h"
#include "CCNodeRGBA.h"
#include "CCSprite.h"
#include "GeometryMatchers.h"
#include "HostGLSurface.h"
#include "LogCapture.h"
#include "SpriteTest.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"
#include "ccUTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Pixel = std::array<uint8_t, 4>;
using test::PointNear;

// Glyphs with different offsets, a kerning pair and a glyph wider than its advance. The page is
// 64 x 32 pixels: A's rectangle red, V's green, B's blue, the rest transparent.
const char* kShapes =
    "info face=\"Shapes\" size=20 bold=0 padding=0,0,0,0 spacing=0,0\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\n"
    "page id=0 file=\"shapes.png\"\n"
    "chars count=3\n"
    "char id=65 x=0 y=0 width=10 height=12 xoffset=1 yoffset=3 xadvance=11 page=0\n"
    "char id=86 x=10 y=0 width=9 height=12 xoffset=0 yoffset=2 xadvance=9 page=0\n"
    "char id=66 x=20 y=0 width=12 height=14 xoffset=0 yoffset=0 xadvance=8 page=0\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n";

// Letters a to d, 10 pixels wide and advancing 10, and a space without pixels that advances 10:
// a glyph at pen x spans x to x + 10, so line widths are easy to follow.
const char* kMono =
    "info face=\"Mono\" size=20 bold=0 padding=0,0,0,0 spacing=0,0\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\n"
    "page id=0 file=\"shapes.png\"\n"
    "char id=97 x=0 y=16 width=10 height=10 xoffset=0 yoffset=5 xadvance=10 page=0\n"
    "char id=98 x=10 y=16 width=10 height=10 xoffset=0 yoffset=5 xadvance=10 page=0\n"
    "char id=99 x=20 y=16 width=10 height=10 xoffset=0 yoffset=5 xadvance=10 page=0\n"
    "char id=100 x=30 y=16 width=10 height=10 xoffset=0 yoffset=5 xadvance=10 page=0\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0\n"
    "char id=233 x=0 y=16 width=10 height=10 xoffset=0 yoffset=5 xadvance=10 page=0\n"
    "char id=20320 x=10 y=16 width=10 height=10 xoffset=0 yoffset=5 xadvance=10 page=0\n";

std::string utf8(const std::vector<unsigned short>& units) {
    std::string text;
    for (unsigned short u : units) text.push_back(static_cast<char>(u));  // the tests use ASCII only
    return text;
}

class LabelBMFontTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        std::vector<unsigned char> rgba(64 * 32 * 4, 0);
        auto fill = [&rgba](int x0, int y0, int w, int h, Pixel colour) {
            for (int y = y0; y < y0 + h; ++y) {
                for (int x = x0; x < x0 + w; ++x) std::copy(colour.begin(), colour.end(), &rgba[(y * 64 + x) * 4]);
            }
        };
        fill(0, 0, 10, 12, {255, 0, 0, 255});
        fill(10, 0, 9, 12, {0, 255, 0, 255});
        fill(20, 0, 12, 14, {0, 0, 255, 255});
        fill(0, 16, 40, 10, {255, 255, 255, 255});
        const std::string page = writeFile("fonts/shapes.png", {});
        ASSERT_TRUE(host::writeRGBAToPNG(page, rgba.data(), 64, 32));
        shapes_ = font("fonts/shapes.fnt", kShapes);
        mono_ = font("fonts/mono.fnt", kMono);
    }

    std::string font(const std::string& name, const std::string& text) {
        return writeFile(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    static CCSprite* glyph(CCLabelBMFont* label, int tag) { return dynamic_cast<CCSprite*>(label->getChildByTag(tag)); }

    std::string shapes_;
    std::string mono_;
};

TEST_F(LabelBMFontTest, GlyphsArePlacedByOffsetAdvanceAndKerningAtEveryScale) {
    struct Case {
        float scale;
    } cases[] = {{1.f}, {2.f}};
    for (const Case& c : cases) {
        detail::setContentScaleFactor(c.scale);
        const float s = c.scale;
        CCLabelBMFont* label = CCLabelBMFont::createWithString("AV", shapes_.c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->kerningAmountForFirst('A', 'V'), -2);
        EXPECT_EQ(label->kerningAmountForFirst('V', 'A'), 0);
        CCSprite* a = glyph(label, 0);
        CCSprite* v = glyph(label, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(v, nullptr);
        // A: pen 0, x offset 1, half its width 5; 20 - y offset 3 - half its height 6.
        EXPECT_THAT(a->getPosition(), PointNear(CCPoint(6 / s, 11 / s))) << "scale " << s;
        // V: pen 11 after A's advance, kerning -2, half its width 4.5; 20 - 2 - 6.
        EXPECT_THAT(v->getPosition(), PointNear(CCPoint(13.5f / s, 12 / s))) << "scale " << s;
        EXPECT_TRUE(a->getTextureRect().equals(CCRect(0, 0, 10 / s, 12 / s)));
        EXPECT_TRUE(v->getTextureRect().equals(CCRect(10 / s, 0, 9 / s, 12 / s)));
        // The pen ends at 11 + 9 - 2 = 18 pixels; one line of 20.
        EXPECT_TRUE(label->getContentSize().equals(CCSize(18 / s, 20 / s))) << "scale " << s;
        EXPECT_THAT(label->getAnchorPoint(), PointNear(CCPoint(0.5f, 0.5f)));
    }
}

TEST_F(LabelBMFontTest, ContentSizeCountsLinesTheLastGlyphAndSkipsMissingCharacters) {
    struct Case {
        const char* text;
        CCSize size;
    } cases[] = {
        {"AV\nA", CCSize(18, 40)},  // two lines
        {"A\n", CCSize(11, 20)},    // a final break opens no line
        {"AB", CCSize(23, 20)},     // B is 12 wide but advances 8: 11 + 8 + 4
        {"A?A", CCSize(22, 20)},    // '?' is not in the font: no glyph, no advance
        {"??", CCSize(0, 20)},      // nothing drawn: no width
        {"", CCSize(0, 0)},
    };
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::createWithString(c.text, shapes_.c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->getContentSize().equals(c.size))
            << c.text << ": " << label->getContentSize().width << " x " << label->getContentSize().height;
    }

    // Two lines of height 20: the first pen row at 20, the second at 0.
    CCLabelBMFont* label = CCLabelBMFont::createWithString("AV\nA", shapes_.c_str());
    EXPECT_EQ(glyph(label, 0)->getPositionY(), 20 + 17 - 6);
    EXPECT_EQ(glyph(label, 3)->getPositionY(), 0 + 17 - 6);
    EXPECT_EQ(glyph(label, 3)->getPositionX(), 6);  // the pen went back to the left
    EXPECT_EQ(label->getChildByTag(2), nullptr);    // no glyph for the break
    // The missing character's index has no glyph; the one after it keeps its own index.
    CCLabelBMFont* gap = CCLabelBMFont::createWithString("A?A", shapes_.c_str());
    EXPECT_EQ(gap->getChildByTag(1), nullptr);
    EXPECT_EQ(glyph(gap, 2)->getPositionX(), 11 + 6);
}

TEST_F(LabelBMFontTest, SpritesAreReusedByIndexAndExtraOnesHidden) {
    CCLabelBMFont* label = CCLabelBMFont::createWithString("AVA", shapes_.c_str());
    ASSERT_NE(label, nullptr);
    CCSprite* first = glyph(label, 0);
    CCSprite* third = glyph(label, 2);
    label->setString("AVA");
    EXPECT_EQ(glyph(label, 0), first);
    label->setString("VA");
    EXPECT_EQ(label->getChildren()->count(), 3u);
    EXPECT_EQ(glyph(label, 0), first);
    EXPECT_TRUE(first->getTextureRect().equals(CCRect(10, 0, 9, 12)));  // now showing V
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(third->isVisible());
    EXPECT_STREQ(label->getString(), "VA");
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_FALSE(first->isVisible());
}

TEST_F(LabelBMFontTest, ACharacterOfSeveralBytesIsOneGlyph) {
    // "a", e acute (two bytes), "b", a Chinese character (three bytes), then a truncated sequence.
    CCLabelBMFont* label = CCLabelBMFont::createWithString(
        "a\xC3\xA9"
        "b\xE4\xBD\xA0\xE4",
        mono_.c_str());
    ASSERT_NE(label, nullptr);
    const std::vector<unsigned short> expected = {'a', 0xE9, 'b', 0x4F60, 0xFFFF};
    EXPECT_EQ(label->getDisplayString(), expected);
    for (int tag = 0; tag < 4; ++tag) {
        ASSERT_NE(glyph(label, tag), nullptr) << tag;
        EXPECT_EQ(glyph(label, tag)->getPositionX(), 5 + 10 * tag) << tag;
    }
    EXPECT_EQ(label->getChildByTag(4), nullptr);  // 0xFFFF is not in the font
    EXPECT_TRUE(label->getContentSize().equals(CCSize(40, 20)));
    EXPECT_STREQ(label->getString(),
                 "a\xC3\xA9"
                 "b\xE4\xBD\xA0\xE4");
}

TEST_F(LabelBMFontTest, LinesBreakAtTheWidthLimit) {
    struct Case {
        const char* text;
        float width;
        bool withoutSpaces;
        const char* laidOut;
    } cases[] = {
        {"ab cd", -1, false, "ab cd"},                                         // no limit
        {"ab cd", 0, false, "ab cd"},         {"ab cd", 35, false, "ab\ncd"},  // the word that does not fit moves down
        {"ab cd", 50, false, "ab cd"},                                         // exactly fits
        {"abcd", 25, false, "abcd"},                                           // one long word stays on its line
        {"abcd", 25, true, "ab\ncd"},                                          // ... unless words may be broken
        {"abc", 5, true, "a\nb\nc"},           // narrower than one glyph: one glyph per line, never stuck
        {"ab cd", 5, false, "ab\ncd"},         // narrower than one glyph, whole words
        {"ab\n\ncd", 100, false, "ab\n\ncd"},  // every explicit break is kept
        {"a bc\nd", 25, false, "a\nbc\nd"},
    };
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::createWithStringWidthAlignment(c.text, mono_.c_str(), c.width,
                                                                             kCCTextAlignmentLeft, CCPointZero);
        ASSERT_NE(label, nullptr);
        if (c.withoutSpaces) label->setLineBreakWithoutSpace(true);
        EXPECT_EQ(utf8(label->getDisplayString()), c.laidOut) << c.text << " in " << c.width;
        EXPECT_STREQ(label->getString(), c.text);
    }

    // A line break moves the second word to the start of the next line.
    CCLabelBMFont* label =
        CCLabelBMFont::createWithStringWidthAlignment("ab cd", mono_.c_str(), 35, kCCTextAlignmentLeft, CCPointZero);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(20, 40)));
    EXPECT_EQ(glyph(label, 3)->getPositionX(), 5);  // 'c' after the inserted break
    EXPECT_EQ(glyph(label, 3)->getPositionY(), 0 + 15 - 5);

    // Scaling the label changes what fits: at half the width every edge is half as far.
    label->setScaleX(0.5f);
    EXPECT_EQ(utf8(label->getDisplayString()), "ab cd");
    label->setScaleX(1.f);
    EXPECT_EQ(utf8(label->getDisplayString()), "ab\ncd");
    label->setWidth(-1);
    EXPECT_EQ(utf8(label->getDisplayString()), "ab cd");
}

TEST_F(LabelBMFontTest, BreaksStayInStepWithSpritesLeftByALongerText) {
    // "abcd" leaves a glyph at index 2, where the new text has its break.
    CCLabelBMFont* label =
        CCLabelBMFont::createWithStringWidthAlignment("abcd", mono_.c_str(), 100, kCCTextAlignmentLeft, CCPointZero);
    ASSERT_NE(label, nullptr);
    label->setString("ab\ncd");
    EXPECT_EQ(utf8(label->getDisplayString()), "ab\ncd");
    EXPECT_FALSE(glyph(label, 2)->isVisible());
    EXPECT_EQ(glyph(label, 3)->getPositionX(), 5);
    EXPECT_EQ(glyph(label, 4)->getPositionX(), 15);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(20, 40)));
}

TEST_F(LabelBMFontTest, ShorterLinesMoveRightOrToTheMiddle) {
    struct Case {
        CCTextAlignment alignment;
        float shift;  // of the short first line; the long second line stays
    } cases[] = {{kCCTextAlignmentLeft, 0}, {kCCTextAlignmentCenter, 10}, {kCCTextAlignmentRight, 20}};
    for (const Case& c : cases) {
        CCLabelBMFont* label =
            CCLabelBMFont::createWithStringWidthAlignment("ab\nabcd", mono_.c_str(), -1, c.alignment, CCPointZero);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize().width, 40);
        EXPECT_EQ(glyph(label, 0)->getPositionX(), 5 + c.shift) << c.alignment;
        EXPECT_EQ(glyph(label, 1)->getPositionX(), 15 + c.shift) << c.alignment;
        EXPECT_EQ(glyph(label, 3)->getPositionX(), 5) << c.alignment;
        EXPECT_EQ(glyph(label, 6)->getPositionX(), 35) << c.alignment;
    }
    // Changing the alignment lays the label out again.
    CCLabelBMFont* label =
        CCLabelBMFont::createWithStringWidthAlignment("ab\nabcd", mono_.c_str(), -1, kCCTextAlignmentLeft, CCPointZero);
    label->setAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(glyph(label, 0)->getPositionX(), 25);
    EXPECT_EQ(label->getAlignment(), kCCTextAlignmentRight);
}

TEST_F(LabelBMFontTest, ColourAndOpacityReachEveryGlyph) {
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    CCLabelBMFont* label = CCLabelBMFont::createWithString("AV", shapes_.c_str());
    ASSERT_NE(label, nullptr);
    // A decoded PNG with alpha is premultiplied, and the glyphs are told so.
    EXPECT_TRUE(label->isOpacityModifyRGB());
    EXPECT_TRUE(glyph(label, 0)->isOpacityModifyRGB());
    parent->addChild(label);

    parent->setColor(ccColor3B{128, 255, 255});
    parent->setOpacity(128);
    label->setColor(ccColor3B{255, 0, 255});
    EXPECT_EQ(label->getColor().r, 255);
    EXPECT_EQ(label->getDisplayedColor().r, 128);
    EXPECT_EQ(label->getDisplayedOpacity(), 128);
    for (int tag : {0, 1}) {
        EXPECT_EQ(glyph(label, tag)->getDisplayedColor().r, 128) << tag;
        EXPECT_EQ(glyph(label, tag)->getDisplayedColor().g, 0) << tag;
        EXPECT_EQ(glyph(label, tag)->getDisplayedOpacity(), 128) << tag;
    }
    // A glyph made later starts with the label's displayed colour and opacity.
    label->setString("AVA");
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().r, 128);
    EXPECT_EQ(glyph(label, 2)->getDisplayedOpacity(), 128);

    // Without cascading the parent no longer counts, but the label's own colour still reaches
    // its glyphs.
    label->setCascadeColorEnabled(false);
    label->setCascadeOpacityEnabled(false);
    label->setColor(ccColor3B{0, 255, 0});
    label->setOpacity(200);
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().g, 255);
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().r, 0);
    EXPECT_EQ(glyph(label, 0)->getDisplayedOpacity(), 200);

    label->setOpacityModifyRGB(false);
    EXPECT_FALSE(glyph(label, 1)->isOpacityModifyRGB());
}

TEST_F(LabelBMFontTest, FontsThatCannotBeUsedGiveNoLabel) {
    const std::string noPage = font("fonts/nopage.fnt",
                                    "common lineHeight=20\npage id=0 file=\"absent.png\"\n"
                                    "char id=65 x=0 y=0 width=10 height=12 xoffset=0 yoffset=0 xadvance=10\n");
    const std::string noChars = font("fonts/nochars.fnt", "common lineHeight=20\npage id=0 file=\"shapes.png\"\n");
    struct Case {
        std::string file;
        const char* logged;
    } cases[] = {
        {folder_ + "/fonts/absent.fnt", "absent.fnt"},
        {noPage, "absent.png"},
        {noChars, "nochars.fnt"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(CCLabelBMFont::createWithString("A", c.file.c_str()), nullptr) << c.file;
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
    }

    // A label without a font has nothing to lay out.
    CCLabelBMFont* empty = CCLabelBMFont::create();
    ASSERT_NE(empty, nullptr);
    empty->setString("AV");
    EXPECT_STREQ(empty->getString(), "AV");
    EXPECT_EQ(empty->getChildren()->count(), 0u);
    EXPECT_TRUE(empty->getContentSize().equals(CCSizeZero));
    EXPECT_EQ(empty->kerningAmountForFirst('A', 'V'), 0);
}

TEST_F(LabelBMFontTest, AnotherFontAndThePurgedCache) {
    CCLabelBMFont* label = CCLabelBMFont::createWithString("ab", mono_.c_str());
    ASSERT_NE(label, nullptr);
    CCBMFontConfiguration* mono = label->getConfiguration();
    EXPECT_EQ(ccLoadBMFontConfiguration(mono_.c_str()), mono);  // shared through the cache

    label->setFntFile(shapes_.c_str());
    EXPECT_STREQ(label->getFntFile(), shapes_.c_str());
    EXPECT_NE(label->getConfiguration(), mono);
    {
        test::LogCapture log;
        label->setFntFile((folder_ + "/fonts/absent.fnt").c_str());
        EXPECT_STREQ(label->getFntFile(), shapes_.c_str());
        EXPECT_TRUE(log.contains("absent.fnt")) << log.joined();
    }

    // The director's purge drops the cache; the label keeps its own reference.
    CCBMFontConfiguration* shapes = label->getConfiguration();
    CCDirector::sharedDirector()->purgeCachedData();
    EXPECT_EQ(label->getConfiguration(), shapes);
    EXPECT_EQ(shapes->retainCount(), 1u);
    CCBMFontConfiguration* reloaded = ccLoadBMFontConfiguration(shapes_.c_str());
    EXPECT_NE(reloaded, shapes);
    label->setString("AV");
    EXPECT_TRUE(label->getContentSize().equals(CCSize(18, 20)));
}

// Drawn on the real driver: each glyph shows its own rectangle of the page, in one draw call, and
// the label's colour tints it.
TEST_F(LabelBMFontTest, ADrawnLabelShowsEachGlyphsRectangle) {
    CCLabelBMFont* label = CCLabelBMFont::createWithString("AVB", shapes_.c_str());
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(CCPointZero);
    label->setPosition(CCPoint(100, 100));
    clear({0, 0, 0, 255});
    pixelProjection();
    ccDrawCallCount = 0;
    label->visit();
    EXPECT_EQ(ccDrawCallCount, 1u);
    // Glyph centres: A at (6, 11), V at (13.5, 12), B at (18 + 6, 20 - 7).
    struct Probe {
        int x, y;
        Pixel colour;
    } probes[] = {
        {106, 111, {255, 0, 0, 255}},
        {113, 112, {0, 255, 0, 255}},
        {124, 113, {0, 0, 255, 255}},
        {106, 125, {0, 0, 0, 255}},  // above A: the page around the glyphs is transparent
    };
    for (const Probe& p : probes) {
        const Pixel actual = test::readPixel(p.x, p.y);
        EXPECT_TRUE(test::pixelNear(actual, p.colour, 2))
            << p.x << "," << p.y << ": " << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2]);
    }

    label->setColor(ccColor3B{0, 255, 255});  // red loses its red
    clear({0, 0, 0, 255});
    label->visit();
    EXPECT_TRUE(test::pixelNear(test::readPixel(106, 111), {0, 0, 0, 255}, 2));
    EXPECT_TRUE(test::pixelNear(test::readPixel(113, 112), {0, 255, 0, 255}, 2));
}

}  // namespace
}  // namespace engine
