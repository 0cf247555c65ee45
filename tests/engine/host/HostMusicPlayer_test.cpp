// The music player and the audio session: playing, pausing, seeking, the end of a track on the
// main queue, and interruptions. OpenAL runs its null driver, which plays in real time.
#include "HostMusicPlayer.h"
#include "HostAudioSession.h"
#include "HostMainQueue.h"
#include "HostOpenAL.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace engine::host;
using engine::test::MixClock;
using engine::test::WavSpec;

struct RecordingDelegate : MusicPlayerDelegate {
    int finished = 0, began = 0, ended = 0;
    void musicPlayerDidFinishPlaying(MusicPlayer*, bool ok) override { finished += ok ? 1 : 0; }
    void musicPlayerBeginInterruption(MusicPlayer*) override { ++began; }
    void musicPlayerEndInterruption(MusicPlayer* player) override {
        ++ended;
        player->play();
    }
};

struct RecordingSession : AudioSessionDelegate {
    std::vector<std::string> calls;
    void beginInterruption() override { calls.push_back("begin"); }
    void endInterruption() override { calls.push_back("end"); }
};

// Drains the main queue as the director would, frame by frame, until `done` or the time-out (long:
// a loaded machine may starve the mixer for a while).
template <typename Done>
bool runFramesUntil(Done done, double seconds = 20.0) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < limit) {
        drainMainQueue();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string tone(const std::string& name, double seconds) {
    WavSpec spec;
    spec.frames = static_cast<int>(seconds * spec.sampleRate);
    return engine::test::writeWav(name, spec);
}

class HostMusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        drainMainQueue();
        AudioSession::shared().resetForTesting();
    }
    void TearDown() override {
        AudioSession::shared().setDelegate(nullptr);
        drainMainQueue();
    }
};

TEST_F(HostMusicPlayerTest, OpensWavAndMp3AndRefusesWhatItCannotDecode) {
    std::string error;
    auto wav = MusicPlayer::create(tone("music.wav", 1.0), &error);
    ASSERT_TRUE(wav) << error;
    EXPECT_NEAR(wav->duration(), 1.0, 1e-6);
    const std::string mp3Path = engine::test::writeMp3("music.mp3", 0.5);
    ASSERT_FALSE(mp3Path.empty());
    auto mp3 = MusicPlayer::create(mp3Path, &error);
    ASSERT_TRUE(mp3) << error;
    EXPECT_NEAR(mp3->duration(), 0.5, 0.06);
    EXPECT_FALSE(MusicPlayer::create(engine::test::soundScratchDir() + "/none.mp3", &error));
    EXPECT_NE(error.find("none.mp3"), std::string::npos);
}

TEST_F(HostMusicPlayerTest, PauseAndStopKeepThePositionAndSettingTimeZeroRewinds) {
    auto player = MusicPlayer::create(tone("long.wav", 5.0));
    ASSERT_TRUE(player);
    player->setNumberOfLoops(-1);
    EXPECT_FALSE(player->isPlaying());
    const MixClock mixed;
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(mixed.waitFor(0.25));
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    const double pausedAt = player->currentTime();
    EXPECT_GT(pausedAt, 0.05);
    ASSERT_TRUE(MixClock().waitFor(0.1));
    EXPECT_DOUBLE_EQ(player->currentTime(), pausedAt);

    ASSERT_TRUE(player->play());
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GE(player->currentTime(), pausedAt);

    player->setCurrentTime(0.0);
    EXPECT_LT(player->currentTime(), 0.01);
    player->setCurrentTime(2.0);
    EXPECT_NEAR(player->currentTime(), 2.0, 0.01);
}

TEST_F(HostMusicPlayerTest, ATrackPlayedOnceReportsItsEndOnTheMainQueueAndStartsOverNextTime) {
    auto player = MusicPlayer::create(tone("short.wav", 0.15));
    ASSERT_TRUE(player);
    RecordingDelegate delegate;
    player->setDelegate(&delegate);
    player->setNumberOfLoops(0);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(runFramesUntil([&] { return delegate.finished == 1; }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(runFramesUntil([&] { return delegate.finished == 2; }));
}

TEST_F(HostMusicPlayerTest, LoopsPlayTheTrackThatManyTimesMoreAndEndlessLoopsNeverEnd) {
    auto twice = MusicPlayer::create(tone("twice.wav", 0.15));
    auto endless = MusicPlayer::create(tone("endless.wav", 0.1));
    ASSERT_TRUE(twice && endless);
    RecordingDelegate delegate;
    twice->setDelegate(&delegate);
    endless->setDelegate(&delegate);
    twice->setNumberOfLoops(1);
    endless->setNumberOfLoops(-1);
    const MixClock mixed;
    ASSERT_TRUE(twice->play());
    ASSERT_TRUE(endless->play());
    EXPECT_TRUE(runFramesUntil([&] { return delegate.finished == 1; }));
    // Two passes of 0.15 s were mixed before the end was reported.
    EXPECT_GE(mixed.elapsed(), 0.28);
    EXPECT_TRUE(endless->isPlaying());
    endless->stop();
}

TEST_F(HostMusicPlayerTest, AnInterruptionPausesPlayingMusicAndTellsTheSessionDelegate) {
    auto playing = MusicPlayer::create(tone("playing.wav", 5.0));
    auto idle = MusicPlayer::create(tone("idle.wav", 5.0));
    ASSERT_TRUE(playing && idle);
    RecordingDelegate playingDelegate, idleDelegate;
    playing->setDelegate(&playingDelegate);
    idle->setDelegate(&idleDelegate);
    RecordingSession session;
    AudioSession::shared().setDelegate(&session);
    ASSERT_TRUE(AudioSession::shared().setActive(true));
    ASSERT_TRUE(playing->play());

    AudioSession::shared().beginInterruption();
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_FALSE(AudioSession::shared().isActive());
    EXPECT_EQ(playingDelegate.began, 1);
    EXPECT_EQ(idleDelegate.began, 0);
    AudioSession::shared().beginInterruption();  // already interrupted: nothing new
    EXPECT_EQ(session.calls, (std::vector<std::string>{"begin"}));

    AudioSession::shared().endInterruption();
    EXPECT_EQ(session.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(playingDelegate.ended, 1);
    EXPECT_EQ(idleDelegate.ended, 0);
    EXPECT_TRUE(playing->isPlaying());  // the delegate chose to play again
    playing->stop();
}

TEST_F(HostMusicPlayerTest, SessionHooksPlayTheOutsideWorld) {
    AudioSession& session = AudioSession::shared();
    EXPECT_FALSE(session.isOtherAudioPlaying());
    session.setOtherAudioPlaying(true);
    EXPECT_TRUE(session.isOtherAudioPlaying());
    EXPECT_TRUE(session.setCategory(kAudioSessionCategoryAmbient));
    EXPECT_FALSE(session.setCategory("karaoke"));
    EXPECT_EQ(session.category(), kAudioSessionCategoryAmbient);
    session.failNextActivations(2);
    EXPECT_FALSE(session.setActive(true));
    EXPECT_FALSE(session.setActive(true));
    EXPECT_TRUE(session.setActive(true));
    EXPECT_EQ(session.activationAttempts(), 3);
    session.setCurrentRoute("");
    EXPECT_TRUE(session.currentRoute().empty());
    session.resetForTesting();
    EXPECT_FALSE(session.isOtherAudioPlaying());
}

// The mix clock may start the moment the device opens, before its mixer has run once (the
// device's clock then reads 0: always right after opening, and for a while on a busy machine).
TEST_F(HostMusicPlayerTest, AMixClockStartedAsTheDeviceOpensCountsFromThere) {
    ASSERT_FALSE(al::deviceIsOpen()) << "an earlier test left the output device open";
    al::Device* device = al::acquireDevice();
    ASSERT_NE(device, nullptr);
    al::Context* context = al::createContext(device, 0);  // the device starts mixing with its first context
    ASSERT_NE(context, nullptr);
    const MixClock mixed;
    EXPECT_TRUE(mixed.waitFor(0.05));
    EXPECT_GE(mixed.elapsed(), 0.05);
    al::destroyContext(context);
    al::releaseDevice(device);
    EXPECT_FALSE(al::deviceIsOpen());
}

}  // namespace
