// The music player and the audio session: playing, pausing, seeking, the end of a track on the
// main queue, and interruptions. OpenAL runs its null driver, which plays in real time.
#include "HostMusicPlayer.h"
#include "HostAudioSession.h"
#include "HostMainQueue.h"
#include "HostOpenAL.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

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

// Resident memory of the process now, in MiB (the high-water mark would keep what earlier tests took).
long residentMiB() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// `seconds` of a 440 Hz sine, 16-bit stereo at 44.1 kHz, written one second at a time (a second
// holds whole periods) so that making a long file costs the test neither memory nor much time.
std::string writeLongWav(const std::string& name, int seconds) {
    constexpr uint32_t kRate = 44100, kChannels = 2, kFrameBytes = kChannels * 2;
    std::vector<unsigned char> second(kRate * kFrameBytes);
    for (uint32_t f = 0; f < kRate; ++f) {
        const auto v = static_cast<int16_t>(std::lround(16383.0 * std::sin(2.0 * M_PI * 440.0 * f / kRate)));
        for (uint32_t c = 0; c < kChannels; ++c) {
            second[f * kFrameBytes + c * 2] = static_cast<unsigned char>(v & 0xFF);
            second[f * kFrameBytes + c * 2 + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        }
    }
    const uint32_t dataBytes = static_cast<uint32_t>(second.size()) * static_cast<uint32_t>(seconds);
    std::vector<unsigned char> header;
    const auto put = [&header](uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) header.push_back(static_cast<unsigned char>(value >> (8 * b)));
    };
    const auto tag = [&header](const char* text) { header.insert(header.end(), text, text + 4); };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(kChannels, 2);
    put(kRate, 4);
    put(kRate * kFrameBytes, 4);
    put(kFrameBytes, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    const std::string path = engine::test::soundScratchDir() + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return std::string();
    bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    for (int s = 0; s < seconds && written; ++s)
        written = std::fwrite(second.data(), 1, second.size(), out) == second.size();
    written = std::fclose(out) == 0 && written;
    return written ? path : std::string();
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

// Ten minutes of stereo decode to 106 MB; the player holds only the little it decodes ahead, so
// the track plays, loops and ends with the process barely larger.
TEST_F(HostMusicPlayerTest, ATenMinuteTrackPlaysLoopsAndStopsInBoundedMemory) {
    const std::string path = writeLongWav("ten-minutes.wav", 600);
    ASSERT_FALSE(path.empty());
    const long before = residentMiB();
    long peak = before;
    const auto measure = [&] { peak = std::max(peak, residentMiB()); };
    std::string error;
    auto player = MusicPlayer::create(path, &error);
    ASSERT_TRUE(player) << error;
    measure();
    EXPECT_NEAR(player->duration(), 600.0, 1e-6);
    RecordingDelegate delegate;
    player->setDelegate(&delegate);

    // It plays: the position follows the sound mixed.
    player->setNumberOfLoops(-1);
    const MixClock mixed;
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(mixed.waitFor(0.3));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(player->currentTime(), 0.1);
    EXPECT_LT(player->currentTime(), 30.0);

    // It loops: from just before the end it comes round to the start and plays on.
    player->setCurrentTime(599.5);
    EXPECT_NEAR(player->currentTime(), 599.5, 0.1);
    EXPECT_TRUE(runFramesUntil([&] {
        measure();
        return player->currentTime() < 300.0;
    })) << player->currentTime();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(delegate.finished, 0);

    // Played once, it ends there and says so.
    player->setNumberOfLoops(0);
    player->setCurrentTime(599.6);
    EXPECT_TRUE(runFramesUntil([&] {
        measure();
        return delegate.finished == 1;
    }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);

    // It stops where it stands.
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(MixClock().waitFor(0.2));
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    const double stoppedAt = player->currentTime();
    EXPECT_GT(stoppedAt, 0.1);
    ASSERT_TRUE(MixClock().waitFor(0.1));
    EXPECT_DOUBLE_EQ(player->currentTime(), stoppedAt);
    measure();
    player.reset();
    std::remove(path.c_str());
    EXPECT_LT(peak - before, 48) << "MiB resident beyond the " << before << " before";
}

// A header may claim far more than the file holds (here 128 GiB of samples in a 0.05 s FLAC): the
// track plays what it holds, ends there, and its duration becomes what was decoded.
TEST_F(HostMusicPlayerTest, AHeaderClaimingMoreThanTheFileHoldsPlaysWhatItHoldsAndEnds) {
    const std::string path = engine::test::writeFlac("claims.flac", 0.05, 1, (uint64_t{1} << 36) - 1);
    ASSERT_FALSE(path.empty()) << "sox is missing";
    auto player = MusicPlayer::create(path);
    ASSERT_TRUE(player);
    EXPECT_GT(player->duration(), 1e6);  // the claim, until the decoder reaches the end
    RecordingDelegate delegate;
    player->setDelegate(&delegate);
    player->setNumberOfLoops(1);
    const MixClock mixed;
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(runFramesUntil([&] { return delegate.finished == 1; }));
    EXPECT_GE(mixed.elapsed(), 0.09);  // both passes of 0.05 s were mixed
    EXPECT_NEAR(player->duration(), 0.05, 1e-6);
    EXPECT_FALSE(player->isPlaying());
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
