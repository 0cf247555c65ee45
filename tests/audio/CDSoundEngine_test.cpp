// The sound engine over OpenAL's null driver: voices taken round robin, buffers loaded, grown and
// reused, the markers for what cannot play, groups, mute and gain.
#include "CDSoundEngine.h"

#include <set>

#include "AudioTest.h"
#include "CCArray.h"
#include "CCInteger.h"
#include "CDBufferManager.h"
#include "HostOpenAL.h"
#include "LogCapture.h"

namespace {

using namespace audio;
namespace al = engine::host::al;

// Unlike the manager tests, this fixture builds its own sound engine and a buffer manager on it.
// second is a 1 s tone written before each test.
class CDSoundEngineTest : public engine::test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = new CDSoundEngine();
        engine->init();
        // SetUp stops here if the engine does not report functioning, so no test runs against an
        // engine without OpenAL.
        ASSERT_TRUE(engine->functioning());
        buffers = new CDBufferManager();
        buffers->initWithEngine(engine);
        second = tone("second.wav", 1.0);
    }
    void TearDown() override {
        // Buffers are released before the engine they were built on.
        buffers->release();
        engine->release();
        AudioTest::TearDown();
    }

    // Plays on group 0 by default, with pitch 1, pan 0, gain 1 and no loop, passing back the voice
    // id or a marker.
    unsigned int play(int soundId, int group = 0) { return engine->playSound(soundId, group, 1.0f, 0.0f, 1.0f, false); }

    CDSoundEngine* engine = nullptr;
    CDBufferManager* buffers = nullptr;
    std::string second;
};

TEST_F(CDSoundEngineTest, StartsWithAllVoicesInOneGroupAndSixtyFourEmptyBuffers) {
    // 32 voices, all in one group, and 64 buffer slots that start Empty. init leaves the engine's
    // context current.
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_EQ(engine->bufferState(0), kCDBufferStateEmpty);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_NE(engine->openALContext(), nullptr);
    EXPECT_EQ(al::currentContext(), engine->openALContext());
}

TEST_F(CDSoundEngineTest, ThirtyThreePlaysCycleThroughTheVoicesAndCutTheOldestSoundOff) {
    const int id = buffers->bufferForFile(second, true);
    // On a fresh engine the first file gets id 0.
    ASSERT_EQ(id, 0);
    std::vector<unsigned int> voices;
    // Each of the 32 plays takes a different voice, and all are still playing.
    for (int i = 0; i < 32; ++i) voices.push_back(play(id));
    EXPECT_EQ(std::set<unsigned int>(voices.begin(), voices.end()).size(), 32u);
    for (unsigned int v : voices) EXPECT_EQ(al::sourceState(v), al::kStatePlaying);
    // The 33rd play takes the first voice again, restarting it; the others play on.
    EXPECT_EQ(play(id), voices[0]);
    EXPECT_EQ(play(id), voices[1]);
    // Only the reused voices restart; the rest keep playing.
    EXPECT_EQ(al::sourceState(voices[2]), al::kStatePlaying);
}

TEST_F(CDSoundEngineTest, MarkersTellWhyNothingPlayed) {
    const int id = buffers->bufferForFile(second, true);
    // Id 5 is inside the 64 slots but was never loaded.
    EXPECT_EQ(play(5), kCDSoundNotPlayed);   // an empty buffer
    EXPECT_EQ(play(-1), kCDSoundNotPlayed);  // no such buffer
    EXPECT_EQ(play(1000), kCDSoundNotPlayed);
    // An unknown group is the one failure reported as kCDNoVoice; the others give
    // kCDSoundNotPlayed.
    EXPECT_EQ(play(id, 7), kCDNoVoice);      // no such group
    engine->setSourceGroupEnabled(0, true);  // blocks the group
    EXPECT_EQ(play(id), kCDSoundNotPlayed);
    engine->setSourceGroupEnabled(0, false);
    // Disabling the whole engine also gives kCDSoundNotPlayed.
    engine->setEnabled(false);
    EXPECT_EQ(play(id), kCDSoundNotPlayed);
    engine->setEnabled(true);
    EXPECT_NE(play(id), kCDSoundNotPlayed);
    // The marker values are fixed for callers. kCDNoVoice is the larger one, so a result below
    // kCDSoundNotPlayed excludes both.
    EXPECT_EQ(kCDSoundNotPlayed, 267312043u);
    EXPECT_EQ(kCDNoVoice, 267313068u);
}

TEST_F(CDSoundEngineTest, ANonInterruptibleGroupRunsOutOfVoicesWhileTheyPlay) {
    const int id = buffers->bufferForFile(second, true);
    const int groups[] = {2, 30};
    // Two groups of 2 and 30 voices, using all 32.
    engine->defineSourceGroups(groups, 2);
    // Group 0 will not cut off its playing voices, so once both are busy its third play finds
    // none.
    engine->setSourceGroupNonInterruptible(0, true);
    const unsigned int a = play(id), b = play(id);
    EXPECT_NE(a, b);
    EXPECT_EQ(play(id), kCDNoVoice);
    // The other group still has voices, distinct from the first group's.
    const unsigned int c = play(id, 1);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // Stopping a frees that voice, and the next play in group 0 takes it.
    engine->stopSound(a);
    EXPECT_EQ(play(id), a);
}

TEST_F(CDSoundEngineTest, GroupsDefinedFromNumbersShareTheVoicesOutInOrder) {
    engine::test::LogCapture log;
    // A null-terminated list of CCInteger objects: 4 voices, then 40.
    auto* definitions = engine::CCArray::create(engine::CCInteger::create(4), engine::CCInteger::create(40), nullptr);
    engine->defineSourceGroups(definitions);
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    // The second group asked for more than is left and gets the remaining 28.
    EXPECT_TRUE(log.contains("source group 1 asks for 40 voices")) << log.joined();
    // Group 0 hands out its indices 0 to 3 in turn and then wraps to 0. Group 1 starts at 4, just
    // after group 0's voices.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine->_getSourceIndexForSourceGroup(0), i);
    EXPECT_EQ(engine->_getSourceIndexForSourceGroup(0), 0);
    EXPECT_EQ(engine->_getSourceIndexForSourceGroup(1), 4);
    // Releases the autoreleased array and integers made by create().
    engine::test::EngineTest::drainPool();
}

TEST_F(CDSoundEngineTest, BufferDurationFollowsFormatSizeAndRate) {
    // 88200 bytes of silence.
    std::vector<unsigned char> pcm(88200, 0);
    // Mono 16-bit is 2 bytes per frame, so 88200 / (2 × 44100) gives 1 s.
    ASSERT_TRUE(engine->loadBufferFromData(3, pcm.data(), al::kFormatMono16, 88200, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), 1.0f);
    // Reloading slot 3 as stereo 16-bit gives 4 bytes per frame, so 88200 / (4 × 44100) gives 0.5
    // s.
    ASSERT_TRUE(engine->loadBufferFromData(3, pcm.data(), al::kFormatStereo16, 88200, 44100));  // reload
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), 0.5f);
    EXPECT_EQ(engine->bufferSizeInBytes(3), 88200);
    EXPECT_EQ(engine->bufferFrequencyInHertz(3), 44100);
    // An unloaded slot and an invalid id both report -1 from all three queries.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(4), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(4), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(-2), -1);
}

TEST_F(CDSoundEngineTest, LoadingBeyondTheTableGrowsItInStepsOfSixteen) {
    std::vector<unsigned char> pcm(1000, 0);
    // Id 64 is one past the table, which grows by 16 to 80.
    ASSERT_TRUE(engine->loadBufferFromData(64, pcm.data(), al::kFormatMono8, 1000, 8000));
    EXPECT_EQ(engine->bufferTotal(), 80);
    // Id 100 needs the table past 100. 80 grows to 96, still too small, then to 112.
    ASSERT_TRUE(engine->loadBufferFromData(100, pcm.data(), al::kFormatMono8, 1000, 8000));
    EXPECT_EQ(engine->bufferTotal(), 112);
    // Slots added by growth start Empty.
    EXPECT_EQ(engine->bufferState(99), kCDBufferStateEmpty);
    EXPECT_NE(play(100), kCDSoundNotPlayed);
    // A negative id fails. Null data also fails, and it marks its slot Failed.
    EXPECT_FALSE(engine->loadBufferFromData(-1, pcm.data(), al::kFormatMono8, 1000, 8000));
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, al::kFormatMono8, 1000, 8000));
    EXPECT_EQ(engine->bufferState(5), kCDBufferStateFailed);
}

TEST_F(CDSoundEngineTest, AFailedFileLeavesItsIdFreeForTheNextFile) {
    engine::test::WavSpec deep;
    // 24 bits per sample, which loading refuses.
    deep.bitsPerSample = 24;
    const std::string refused = engine::test::writeWav("deep.wav", deep);
    // The refused file gives -1 and marks slot 0 Failed.
    EXPECT_EQ(buffers->bufferForFile(refused, true), -1);
    EXPECT_EQ(engine->bufferState(0), kCDBufferStateFailed);
    EXPECT_EQ(buffers->bufferForFile(engine::test::soundScratchDir() + "/missing.wav", true), -1);
    // Both failures used id 0 and gave it back; the next file gets it.
    EXPECT_EQ(buffers->bufferForFile(second, true), 0);
    EXPECT_EQ(engine->bufferState(0), kCDBufferStateLoaded);
    // Asking again for a loaded file returns its existing id.
    EXPECT_EQ(buffers->bufferForFile(second, true), 0);  // already loaded
    const std::string third = tone("third.wav", 0.1);
    // With false, a file not yet loaded gives -1. With true, it is loaded into the next free id,
    // 1.
    EXPECT_EQ(buffers->bufferForFile(third, false), -1);
    EXPECT_EQ(buffers->bufferForFile(third, true), 1);
    // Released ids are reused last-freed first.
    buffers->releaseBufferForFile(second);
    // Id 0 was freed first and id 1 last, so 1 is reused first, then 0, and only then does a new
    // id 2 come into use.
    buffers->releaseBufferForFile(third);
    EXPECT_EQ(engine->bufferState(1), kCDBufferStateEmpty);
    EXPECT_EQ(buffers->bufferForFile(tone("fourth.wav", 0.1), true), 1);
    EXPECT_EQ(buffers->bufferForFile(tone("fifth.wav", 0.1), true), 0);
    EXPECT_EQ(buffers->bufferForFile(tone("sixth.wav", 0.1), true), 2);
}

TEST_F(CDSoundEngineTest, UnloadingAPlayingBufferStopsAndDetachesItsVoices) {
    const int id = buffers->bufferForFile(second, true);
    const unsigned int voice = play(id);
    ASSERT_EQ(al::sourceState(voice), al::kStatePlaying);
    // Releasing the file unloads its buffer while a voice still plays it. The voice stops, the id
    // is no longer valid, and later plays are refused.
    buffers->releaseBufferForFile(second);
    EXPECT_NE(al::sourceState(voice), al::kStatePlaying);
    EXPECT_FALSE(engine->validateBufferId(id));
    EXPECT_EQ(play(id), kCDSoundNotPlayed);
}

TEST_F(CDSoundEngineTest, PauseResumeAndStopActOnOneVoiceOrAll) {
    const int id = buffers->bufferForFile(second, true);
    const unsigned int a = play(id), b = play(id);
    engine->pauseSound(a);
    EXPECT_EQ(al::sourceState(a), al::kStatePaused);
    EXPECT_EQ(al::sourceState(b), al::kStatePlaying);
    engine->resumeSound(a);
    EXPECT_EQ(al::sourceState(a), al::kStatePlaying);
    engine->pauseAllSounds();
    EXPECT_EQ(al::sourceState(a), al::kStatePaused);
    EXPECT_EQ(al::sourceState(b), al::kStatePaused);
    engine->stopSound(b);
    // b was stopped, so resumeAllSounds leaves it stopped.
    engine->resumeAllSounds();  // only paused voices play again
    EXPECT_EQ(al::sourceState(a), al::kStatePlaying);
    EXPECT_EQ(al::sourceState(b), al::kStateStopped);
    engine->stopAllSounds();
    EXPECT_EQ(al::sourceState(a), al::kStateStopped);
}

TEST_F(CDSoundEngineTest, MuteRemembersTheMasterGainAndRestoresIt) {
    engine->setMasterGain(0.6f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.6f);
    // Muting sets the listener gain to 0, while masterGain still reports the remembered 0.6.
    engine->setMute(true);
    EXPECT_FLOAT_EQ(al::listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.6f);
    engine->setMasterGain(0.3f);  // while muted only remembered
    EXPECT_FLOAT_EQ(al::listenerGain(), 0.0f);
    // Muting a second time does not overwrite the remembered gain with 0, so unmuting restores the
    // latest value, 0.3.
    engine->setMute(true);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(al::listenerGain(), 0.3f);
}

TEST_F(CDSoundEngineTest, EachPlaySetsPitchPanGainAndLooping) {
    const int id = buffers->bufferForFile(second, true);
    // The pan value appears as the source's X position.
    const unsigned int voice = engine->playSound(id, 0, 1.5f, -0.5f, 0.25f, true);
    EXPECT_FLOAT_EQ(al::sourcePitch(voice), 1.5f);
    EXPECT_FLOAT_EQ(al::sourcePositionX(voice), -0.5f);
    EXPECT_FLOAT_EQ(al::sourceGain(voice), 0.25f);
    EXPECT_TRUE(al::sourceLooping(voice));
}

}  // namespace
