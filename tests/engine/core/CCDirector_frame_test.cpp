// The director's frame loop in a running engine world on the real headless driver: scene
// switching, delta times on the virtual clock, pausing, both projections converting touches
// alike, and the end that purges everything.
#include "CCDirector.h"

#include "CCActionManager.h"
#include "CCApplication.h"
#include "CCDirectorCaller.h"
#include "CCDisplayLinkDirector.h"
#include "CCDrawingPrimitives.h"
#include "CCImage.h"
#include "CCLabelAtlas.h"
#include "CCLayerColor.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "CCTouch.h"
#include "EngineWorld.h"
#include "GLTestEnvironment.h"
#include "HostMainQueue.h"
#include "NodeFixture.h"
#include "ccContentScale.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

class DirectorFrameTest : public test::EngineWorld {
protected:
    // A scene holding one recording node, so the node's life cycle shows the scene's.
    CCScene* recordingScene(const std::string& name) {
        CCScene* scene = CCScene::create();
        scene->addChild(test::RecordingNode::make(name, &log));
        return scene;
    }

    test::EventLog log;
};

TEST_F(DirectorFrameTest, ScenesSwitchAtTheNextFrameWithCleanupOnlyOnReplace) {
    director->runWithScene(recordingScene("a"));
    EXPECT_EQ(director->getRunningScene(), nullptr) << "the first scene enters at the next frame";
    EXPECT_FALSE(director->isSendCleanupToScene());
    runFrames(1);
    EXPECT_EQ(test::filtered(log, "."), (test::EventLog{"a.enter", "a.enterDone"}));

    log.clear();
    director->replaceScene(recordingScene("b"));
    EXPECT_TRUE(log.empty());
    runFrames(1);
    // The old scene is released before the new one enters; nothing else held it.
    EXPECT_EQ(log,
              (test::EventLog{"a.exitStart", "a.exit", "a.cleanup", "a.destroyed", "b.enter", "b.enterDone", "b"}));
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(DirectorFrameTest, DeltaTimesFollowTheClockAndNeverGoBack) {
    director->runWithScene(CCScene::create());
    runFrames(1);
    EXPECT_NEAR(director->getDeltaTime(), 1 / 60.0f, 1e-4);
    clock.advanceSeconds(-1.0);
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    clock.advanceSeconds(0.5);
    director->mainLoop();
    EXPECT_NEAR(director->getDeltaTime(), 0.5f, 1e-4) << "there is no upper limit";
}

TEST_F(DirectorFrameTest, APausedDirectorDrawsFourFramesASecondWithNoTimersOrActions) {
    CCScene* scene = recordingScene("s");
    int ticks = 0;
    struct Ticker : CCObject {
        int* count = nullptr;
        void update(float) override { ++*count; }
    } ticker;
    ticker.count = &ticks;
    director->getScheduler()->scheduleUpdateForTarget(&ticker, 0, false);
    director->runWithScene(scene);
    runFrames(2);
    EXPECT_EQ(ticks, 2);

    director->pause();
    director->pause();  // keeps the first saved interval
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), 15);
    log.clear();
    const int64_t start = clock.nowMicroseconds();
    int frames = 0;
    while (clock.nowMicroseconds() - start < 1'000'000) {
        runFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(test::occurrences(log, "s"), 4) << "paused frames are still drawn";
    EXPECT_EQ(ticks, 2) << "nothing advances while paused";

    clock.advanceSeconds(10);
    director->resume();
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), 1);
    runFrames(1);
    EXPECT_EQ(ticks, 3);
    EXPECT_NEAR(director->getDeltaTime(), 1 / 60.0f, 1e-4) << "the first delta counts from resume";
    director->getScheduler()->unscheduleUpdateForTarget(&ticker);
}

TEST_F(DirectorFrameTest, BothProjectionsConvertATouchAlike) {
    director->runWithScene(CCScene::create());
    runFrames(1);
    const CCPoint probes[] = {{0, 0}, {160, 240}, {37.5f, 412.25f}, {320, 480}};
    // The 3D eye distance (height / 1.1566) is a little off the exact one for 60 degrees, so that
    // projection lands up to half a point away at the window's edges.
    const float tolerance = 0.5f;
    for (ccDirectorProjection kind : {kCCDirectorProjection2D, kCCDirectorProjection3D}) {
        director->setProjection(kind);
        for (const CCPoint& p : probes) {
            const CCPoint gl = director->convertToGL(p);
            EXPECT_NEAR(gl.x, p.x, tolerance) << "projection " << kind;
            EXPECT_NEAR(gl.y, 480 - p.y, tolerance) << "projection " << kind;
        }
        // A touch at the top left of the view is at (0, design height).
        auto* touch = new CCTouch();
        touch->setTouchInfo(0, 0, 0);
        EXPECT_NEAR(touch->getLocation().x, 0.0f, tolerance);
        EXPECT_NEAR(touch->getLocation().y, 480.0f, tolerance);
        touch->release();
    }
}

TEST_F(DirectorFrameTest, StatisticsDigitsAreCachedAsA256By32Texture) {
    // Asking the cache under the digits' key returns what the director put there.
    auto* probe = new CCImage();
    const unsigned char transparent[4] = {};
    probe->initWithRawData(transparent, 1, 1, 8);
    CCTexture2D* digits = CCTextureCache::sharedTextureCache()->addUIImage(probe, "cc_fps_images");
    probe->release();
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getPixelsWide(), 256u);
    EXPECT_EQ(digits->getPixelsHigh(), 32u);
    EXPECT_EQ(digits->getPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(CCTexture2D::getDefaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA8888) << "format restored";
    EXPECT_EQ(CC_CONTENT_SCALE_FACTOR(), 2.0f);
}

// The three statistics labels over the digit texture: cells of 12 x 32 image pixels from '.',
// scaled with the design height and stacked from the visible origin; while shown they change
// only when more than half a second has gathered, and the draw count is that frame's alone.
TEST_F(DirectorFrameTest, StatisticsLabelsShowTheFrameRateTimeAndDrawCalls) {
    CCLabelAtlas* fps = director->getFPSLabel();
    CCLabelAtlas* spf = director->getSPFLabel();
    CCLabelAtlas* draws = director->getDrawsLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(spf, nullptr);
    ASSERT_NE(draws, nullptr);
    EXPECT_STREQ(fps->getString(), "00.0");
    EXPECT_STREQ(spf->getString(), "0.000");
    EXPECT_STREQ(draws->getString(), "000");
    // 480 / 320 = 1.5; the labels are 17 design points apart.
    EXPECT_EQ(fps->getScale(), 1.5f);
    EXPECT_TRUE(fps->getPosition().equals(director->getVisibleOrigin()));
    EXPECT_EQ(spf->getPosition().y, director->getVisibleOrigin().y + 25.5f);
    EXPECT_EQ(draws->getPosition().y, director->getVisibleOrigin().y + 51.f);
    // The scale factor is ignored: 256 / 12 whole cells per row, and '0' (two after '.') starts
    // 24 pixels in.
    EXPECT_EQ(fps->getItemsPerRow(), 21u);
    EXPECT_FLOAT_EQ(fps->getTextureAtlas()->getQuads()[0].tl.texCoords.u, 24.f / 256.f);
    EXPECT_TRUE(fps->getContentSize().equals(CCSize(48, 32)));

    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::createWithColor(ccc4(0, 0, 255, 255)));  // one draw call
    director->runWithScene(scene);
    director->setDisplayStats(true);
    runFrames(20);  // a third of a second: nothing changes yet
    EXPECT_STREQ(fps->getString(), "00.0");
    runFrames(20);
    const std::string rate = fps->getString();
    EXPECT_NEAR(std::atof(rate.c_str()), 60.0, 1.0) << rate;
    EXPECT_STREQ(draws->getString(), "   1");
    EXPECT_EQ(std::string(spf->getString()).size(), 5u);  // "%.3f" of well under a second
    director->setDisplayStats(false);
}

// A frame starts from the cleared colour, depth and stencil, whatever the last frame left in the
// packed depth-stencil buffer (the whole buffer is cleared: the cheaper fill on this driver).
TEST_F(DirectorFrameTest, EachFrameClearsColourDepthAndStencil) {
    usePixelDesign();
    director->runWithScene(CCScene::create());
    runFrames(1);
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClearStencil(0xff);
    glClearDepthf(0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClearStencil(0);
    glClearDepthf(1.f);
    runFrames(1);
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 480), {0, 0, 0, 0}));
    // A rectangle drawn only where the stencil is 0 and in front of the cleared depth covers the
    // surface; with the stencil or the depth of the last frame it would draw nothing.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    ccDrawSolidRect(CCPoint(0, 0), CCPoint(640, 960), ccc4f(0, 1, 0, 1));
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 480), {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(5, 955), {0, 255, 0, 255}));
}

TEST_F(DirectorFrameTest, EndDrainsThePoolPurgesEverythingAndStopsTheDriver) {
    director->runWithScene(recordingScene("s"));
    runFrames(1);
    log.clear();
    int posted = 0;
    host::postToMainQueue([&posted] { ++posted; });
    runFrames(1);
    EXPECT_EQ(posted, 1) << "work posted to the main thread runs once a frame";

    CCDirector* old = director;
    director->end();
    log.clear();
    runFrames(1);  // the purging frame draws nothing
    EXPECT_EQ(log, (test::EventLog{"s.exitStart", "s.exit", "s.cleanup", "s.destroyed"}));
    EXPECT_FALSE(CCDirectorCaller::isLooping());
    EXPECT_FALSE(CCDirectorCaller::advanceFrame(clock));

    // A new director starts afresh; it is a display-link director.
    CCDirector* fresh = CCDirector::sharedDirector();
    EXPECT_NE(dynamic_cast<CCDisplayLinkDirector*>(fresh), nullptr);
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    (void)old;
    director = fresh;
}

TEST(DirectorTypeInfo, IsTheHashOfTheMangledName) {
    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getClassTypeInfo(), detail::typeNameHash("N6engine10CCDirectorE"));
    director->purgeDirector();
}

}  // namespace
}  // namespace engine
