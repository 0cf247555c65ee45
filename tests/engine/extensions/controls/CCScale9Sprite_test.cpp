// Nine-slice sprites: the part rectangles cut from plain and turned pictures, the layout for a
// size, insets, colours kept across a rebuild, and the stretched picture read back on the real
// driver.
#include "CCScale9Sprite.h"

#include "CCArray.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCSpriteFrame.h"
#include "CCTexture2D.h"
#include "ControlsWorld.h"
#include "GLTestEnvironment.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace engine::extension {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Block colours of the test picture, top row first.
constexpr Pixel kBlocks[3][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},          // top-left, top, top-right
    {{255, 255, 0, 255}, {255, 255, 255, 255}, {0, 255, 255, 255}},  // left, centre, right
    {{255, 0, 255, 255}, {128, 128, 128, 255}, {255, 128, 0, 255}},  // bottom-left, bottom, bottom-right
};
constexpr Pixel kBackground = {0, 0, 0, 255};

class Scale9SpriteTest : public test::ControlsWorld {
protected:
    void TearDown() override {
        for (CCTexture2D* texture : m_textures) texture->release();
        ControlsWorld::TearDown();
    }

    // A 128 x 128 pixel texture holding a picture of 3 x 3 blocks of blockW x blockH pixels (the
    // colours of kBlocks) with its top-left corner at pixel (ox, oy). When `rotated` the picture is
    // stored turned a quarter clockwise, as sprite sheets store turned frames: the texture region
    // is then 3 blockH wide and 3 blockW high. Kept for the test.
    CCTexture2D* blockTexture(int blockW, int blockH, int ox, int oy, bool rotated) {
        const int size = 128;
        const int w = 3 * blockW;
        const int h = 3 * blockH;
        std::vector<unsigned char> pixels(size * size * 4, 0);
        auto put = [&](int column, int row, const Pixel& p) {
            std::copy(p.begin(), p.end(), pixels.begin() + (row * size + column) * 4);
        };
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const Pixel& colour = kBlocks[py / blockH][px / blockW];
                if (rotated) {
                    // The picture's left column becomes the region's top row, read from the
                    // picture's bottom up.
                    put(ox + (h - 1 - py), oy + px, colour);
                } else {
                    put(ox + px, oy + py, colour);
                }
            }
        }
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(
            texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, size, size, CCSize(size, size)));
        m_textures.push_back(texture);
        return texture;
    }

    // A one-colour texture of the size in pixels; kept for the test.
    CCTexture2D* plainTexture(int width, int height) {
        std::vector<unsigned char> pixels(width * height * 4, 255);
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                                          CCSize(width, height)));
        m_textures.push_back(texture);
        return texture;
    }

    static void expectRect(const CCRect& actual, const CCRect& expected, const char* what) {
        const float tolerance = 1e-3f;
        EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << what;
        EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << what;
        EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << what;
        EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << what;
    }

    static CCSprite* part(CCScale9Sprite* sprite, int tag) {
        return static_cast<CCSprite*>(sprite->getBatchNode()->getChildByTag(tag));
    }

private:
    std::vector<CCTexture2D*> m_textures;  // retained until the end of the test
};

// Tags of the parts in the batch node.
enum { kCentre = 0, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };

TEST_F(Scale9SpriteTest, APlainPictureIsCutIntoNinePartsAtItsPlaceInTheTexture) {
    // A 30 x 30 point picture at (4, 8) points of the texture, default insets.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(plainTexture(128, 128), 9);
    auto* sprite = new CCScale9Sprite();
    ASSERT_TRUE(sprite->initWithBatchNodeRect(batch, CCRect(4, 8, 30, 30), CCRectZero));
    sprite->autorelease();

    expectRect(sprite->getCapInsetsInternal(), CCRect(10, 10, 10, 10), "default centre");
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    EXPECT_TRUE(sprite->getOriginalSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));

    struct Expected {
        int tag;
        int zOrder;
        CCRect rect;  // in the texture, points, y downwards
    } parts[] = {
        {kCentre, 0, {14, 18, 10, 10}}, {kTop, 1, {14, 8, 10, 10}},          {kLeft, 1, {4, 18, 10, 10}},
        {kRight, 1, {24, 18, 10, 10}},  {kBottom, 1, {14, 28, 10, 10}},      {kTopRight, 2, {24, 8, 10, 10}},
        {kTopLeft, 2, {4, 8, 10, 10}},  {kBottomRight, 2, {24, 28, 10, 10}}, {kBottomLeft, 2, {4, 28, 10, 10}},
    };
    ASSERT_EQ(sprite->getBatchNode()->getChildren()->count(), 9u);
    for (const Expected& e : parts) {
        CCSprite* p = part(sprite, e.tag);
        ASSERT_NE(p, nullptr) << e.tag;
        EXPECT_EQ(p->getZOrder(), e.zOrder) << e.tag;
        EXPECT_FALSE(p->isTextureRectRotated()) << e.tag;
        expectRect(p->getTextureRect(), e.rect, "part");
    }
    // Added centre, top, bottom, left, right, then the corners.
    const int order[] = {kCentre, kTop, kBottom, kLeft, kRight, kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (unsigned int i = 0; i < 9; ++i) {
        EXPECT_EQ(static_cast<CCNode*>(sprite->getBatchNode()->getChildren()->objectAtIndex(i))->getTag(), order[i]);
    }
}

TEST_F(Scale9SpriteTest, ATurnedFrameTakesItsPartsFromTheTurnedRegion) {
    // A frame stored turned at (100, 50) points, 30 wide and 60 high as shown.
    CCTexture2D* texture = plainTexture(512, 256);
    CCSpriteFrame* frame =
        CCSpriteFrame::createWithTexture(texture, CCRect(200, 100, 60, 120), true, CCPointZero, CCSize(60, 120));
    CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getOriginalSize().equals(CCSize(30, 60)));
    expectRect(sprite->getCapInsetsInternal(), CCRect(10, 20, 10, 20), "default centre");

    // A part at (x, y) of size (w, h) in the picture lies at (100 + 60 - (y + h), 50 + x): the
    // centre, at (10, 20) and 10 x 20, at (120, 60).
    struct Expected {
        int tag;
        CCRect rect;
    } parts[] = {
        {kCentre, {120, 60, 10, 20}},     {kTopLeft, {140, 50, 10, 20}}, {kTopRight, {140, 70, 10, 20}},
        {kBottomLeft, {100, 50, 10, 20}}, {kBottom, {100, 60, 10, 20}},  {kLeft, {120, 50, 10, 20}},
    };
    for (const Expected& e : parts) {
        CCSprite* p = part(sprite, e.tag);
        EXPECT_TRUE(p->isTextureRectRotated()) << e.tag;
        expectRect(p->getTextureRect(), e.rect, "turned part");
    }
}

TEST_F(Scale9SpriteTest, StretchingKeepsTheCornersAndScalesEdgesAndCentre) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(plainTexture(60, 60), 9);
    auto* sprite = new CCScale9Sprite();
    sprite->initWithBatchNodeRect(batch, CCRectZero, CCRectZero);
    sprite->autorelease();
    EXPECT_TRUE(sprite->getOriginalSize().equals(CCSize(30, 30))) << "the whole texture, in points";

    sprite->setPreferredSize(CCSize(100, 50));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(100, 50)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(CCSize(100, 50)));
    // The layout waits for the next visit.
    EXPECT_EQ(part(sprite, kCentre)->getScaleX(), 1.0f);
    scene->addChild(sprite);
    runFrames(1);

    EXPECT_FLOAT_EQ(part(sprite, kCentre)->getScaleX(), 8.0f);
    EXPECT_FLOAT_EQ(part(sprite, kCentre)->getScaleY(), 3.0f);
    struct Expected {
        int tag;
        CCPoint position;
        float scaleX, scaleY;
    } parts[] = {
        {kBottomLeft, {0, 0}, 1, 1}, {kBottomRight, {90, 0}, 1, 1}, {kTopLeft, {0, 40}, 1, 1},
        {kTopRight, {90, 40}, 1, 1}, {kLeft, {0, 10}, 1, 3},        {kRight, {90, 10}, 1, 3},
        {kBottom, {10, 0}, 8, 1},    {kTop, {10, 40}, 8, 1},        {kCentre, {10, 10}, 8, 3},
    };
    for (const Expected& e : parts) {
        CCSprite* p = part(sprite, e.tag);
        EXPECT_TRUE(p->getAnchorPoint().equals(CCPointZero)) << e.tag;
        EXPECT_TRUE(p->getPosition().equals(e.position))
            << e.tag << ": " << p->getPosition().x << ", " << p->getPosition().y;
        EXPECT_FLOAT_EQ(p->getScaleX(), e.scaleX) << e.tag;
        EXPECT_FLOAT_EQ(p->getScaleY(), e.scaleY) << e.tag;
        EXPECT_TRUE(p->getContentSize().equals(CCSize(10, 10))) << e.tag;
    }
}

TEST_F(Scale9SpriteTest, InsetValuesMakeTheCapInsets) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(plainTexture(80, 80), 9);
    auto* sprite = new CCScale9Sprite();
    sprite->initWithBatchNodeRect(batch, CCRectZero, CCRectZero);
    sprite->autorelease();
    sprite->setContentSize(CCSize(70, 90));
    sprite->setInsetLeft(5);
    sprite->setInsetTop(6);
    sprite->setInsetRight(7);
    sprite->setInsetBottom(8);
    expectRect(sprite->getCapInsets(), CCRect(5, 6, 28, 26), "insets");
    expectRect(sprite->getCapInsetsInternal(), CCRect(5, 6, 28, 26), "used insets");
    expectRect(part(sprite, kBottomRight)->getTextureRect(), CCRect(33, 32, 7, 8), "bottom-right");
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(70, 90))) << "new insets keep the size";

    // Back to all zeros: the default thirds.
    for (auto setter : {&CCScale9Sprite::setInsetLeft, &CCScale9Sprite::setInsetTop, &CCScale9Sprite::setInsetRight,
                        &CCScale9Sprite::setInsetBottom}) {
        (sprite->*setter)(0);
    }
    expectRect(sprite->getCapInsetsInternal(), CCRect(40.f / 3, 40.f / 3, 40.f / 3, 40.f / 3), "thirds");
}

TEST_F(Scale9SpriteTest, ColourAndOpacitySurviveARebuild) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(plainTexture(60, 60), 9);
    auto* sprite = new CCScale9Sprite();
    sprite->initWithBatchNodeRect(batch, CCRectZero, CCRectZero);
    sprite->autorelease();
    EXPECT_TRUE(ccc3BEqual(sprite->getColor(), ccWHITE));
    EXPECT_EQ(sprite->getOpacity(), 255);

    sprite->setColor(ccc3(255, 0, 0));
    sprite->setOpacity(100);
    sprite->setCapInsets(CCRect(5, 5, 20, 20));
    for (int tag = kCentre; tag <= kBottomLeft; ++tag) {
        EXPECT_TRUE(ccc3BEqual(part(sprite, tag)->getColor(), ccc3(255, 0, 0))) << tag;
        EXPECT_EQ(part(sprite, tag)->getOpacity(), 100) << tag;
    }
    EXPECT_TRUE(ccc3BEqual(sprite->getColor(), ccc3(255, 0, 0)));
}

TEST_F(Scale9SpriteTest, ACentreWithoutWidthOrHeightIsScaledByNothing) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(plainTexture(60, 60), 9);
    auto* sprite = new CCScale9Sprite();
    // No centre column at all, and a centre row of no height.
    sprite->initWithBatchNodeRect(batch, CCRectZero, CCRect(10, 10, 0, 0));
    sprite->autorelease();
    sprite->setContentSize(CCSize(100, 50));
    sprite->updatePositions();
    EXPECT_EQ(part(sprite, kCentre)->getScaleX(), 0.0f);
    EXPECT_EQ(part(sprite, kCentre)->getScaleY(), 0.0f);
    EXPECT_EQ(part(sprite, kTop)->getScaleX(), 0.0f);
    EXPECT_EQ(part(sprite, kLeft)->getScaleY(), 0.0f);
    for (int tag = kCentre; tag <= kBottomLeft; ++tag) {
        EXPECT_TRUE(std::isfinite(part(sprite, tag)->getPositionX())) << tag;
        EXPECT_TRUE(std::isfinite(part(sprite, tag)->getPositionY())) << tag;
    }
    // The right column follows the left one directly, the top row the bottom one.
    EXPECT_TRUE(part(sprite, kTopRight)->getPosition().equals(CCPoint(10, 20)));
}

TEST_F(Scale9SpriteTest, AMissingFrameNameFailsAndAnEmptySpriteDrawsNothing) {
    test::LogCapture log;
    auto* sprite = new CCScale9Sprite();
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no_such_frame.png"));
    EXPECT_TRUE(log.contains("no_such_frame.png")) << log.joined();
    delete sprite;

    CCScale9Sprite* empty = CCScale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getBatchNode(), nullptr);
    empty->setContentSize(CCSize(50, 50));
    empty->setCapInsets(CCRect(1, 1, 1, 1));
    empty->setColor(ccc3(1, 2, 3));
    scene->addChild(empty);
    runFrames(1);
    EXPECT_TRUE(test::pixelNear(test::readPixel(20, 20), kBackground));
}

// The picture drawn stretched to 100 x 90 points at (40, 40): 200 x 180 pixels from (80, 80). Its
// blocks are 10 x 15 points, so the corners cover 20 x 30 pixels, the edges stretch 8 times along
// x and 4 times along y.
struct Probe {
    int x, y;
    Pixel expected;
    const char* what;
};
const Probe kStretchedProbes[] = {
    {90, 95, kBlocks[2][0], "bottom-left"},
    {270, 95, kBlocks[2][2], "bottom-right"},
    {90, 245, kBlocks[0][0], "top-left"},
    {270, 245, kBlocks[0][2], "top-right"},
    {180, 95, kBlocks[2][1], "bottom"},
    {180, 245, kBlocks[0][1], "top"},
    {90, 170, kBlocks[1][0], "left"},
    {270, 170, kBlocks[1][2], "right"},
    {180, 170, kBlocks[1][1], "centre"},
    {97, 104, kBlocks[2][0], "bottom-left, inside its corner"},
    {107, 95, kBlocks[2][1], "bottom, just past the corner"},
    {90, 117, kBlocks[1][0], "left, just above the corner"},
    {253, 95, kBlocks[2][1], "bottom, just before the right corner"},
    {263, 95, kBlocks[2][2], "bottom-right, inside its corner"},
    {75, 170, kBackground, "left of the sprite"},
    {285, 170, kBackground, "right of the sprite"},
    {180, 75, kBackground, "below the sprite"},
    {180, 265, kBackground, "above the sprite"},
};

TEST_F(Scale9SpriteTest, PlainAndTurnedFramesDrawTheSameStretchedPicture) {
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "turned frame" : "plain frame");
        // Blocks of 20 x 30 pixels, the picture at pixel (8, 16) of the texture.
        CCTexture2D* texture = blockTexture(20, 30, 8, 16, rotated);
        // A frame's rectangle has the picture's own width and height, turned or not.
        CCSpriteFrame* frame =
            CCSpriteFrame::createWithTexture(texture, CCRect(8, 16, 60, 90), rotated, CCPointZero, CCSize(60, 90));
        CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->getOriginalSize().equals(CCSize(30, 45)));
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(CCPoint(40, 40));
        sprite->setPreferredSize(CCSize(100, 90));
        scene->addChild(sprite);
        runFrames(1);
        for (const Probe& p : kStretchedProbes) {
            const Pixel actual = test::readPixel(p.x, p.y);
            EXPECT_TRUE(test::pixelNear(actual, p.expected, 2))
                << p.what << " at (" << p.x << ", " << p.y << ") is " << int(actual[0]) << "," << int(actual[1]) << ","
                << int(actual[2]) << "," << int(actual[3]);
        }
        test::saveScreenshot(rotated ? "scale9_turned" : "scale9_plain");
        sprite->removeFromParent();
    }
}

}  // namespace
}  // namespace engine::extension
