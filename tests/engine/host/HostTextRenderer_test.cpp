// The host's system-font text: names resolve to installed fonts, text measures and wraps as the
// image class expects, and drawing honours alignment, colours, stroke and shadow.
#include "HostTextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using engine::host::HostFont;
using engine::host::TextAlignment;
using engine::host::TextCanvas;
using engine::host::TextRect;
using engine::host::TextStyle;

namespace {

engine::host::TextRenderer& renderer() {
    return engine::host::textRenderer();
}

struct Picture {
    int width;
    int height;
    std::vector<unsigned char> pixels;

    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    TextCanvas canvas() { return TextCanvas{pixels.data(), width, height}; }
    const unsigned char* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }

    // The columns and rows that hold any ink (alpha above the threshold), or -1 when none.
    struct Box {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    Box ink(int threshold = 0) const {
        Box box;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y)[3] <= threshold) continue;
                if (box.left < 0 || x < box.left) box.left = x;
                if (x > box.right) box.right = x;
                if (box.top < 0) box.top = y;
                box.bottom = y;
            }
        }
        return box;
    }
};

constexpr float kNoLimit = 2147483648.f;

}  // namespace

TEST(HostTextRenderer, GameFontNamesResolveToLiberationSans) {
    for (const char* name : {"Helvetica", "Arial", "ArialMT", "Helvetica-Bold", "Arial-BoldMT", "helvetica"}) {
        SCOPED_TRACE(name);
        auto font = renderer().fontWithName(name, 20.f);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->familyName(), "Liberation Sans");
        EXPECT_FLOAT_EQ(font->size(), 20.f);
    }
    auto system = renderer().systemFont(16.f);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->familyName(), "Liberation Sans");
    EXPECT_EQ(renderer().fontWithName("No Such Font Family", 20.f), nullptr);
    EXPECT_EQ(renderer().fontWithName("", 20.f), nullptr);
    // Installed families are found by their own names too.
    auto serif = renderer().fontWithName("Liberation Serif", 12.f);
    ASSERT_NE(serif, nullptr);
    EXPECT_EQ(serif->familyName(), "Liberation Serif");
}

TEST(HostTextRenderer, BoldNamesPickTheBoldFace) {
    auto regular = renderer().fontWithName("Helvetica", 40.f);
    auto bold = renderer().fontWithName("Helvetica-Bold", 40.f);
    ASSERT_TRUE(regular && bold);
    float regularWidth = 0, boldWidth = 0, height = 0;
    regular->measure("Wide words", kNoLimit, kNoLimit, regularWidth, height);
    bold->measure("Wide words", kNoLimit, kNoLimit, boldWidth, height);
    EXPECT_GT(boldWidth, regularWidth);
}

TEST(HostTextRenderer, MeasuresWholePixelsLinesAndWraps) {
    auto font = renderer().fontWithName("Helvetica", 20.f);
    ASSERT_NE(font, nullptr);
    // Liberation Sans is 1.149 em from baseline to baseline.
    EXPECT_NEAR(font->lineHeight(), 22.99f, 0.02f);

    float shortWidth = 0, longWidth = 0, height = 0;
    font->measure("abc", kNoLimit, kNoLimit, shortWidth, height);
    EXPECT_EQ(height, 23.f);
    EXPECT_EQ(shortWidth, std::ceil(shortWidth));
    font->measure("abcdef", kNoLimit, kNoLimit, longWidth, height);
    EXPECT_GT(longWidth, shortWidth);

    float width = 0;
    font->measure("abc\nabcdef", kNoLimit, kNoLimit, width, height);
    EXPECT_EQ(width, longWidth);
    EXPECT_EQ(height, 46.f);

    // Words move to a new line when the width runs out; the space at the break is dropped.
    float oneLine = 0;
    font->measure("alpha beta", kNoLimit, kNoLimit, oneLine, height);
    font->measure("alpha beta", oneLine - 1.f, kNoLimit, width, height);
    EXPECT_EQ(height, 46.f);
    EXPECT_LT(width, oneLine);
    // Lines past the height limit are not counted, but one always is.
    font->measure("one two three four", 10.f, 50.f, width, height);
    EXPECT_EQ(height, 46.f);
    font->measure("one two three four", 10.f, 1.f, width, height);
    EXPECT_EQ(height, 23.f);
    // A word longer than a line is broken between its letters.
    font->measure("abcdefghijklmnop", 40.f, kNoLimit, width, height);
    EXPECT_LE(width, 40.f);
    EXPECT_GT(height, 46.f);
    // An empty text is one empty line.
    font->measure("", kNoLimit, kNoLimit, width, height);
    EXPECT_EQ(width, 0.f);
    EXPECT_EQ(height, 23.f);
}

TEST(HostTextRenderer, ChineseTextFallsBackToNotoCJKAndWrapsBetweenCharacters) {
    auto font = renderer().fontWithName("Helvetica", 20.f);
    ASSERT_NE(font, nullptr);
    float width = 0, height = 0;
    font->measure("你好世界", kNoLimit, kNoLimit, width, height);
    // CJK ideographs are one em wide in Noto CJK.
    EXPECT_EQ(width, 80.f);
    font->measure("你好世界", 50.f, kNoLimit, width, height);
    EXPECT_EQ(width, 40.f);
    EXPECT_EQ(height, 46.f);

    Picture picture(100, 30);
    TextCanvas canvas = picture.canvas();
    font->draw(canvas, "你好", TextRect{0, 0, 100, 30}, TextAlignment::Left, TextStyle{});
    const auto box = picture.ink(64);
    EXPECT_GE(box.left, 0);
    EXPECT_GT(box.right, 25);  // both characters drew, not two empty boxes
    EXPECT_LT(box.right, 41);
}

// Chinese rules: a closing mark never starts a line and an opening one never ends a line; the
// character next to the mark moves along with it.
TEST(HostTextRenderer, ChineseLinesNeverStartWithClosingOrEndWithOpeningPunctuation) {
    auto font = renderer().fontWithName("Helvetica", 20.f);
    ASSERT_NE(font, nullptr);
    // Four ideographs fill the 80-pixel line exactly; the mark after them would start line two.
    for (const char* mark : {"！", "，", "。", "？", "、", "；", "：", "）", "」", "』", "》", "…"}) {
        SCOPED_TRACE(mark);
        float width = 0, height = 0;
        font->measure(std::string("你好世界") + mark + "再", 80.f, kNoLimit, width, height);
        EXPECT_EQ(width, 60.f) << "\"界\" moves down with the mark";
        EXPECT_EQ(height, 46.f);
    }
    for (const char* mark : {"（", "「", "《", "“"}) {
        SCOPED_TRACE(mark);
        float width = 0, height = 0;
        font->measure(std::string("你好世") + mark + "界", 80.f, kNoLimit, width, height);
        EXPECT_EQ(width, 60.f) << "the opening mark moves down with \"界\"";
    }

    // Drawn: line two holds "界！", so its ink reaches past the first em.
    Picture picture(80, 60);
    TextCanvas canvas = picture.canvas();
    font->draw(canvas, "你好世界！", TextRect{0, 0, 80, 60}, TextAlignment::Left, TextStyle{});
    Picture::Box second;
    for (int y = 24; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (picture.at(x, y)[3] > 64) second.right = std::max(second.right, x);
        }
    }
    EXPECT_GT(second.right, 20) << "line two starts with an ideograph, not with the lone \"！\"";
}

TEST(HostTextRenderer, DrawsEachLineAlignedWithinTheRectangle) {
    auto font = renderer().fontWithName("Helvetica", 20.f);
    ASSERT_NE(font, nullptr);
    float textWidth = 0, textHeight = 0;
    font->measure("Hi", kNoLimit, kNoLimit, textWidth, textHeight);
    struct Case {
        TextAlignment alignment;
        float expectedLeft;
    };
    const Case cases[] = {{TextAlignment::Left, 10.f},
                          {TextAlignment::Center, 10.f + (150.f - textWidth) / 2.f},
                          {TextAlignment::Right, 10.f + 150.f - textWidth}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Picture picture(200, 60);
        TextCanvas canvas = picture.canvas();
        font->draw(canvas, "Hi", TextRect{10.f, 5.f, 150.f, 50.f}, c.alignment, TextStyle{});
        const auto box = picture.ink(64);
        // "H" has a straight left stem a little inside its advance box.
        EXPECT_NEAR(box.left, c.expectedLeft + 1.5f, 2.5f);
        EXPECT_GE(box.top, 5);
        EXPECT_LT(box.bottom, 5 + 23);
        // White fill, premultiplied: colour equals alpha everywhere.
        for (size_t i = 0; i < picture.pixels.size(); i += 4) {
            ASSERT_EQ(picture.pixels[i], picture.pixels[i + 3]);
        }
    }
}

TEST(HostTextRenderer, LinesThatDoNotFitAreLeftOut) {
    auto font = renderer().fontWithName("Helvetica", 20.f);
    ASSERT_NE(font, nullptr);
    Picture picture(100, 100);
    TextCanvas canvas = picture.canvas();
    font->draw(canvas, "I\nI\nI", TextRect{0, 0, 100, 50}, TextAlignment::Left, TextStyle{});
    const auto box = picture.ink(64);
    EXPECT_GT(box.bottom, 23);
    EXPECT_LT(box.bottom, 46);
}

TEST(HostTextRenderer, StrokeIsDrawnOverTheFillAroundTheGlyphs) {
    // Large enough that the stem of the "I" is wider than the stroke.
    auto font = renderer().fontWithName("Helvetica-Bold", 80.f);
    ASSERT_NE(font, nullptr);
    TextStyle style;
    style.fill = {1.f, 0.f, 0.f};
    style.stroke = true;
    style.strokeColour = {0.f, 0.f, 1.f};
    style.strokeSize = 4.f;
    Picture plain(100, 100), stroked(100, 100);
    TextCanvas plainCanvas = plain.canvas(), strokedCanvas = stroked.canvas();
    TextStyle fillOnly = style;
    fillOnly.stroke = false;
    font->draw(plainCanvas, "I", TextRect{10, 5, 80, 95}, TextAlignment::Left, fillOnly);
    font->draw(strokedCanvas, "I", TextRect{10, 5, 80, 95}, TextAlignment::Left, style);
    const auto plainBox = plain.ink(128);
    const auto strokedBox = stroked.ink(128);
    // The stroke reaches about half its width beyond the outline on each side.
    EXPECT_NEAR(strokedBox.left, plainBox.left - 2, 1);
    EXPECT_NEAR(strokedBox.right, plainBox.right + 2, 1);
    const int middleY = (plainBox.top + plainBox.bottom) / 2;
    const int middleX = (plainBox.left + plainBox.right) / 2;
    const unsigned char* inside = stroked.at(middleX, middleY);
    EXPECT_GT(inside[0], 200);  // fill red in the middle of a wide stem
    EXPECT_LT(inside[2], 30);
    const unsigned char* edge = stroked.at(strokedBox.left + 1, middleY);
    EXPECT_GT(edge[2], 150);  // stroke blue at the edge
    EXPECT_LT(edge[0], 60);
}

TEST(HostTextRenderer, ShadowFallsByItsOffsetAtOneThirdBlack) {
    auto font = renderer().fontWithName("Helvetica-Bold", 40.f);
    ASSERT_NE(font, nullptr);
    TextStyle style;
    style.shadow = true;
    style.shadowOffsetX = 8.f;
    style.shadowOffsetY = -8.f;  // downwards
    Picture plain(100, 80), shadowed(100, 80);
    TextCanvas plainCanvas = plain.canvas(), shadowCanvas = shadowed.canvas();
    TextStyle noShadow;
    font->draw(plainCanvas, "I", TextRect{10, 5, 80, 60}, TextAlignment::Left, noShadow);
    font->draw(shadowCanvas, "I", TextRect{10, 5, 80, 60}, TextAlignment::Left, style);
    const auto glyph = plain.ink(128);
    const auto all = shadowed.ink(10);
    EXPECT_NEAR(all.right, glyph.right + 8, 1);
    EXPECT_NEAR(all.bottom, glyph.bottom + 8, 1);
    // Right of the glyph, inside the shadow: black at a third of full alpha.
    const unsigned char* shade = shadowed.at((glyph.left + glyph.right) / 2 + 8, (glyph.top + glyph.bottom) / 2);
    EXPECT_EQ(shade[0], 0);
    EXPECT_NEAR(shade[3], 85, 2);
    // A blurred shadow spreads further than the sharp one.
    style.shadowBlur = 6.f;
    Picture blurred(100, 80);
    TextCanvas blurredCanvas = blurred.canvas();
    font->draw(blurredCanvas, "I", TextRect{10, 5, 80, 60}, TextAlignment::Left, style);
    EXPECT_GT(blurred.ink(0).right, all.right);
}
