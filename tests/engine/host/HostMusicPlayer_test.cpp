// The music player and the audio session: playing, pausing, seeking, the end of a track on the
// main queue, and interruptions. OpenAL runs its null driver, which plays in real time.
#include "HostMusicPlayer.h"
#include "HostAudioSession.h"
#include "HostMainQueue.h"
#include "HostOpenAL.h"
#include "LogCapture.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <future>
#include <mutex>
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

// Holds every feeder's reads of its file, while it lives, as a disk that does not answer would:
// the feeder waits in its read until the hold ends. Made after the players it holds, so that it
// lets their feeders go before they are destroyed.
class HeldFeederReads {
public:
    HeldFeederReads() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = true;
            waiting_ = 0;
        }
        MusicPlayer::setFeederReadHookForTesting(&hold);
    }
    ~HeldFeederReads() {
        release();
        MusicPlayer::setFeederReadHookForTesting(nullptr);
    }
    HeldFeederReads(const HeldFeederReads&) = delete;
    HeldFeederReads& operator=(const HeldFeederReads&) = delete;

    // Until a feeder waits in a read; false after 20 s (a feeder that never reads again).
    bool waitForAHeldRead() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [] { return waiting_ > 0; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }

private:
    // Process-wide, as the hook is: a feeder may still be in it while the object goes.
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool held_ = false;
    static inline int waiting_ = 0;

    static void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!held_) return;
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [] { return !held_; });
        --waiting_;
    }
};

// Runs `calls` as the main thread would while the feeder's reads are held, naming each call in
// `step` as it starts; true when they all returned within 20 s. When they did not, the failure
// names the call that waited, and the reads are let go so that the calls end and the test ends red
// instead of hanging.
template <typename Calls>
bool returnsPromptly(HeldFeederReads& held, std::atomic<const char*>& step, Calls calls) {
    std::future<void> done = std::async(std::launch::async, calls);
    const bool prompt = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!prompt) ADD_FAILURE() << "the main thread waited in " << step.load() << " while the feeder read";
    held.release();
    done.get();
    return prompt;
}

// A five-second track playing while its feeder's reads are held.
struct PlayingOnAHeldDisk {
    explicit PlayingOnAHeldDisk(const std::string& name) : player(MusicPlayer::create(tone(name, 5.0))) {}
    // The voice plays what was read ahead; the feeder goes to read the next buffer and waits there.
    bool start() { return player && player->play() && held.waitForAHeldRead(); }

    std::unique_ptr<MusicPlayer> player;
    HeldFeederReads held;  // after the player: the hold ends before the player goes
};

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

// A FIFO in place of the track: the player refuses it at once, saying what it is, instead of
// waiting in the open for a writer; it logs nothing itself (its owner says it, once).
TEST_F(HostMusicPlayerTest, AFifoInPlaceOfTheTrackIsRefusedAtOnce) {
    const std::string path = engine::test::soundScratchDir() + "/pipe.mp3";
    engine::test::LogCapture log;
    std::unique_ptr<MusicPlayer> player;
    std::string error;
    EXPECT_TRUE(engine::test::returnsWithoutWaitingOnFifo(path, [&] { player = MusicPlayer::create(path, &error); }));
    EXPECT_FALSE(player);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("a FIFO"), std::string::npos) << error;
    EXPECT_TRUE(log.messages().empty()) << log.joined();
    std::remove(path.c_str());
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

// A header may claim far more than the file holds (here 128 GiB of samples in a 1.2 s FLAC): the
// track plays what it holds, ends there, and its duration becomes what was decoded. The file is
// longer than what the player reads ahead, so the claim stands until the track has played that far.
TEST_F(HostMusicPlayerTest, AHeaderClaimingMoreThanTheFileHoldsPlaysWhatItHoldsAndEnds) {
    const std::string path = engine::test::writeFlac("claims.flac", 1.2, 1, (uint64_t{1} << 36) - 1);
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
    EXPECT_GE(mixed.elapsed(), 2.35);  // both passes of 1.2 s were mixed
    EXPECT_NEAR(player->duration(), 1.2, 1e-6);
    EXPECT_FALSE(player->isPlaying());
}

// The feeder waits on a disk that does not answer: every call of the main thread still returns at
// once, and the player keeps its state.
TEST_F(HostMusicPlayerTest, MainThreadCallsReturnWhileTheFeederWaitsOnItsFile) {
    PlayingOnAHeldDisk track("slow-disk.wav");
    ASSERT_TRUE(track.start());
    MusicPlayer* player = track.player.get();
    std::atomic<const char*> step{""};
    returnsPromptly(track.held, step, [&] {
        step = "isPlaying";
        EXPECT_TRUE(player->isPlaying());
        step = "setVolume";
        player->setVolume(0.5f);
        EXPECT_FLOAT_EQ(player->volume(), 0.5f);
        step = "currentTime";
        EXPECT_LT(player->currentTime(), 5.0);
        step = "duration";
        EXPECT_NEAR(player->duration(), 5.0, 1e-6);
        step = "setNumberOfLoops";
        player->setNumberOfLoops(2);
        step = "pause";
        player->pause();
        EXPECT_FALSE(player->isPlaying());
        step = "play";
        EXPECT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        step = "stop";
        player->stop();
        EXPECT_FALSE(player->isPlaying());
    });
}

// A seek while the feeder reads for the old place: what it was reading is dropped, and the track
// plays on from the new place, never from where it was.
TEST_F(HostMusicPlayerTest, ASeekWhileTheFeederReadsPlaysOnFromTheNewPlace) {
    PlayingOnAHeldDisk track("seek-while-reading.wav");
    ASSERT_TRUE(track.start());
    MusicPlayer* player = track.player.get();
    std::atomic<const char*> step{"setCurrentTime"};
    double atTheSeek = -1.0;
    EXPECT_TRUE(returnsPromptly(track.held, step, [&] {
        player->setCurrentTime(3.0);
        // Read while the feeder is still held: nothing is queued, so the place is the new one
        // exactly. Once the hold ends the voice starts, and any later read may be a mixing period
        // or more past it.
        step = "currentTime";
        atTheSeek = player->currentTime();
    }));
    EXPECT_DOUBLE_EQ(atTheSeek, 3.0);
    // The hold ended above: the feeder goes on, at the new place.
    double lowest = player->currentTime();
    EXPECT_TRUE(runFramesUntil([&] {
        const double now = player->currentTime();
        lowest = std::min(lowest, now);
        return now > 3.2;
    })) << player->currentTime();
    EXPECT_GE(lowest, 3.0);
    EXPECT_LT(player->currentTime(), 4.5);
    EXPECT_TRUE(player->isPlaying());
    player->stop();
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
