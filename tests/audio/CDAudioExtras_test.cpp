// The sound engine's extras: held voices, groups switched together, loading in the background,
// interpolation curves and the property faders.
#include "AudioTest.h"
#include "CCArray.h"
#include "CDAudioInterruptTargetGroup.h"
#include "CDBufferLoadRequest.h"
#include "CDBufferManager.h"
#include "CDFloatInterpolator.h"
#include "CDPropertyModifier.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "HostOpenAL.h"
#include "detail/AudioNotifications.h"

namespace {

using namespace audio;
namespace al = engine::host::al;

// The table fixes each curve at chosen points. Linear 10→0 at t = 0.25 gives 10 − 0.25 × 10 = 7.5.
// The S-curve at 0.25 gives 1.5625, which is 10 × (3t² − 2t³) = 10 × 0.15625. The rising
// exponential expects 0.03125 − 0.001 at t = 0.5, yet exactly 0 and 1 at its endpoints.
TEST(CDFloatInterpolator, CurvesFromStartToEnd) {
    struct Case {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {kCDInterpolationLinear, 0, 10, 0.5f, 5.0f},
        {kCDInterpolationLinear, 10, 0, 0.25f, 7.5f},
        {kCDInterpolationSCurve, 0, 10, 0.5f, 5.0f},
        {kCDInterpolationSCurve, 0, 10, 0.25f, 1.5625f},
        {kCDInterpolationExponential, 0, 1, 0.0f, 0.0f},  // exactly the start
        {kCDInterpolationExponential, 0, 1, 0.5f, 0.03125f - 0.001f},
        {kCDInterpolationExponential, 1, 0, 0.0f, 1.0f},
        {kCDInterpolationExponential, 1, 0, 0.5f, 0.03125f},
        {kCDInterpolationExponential, 0, 1, 1.0f, 1.0f},  // exactly the end
        {7, 2, 4, 0.5f, 0.0f},                            // unknown curve
        {7, 2, 4, 1.5f, 4.0f},                            // from t = 1 on, the end
    };
    // A fresh interpolator for every case, so no state set by one case reaches the next.
    for (const Case& c : cases) {
        CDFloatInterpolator interpolator;
        interpolator.init(c.type, c.start, c.end);
        EXPECT_FLOAT_EQ(interpolator.interpolate(c.t), c.expected) << "type " << c.type << " t " << c.t;
    }
    // Just short of t = 1 the rising exponential is still near 0.999; it reaches the exact end
    // only at t = 1 itself.
    CDFloatInterpolator rising;
    rising.init(kCDInterpolationExponential, 0, 1);
    EXPECT_NEAR(rising.interpolate(0.99999f), 0.999f, 1e-4);
}

// Each test gets the shared manager's sound engine, a buffer manager of its own on that engine,
// and a one-second tone loaded as soundId.
class CDAudioExtrasTest : public engine::test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = CDAudioManager::sharedManager()->soundEngine();
        buffers = new CDBufferManager();
        buffers->initWithEngine(engine);
        soundId = buffers->bufferForFile(tone("held.wav", 1.0), true);
    }
    // The buffer manager is released before the base teardown ends the audio manager that owns the
    // engine it was built on.
    void TearDown() override {
        buffers->release();
        AudioTest::TearDown();
    }
    // The source comes back without a reference held for the caller. A test must retain it, or
    // give it to a group, before the pool is drained.
    CDSoundSource* hold() { return engine->soundSourceForSound(soundId, 0); }

    CDSoundEngine* engine = nullptr;
    CDBufferManager* buffers = nullptr;
    int soundId = -1;
};

TEST_F(CDAudioExtrasTest, AHeldVoicePlaysOnItsOwnAndIsSkippedByPlayRequestsUntilReleased) {
    CDSoundSource* source = hold();
    ASSERT_NE(source, nullptr);
    // This retain keeps the held source alive through the pool drain below and until the release
    // at the end of the test.
    source->retain();
    drainPool();
    EXPECT_EQ(source->soundId(), soundId);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    // None of forty play requests may be given the held voice, while the held voice is retained.
    for (int i = 0; i < 40; ++i) EXPECT_NE(engine->playSound(soundId, 0, 1, 0, 1, false), source->sourceId());

    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->pause());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->rewind());
    EXPECT_TRUE(source->stop());
    source->setPan(0.75f);
    source->setPitch(0.5f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pan(), 0.75f);
    EXPECT_FLOAT_EQ(source->pitch(), 0.5f);
    EXPECT_TRUE(source->looping());
    EXPECT_EQ(source->lastError(), al::kNoError);

    // Muting puts 0 on the OpenAL source but keeps the stored gain. A gain set while muted (0.6)
    // is the one applied on unmute.
    source->setGain(0.8f);
    source->setMute(true);
    EXPECT_FLOAT_EQ(al::sourceGain(source->sourceId()), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    source->setGain(0.6f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(al::sourceGain(source->sourceId()), 0.6f);

    // Disabling stops a playing source, and play() then fails until the source is enabled again.
    source->play();
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());

    const unsigned int voice = source->sourceId();
    // After the release, some play request among the next 32 gets this voice back, so released
    // voices rejoin the pool.
    source->release();
    bool reused = false;
    for (int i = 0; i < 32; ++i) reused |= engine->playSound(soundId, 0, 1, 0, 1, false) == voice;
    EXPECT_TRUE(reused);
}

TEST_F(CDAudioExtrasTest, MutingAGroupAndUnmutingItReachesEveryMember) {
    auto* group = new CDAudioInterruptTargetGroup();
    CDSoundSource* a = hold();
    CDSoundSource* b = hold();
    group->addAudioInterruptTarget(a);
    group->addAudioInterruptTarget(b);
    group->addAudioInterruptTarget(engine);
    // Once the pool is drained, a retain count of 1 shows that the group's reference is the only
    // one left.
    drainPool();  // the group keeps its members alive
    EXPECT_EQ(a->retainCount(), 1u);

    group->setMute(true);
    EXPECT_TRUE(a->mute() && b->mute() && engine->mute());
    group->setMute(false);
    EXPECT_FALSE(a->mute() || b->mute() || engine->mute());

    // A target added while the group is disabled is disabled at once.
    group->setEnabled(false);
    CDSoundSource* late = hold();
    group->addAudioInterruptTarget(late);  // takes the group's switches
    EXPECT_FALSE(late->enabled());
    // b leaves the group before it is re-enabled, so b is not among the members checked below.
    group->removeAudioInterruptTarget(b);
    group->setEnabled(true);
    EXPECT_TRUE(a->enabled() && late->enabled() && engine->enabled());
    group->release();
}

TEST_F(CDAudioExtrasTest, BuffersLoadInTheBackgroundAndTheMainThreadHearsWhenDone) {
    int told = 0;
    audio::detail::addAudioObserver(this, kCDN_AsynchLoadComplete, [&] { ++told; });
    auto* first = new CDBufferLoadRequest();
    first->init(10, tone("async1.wav", 0.2));
    auto* second = new CDBufferLoadRequest();
    second->init(70, tone("async2.wav", 0.3));
    // The array holds both requests, so the creating references can be dropped straight away.
    auto* requests = engine::CCArray::create(first, second, nullptr);
    first->release();
    second->release();
    engine->loadBuffersAsynchronously(requests);
    drainPool();
    engine::host::waitForOperationQueues();
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(10));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferTotal(), 80);
    // The completion notice is posted to the main queue, not sent from the loading thread. It
    // counts only after the drain that follows.
    EXPECT_EQ(told, 0);  // told on the main thread, at the next drain
    engine::host::drainMainQueue();
    EXPECT_EQ(told, 1);
    // Removed so the lambda, which captures this test's locals, cannot run after the test ends.
    audio::detail::removeAudioObserver(this);
}

TEST_F(CDAudioExtrasTest, FadersDriveTheirPropertyAndStopTheirTargetAtTheEnd) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(tone("fade.wav", 3.0), true);
    CDLongAudioSource* music = manager->backgroundMusic();

    auto* musicFader = new CDLongAudioSourceFader();
    musicFader->init(music, kCDInterpolationLinear, 1.0f, 0.0f);
    musicFader->setStopTargetWhenComplete(true);
    // Linear 1→0 at 0.25 gives 0.75, and the fader sets it on both the music source and its
    // player.
    musicFader->modify(0.25f);
    EXPECT_FLOAT_EQ(music->volume(), 0.75f);
    EXPECT_FLOAT_EQ(music->audioSourcePlayer()->volume(), 0.75f);
    EXPECT_TRUE(music->isPlaying());
    // At the end, with stop-on-complete set, the music is left paused at volume 0 and no longer
    // playing.
    musicFader->modify(1.0f);
    EXPECT_FLOAT_EQ(music->volume(), 0.0f);
    EXPECT_TRUE(music->paused());
    EXPECT_FALSE(music->isPlaying());
    musicFader->release();

    const unsigned int voice = engine->playSound(soundId, 0, 1, 0, 1, false);
    auto* engineFader = new CDSoundEngineFader();
    engineFader->init(engine, kCDInterpolationSCurve, 1.0f, 0.0f);
    // Moving the end to 0.5 makes the S-curve run from 1 to 0.5. At t = 0.5 it sits halfway, at
    // 0.75.
    engineFader->setEndValue(0.5f);
    engineFader->modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.75f);
    engineFader->setStopTargetWhenComplete(true);
    // Past t = 1 the value stays at the end (0.5). Stop-on-complete then stops the voice started
    // before the fader.
    engineFader->modify(2.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    EXPECT_EQ(al::sourceState(voice), al::kStateStopped);
    engineFader->release();

    CDSoundSource* source = hold();
    source->play();
    auto* panner = new CDSoundSourcePanner();
    panner->init(source, kCDInterpolationLinear, -1.0f, 1.0f);
    // Linear from −1 to 1 at 0.75 gives −1 + 0.75 × 2 = 0.5. The pitch bend below gives 1 + 0.5 ×
    // 1 = 1.5.
    panner->modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    auto* bender = new CDSoundSourcePitchBender();
    bender->init(source, kCDInterpolationLinear, 1.0f, 2.0f);
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    auto* fader = new CDSoundSourceFader();
    fader->init(source, kCDInterpolationLinear, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    panner->release();
    bender->release();
    fader->release();

    // The plain modifier keeps its target alive and drives nothing.
    auto* plain = new CDPropertyModifier();
    // The plain modifier adds one reference to its target and gives it back on release. Even with
    // stop-on-complete it leaves the master gain at the 0.5 the engine fader set.
    const unsigned int before = engine->retainCount();
    plain->init(engine, kCDInterpolationLinear, 0.0f, 1.0f);
    EXPECT_EQ(engine->retainCount(), before + 1);
    plain->setStopTargetWhenComplete(true);
    plain->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    plain->setInterpolationType(kCDInterpolationExponential);
    EXPECT_EQ(plain->interpolationType(), kCDInterpolationExponential);
    plain->release();
    EXPECT_EQ(engine->retainCount(), before);
}

TEST_F(CDAudioExtrasTest, TheManagerCanStartInTheBackground) {
    // The fixture's engine belonged to the manager ended here, so its pointer is cleared rather
    // than left pointing at it.
    CDAudioManager::end();  // the fixture made one
    engine = nullptr;
    CDAudioManager::initAsynchronously(kCDModeEffectsOnly);
    // A second background start while the first is still under way is ignored, so the mode stays
    // effects-only.
    CDAudioManager::initAsynchronously(kCDModePlayback);  // already starting: ignored
    engine::host::waitForOperationQueues();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kStateInitialised);
    EXPECT_EQ(CDAudioManager::sharedManager()->mode(), kCDModeEffectsOnly);
    // In effects-only mode the manager reports that it will not play background music.
    EXPECT_FALSE(CDAudioManager::sharedManager()->willPlayBackgroundMusic());
    engine::host::drainMainQueue();
}

}  // namespace
