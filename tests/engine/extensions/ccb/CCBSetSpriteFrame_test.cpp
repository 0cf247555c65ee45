// Sprite-frame tracks on the real headless driver: the first frame is shown at once, each later
// frame at its keyframe's time and not before, and a frame track on a node that is not a sprite
// is refused without harm.
#include "CCBSetSpriteFrame.h"

#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBKeyframe.h"
#include "CCBPropertyTypes.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCDictionary.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "CCTexture2D.h"
#include "GLTestEnvironment.h"
#include "LogCapture.h"
#include "TimelineTest.h"
#include "ccMacros.h"

#include <vector>

namespace {

using namespace engine;
using namespace engine::extension;

class TimelineFrames : public test::TimelineTest {
protected:
    void SetUp() override {
        ASSERT_NE(test::glSurface(), nullptr);
        TimelineTest::SetUp();
        const std::vector<unsigned char> pixels(32 * 32 * 4, 255);
        texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 32, CCSize(32, 32)));
        for (int i = 0; i < 3; ++i) {
            spriteFrames.push_back(CCSpriteFrame::createWithTexture(texture, CCRect(i * 8.0f, 0, 8, 8)));
        }
    }
    void TearDown() override {
        spriteFrames.clear();
        CC_SAFE_RELEASE_NULL(texture);
        TimelineTest::TearDown();
    }

    // A manager on a running root that animates `target` with one displayFrame track of frames
    // 0, 1 and 2 at 0, 0.5 and 1 s.
    CCBAnimationManager* animate(CCNode* rootNode, CCNode* target) {
        auto* manager = new CCBAnimationManager();
        rootNode->setUserObject(manager);
        manager->release();
        manager->setRootNode(rootNode);

        auto* track = new CCBSequenceProperty();
        track->autorelease();
        track->setName("displayFrame");
        track->setType(static_cast<int>(CCBPropertyType::SpriteFrame));
        for (int i = 0; i < 3; ++i) {
            auto* k = new CCBKeyframe();
            k->autorelease();
            k->setTime(0.5f * i);
            k->setValue(spriteFrames[i]);
            // Easing has no say over frame steps, not even the instant one.
            k->setEasingType(static_cast<int>(CCBEasingType::Instant));
            track->getKeyframes()->addObject(k);
        }
        CCDictionary* tracks = CCDictionary::create();
        tracks->setObject(track, "displayFrame");
        CCDictionary* sequences = CCDictionary::create();
        sequences->setObject(tracks, 0);
        manager->addNode(target, sequences);

        auto* sequence = new CCBSequence();
        sequence->setDuration(1.5f);
        sequence->setChainedSequenceId(-1);
        manager->getSequences()->addObject(sequence);
        sequence->release();
        return manager;
    }

    CCTexture2D* texture = nullptr;            // retained
    std::vector<CCSpriteFrame*> spriteFrames;  // weak: autoreleased, alive until the pool drains
};

TEST_F(TimelineFrames, EachFrameShowsAtItsKeyframesTime) {
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(24, 24, 8, 8));
    keepRunning(sprite);
    CCBAnimationManager* manager = animate(sprite, sprite);

    manager->runSequence(0, 0.0f);
    EXPECT_TRUE(sprite->isFrameDisplayed(spriteFrames[0]));
    frame(0.0f);
    frame(0.45f);
    EXPECT_TRUE(sprite->isFrameDisplayed(spriteFrames[0]));
    frame(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(spriteFrames[1]));
    frame(0.5f);
    EXPECT_TRUE(sprite->isFrameDisplayed(spriteFrames[2]));
}

TEST_F(TimelineFrames, AFrameTrackOnANodeThatIsNoSpriteIsRefused) {
    CCNode* node = runningNode();
    CCBAnimationManager* manager = animate(node, node);

    test::LogCapture capture;
    manager->runSequence(0, 0.0f);
    frames(4, 0.5f);
    EXPECT_TRUE(capture.contains("displayFrame")) << capture.joined();
}

}  // namespace
