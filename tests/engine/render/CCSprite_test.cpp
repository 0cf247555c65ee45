// Stand-alone sprites: geometry from textures and frames, texture coordinates of plain, flipped,
// rotated and trimmed frames, colours and blending, frames shown and read back, and what one
// draw puts on the real surface.
#include "CCSprite.h"

#include "CCAnimation.h"
#include "CCAnimationCache.h"
#include "CCAnimationFrame.h"
#include "CCArray.h"
#include "CCSpriteFrame.h"
#include "GLCallRecorder.h"
#include "GeometryMatchers.h"
#include "HostGLSurface.h"
#include "LogCapture.h"
#include "SpriteTest.h"
#include "ccDrawCallCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace engine {
namespace {

using test::PointNear;
using test::RectNear;
using test::SizeNear;

// u, v of the four corners in the order bottom-left, bottom-right, top-left, top-right.
struct Corners {
    float blU, blV, brU, brV, tlU, tlV, trU, trV;
};

// Copies the texture coordinates of each corner into a Corners, so that a whole quad can be
// checked against one braced row of eight numbers.
Corners texCoords(const ccV3F_C4B_T2F_Quad& q) {
    return {q.bl.texCoords.u, q.bl.texCoords.v, q.br.texCoords.u, q.br.texCoords.v,
            q.tl.texCoords.u, q.tl.texCoords.v, q.tr.texCoords.u, q.tr.texCoords.v};
}

// Each comparison is non-fatal and allows a few units in the last place, so a wrong quad reports
// every corner that differs, not only the first.
void expectCorners(const Corners& actual, const Corners& expected) {
    EXPECT_FLOAT_EQ(actual.blU, expected.blU);
    EXPECT_FLOAT_EQ(actual.blV, expected.blV);
    EXPECT_FLOAT_EQ(actual.brU, expected.brU);
    EXPECT_FLOAT_EQ(actual.brV, expected.brV);
    EXPECT_FLOAT_EQ(actual.tlU, expected.tlU);
    EXPECT_FLOAT_EQ(actual.tlV, expected.tlV);
    EXPECT_FLOAT_EQ(actual.trU, expected.trU);
    EXPECT_FLOAT_EQ(actual.trV, expected.trV);
}

// Adds nothing of its own; the helpers used below (plainTexture, quadrantTexture, writeFile,
// clear, pixelProjection, folder_) all come from test::SpriteTest.
class SpriteStandAloneTest : public test::SpriteTest {};

// With a whole texture and no frame, the content size is the texture's size, the quad runs from
// (0, 0) to (64, 32), and a sprite that belongs to no batch node keeps the uninitialised atlas
// index.
TEST_F(SpriteStandAloneTest, ATextureGivesItsSizeAndCorners) {
    CCTexture2D* texture = plainTexture(64, 32);
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    texture->release();
    ASSERT_NE(sprite, nullptr);
    EXPECT_THAT(sprite->getContentSize(), SizeNear(CCSize(64, 32)));
    EXPECT_THAT(sprite->getOffsetPosition(), PointNear(CCPointZero));
    EXPECT_THAT(sprite->getAnchorPoint(), PointNear(CCPoint(0.5f, 0.5f)));
    const ccV3F_C4B_T2F_Quad& q = sprite->getQuad();
    EXPECT_FLOAT_EQ(q.bl.vertices.x, 0);
    EXPECT_FLOAT_EQ(q.bl.vertices.y, 0);
    EXPECT_FLOAT_EQ(q.tr.vertices.x, 64);
    EXPECT_FLOAT_EQ(q.tr.vertices.y, 32);
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getAtlasIndex(), kCCSpriteIndexNotInitialized);
}

// The frame is a 20 x 20 rectangle, offset (5, 0), trimmed from a 40 x 40 image. Its offset
// position is half the trimmed margin plus the offset: x = (40 - 20) / 2 + 5 = 15 and y = (40 -
// 20) / 2 + 0 = 10. The quad therefore spans x 15..35.
TEST_F(SpriteStandAloneTest, ATrimmedFrameSitsAtItsOffsetAndFlipsWithIt) {
    CCTexture2D* texture = plainTexture(64, 64);
    CCSpriteFrame* frame =
        CCSpriteFrame::createWithTexture(texture, CCRect(10, 10, 20, 20), false, CCPoint(5, 0), CCSize(40, 40));
    texture->release();
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_THAT(sprite->getContentSize(), SizeNear(CCSize(40, 40)));
    EXPECT_THAT(sprite->getOffsetPosition(), PointNear(CCPoint(15, 10)));
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.x, 15);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.x, 35);
    // Flipping X mirrors the horizontal offset, (40 - 20) / 2 - 5 = 5, and the quad's left edge
    // moves with it.
    sprite->setFlipX(true);
    EXPECT_THAT(sprite->getOffsetPosition(), PointNear(CCPoint(5, 10)));
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.x, 5);
    sprite->setFlipY(true);
    EXPECT_THAT(sprite->getOffsetPosition(), PointNear(CCPoint(5, 10)));  // no vertical offset to mirror
}

// Plain case: the rectangle x 32..64 and y 0..64 on a 128 texture gives u 0.25..0.5 and v 0..0.5.
// The top row has v 0 because texture y runs downward. Flipping X swaps the left and right u;
// flipping Y swaps the top and bottom v.
TEST_F(SpriteStandAloneTest, TextureCoordinatesOfPlainFlippedAndRotatedFrames) {
    CCTexture2D* square = plainTexture(128, 128);
    CCTexture2D* hundred = plainTexture(100, 100);
    struct Case {
        const char* name;
        CCTexture2D* texture;
        CCRect rect;
        bool rotated, flipX, flipY;
        Corners expected;
    };
    const Case cases[] = {
        // left 0.25, right 0.5, top 0, bottom 0.5
        {"plain", square, CCRect(32, 0, 32, 64), false, false, false, {0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 0, 0.5f, 0}},
        {"flip x", square, CCRect(32, 0, 32, 64), false, true, false, {0.5f, 0.5f, 0.25f, 0.5f, 0.5f, 0, 0.25f, 0}},
        {"flip y", square, CCRect(32, 0, 32, 64), false, false, true, {0.25f, 0, 0.5f, 0, 0.25f, 0.5f, 0.5f, 0.5f}},
        // Stored turned: u spans the height (0 to 0.1), v the width (0 to 0.3).
        {"rotated", hundred, CCRect(0, 0, 30, 10), true, false, false, {0, 0, 0, 0.3f, 0.1f, 0, 0.1f, 0.3f}},
        {"rotated, flip x", hundred, CCRect(0, 0, 30, 10), true, true, false, {0, 0.3f, 0, 0, 0.1f, 0.3f, 0.1f, 0}},
        {"rotated, flip y", hundred, CCRect(0, 0, 30, 10), true, false, true, {0.1f, 0, 0.1f, 0.3f, 0, 0, 0, 0.3f}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure raised inside this iteration, since all rows share the
        // same assertions.
        SCOPED_TRACE(c.name);
        auto* sprite = new CCSprite();
        // Goes through init rather than a factory so that the rotated flag can be passed with the
        // rectangle.
        ASSERT_TRUE(sprite->initWithTextureRectRotated(c.texture, c.rect, c.rotated));
        // The flips are set after init, so the expected coordinates also check that each setter
        // rewrites the quad's texture coordinates.
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        expectCorners(texCoords(sprite->getQuad()), c.expected);
        sprite->release();
    }
    square->release();
    hundred->release();
}

// The rectangle is given in points. At scale 2 it becomes the pixels (32, 0, 32, 64) on the
// 128-pixel texture, which are the same coordinates as the plain case above, while the content
// size stays 16 x 32 in points.
TEST_F(SpriteStandAloneTest, AtContentScaleTwoTheCoordinatesUseThePixelRectangle) {
    detail::setContentScaleFactor(2.f);
    CCTexture2D* texture = plainTexture(128, 128);
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(16, 0, 16, 32));  // points
    texture->release();
    expectCorners(texCoords(sprite->getQuad()), {0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 0, 0.5f, 0});
    EXPECT_THAT(sprite->getContentSize(), SizeNear(CCSize(16, 32)));
    // The frame read back is in pixels again.
    CCSpriteFrame* frame = sprite->displayFrame();
    EXPECT_THAT(frame->getRectInPixels(), RectNear(CCRect(32, 0, 32, 64)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
}

// A straight-alpha texture blends source alpha over one minus source alpha, and opacity reaches
// only the alpha channel, so red stays 255. A premultiplied texture scales the colour channels by
// opacity too: 255 x 128 / 255 = 128.
TEST_F(SpriteStandAloneTest, OpacityIsMultipliedIntoTheColourOnlyForPremultipliedTextures) {
    CCTexture2D* straight = plainTexture(4, 4);
    EXPECT_FALSE(straight->hasPremultipliedAlpha());
    CCSprite* plain = CCSprite::createWithTexture(straight);
    straight->release();
    ccBlendFunc blend = plain->getBlendFunc();
    EXPECT_EQ(blend.src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(blend.dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    plain->setOpacity(128);
    EXPECT_EQ(plain->getQuad().tl.colors.r, 255);
    EXPECT_EQ(plain->getQuad().br.colors.a, 128);

    // An image with alpha decodes premultiplied.
    const std::vector<unsigned char> rgba(4 * 4 * 4, 255);
    // The path comes from writeFile with empty contents; the PNG encoder then writes the image
    // there.
    const std::string path = writeFile("opaque.png", {});
    ASSERT_TRUE(host::writeRGBAToPNG(path, rgba.data(), 4, 4));
    CCSprite* premultiplied = CCSprite::createWithFile(path.c_str());
    ASSERT_NE(premultiplied, nullptr);
    ASSERT_TRUE(premultiplied->getTexture()->hasPremultipliedAlpha());
    blend = premultiplied->getBlendFunc();
    EXPECT_EQ(blend.src, static_cast<GLenum>(GL_ONE));
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    premultiplied->setOpacity(128);
    // Two opposite corners are enough to show that every channel was scaled by the opacity, not
    // only the alpha.
    for (const ccV3F_C4B_T2F* corner : {&premultiplied->getQuad().tl, &premultiplied->getQuad().br}) {
        EXPECT_EQ(corner->colors.r, 128);
        EXPECT_EQ(corner->colors.g, 128);
        EXPECT_EQ(corner->colors.a, 128);
    }
    premultiplied->setColor({200, 100, 0});
    // Green follows the same rule: trunc(100 x 128 / 255) = trunc(50.2) = 50.
    EXPECT_EQ(premultiplied->getQuad().bl.colors.r, 100);  // trunc(200 x 128 / 255)
    EXPECT_EQ(premultiplied->getQuad().bl.colors.g, 50);
    // With modification off, the stored colour is written unscaled again: 200.
    premultiplied->setOpacityModifyRGB(false);
    EXPECT_EQ(premultiplied->getQuad().bl.colors.r, 200);
}

// Each failing factory returns null rather than an empty sprite. The file and frame-name cases
// must also log the name they looked for; the capture holds every message so far, so the second
// check reads the same log.
TEST_F(SpriteStandAloneTest, FactoriesThatFindNothingGiveNull) {
    test::LogCapture capture;
    EXPECT_EQ(CCSprite::createWithFile((folder_ + "/missing.png").c_str()), nullptr);
    EXPECT_TRUE(capture.contains("missing.png")) << capture.joined();
    EXPECT_EQ(CCSprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("nowhere"), nullptr);
    EXPECT_TRUE(capture.contains("nowhere")) << capture.joined();

    // A sprite without a texture draws plain colour and keeps its coordinates.
    CCSprite* blank = CCSprite::create();
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getTexture(), nullptr);
    EXPECT_THAT(blank->getContentSize(), SizeNear(CCSizeZero));
}

// The sprite starts on another rectangle of the same texture, so isFrameDisplayed must first be
// false. After setDisplayFrame, the frame read back carries the shown frame's rectangle, offset,
// original size and texture.
TEST_F(SpriteStandAloneTest, AFrameShownIsTheFrameReadBack) {
    CCTexture2D* texture = quadrantTexture();
    CCSpriteFrame* green =
        CCSpriteFrame::createWithTexture(texture, CCRect(32, 0, 32, 32), false, CCPoint(1, 2), CCSize(36, 36));
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(0, 0, 32, 32));
    EXPECT_FALSE(sprite->isFrameDisplayed(green));
    sprite->setDisplayFrame(green);
    EXPECT_TRUE(sprite->isFrameDisplayed(green));
    CCSpriteFrame* back = sprite->displayFrame();
    EXPECT_THAT(back->getRectInPixels(), RectNear(CCRect(32, 0, 32, 32)));
    EXPECT_THAT(back->getOffsetInPixels(), PointNear(CCPoint(1, 2)));
    EXPECT_THAT(back->getOriginalSizeInPixels(), SizeNear(CCSize(36, 36)));
    EXPECT_EQ(back->getTexture(), texture);
}

// Two frames from the lower row of the quadrant texture, at x 0 and x 32, are registered under
// "blink". Index 1 shows the rectangle at x 32. Indices 2 and -1, and an unknown name, must each
// leave that rectangle in place.
TEST_F(SpriteStandAloneTest, AFrameOfANamedAnimationIsShownAndABadNameOrIndexKeepsTheFrame) {
    CCTexture2D* texture = quadrantTexture();
    CCArray* frames = CCArray::create();
    for (float x : {0.0f, 32.0f}) {
        auto* frame = new CCAnimationFrame();
        // Each frame gets a delay of one unit and no user info.
        frame->initWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(x, 32, 32, 32)), 1.0f, nullptr);
        frames->addObject(frame);
        frame->release();
    }
    CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::create(frames, 0.1f, 1), "blink");

    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(0, 0, 32, 32));
    sprite->setDisplayFrameWithAnimationName("blink", 1);
    EXPECT_THAT(sprite->getTextureRect(), RectNear(CCRect(32, 32, 32, 32)));

    test::LogCapture log;
    sprite->setDisplayFrameWithAnimationName("blink", 2);
    sprite->setDisplayFrameWithAnimationName("blink", -1);
    sprite->setDisplayFrameWithAnimationName("wink", 0);
    EXPECT_THAT(sprite->getTextureRect(), RectNear(CCRect(32, 32, 32, 32)));
    EXPECT_TRUE(log.contains("animation blink has 2 frames, no frame 2"));
    EXPECT_TRUE(log.contains("no animation named wink"));
    // The animation cache is shared, so "blink" is purged here rather than left for later tests.
    CCAnimationCache::purgeSharedAnimationCache();
}

// The quadrant texture is 64 x 64 here: a sprite centred at 100 covers 68..132. The sample points
// 20 pixels either side of the centre land in the middle of each quadrant, and 140 lands on the
// cleared black.
TEST_F(SpriteStandAloneTest, ADrawShowsTheRectangleWithOneDrawCall) {
    CCTexture2D* texture = quadrantTexture();
    CCSprite* whole = CCSprite::createWithTexture(texture);
    whole->setPosition(CCPoint(100, 100));                                           // centre: covers 68..132
    CCSprite* flipped = CCSprite::createWithTexture(texture, CCRect(0, 0, 64, 32));  // the red and green half
    flipped->setFlipX(true);
    flipped->setPosition(CCPoint(300, 100));  // covers 268..332 x 84..116
    clear({0, 0, 0, 255});
    pixelProjection();
    test::GLCallRecorder gl;
    // Both counters are read after setup, so the differences below count only the two visits: one
    // draw call and one quad of client-side vertex data per sprite.
    const unsigned long draws = ccDrawCallCount;
    const unsigned long long client = detail::g_clientVertexBytes;
    whole->visit();
    flipped->visit();
    EXPECT_EQ(ccDrawCallCount - draws, 2u);
    EXPECT_EQ(detail::g_clientVertexBytes - client, 2u * sizeof(ccV3F_C4B_T2F_Quad)) << "GL copies each quad";
    EXPECT_EQ(gl.count("glDrawArrays"), 2);
    EXPECT_TRUE(test::pixelNear(test::readPixel(80, 120), test::kTopLeftRed));
    EXPECT_TRUE(test::pixelNear(test::readPixel(120, 120), test::kTopRightGreen));
    EXPECT_TRUE(test::pixelNear(test::readPixel(80, 80), test::kBottomLeftBlue));
    EXPECT_TRUE(test::pixelNear(test::readPixel(120, 80), test::kBottomRightWhite));
    EXPECT_TRUE(test::pixelNear(test::readPixel(140, 100), {0, 0, 0, 255}));
    // Mirrored: green on the left, red on the right.
    EXPECT_TRUE(test::pixelNear(test::readPixel(280, 100), test::kTopRightGreen));
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 100), test::kTopLeftRed));
    // Any GL error raised during the draws must surface here.
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A texture of noise (a fixed sequence), `width` x `height`; every alpha 255 when opaque, else
// alphas spread over 0..255. Owned by the caller.
CCTexture2D* noiseTexture(unsigned int width, unsigned int height, bool opaque, uint32_t seed) {
    // Fills width x height pixels of four bytes each. Each byte is the top byte of a 32-bit linear
    // congruential step that wraps on overflow; its top bits vary more than its low ones. A fixed
    // seed gives the same picture on both passes of a case.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    uint32_t x = seed;
    for (size_t i = 0; i < pixels.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        pixels[i] = static_cast<unsigned char>(x >> 24);
        // For an opaque texture only the alpha byte of each pixel is forced to 255; colour stays
        // noise.
        if (opaque && i % 4 == 3) pixels[i] = 255;
    }
    auto* texture = new CCTexture2D();
    // EXPECT rather than ASSERT, because fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                                      CCSize(static_cast<float>(width), static_cast<float>(height))));
    return texture;
}

// Reads the whole surface as tightly packed RGBA bytes, bottom row first, so two passes can be
// compared byte for byte.
std::vector<unsigned char> readSurface() {
    std::vector<unsigned char> pixels(static_cast<size_t>(test::kSurfaceWidth) * test::kSurfaceHeight * 4);
    glReadPixels(0, 0, test::kSurfaceWidth, test::kSurfaceHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A large sprite drawn alone leaves blending out for an opaque texture at full alpha and takes the
// texture-only program when white; each case drawn with the shortcuts and without, over the same
// noisy background, reads back the same surface byte for byte, and the GL state after the draw
// shows which means were taken.
TEST_F(SpriteStandAloneTest, ALargeSpriteDrawsTheSamePixelsWithOrWithoutItsShortcuts) {
    // The background is translucent noise, so any difference in how the sprite blends shows in the
    // bytes. smallOpaque is the same kind of texture as opaque but 100 x 100; its row expects
    // blending to stay on and the general program, which is how size decides the shortcut.
    CCTexture2D* background = noiseTexture(160, 240, false, 7);
    CCTexture2D* opaque = noiseTexture(300, 200, true, 11);
    CCTexture2D* translucent = noiseTexture(300, 200, false, 13);
    CCTexture2D* smallOpaque = noiseTexture(100, 100, true, 17);
    const ccBlendFunc straight{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const ccBlendFunc premultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    const ccBlendFunc additive{GL_SRC_ALPHA, GL_ONE};
    const ccColor3B white{255, 255, 255};
    const ccColor3B tint{255, 128, 64};
    struct Case {
        const char* name;
        CCTexture2D* texture;
        ccBlendFunc blend;
        ccColor3B colour;
        GLubyte opacity;
        bool blendsAfter;  // blending left on by the draw
        bool textureOnly;  // the texture-only program left current
    };
    // Full opacity over an opaque texture lets blending go for both the straight and premultiplied
    // pairs. Half opacity, the additive pair and translucent pixels keep it on. Only white lets
    // the texture-only program be chosen, whatever the blending.
    const Case cases[] = {
        {"opaque, white", opaque, straight, white, 255, false, true},
        {"opaque, white, premultiplied pair", opaque, premultiplied, white, 255, false, true},
        {"opaque, tinted", opaque, straight, tint, 255, false, false},
        {"opaque, half opacity", opaque, straight, white, 128, true, false},
        {"opaque, additive", opaque, additive, white, 255, true, true},
        {"translucent, white", translucent, straight, white, 255, true, true},
        {"translucent, tinted", translucent, premultiplied, tint, 255, true, false},
        {"small opaque, white", smallOpaque, straight, white, 255, true, false},
    };
    // Looked up once; after each shortcut draw its id is compared with the program left current.
    CCGLProgram* textureOnly = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> pictures[2];
        // Pass 0 draws without shortcuts and pass 1 with them; the two pictures must match.
        for (int shortcuts = 0; shortcuts < 2; ++shortcuts) {
            // Scaled by 4, the 160 x 240 background centred at (320, 480) covers 0..640 by 0..960.
            CCSprite* under = CCSprite::createWithTexture(background);
            under->setScale(4.f);
            under->setPosition(CCPoint(320, 480));
            // Turned and scaled off the pixel grid, so that filtering and blending show everywhere.
            CCSprite* sprite = CCSprite::createWithTexture(c.texture);
            sprite->setPosition(CCPoint(317.3f, 455.8f));
            sprite->setScale(1.37f);
            sprite->setRotation(23.f);
            sprite->setBlendFunc(c.blend);
            sprite->setColor(c.colour);
            sprite->setOpacity(c.opacity);
            clear({0, 0, 0, 255});
            pixelProjection();
            // The background is always drawn the general way, so the only draw that differs
            // between the two passes is the sprite's.
            CCSprite::setDrawShortcuts(false);
            under->visit();
            CCSprite::setDrawShortcuts(shortcuts == 1);
            sprite->visit();
            // The GL state is checked only after the shortcut pass, where it shows which means the
            // sprite took.
            if (shortcuts == 1) {
                EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blendsAfter);
                GLint program = 0;
                glGetIntegerv(GL_CURRENT_PROGRAM, &program);
                EXPECT_EQ(static_cast<GLuint>(program) == textureOnly->getProgram(), c.textureOnly);
            }
            pictures[shortcuts] = readSurface();
        }
        // Leaves the global switch on once both passes of a case are done.
        CCSprite::setDrawShortcuts(true);
        size_t differing = 0;
        // Counting differing bytes, rather than comparing the vectors, keeps a failure message to
        // one number instead of two surface dumps.
        for (size_t i = 0; i < pictures[0].size(); ++i) differing += pictures[0][i] != pictures[1][i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "bytes that differ";
    }
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    // The four textures came from noiseTexture and belong to this test, so they are released here.
    for (CCTexture2D* t : {background, opaque, translucent, smallOpaque}) t->release();
}

}  // namespace
}  // namespace engine
