// Sound keyframes: a sequence's sound channel plays each file once, at its keyframe's time, through
// the audio facade (OpenAL's null driver plays in real time without a sound card). The pitch, pan
// and gain written with a keyframe do not reach the voice.
#include "CCBSoundEffect.h"

#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBKeyframe.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "CDAudioManager.h"
#include "HostAudioSession.h"
#include "HostMainQueue.h"
#include "HostOpenAL.h"
#include "PlatformSimpleAudioEngine.h"
#include "SoundFixtures.h"
#include "TimelineTest.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace engine::extension;
namespace al = engine::host::al;

class TimelineSound : public test::TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        host::drainMainQueue();
        host::AudioSession::shared().resetForTesting();
        // Activation retries would sleep; nothing here needs them.
        host::AudioSession::shared().setRetryPause([](double) {});
        audio::CDAudioManager::configure(audio::kCDModeMusicUnlessOtherAudio);
        // The scratch folder stands in for the bundle the facade resolves names against.
        setenv("ENGINE_BUNDLE", test::soundScratchDir().c_str(), 1);
        mkdir((test::soundScratchDir() + "/sounds").c_str(), 0755);
        test::WavSpec spec;
        spec.frames = spec.sampleRate;  // one second, still playing when the test looks
        test::writeWav("sounds/stomp.wav", spec);
    }
    void TearDown() override {
        audio::platform::SimpleAudioEngine::end();
        audio::CDAudioManager::end();
        host::waitForOperationQueues();
        host::drainMainQueue();
        host::AudioSession::shared().resetForTesting();
        unsetenv("ENGINE_BUNDLE");
        CCFileUtils::purgeFileUtils();
        TimelineTest::TearDown();
    }

    // The voices playing now. Names the library never gave out only leave an error, cleared here.
    static std::vector<unsigned> playingVoices() {
        std::vector<unsigned> voices;
        for (unsigned source = 1; source <= 256; ++source) {
            if (al::sourceState(source) == al::kStatePlaying) voices.push_back(source);
        }
        al::getError();
        return voices;
    }

    static CCBKeyframe* soundKeyframe(float time, const char* file, const char* pitch, const char* pan,
                                      const char* gain) {
        auto* k = new CCBKeyframe();
        k->autorelease();
        k->setTime(time);
        k->setValue(CCArray::create(CCString::create(file), CCString::create(pitch), CCString::create(pan),
                                    CCString::create(gain), nullptr));
        return k;
    }
};

TEST_F(TimelineSound, ASoundKeyframePlaysItsFileOnceAtItsTime) {
    CCNode* root = runningNode();
    auto* manager = new CCBAnimationManager();
    root->setUserObject(manager);
    manager->release();
    manager->setRootNode(root);

    auto* channel = new CCBSequenceProperty();
    channel->autorelease();
    channel->getKeyframes()->addObject(soundKeyframe(0.3f, "sounds/stomp.wav", "2.000000", "-1.000000", "0.250000"));
    auto* sequence = new CCBSequence();
    sequence->setDuration(1.0f);
    sequence->setChainedSequenceId(-1);
    sequence->setSoundChannel(channel);
    manager->getSequences()->addObject(sequence);
    sequence->release();

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.25f);
    EXPECT_EQ(audio::CDAudioManager::sharedManagerState(), audio::CDAudioManager::kStateUninitialised)
        << "nothing has reached the audio engine before the keyframe's time";
    frame(0.1f);
    const std::vector<unsigned> voices = playingVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(al::sourcePitch(voices[0]), 1.0f);
    EXPECT_FLOAT_EQ(al::sourceGain(voices[0]), 1.0f);
    EXPECT_FALSE(al::sourceLooping(voices[0]));
    frame(0.3f);
    EXPECT_EQ(playingVoices().size(), 1u) << "played once";
}

TEST_F(TimelineSound, ACopyOfASoundStepKeepsItsFileAndSettings) {
    CCBSoundEffect* effect = CCBSoundEffect::create("sounds/stomp.wav", 1.5f, 0.5f, 0.75f);
    auto* copy = static_cast<CCBSoundEffect*>(effect->copy()->autorelease());
    EXPECT_EQ(copy->getSoundFile(), "sounds/stomp.wav");
    EXPECT_FLOAT_EQ(copy->getPitch(), 1.5f);
    EXPECT_FLOAT_EQ(copy->getPan(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getGain(), 0.75f);
}

}  // namespace
