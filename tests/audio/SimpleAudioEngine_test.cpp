// The audio facade, engine side and platform side: effects with their markers, background music
// by bundle-relative name, the switches and the two volumes.
#include "SimpleAudioEngine.h"

#include <sys/stat.h>

#include <cstdlib>
#include <typeinfo>

#include "AudioTest.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "HostOpenAL.h"

namespace {

namespace al = engine::host::al;
using audio::CDAudioManager;
using PlatformEngine = audio::platform::SimpleAudioEngine;

// Sets ENGINE_BUNDLE to the scratch folder and writes three WAV files under sounds/, so the
// facade's bundle-relative names resolve to real files.
class SimpleAudioEngineTest : public engine::test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The game's names are relative to the bundle: the scratch folder stands in for it.
        setenv("ENGINE_BUNDLE", engine::test::soundScratchDir().c_str(), 1);
        const std::string sounds = engine::test::soundScratchDir() + "/sounds";
        // If the folder already exists, mkdir fails and the call is ignored.
        mkdir(sounds.c_str(), 0755);
        tone("sounds/click.wav", 0.8);
        tone("sounds/bg1.wav", 3.0);
        tone("sounds/bg2.wav", 3.0);
    }
    void TearDown() override {
        // Unset so that tests run later do not resolve names against this scratch folder.
        unsetenv("ENGINE_BUNDLE");
        AudioTest::TearDown();
    }

    // The facade in audio and the platform engine in audio::platform are both shared instances.
    // Tests call both against the one manager.
    audio::SimpleAudioEngine* facade() { return audio::SimpleAudioEngine::sharedEngine(); }
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
    // Null when no track has been loaded, or when opening the track failed.
    engine::host::MusicPlayer* musicPlayer() { return manager()->backgroundMusic()->audioSourcePlayer(); }
};

TEST_F(SimpleAudioEngineTest, EffectsPlayPauseResumeAndStop) {
    const unsigned int a = facade()->playEffect("sounds/click.wav");
    // The second argument asks for the effect to loop.
    const unsigned int b = facade()->playEffect("sounds/click.wav", true);
    ASSERT_LT(a, audio::kCDSoundNotPlayed);
    EXPECT_NE(a, b);  // two plays of one file take two voices
    EXPECT_EQ(al::sourceState(a), al::kStatePlaying);
    EXPECT_TRUE(al::sourceLooping(b));

    facade()->pauseAllEffects();
    EXPECT_EQ(al::sourceState(a), al::kStatePaused);
    EXPECT_EQ(al::sourceState(b), al::kStatePaused);
    facade()->resumeAllEffects();
    EXPECT_EQ(al::sourceState(a), al::kStatePlaying);

    // The platform engine acts on the voice ids that the facade returned.
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    platform->pauseEffect(a);
    EXPECT_EQ(al::sourceState(a), al::kStatePaused);
    platform->resumeEffect(a);
    EXPECT_EQ(al::sourceState(a), al::kStatePlaying);
    platform->stopEffect(a);
    EXPECT_EQ(al::sourceState(a), al::kStateStopped);
    platform->stopAllEffects();
    EXPECT_EQ(al::sourceState(b), al::kStateStopped);
}

TEST_F(SimpleAudioEngineTest, MarkersForAMissingFileAndForNoFreeVoice) {
    // A missing file and an empty name both give the not-played marker.
    EXPECT_EQ(facade()->playEffect("sounds/missing.wav"), 267312043u);
    EXPECT_EQ(facade()->playEffect(""), 267312043u);
    // Hold every voice of group 0: the play finds none.
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    std::vector<audio::CDSoundSource*> held;
    // Each source held here keeps one voice of group 0 busy. After 32 of them the next request
    // gets null, and playEffect gets the no-voice marker.
    for (int i = 0; i < 32; ++i)
        held.push_back(platform->soundSourceForFile(engine::test::soundScratchDir() + "/sounds/click.wav"));
    for (auto* source : held) ASSERT_NE(source, nullptr);
    EXPECT_EQ(platform->soundSourceForFile(engine::test::soundScratchDir() + "/sounds/click.wav"), nullptr);
    EXPECT_EQ(facade()->playEffect("sounds/click.wav"), 267313068u);
    // The pool releases the sources at the end of the frame, and their voices come back.
    drainPool();
    // Once drained, the voices are free again and the effect plays.
    EXPECT_LT(facade()->playEffect("sounds/click.wav"), audio::kCDSoundNotPlayed);
}

TEST_F(SimpleAudioEngineTest, UnloadingAnEffectFreesItsBufferForTheNextLoad) {
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    const std::string click = engine::test::soundScratchDir() + "/sounds/click.wav";
    // Preloading by full path fills buffer 0, and unloading empties it.
    platform->preloadEffect(click);
    audio::CDSoundEngine* engine = manager()->soundEngine();
    EXPECT_TRUE(engine->validateBufferId(0));
    platform->unloadEffect(click);
    EXPECT_FALSE(engine->validateBufferId(0));
    // Playing by bundle-relative name loads the file again into the freed id 0.
    EXPECT_LT(facade()->playEffect("sounds/click.wav"), audio::kCDSoundNotPlayed);
    EXPECT_TRUE(engine->validateBufferId(0));
}

TEST_F(SimpleAudioEngineTest, MusicLoadsLoopsPausesResumesAndIsReplaced) {
    facade()->playBackgroundMusic("sounds/bg1.wav", true);
    const engine::test::MixClock mixed;  // the track has played at least this much
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    ASSERT_TRUE(platform->isBackgroundMusicPlaying());
    EXPECT_EQ(manager()->backgroundMusic()->audioSourceFilePath(),
              engine::test::soundScratchDir() + "/sounds/bg1.wav");  // a full path reached the manager
    EXPECT_EQ(musicPlayer()->numberOfLoops(), -1);
    engine::host::MusicPlayer* first = musicPlayer();

    // After 0.3 s of mixing, the pause lands past 0.1 s.
    ASSERT_TRUE(mixed.waitFor(0.3));
    facade()->pauseBackgroundMusic();
    EXPECT_FALSE(platform->isBackgroundMusicPlaying());
    const double pausedAt = musicPlayer()->currentTime();
    EXPECT_GT(pausedAt, 0.1);
    facade()->resumeBackgroundMusic();
    EXPECT_TRUE(platform->isBackgroundMusicPlaying());
    // Resume continues from the paused position instead of restarting.
    EXPECT_GE(musicPlayer()->currentTime(), pausedAt);

    // The same file again: rewound, same player, from the start.
    const engine::test::MixClock sinceRestart;
    facade()->playBackgroundMusic("sounds/bg1.wav", true);
    EXPECT_EQ(musicPlayer(), first);
    EXPECT_LT(musicPlayer()->currentTime(), sinceRestart.elapsed() + 0.1);
    EXPECT_TRUE(platform->isBackgroundMusicPlaying());

    // A different file replaces the track, and its false loop flag becomes 0 loops.
    facade()->playBackgroundMusic("sounds/bg2.wav", false);
    EXPECT_EQ(manager()->backgroundMusic()->audioSourceFilePath(), engine::test::soundScratchDir() + "/sounds/bg2.wav");
    EXPECT_EQ(musicPlayer()->numberOfLoops(), 0);
    EXPECT_TRUE(platform->isBackgroundMusicPlaying());

    facade()->stopBackgroundMusic();
    EXPECT_FALSE(platform->isBackgroundMusicPlaying());
    facade()->resumeBackgroundMusic();  // a stopped track does not resume
    EXPECT_FALSE(platform->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, MusicThatCannotBeOpenedLeavesTheChannelSilent) {
    facade()->playBackgroundMusic("sounds/none.mp3", true);
    // The channel took the request (state 1), but opening failed, so there is no player.
    EXPECT_EQ(manager()->backgroundMusic()->state(), 1);
    EXPECT_EQ(musicPlayer(), nullptr);
    facade()->pauseBackgroundMusic();
    // Pause and resume on a channel with no player do nothing and do not crash.
    facade()->resumeBackgroundMusic();
    EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
    // A real track afterwards plays.
    facade()->playBackgroundMusic("sounds/bg1.wav", true);
    EXPECT_TRUE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, Mp3MusicAndEffectsPlay) {
    const std::string mp3 = engine::test::writeMp3("sounds/theme.mp3", 1.0);
    // Stops the test if writeMp3 returned an empty path.
    ASSERT_FALSE(mp3.empty());
    facade()->playBackgroundMusic("sounds/theme.mp3", true);
    EXPECT_TRUE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
    // The same MP3 file also loads and plays as an effect.
    EXPECT_LT(facade()->playEffect("sounds/theme.mp3"), audio::kCDSoundNotPlayed);
}

TEST_F(SimpleAudioEngineTest, SwitchesActOnlyOnChangeAndReachMusicAndEffects) {
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    facade()->playBackgroundMusic("sounds/bg1.wav", true);
    EXPECT_FALSE(platform->mute());
    EXPECT_TRUE(platform->enabled());

    // Platform mute reaches the manager, silences the music player and sets the listener gain to
    // 0. Unmuting restores both to 1.
    platform->setMute(true);
    EXPECT_TRUE(manager()->mute());
    EXPECT_FLOAT_EQ(musicPlayer()->volume(), 0.0f);
    EXPECT_FLOAT_EQ(al::listenerGain(), 0.0f);
    platform->setMute(false);
    EXPECT_FLOAT_EQ(musicPlayer()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(al::listenerGain(), 1.0f);

    // The stored value already matches: nothing reaches the manager.
    manager()->setMute(true);
    platform->setMute(false);
    EXPECT_TRUE(manager()->mute());
    manager()->setMute(false);

    // Disabling through the platform stops the music and refuses effects with the not-played
    // marker. Re-enabling lets effects play again.
    platform->setEnabled(false);
    EXPECT_FALSE(manager()->enabled());
    EXPECT_FALSE(platform->isBackgroundMusicPlaying());
    EXPECT_EQ(facade()->playEffect("sounds/click.wav"), 267312043u);
    platform->setEnabled(true);
    EXPECT_LT(facade()->playEffect("sounds/click.wav"), audio::kCDSoundNotPlayed);
}

TEST_F(SimpleAudioEngineTest, MusicVolumeAndEffectsVolumeAreIndependent) {
    PlatformEngine* platform = PlatformEngine::sharedEngine();
    facade()->playBackgroundMusic("sounds/bg1.wav", true);
    // Music volume is set on the music player only. The effects volume becomes the OpenAL listener
    // gain, so changing it leaves the music volume at 0.4.
    platform->setBackgroundMusicVolume(0.4f);
    EXPECT_FLOAT_EQ(platform->backgroundMusicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(musicPlayer()->volume(), 0.4f);
    platform->setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(platform->effectsVolume(), 0.25f);
    EXPECT_FLOAT_EQ(al::listenerGain(), 0.25f);
    EXPECT_FLOAT_EQ(musicPlayer()->volume(), 0.4f);
    // Mute and unmute put both remembered volumes back: 0.4 for music and 0.25 for effects.
    platform->setMute(true);
    EXPECT_FLOAT_EQ(platform->effectsVolume(), 0.25f);  // remembered while muted
    platform->setMute(false);
    EXPECT_FLOAT_EQ(musicPlayer()->volume(), 0.4f);
    EXPECT_FLOAT_EQ(al::listenerGain(), 0.25f);
}

TEST_F(SimpleAudioEngineTest, TheFacadeIsOneInstanceWithTheHashOfItsTypeName) {
    EXPECT_EQ(audio::SimpleAudioEngine::sharedEngine(), facade());
    // The hash is taken over the compiler's own name for the class.
    EXPECT_STREQ(typeid(audio::SimpleAudioEngine).name(), "N5audio17SimpleAudioEngineE");
    // The hash starts at 0. For each byte of the upper-cased mangled name, multiplication binds
    // before xor, so the value is multiplied by 16777619 modulo 2^32 and then xored with the byte.
    uint32_t expected = 0;
    for (const char* c = "N5AUDIO17SIMPLEAUDIOENGINEE"; *c; ++c)
        expected = expected * 16777619u ^ static_cast<uint8_t>(*c);
    // The 32-bit result is compared after conversion to long, the type getClassTypeInfo returns.
    EXPECT_EQ(facade()->getClassTypeInfo(), static_cast<long>(expected));
}

TEST_F(SimpleAudioEngineTest, OtherAudioAtStartKeepsOurMusicSilent) {
    // Set before the first play creates the manager. The track loads, the manager reports it will
    // not play music, and effects still play.
    engine::host::AudioSession::shared().setOtherAudioPlaying(true);
    facade()->playBackgroundMusic("sounds/bg1.wav", true);
    EXPECT_FALSE(PlatformEngine::sharedEngine()->willPlayBackgroundMusic());
    EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
    EXPECT_LT(facade()->playEffect("sounds/click.wav"), audio::kCDSoundNotPlayed);
}

}  // namespace
