// A fixture for sprite and batch-node tests on the real headless driver: the engine world (nodes
// take its director's scheduler and action manager) drawn one point per pixel, the render helpers,
// a texture of four coloured quadrants, and a pixel projection so that visiting a node draws it in
// surface pixels.
#pragma once

#include "CCDirector.h"
#include "CCNotificationCenter.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "EngineWorld.h"
#include "RenderTest.h"
#include "ccContentScale.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace engine::test {

// Quadrant colours of quadrantTexture(), by the image's own rows (top rows first).
constexpr std::array<uint8_t, 4> kTopLeftRed = {255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kTopRightGreen = {0, 255, 0, 255};
constexpr std::array<uint8_t, 4> kBottomLeftBlue = {0, 0, 255, 255};
constexpr std::array<uint8_t, 4> kBottomRightWhite = {255, 255, 255, 255};

class SpriteTest : public EngineWorld, protected RenderHelpers {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        setUpRender();
        usePixelDesign();
        director_ = director;
    }
    void TearDown() override {
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CC_SAFE_RELEASE_NULL(quadrants_);
        // Nodes die before the director's purge takes the notification centre their atlases
        // listen to.
        drainPool();
        tearDownRender();
        EngineWorld::TearDown();
        // Tests of content scale set it directly; the next test starts at one point per pixel.
        detail::setContentScaleFactor(1.f);
    }

    // A texture of `width` x `height` pixels (straight alpha) in one colour; owned by the caller.
    static CCTexture2D* plainTexture(unsigned int width, unsigned int height,
                                     std::array<uint8_t, 4> colour = {255, 255, 255, 255}) {
        std::vector<unsigned char> pixels;
        for (unsigned int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                                          CCSize(static_cast<float>(width), static_cast<float>(height))));
        return texture;
    }

    // 64 x 64 pixels: red top-left, green top-right, blue bottom-left, white bottom-right, each
    // quadrant 32 x 32; kept for the test.
    CCTexture2D* quadrantTexture() {
        if (quadrants_ == nullptr) {
            std::vector<unsigned char> pixels;
            for (int row = 0; row < 64; ++row) {
                for (int column = 0; column < 64; ++column) {
                    const auto& c = row < 32 ? (column < 32 ? kTopLeftRed : kTopRightGreen)
                                             : (column < 32 ? kBottomLeftBlue : kBottomRightWhite);
                    pixels.insert(pixels.end(), c.begin(), c.end());
                }
            }
            quadrants_ = new CCTexture2D();
            EXPECT_TRUE(
                quadrants_->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 64, CCSize(64, 64)));
        }
        return quadrants_;
    }

    // Projection in surface pixels, identity model-view: then node->visit() draws in pixels.
    static void pixelProjection() {
        glViewport(0, 0, kSurfaceWidth, kSurfaceHeight);
        loadPixelProjection();
    }

    CCDirector* director_ = nullptr;
    CCTexture2D* quadrants_ = nullptr;  // owned, made on first use
};

}  // namespace engine::test
