// The progress timer's shapes in unit coordinates, and a bar drawn on the real driver.
#include "CCProgressTimer.h"

#include "CCSprite.h"
#include "CCTexture2D.h"
#include "DrawFixture.h"

#include <vector>

namespace engine {
namespace {

using test::Pixel;

// Opaque RGBA colours compared by at(); kBackground is what pixels outside the timer's shape read
// as in these tests.
const Pixel kBackground = {0, 0, 0, 255};
const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

class ProgressTimerTest : public test::DrawFixture {
protected:
    // A 100 x 20 sprite, red on its left half and blue on its right half, with its quad spanning
    // (0, 0) to (100, 20): alpha points map to positions x 100, y 20.
    CCSprite* halves() {
        // RGBA8888 takes four bytes per pixel, in rows of 100 pixels.
        std::vector<unsigned char> pixels(100 * 20 * 4);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 100; ++x) {
                unsigned char* p = &pixels[(y * 100 + x) * 4];
                // Columns 0 to 49 are red and columns 50 to 99 are blue.
                p[0] = x < 50 ? 255 : 0;
                p[1] = 0;
                p[2] = x < 50 ? 0 : 255;
                p[3] = 255;
            }
        }
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 100, 20, CCSize(100, 20)));
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        return sprite;
    }
    // Takes the vertex's x and y so that shapes can be compared with CCPoint::equals.
    static CCPoint position(const ccV2F_C4B_T2F& v) { return CCPoint(v.vertices.x, v.vertices.y); }
};

TEST_F(ProgressTimerTest, ABarAtFortyPercentDrawsTheLeftFortyPercentOfItsSprite) {
    CCProgressTimer* timer = CCProgressTimer::create(halves());
    timer->setType(kCCProgressTimerTypeBar);
    // With midpoint (0, 0.5) and change rate (1, 0), the bar grows from the left edge along x only
    // and keeps the full height.
    timer->setMidpoint(CCPoint(0, 0.5f));
    timer->setBarChangeRate(CCPoint(1, 0));
    timer->setPosition(CCPoint(200, 300));  // anchor at the centre: x 150 to 250, y 290 to 310
    CCNode* root = CCNode::create();
    root->addChild(timer);

    frame(root);
    EXPECT_EQ(timer->getVertexDataCount(), 0) << "nothing until a percentage other than 0 is set";
    EXPECT_TRUE(at(160, 300, kBackground));

    timer->setPercentage(40);
    ASSERT_EQ(timer->getVertexDataCount(), 4);
    // At 40%, vertex 0 is the top-left corner (0, 20) and vertex 3 sits at x 40, which is 0.4 ×
    // 100 in sprite units.
    EXPECT_TRUE(position(timer->getVertexData()[0]).equals(CCPoint(0, 20)));
    EXPECT_TRUE(position(timer->getVertexData()[3]).equals(CCPoint(40, 0)));
    frame(root);
    test::saveScreenshot("progress_bar_40");
    // Sprite x 0 to 40 maps to screen x 150 to 190, so 152 and 188 are red and 192 lies past the
    // bar. y 312 is above the top at 310.
    EXPECT_TRUE(at(152, 300, kRed));
    EXPECT_TRUE(at(188, 309, kRed)) << "the sprite's own left part, full height";
    EXPECT_TRUE(at(192, 300, kBackground));
    EXPECT_TRUE(at(240, 300, kBackground));
    EXPECT_TRUE(at(170, 312, kBackground));

    // From the right edge the same percentage shows the sprite's right part.
    timer->setMidpoint(CCPoint(1, 0.5f));
    // The percentage moves away and back, so a percentage change follows the new midpoint.
    timer->setPercentage(41);
    timer->setPercentage(40);
    frame(root);
    // Anchored at the right, the bar covers sprite x 60 to 100, which is screen x 210 to 250: 212
    // and 248 are blue and 208 lies outside.
    EXPECT_TRUE(at(248, 300, kBlue));
    EXPECT_TRUE(at(212, 300, kBlue));
    EXPECT_TRUE(at(208, 300, kBackground));
    EXPECT_TRUE(at(160, 300, kBackground));
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock) {
    CCProgressTimer* timer = CCProgressTimer::create(halves());
    // Radial is the type a new timer starts with.
    EXPECT_EQ(timer->getType(), kCCProgressTimerTypeRadial);
    timer->setPercentage(25);
    ASSERT_EQ(timer->getVertexDataCount(), 4);
    const ccV2F_C4B_T2F* v = timer->getVertexData();
    // The default midpoint maps to (50, 10). A 25% sweep is 90 degrees clockwise from twelve
    // o'clock, so its ray meets the right edge at (100, 10) after passing the top-right corner.
    EXPECT_TRUE(position(v[0]).equals(CCPoint(50, 10))) << "the midpoint";
    EXPECT_TRUE(position(v[1]).equals(CCPoint(50, 20))) << "twelve o'clock";
    EXPECT_TRUE(position(v[2]).equals(CCPoint(100, 20))) << "the top-right corner";
    EXPECT_NEAR(v[3].vertices.x, 100, 1e-3) << "the hit point on the right edge";
    EXPECT_NEAR(v[3].vertices.y, 10, 1e-3);

    timer->setPercentage(100);
    // The seven vertices are the midpoint, twelve o'clock, the four corners and twelve o'clock
    // again, which closes the fan.
    ASSERT_EQ(timer->getVertexDataCount(), 7);
    EXPECT_TRUE(position(timer->getVertexData()[6]).equals(CCPoint(50, 20))) << "back at twelve o'clock";

    timer->setPercentage(150);
    // The percentage clamps to 100, and each midpoint component clamps to 0..1, so (2, -1) becomes
    // (1, 0).
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    timer->setMidpoint(CCPoint(2, -1));
    EXPECT_TRUE(timer->getMidpoint().equals(CCPoint(1, 0)));

    timer->setType(kCCProgressTimerTypeBar);
    EXPECT_EQ(timer->getVertexDataCount(), 0) << "a new type frees the shape";
}

TEST_F(ProgressTimerTest, ANullSpriteDrawsNothingAndHasNoSize) {
    CCProgressTimer* timer = CCProgressTimer::create(nullptr);
    ASSERT_NE(timer, nullptr);
    // Without a sprite the content size is zero, and neither type builds vertices.
    EXPECT_TRUE(timer->getContentSize().equals(CCSizeZero));
    timer->setPercentage(50);
    EXPECT_EQ(timer->getVertexDataCount(), 0);
    timer->setType(kCCProgressTimerTypeBar);
    timer->setPercentage(60);
    EXPECT_EQ(timer->getVertexDataCount(), 0);
    CCNode* root = CCNode::create();
    root->addChild(timer);
    frame(root);
    EXPECT_TRUE(at(0, 0, kBackground));

    // A sprite given later brings its size; taking it away again is refused.
    timer->setSprite(halves());
    EXPECT_TRUE(timer->getContentSize().equals(CCSize(100, 20)));
    // Passing null is ignored, so the earlier sprite stays.
    timer->setSprite(nullptr);
    EXPECT_NE(timer->getSprite(), nullptr);
}

}  // namespace
}  // namespace engine
