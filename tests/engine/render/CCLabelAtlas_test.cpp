// The atlas node and the character-atlas label: cells and texture coordinates of each character,
// the 8-bit wrap below the first character, growing and shrinking texts, premultiplied colour, a
// map narrower than one cell, and the pixels a drawn label leaves on the real driver.
#include "CCLabelAtlas.h"

#include "CCTextureAtlas.h"
#include "LogCapture.h"
#include "SpriteTest.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using Pixel = std::array<uint8_t, 4>;

class LabelAtlasTest : public test::SpriteTest {
protected:
    // A w x h pixel texture, opaque white (its size in points follows the content scale);
    // autoreleased.
    static CCTexture2D* texture(unsigned int w, unsigned int h) {
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 255);
        auto* t = new CCTexture2D();
        EXPECT_TRUE(t->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize(w, h)));
        t->autorelease();
        return t;
    }

    // Four cells of 10 x 10 pixels in one row, for the characters '0' to '3': red, green, blue and
    // white; autoreleased.
    static CCTexture2D* fourCells() {
        const Pixel colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        std::vector<unsigned char> pixels;
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 40; ++column) {
                const Pixel& c = colours[column / 10];
                pixels.insert(pixels.end(), c.begin(), c.end());
            }
        }
        auto* t = new CCTexture2D();
        EXPECT_TRUE(t->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 40, 10, CCSize(40, 10)));
        t->autorelease();
        return t;
    }
};

TEST_F(LabelAtlasTest, DigitsUseTheirCellsAndTextureCoordinates) {
    detail::setContentScaleFactor(2.0f);
    auto* label = new CCLabelAtlas();
    // 160 x 32 points of 16 x 32 items: ten per row.
    ASSERT_TRUE(label->initWithString("25", texture(320, 64), 16, 32, 48));
    EXPECT_EQ(label->getItemsPerRow(), 10u);
    EXPECT_EQ(label->getItemsPerColumn(), 1u);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(32, 32)));
    EXPECT_EQ(label->getQuadsToDraw(), 2u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2u);
    const ccV3F_C4B_T2F_Quad* q = label->getTextureAtlas()->getQuads();
    struct Corner {
        const char* name;
        ccTex2F actual;
        float u, v;
    } corners[] = {
        // '2': cell 2 is 32 pixels wide in a 320-pixel texture.
        {"2 top-left", q[0].tl.texCoords, 0.2f, 0.f},    {"2 top-right", q[0].tr.texCoords, 0.3f, 0.f},
        {"2 bottom-left", q[0].bl.texCoords, 0.2f, 1.f}, {"2 bottom-right", q[0].br.texCoords, 0.3f, 1.f},
        {"5 top-left", q[1].tl.texCoords, 0.5f, 0.f},    {"5 bottom-right", q[1].br.texCoords, 0.6f, 1.f},
    };
    for (const Corner& c : corners) {
        EXPECT_FLOAT_EQ(c.actual.u, c.u) << c.name;
        EXPECT_FLOAT_EQ(c.actual.v, c.v) << c.name;
    }
    // Corners in points, one item after the other.
    EXPECT_EQ(q[0].bl.vertices.x, 0.f);
    EXPECT_EQ(q[1].bl.vertices.x, 16.0f);
    EXPECT_EQ(q[1].tr.vertices.x, 32.0f);
    EXPECT_EQ(q[1].tr.vertices.y, 32.0f);
    EXPECT_EQ(q[1].br.vertices.y, 0.f);
    EXPECT_EQ(q[1].br.colors.a, 255);
    label->release();
}

TEST_F(LabelAtlasTest, SecondRowCellsAndTheContentScaleIgnored) {
    // 4 x 2 cells of 8 x 8 pixels; with the scale ignored the item size is in pixels even at 2.
    detail::setContentScaleFactor(2.0f);
    auto* label = new CCLabelAtlas();
    label->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(label->initWithString("6", texture(32, 16), 8, 8, 48));
    EXPECT_EQ(label->getItemsPerRow(), 4u);
    EXPECT_EQ(label->getItemsPerColumn(), 2u);
    const ccV3F_C4B_T2F_Quad* q = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(q[0].tl.texCoords.u, 0.5f);  // cell 6: column 2 of row 1
    EXPECT_FLOAT_EQ(q[0].tl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(q[0].br.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(q[0].br.texCoords.v, 1.f);
    label->release();
}

TEST_F(LabelAtlasTest, CodesBelowTheFirstCharacterWrapAndTextsGrowAndShrink) {
    auto* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("", texture(16, 16), 1, 1, 48));  // 16 x 16 cells of one pixel
    EXPECT_EQ(label->getQuadsToDraw(), 0u);
    label->setString("/");  // 47 - 48 = 255 after the cut
    const ccV3F_C4B_T2F_Quad* q = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(q[0].tl.texCoords.u, 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(q[0].tl.texCoords.v, 15.0f / 16.0f);

    label->setString("0123456789");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 10u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 10u);
    EXPECT_EQ(label->getQuadsToDraw(), 10u);
    label->setString("7");
    EXPECT_EQ(label->getQuadsToDraw(), 1u);
    EXPECT_STREQ(label->getString(), "7");
    EXPECT_TRUE(label->getContentSize().equals(CCSize(1, 1)));
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(label->getQuadsToDraw(), 0u);
    label->release();
}

TEST_F(LabelAtlasTest, PremultipliedColourFollowsOpacity) {
    auto* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("0", texture(16, 16), 16, 16, 48));
    // Straight alpha: the blend pair for it and no premultiplying.
    EXPECT_FALSE(label->isOpacityModifyRGB());
    EXPECT_EQ(label->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(label->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    label->setOpacityModifyRGB(true);
    label->setOpacity(128);
    label->setColor(ccColor3B{255, 0, 0});
    EXPECT_EQ(label->getColor().r, 255);
    EXPECT_EQ(label->getDisplayedColor().r, 128);
    // A new opacity premultiplies the colour as set, not the premultiplied one.
    label->setOpacity(64);
    EXPECT_EQ(label->getColor().r, 255);
    EXPECT_EQ(label->getDisplayedColor().r, 64);
    label->setOpacityModifyRGB(false);
    EXPECT_EQ(label->getColor().r, 255);
    EXPECT_EQ(label->getDisplayedColor().r, 255);
    label->release();
}

TEST_F(LabelAtlasTest, NarrowMapsAndMissingFilesDoNotBreak) {
    auto* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("01", texture(8, 8), 16, 16, 48));  // narrower than one cell
    EXPECT_EQ(label->getItemsPerRow(), 0u);
    EXPECT_EQ(label->getQuadsToDraw(), 2u);
    label->setString("12");
    EXPECT_TRUE(label->getContentSize().equals(CCSize(32, 16)));
    pixelProjection();
    label->visit();
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    label->release();

    test::LogCapture log;
    EXPECT_EQ(CCLabelAtlas::create("1", (folder_ + "/absent.png").c_str(), 16, 18, 48), nullptr);
    EXPECT_TRUE(log.contains("absent.png")) << log.joined();
}

// Drawn on the real driver: each character shows its own cell, in one draw call, tinted by the
// colour uniform.
TEST_F(LabelAtlasTest, ADrawnLabelShowsEachCharactersCell) {
    auto* digits = new CCLabelAtlas();
    ASSERT_TRUE(digits->initWithString("3120", fourCells(), 10, 10, '0'));
    digits->setPosition(CCPoint(100, 100));
    digits->setAnchorPoint(CCPointZero);
    clear({0, 0, 0, 255});
    pixelProjection();
    ccDrawCallCount = 0;
    digits->visit();
    EXPECT_EQ(ccDrawCallCount, 1u);
    const Pixel expected[4] = {{255, 255, 255, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        const Pixel actual = test::readPixel(100 + i * 10 + 5, 105);
        EXPECT_TRUE(test::pixelNear(actual, expected[i], 2))
            << "character " << i << ": " << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2]);
    }
    EXPECT_TRUE(test::pixelNear(test::readPixel(145, 105), {0, 0, 0, 255}));  // past the last item

    // The tint reaches the pixels through the uniform: white becomes the colour, green vanishes.
    digits->setColor(ccColor3B{255, 0, 255});
    clear({0, 0, 0, 255});
    digits->visit();
    EXPECT_TRUE(test::pixelNear(test::readPixel(105, 105), {255, 0, 255, 255}, 2));
    EXPECT_TRUE(test::pixelNear(test::readPixel(115, 105), {0, 0, 0, 255}, 2));
    // A shorter text draws only its own characters.
    digits->setString("2");
    clear({0, 0, 0, 255});
    digits->visit();
    EXPECT_TRUE(test::pixelNear(test::readPixel(105, 105), {0, 0, 255, 255}, 2));
    EXPECT_TRUE(test::pixelNear(test::readPixel(125, 105), {0, 0, 0, 255}, 2));
    digits->release();
}

}  // namespace
}  // namespace engine
