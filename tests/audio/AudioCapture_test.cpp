// Real output: OpenAL's wave driver writes what the device mixes to a file, which must carry
// sound after an effect or the music played, and silence when nothing did. This program sets the
// driver itself before its first OpenAL call, so it runs apart from the other audio tests.
#include <cstdio>
#include <cstdlib>

#include "AudioTest.h"
#include "SimpleAudioEngine.h"

namespace {

using PlatformEngine = audio::platform::SimpleAudioEngine;

std::string capturePath() {
    return engine::test::soundScratchDir() + "/capture.wav";
}

class WaveDriver : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string config = engine::test::soundScratchDir() + "/alsoft.conf";
        if (std::FILE* f = std::fopen(config.c_str(), "w")) {
            std::fprintf(f, "[general]\ndrivers=wave\n[wave]\nfile=%s\n", capturePath().c_str());
            std::fclose(f);
        }
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
};
const auto* const g_waveDriver = ::testing::AddGlobalTestEnvironment(new WaveDriver);

class AudioCaptureTest : public engine::test::AudioTest {
protected:
    // Closes the device, which completes the capture file, and measures it.
    double captured() {
        PlatformEngine::end();
        audio::CDAudioManager::end();
        return engine::test::peakLevel(capturePath());
    }
    // Lets the device mix that much more sound (the wave driver, like the silent one, keeps pace
    // with the wall clock only on average).
    static void listen(double seconds) { ASSERT_TRUE(engine::test::MixClock().waitFor(seconds)); }
};

TEST_F(AudioCaptureTest, NothingPlayedCapturesSilence) {
    PlatformEngine::sharedEngine();
    listen(0.15);
    EXPECT_EQ(captured(), 0.0);
}

TEST_F(AudioCaptureTest, AnEffectPlayedThroughTheFacadeReachesTheOutput) {
    const std::string click = tone("click.wav", 0.5);
    ASSERT_LT(audio::SimpleAudioEngine::sharedEngine()->playEffect(click.c_str()), 267312043u);
    listen(0.3);
    // A half-scale tone, panned to the centre of the stereo output.
    EXPECT_GT(captured(), 0.2);
}

TEST_F(AudioCaptureTest, MusicSoundsWithTheEffectsVolumeAtZero) {
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    platform->setEffectsVolume(0.0f);
    audio::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(tone("music.wav", 1.0).c_str(), true);
    ASSERT_TRUE(platform->isBackgroundMusicPlaying());
    listen(0.3);
    EXPECT_GT(captured(), 0.2);
}

TEST_F(AudioCaptureTest, EffectsAtZeroVolumeAreSilent) {
    PlatformEngine::sharedEngine()->setEffectsVolume(0.0f);
    audio::SimpleAudioEngine::sharedEngine()->playEffect(tone("quiet.wav", 0.5).c_str());
    listen(0.2);
    EXPECT_EQ(captured(), 0.0);
}

}  // namespace
