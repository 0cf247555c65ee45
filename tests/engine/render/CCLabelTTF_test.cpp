// The system-font label in a running world at content scale 2: the settings handed to the text
// renderer are in pixels, the texture is rendered only when something changes, and a label drawn
// by the director leaves real glyph pixels inside its box and none outside.
#include "CCLabelTTF.h"

#include "CCLayerColor.h"
#include "CCScene.h"
#include "CCTexture2D.h"
#include "EngineTest.h"
#include "EngineWorld.h"
#include "FakeTextRenderer.h"
#include "GLTestEnvironment.h"
#include "LogCapture.h"
#include "ccContentScale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace engine {
namespace {

using Pixel = std::array<uint8_t, 4>;

class LabelTTFTest : public test::EngineWorld {};

TEST_F(LabelTTFTest, SizesAreHandedOverInPixelsAtTheContentScale) {
    test::FakeTextRenderer fonts;
    CCLabelTTF* label = CCLabelTTF::createWithStringAndDimensions(
        "ab", "Helvetica", 12.5f, CCSize(100, 20), kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom);
    ASSERT_NE(label, nullptr);
    const ccFontDefinition scaled = label->prepareFontDefinition(true);
    EXPECT_EQ(scaled.fontSize, 25);  // 12.5 x 2, whole pixels
    EXPECT_EQ(scaled.dimensions.width, 200.f);
    EXPECT_EQ(scaled.dimensions.height, 40.f);
    EXPECT_EQ(scaled.fontName, "Helvetica");
    EXPECT_EQ(scaled.alignment, kCCTextAlignmentRight);
    EXPECT_EQ(scaled.vertAlignment, kCCVerticalTextAlignmentBottom);
    EXPECT_FALSE(scaled.shadow.m_shadowEnabled);
    EXPECT_FALSE(scaled.stroke.m_strokeEnabled);
    const ccFontDefinition unscaled = label->prepareFontDefinition(false);
    EXPECT_EQ(unscaled.fontSize, 12);
    EXPECT_EQ(unscaled.dimensions.width, 100.f);

    // The renderer drew into a 200 x 40 pixel box, and the sprite shows it as 100 x 20 points.
    EXPECT_EQ(fonts.calls.drawn, "ab");
    EXPECT_EQ(fonts.calls.canvasWidth, 200);
    EXPECT_EQ(fonts.calls.canvasHeight, 40);
    EXPECT_EQ(label->getTexture()->getPixelsWide(), 200u);
    EXPECT_EQ(label->getTexture()->getPixelsHigh(), 40u);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(100, 20)));
    EXPECT_TRUE(label->getTextureRect().equals(CCRect(0, 0, 100, 20)));
}

TEST_F(LabelTTFTest, ANewTextureOnlyWhenTheTextOrASettingChanges) {
    test::FakeTextRenderer fonts;
    CCLabelTTF* label = CCLabelTTF::createWithString("12", "Helvetica", 10);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "12");
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(label->getVerticalAlignment(), kCCVerticalTextAlignmentTop);

    struct Change {
        const char* what;
        std::function<void(CCLabelTTF*)> apply;
        bool renders;
    } changes[] = {
        {"same text", [](CCLabelTTF* l) { l->setString("12"); }, false},
        {"same font size", [](CCLabelTTF* l) { l->setFontSize(10); }, false},
        {"same font name", [](CCLabelTTF* l) { l->setFontName("Helvetica"); }, false},
        {"same alignment", [](CCLabelTTF* l) { l->setHorizontalAlignment(kCCTextAlignmentCenter); }, false},
        {"same dimensions", [](CCLabelTTF* l) { l->setDimensions(CCSizeZero); }, false},
        {"new text", [](CCLabelTTF* l) { l->setString("13"); }, true},
        {"new font size", [](CCLabelTTF* l) { l->setFontSize(11); }, true},
        {"new font name", [](CCLabelTTF* l) { l->setFontName("Arial"); }, true},
        {"new alignment", [](CCLabelTTF* l) { l->setHorizontalAlignment(kCCTextAlignmentLeft); }, true},
        {"new vertical alignment", [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentCenter); },
         true},
        {"new width only", [](CCLabelTTF* l) { l->setDimensions(CCSize(50, 0)); }, true},
        {"new height only", [](CCLabelTTF* l) { l->setDimensions(CCSize(50, 30)); }, true},
    };
    for (const Change& change : changes) {
        CCTexture2D* before = label->getTexture();
        change.apply(label);
        // The old texture is still alive while the new one is made, so a new texture never reuses
        // the old one's address.
        EXPECT_EQ(label->getTexture() != before, change.renders) << change.what;
    }
    EXPECT_EQ(label->getFontSize(), 11.f);
    EXPECT_STREQ(label->getFontName(), "Arial");
    EXPECT_TRUE(label->getDimensions().equals(CCSize(50, 30)));

    // A null text is refused and keeps what is shown.
    test::LogCapture log;
    CCTexture2D* before = label->getTexture();
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "13");
    EXPECT_EQ(label->getTexture(), before);
    EXPECT_TRUE(log.contains("CCLabelTTF::setString")) << log.joined();
}

TEST_F(LabelTTFTest, AnEmptyLabelRendersNothingUntilItGetsText) {
    test::FakeTextRenderer fonts;
    CCLabelTTF* label = CCLabelTTF::create();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getFontName(), "Helvetica");
    EXPECT_EQ(label->getFontSize(), 12.f);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentLeft);
    label->setFontSize(30);
    label->setFontName("Arial");
    label->setDimensions(CCSize(40, 40));
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_TRUE(fonts.calls.drawn.empty());
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));

    label->setString("x");
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_EQ(fonts.calls.drawn, "x");
    EXPECT_EQ(fonts.calls.canvasWidth, 80);  // the settings made while empty apply now
    EXPECT_TRUE(label->getContentSize().equals(CCSize(40, 40)));

    // Back to empty without a box: nothing to draw, no size.
    label->setDimensions(CCSizeZero);
    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));
}

// A font size past int (a caller's, or a scene file's read before GL told its largest texture) is
// kept within int by the label, with a log line, so the pixels handed to the texture are always a
// whole number, saturated at the content scale. A size that large draws nothing (no texture holds
// its glyphs); the label draws again once its size is one a texture can hold.
TEST_F(LabelTTFTest, AFontSizePastIntIsKeptWithinInt) {
    test::FakeTextRenderer fonts;
    test::LogCapture log;
    const float inf = std::numeric_limits<float>::infinity();
    const float largestBelowInt = 2147483520.f;  // the largest float below 2^31
    const float lowest = -2147483648.f;
    struct Case {
        float size;
        float kept;
        int pixels;  // the font size handed to the texture, at content scale 2
    } cases[] = {
        {1e10f, largestBelowInt, INT_MAX}, {-1e10f, lowest, INT_MIN},
        {3e38f, largestBelowInt, INT_MAX}, {2147483648.f, largestBelowInt, INT_MAX},
        {inf, largestBelowInt, INT_MAX},   {-inf, lowest, INT_MIN},
        {std::nanf(""), 0.f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size));
        CCLabelTTF* label = CCLabelTTF::createWithString("ab", "Helvetica", 10);
        ASSERT_NE(label, nullptr);
        log.clear();
        fonts.calls.drawn.clear();
        label->setFontSize(c.size);
        EXPECT_EQ(label->getFontSize(), c.kept);
        EXPECT_EQ(label->prepareFontDefinition(true).fontSize, c.pixels);
        EXPECT_EQ(label->prepareFontDefinition(false).fontSize, c.pixels == INT_MAX ? 2147483520 : c.pixels);
        EXPECT_TRUE(log.contains("font size")) << log.joined();
        if (c.pixels > 0) {
            EXPECT_TRUE(fonts.calls.drawn.empty());
            EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));
        }
        label->setFontSize(10);
        EXPECT_EQ(fonts.calls.drawn, "ab");
        EXPECT_TRUE(label->getContentSize().equals(CCSize(10, 10)));

        // The same size given at creation is kept the same way.
        CCLabelTTF* created = CCLabelTTF::createWithString("ab", "Helvetica", c.size);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->getFontSize(), c.kept);
    }
}

// The real font, drawn by the director: ink inside the label's box, background outside it, and a
// texture twice the label's size in points.
TEST_F(LabelTTFTest, ADrawnLabelLeavesRealGlyphPixelsInsideItsBox) {
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::createWithColor(ccc4(0, 0, 0, 255)));
    CCLabelTTF* label = CCLabelTTF::createWithString("HHHH", "Helvetica", 20);
    ASSERT_NE(label, nullptr);
    label->setPosition(CCPoint(160, 240));
    scene->addChild(label);
    director->runWithScene(scene);
    runFrames(1);

    const CCSize size = label->getContentSize();
    CCTexture2D* texture = label->getTexture();
    EXPECT_EQ(static_cast<float>(texture->getPixelsWide()), size.width * 2);
    EXPECT_EQ(static_cast<float>(texture->getPixelsHigh()), size.height * 2);
    // Liberation Sans at 40 pixels: 1.149 em from line to line.
    EXPECT_NEAR(texture->getPixelsHigh(), 46u, 1u);
    EXPECT_GT(size.width, 40.f);

    // The box in window pixels, centred on (320, 480).
    const int left = 320 - static_cast<int>(size.width);
    const int right = 320 + static_cast<int>(size.width);
    const int bottom = 480 - static_cast<int>(size.height);
    const int top = 480 + static_cast<int>(size.height);
    int inked = 0;
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            const Pixel p = test::readPixel(x, y);
            if (p[0] > 200) ++inked;
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "white text on black stays grey at " << x << "," << y;
        }
    }
    // Four capital H of 40 pixels: two stems and a bar each, hundreds of pixels of full ink.
    EXPECT_GT(inked, 400);
    for (const auto& outside :
         {std::pair<int, int>{left - 4, 480}, {right + 4, 480}, {320, top + 4}, {320, bottom - 4}}) {
        EXPECT_TRUE(test::pixelNear(test::readPixel(outside.first, outside.second), {0, 0, 0, 255}))
            << outside.first << "," << outside.second;
    }
    test::saveScreenshot("label_ttf");
}

// A fixture run by hand, as gtest runs one around a test.
template <class Fixture>
class HandRunFixture : public Fixture {
public:
    using Fixture::SetUp;
    using Fixture::TearDown;

private:
    void TestBody() override {}
};

// The label tests run at the world's content scale 2 (and a test may set another): each fixture
// puts back at its end the scale it found, so that a texture test run next sees its sizes at
// scale 1, whichever tests ran before it.
TEST(EngineFixtures, EachPutsBackTheContentScaleItFound) {
    const float found = CC_CONTENT_SCALE_FACTOR();
    detail::setContentScaleFactor(1.5f);
    {
        HandRunFixture<test::EngineWorld> world;
        world.SetUp();
        EXPECT_EQ(CC_CONTENT_SCALE_FACTOR(), 2.f);
        world.TearDown();
    }
    EXPECT_EQ(CC_CONTENT_SCALE_FACTOR(), 1.5f) << "after a world test";
    detail::setContentScaleFactor(1.5f);
    {
        HandRunFixture<test::EngineTest> plain;
        plain.SetUp();
        detail::setContentScaleFactor(3.f);
        plain.TearDown();
    }
    EXPECT_EQ(CC_CONTENT_SCALE_FACTOR(), 1.5f) << "after a test that set scale 3";
    detail::setContentScaleFactor(found);
}

}  // namespace
}  // namespace engine
