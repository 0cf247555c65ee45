// Frame animations and the animation cache: animation lists of both formats read from real
// property-list files, with their frames looked up in the sprite-frame cache (whose sheets load
// real textures on the headless driver); a missing file; purging; and the copy and setter rules of
// animations and their frames.
#include "CCAnimationCache.h"

#include "CCAnimation.h"
#include "CCAnimationFrame.h"
#include "CCArray.h"
#include "CCConfiguration.h"
#include "CCDictionary.h"
#include "CCGLStateCache.h"
#include "CCShaderCache.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCString.h"
#include "CCTextureCache.h"
#include "GLTestEnvironment.h"
#include "HostGLSurface.h"
#include "LogCapture.h"
#include "NodeFixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// The body is wrapped in the property-list header and a single top-level dict, so each test writes
// only the keys it needs.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

// A sheet of four frames in the list format with "frame"/"offset"/"sourceSize" strings.
std::string sheetFrame(const std::string& name, int x) {
    // Every frame is 10 by 20 pixels at its own x; the offsets 0, 10, 20 and 30 tile a 40 by 20
    // picture, which matches the picture writeSheet writes.
    return "<key>" + name + "</key><dict><key>frame</key><string>{{" + std::to_string(x) +
           ",0},{10,20}}</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{10,20}</string>"
           "</dict>";
}
// The metadata format 1 marks this as the sheet form in which frame, offset and sourceSize are
// given as strings.
const std::string kSheet = plist("<key>frames</key><dict>" + sheetFrame("walk1.png", 0) + sheetFrame("walk2.png", 10) +
                                 sheetFrame("walk3.png", 20) + sheetFrame("jump.png", 30) +
                                 "</dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>");

class AnimationCacheTest : public test::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test runs without a GL
        // surface.
        ASSERT_NE(test::glSurface(), nullptr);
        ccGLInvalidateStateCache();
        // Textures check their size against what the driver reports.
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }
    void TearDown() override {
        // The shared caches are singletons that outlive a test, so each one is purged here;
        // animations go first, as their frames hold sprite frames from the next cache.
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeConfiguration();
        ccGLInvalidateStateCache();
        NodeFixture::TearDown();
    }

    // Files go under the fixture's temporary folder; a failed write is a non-fatal failure, and
    // the path is still returned.
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = folder.path() + name;
        EXPECT_TRUE(test::writeTextFile(path, contents));
        return path;
    }
    // The sheet list and its picture, "sheet.png" next to it.
    std::string writeSheet() {
        // 40 * 20 pixels of 4 bytes, all 255, give a white, opaque picture the size of the four
        // frames.
        const std::vector<unsigned char> rgba(40 * 20 * 4, 255);
        EXPECT_TRUE(host::writeRGBAToPNG(folder.path() + "sheet.png", rgba.data(), 40, 20));
        return write("sheet.plist", kSheet);
    }
    // Lists of format 1 name frames only, so those tests must register the sheet's frames in the
    // sprite-frame cache before loading the list.
    void loadSheet() { CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(writeSheet().c_str()); }
    static CCAnimation* named(const char* name) {
        return CCAnimationCache::sharedAnimationCache()->animationByName(name);
    }
    // The elements of an animation's frame array are CCAnimationFrame objects, stored as CCObject,
    // hence the cast.
    static CCAnimationFrame* frameAt(CCAnimation* animation, unsigned int i) {
        return static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(i));
    }

    // Each fixture instance gets its own temporary folder, so files written by one test are not
    // seen by another.
    test::TemporaryDirectory folder;
};

// With no properties key the list is read as format 1, where each name gets one delay unit and
// "delay" is the time per unit.
TEST_F(AnimationCacheTest, AListWithoutPropertiesIsReadAsFormatOne) {
    loadSheet();
    const std::string list =
        write("walk.plist", plist("<key>animations</key><dict>"
                                  "<key>walk</key><dict><key>frames</key><array><string>walk1.png</string>"
                                  "<string>walk2.png</string><string>walk3.png</string></array>"
                                  "<key>delay</key><real>0.1</real></dict>"
                                  "<key>partial</key><dict><key>frames</key><array><string>missing.png</string>"
                                  "<string>jump.png</string></array><key>delay</key><real>0.5</real></dict>"
                                  "<key>ghost</key><dict><key>frames</key><array><string>missing.png</string></array>"
                                  "<key>delay</key><real>0.1</real></dict>"
                                  "<key>frameless</key><dict><key>delay</key><real>0.1</real></dict>"
                                  "</dict>"));
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(list.c_str());

    CCAnimation* walk = named("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFrames()->count(), 3u);
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
    // The three frames give 3 units at 0.1 each, so the duration is 3 * 0.1 = 0.3; loops default
    // to 1 and restoring the original frame is off.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.3f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(frameAt(walk, 1)->getDelayUnits(), 1.0f);
    EXPECT_EQ(frameAt(walk, 1)->getUserInfo(), nullptr);
    EXPECT_FLOAT_EQ(frameAt(walk, 1)->getSpriteFrame()->getRectInPixels().origin.x, 10.0f);

    // Missing frames are skipped; an animation left with none is not stored.
    ASSERT_NE(named("partial"), nullptr);
    EXPECT_EQ(named("partial")->getFrames()->count(), 1u);
    // Both frames of "ghost" are missing, so it is dropped; "frameless" has no frames key at all
    // and is dropped as well.
    EXPECT_EQ(named("ghost"), nullptr);
    EXPECT_EQ(named("frameless"), nullptr);
}

TEST_F(AnimationCacheTest, FormatTwoLoadsItsSheetsAndReadsDelayUnitsLoopsAndNotifications) {
    // Only the files are written, and no frames are registered: the format 2 list names its sheet
    // by full path under "spritesheets", and the load has to read it on its own.
    writeSheet();
    const std::string list = write(
        "jump.plist",
        plist("<key>properties</key><dict><key>format</key><integer>2</integer>"
              "<key>spritesheets</key><array><string>" +
              folder.path() +
              "sheet.plist</string></array></dict>"
              "<key>animations</key><dict>"
              "<key>jump</key><dict><key>delayPerUnit</key><real>0.05</real>"
              "<key>restoreOriginalFrame</key><true/><key>frames</key><array>"
              "<dict><key>spriteframe</key><string>walk1.png</string><key>delayUnits</key><real>1</real></dict>"
              "<dict><key>spriteframe</key><string>jump.png</string><key>delayUnits</key><real>2</real>"
              "<key>notification</key><dict><key>sound</key><string>hop.wav</string></dict></dict>"
              "<dict><key>spriteframe</key><string>missing.png</string><key>delayUnits</key><real>9</real></dict>"
              "<dict><key>spriteframe</key><string>walk3.png</string><key>delayUnits</key><real>1</real></dict>"
              "</array></dict>"
              "<key>looping</key><dict><key>delayPerUnit</key><real>0.1</real><key>loops</key><integer>3</integer>"
              "<key>restoreOriginalFrame</key><string>false</string><key>frames</key><array>"
              "<dict><key>spriteframe</key><string>walk2.png</string><key>delayUnits</key><real>1</real></dict>"
              "</array></dict>"
              "<key>empty</key><dict><key>delayPerUnit</key><real>0.1</real><key>frames</key><array>"
              "<dict><key>spriteframe</key><string>missing.png</string><key>delayUnits</key><real>1</real></dict>"
              "</array></dict>"
              "<key>frameless</key><dict><key>delayPerUnit</key><real>0.1</real></dict>"
              "</dict>"));
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(list.c_str());

    CCAnimation* jump = named("jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_EQ(jump->getFrames()->count(), 3u);
    // The missing frame with 9 units is skipped, leaving 1 + 2 + 1 = 4 units; at 0.05 per unit
    // that is a duration of 0.2.
    EXPECT_FLOAT_EQ(jump->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(jump->getDuration(), 0.2f);
    EXPECT_EQ(jump->getLoops(), 1u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    // The notification dict of jump.png becomes that frame's user info; frames without one keep a
    // null user info.
    CCDictionary* userInfo = frameAt(jump, 1)->getUserInfo();
    ASSERT_NE(userInfo, nullptr);
    EXPECT_STREQ(userInfo->valueForKey("sound")->getCString(), "hop.wav");
    EXPECT_EQ(frameAt(jump, 0)->getUserInfo(), nullptr);

    ASSERT_NE(named("looping"), nullptr);
    EXPECT_EQ(named("looping")->getLoops(), 3u);
    // restoreOriginalFrame is given here as the string "false", and it still reads as false.
    EXPECT_FALSE(named("looping")->getRestoreOriginalFrame());

    // Unlike format 1, a definition whose frames are all missing is kept, with no frames.
    ASSERT_NE(named("empty"), nullptr);
    EXPECT_EQ(named("empty")->getFrames()->count(), 0u);
    EXPECT_FLOAT_EQ(named("empty")->getDuration(), 0.0f);
    EXPECT_EQ(named("frameless"), nullptr);
}

// The same walk definition sits under three lists: one whose properties lack a format, one
// claiming format 3, and one with no top-level animations key.
TEST_F(AnimationCacheTest, ListsThatNameNoKnownFormatOrNoAnimationsLoadNothing) {
    loadSheet();
    const std::string walk =
        "<key>walk</key><dict><key>frames</key><array><string>walk1.png</string></array>"
        "<key>delay</key><real>0.1</real></dict>";
    const char* lists[] = {"no-format", "format-3", "no-animations"};
    write("no-format.plist", plist("<key>properties</key><dict/><key>animations</key><dict>" + walk + "</dict>"));
    write("format-3.plist", plist("<key>properties</key><dict><key>format</key><integer>3</integer></dict>"
                                  "<key>animations</key><dict>" +
                                  walk + "</dict>"));
    write("no-animations.plist", plist("<key>walk</key><dict>" + walk + "</dict>"));
    // The cache is shared across the loop, so a list that loaded would also spoil the later
    // checks; the list's name is streamed out to show which one failed.
    for (const char* list : lists) {
        CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile((folder.path() + list + ".plist").c_str());
        EXPECT_EQ(named("walk"), nullptr) << list;
    }

    // The same definition under format 1 does load.
    write("format-1.plist", plist("<key>properties</key><dict><key>format</key><integer>1</integer></dict>"
                                  "<key>animations</key><dict>" +
                                  walk + "</dict>"));
    // An explicit format 1 with the same definition does load, so the earlier misses come from the
    // format value and the missing animations key, not from the walk entry.
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile((folder.path() + "format-1.plist").c_str());
    EXPECT_NE(named("walk"), nullptr);
}

TEST_F(AnimationCacheTest, AMissingFileIsLoggedAndLeavesTheCacheAsItWas) {
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    // An animation with no frames is enough to see whether a failed load disturbs the existing
    // entries.
    CCAnimation* kept = CCAnimation::create(nullptr, 0.1f, 1);
    cache->addAnimation(kept, "kept");

    test::LogCapture capture;
    cache->addAnimationsWithFile((folder.path() + "nowhere.plist").c_str());
    write("broken.plist", "this is not a property list");
    cache->addAnimationsWithFile((folder.path() + "broken.plist").c_str());

    // Both a missing file and a file that does not parse as a property list are logged with their
    // path.
    EXPECT_TRUE(capture.contains("nowhere.plist")) << capture.joined();
    EXPECT_TRUE(capture.contains("broken.plist")) << capture.joined();
    EXPECT_EQ(cache->animationByName("kept"), kept);
}

TEST_F(AnimationCacheTest, StoringReplacesByNameAndPurgingForgetsEverything) {
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    CCAnimation* first = CCAnimation::create(nullptr, 0.1f, 1);
    CCAnimation* second = CCAnimation::create(nullptr, 0.2f, 1);
    cache->addAnimation(first, "a");
    // A second store under the same name replaces the first.
    cache->addAnimation(second, "a");
    EXPECT_EQ(cache->animationByName("a"), second);
    EXPECT_EQ(cache->animationByName("b"), nullptr);

    CCAnimationCache::purgeSharedAnimationCache();
    // After a purge, asking for the shared cache yields a cache that no longer holds the old
    // entries.
    EXPECT_NE(CCAnimationCache::sharedAnimationCache(), nullptr);
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("a"), nullptr);
}

TEST_F(AnimationCacheTest, AnimationsAndTheirFramesCopyAndSetAsTheirOwnersExpect) {
    loadSheet();
    CCSpriteFrame* spriteFrame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("walk2.png");
    ASSERT_NE(spriteFrame, nullptr);
    CCDictionary* userInfo = CCDictionary::create();
    userInfo->setObject(CCString::create("x"), "key");

    auto* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, 2.5f, userInfo);
    EXPECT_EQ(frame->getSpriteFrame(), spriteFrame);
    // The frame now holds its own reference to the sprite frame, so this count already includes
    // it.
    const unsigned int held = spriteFrame->retainCount();
    frame->setSpriteFrame(spriteFrame);
    EXPECT_EQ(spriteFrame->retainCount(), held) << "setting the value it holds changes nothing";

    // A frame's copy has copies of the sprite frame and of the user info.
    auto* frameCopy = static_cast<CCAnimationFrame*>(frame->copy()->autorelease());
    EXPECT_NE(frameCopy->getSpriteFrame(), spriteFrame);
    EXPECT_FLOAT_EQ(frameCopy->getSpriteFrame()->getRectInPixels().origin.x, 10.0f);
    EXPECT_FLOAT_EQ(frameCopy->getDelayUnits(), 2.5f);
    ASSERT_NE(frameCopy->getUserInfo(), nullptr);
    EXPECT_NE(frameCopy->getUserInfo(), userInfo);
    EXPECT_STREQ(frameCopy->getUserInfo()->valueForKey("key")->getCString(), "x");

    // The same frame is used twice at 2.5 units each, for 5 units in all and 5 * 0.25 = 1.25
    // seconds; the array keeps the frame alive after the local reference is released.
    CCAnimation* animation = CCAnimation::create(CCArray::create(frame, frame, nullptr), 0.25f, 4);
    frame->release();
    animation->setRestoreOriginalFrame(true);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.25f);

    // The copy keeps the frame count, the timing, the loops and the restore flag.
    auto* copy = static_cast<CCAnimation*>(animation->copy()->autorelease());
    EXPECT_EQ(copy->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());

    // A null frame list still gives an empty array, not a null one.
    CCAnimation* none = CCAnimation::create(nullptr, 0.1f, 2);
    ASSERT_NE(none->getFrames(), nullptr);
    EXPECT_EQ(none->getFrames()->count(), 0u);
}

}  // namespace
}  // namespace engine
