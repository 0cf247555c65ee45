// The audio manager: session categories by mode, the background-music channel, mute, and the
// return of sound after interruptions.
#include "CDAudioManager.h"

#include <cstdio>
#include <utility>

#include "AudioTest.h"
#include "CCCommon.h"
#include "CDBufferManager.h"
#include "CDSoundEngine.h"
#include "HostOpenAL.h"
#include "detail/AudioNotifications.h"

namespace {

using namespace audio;
using engine::host::AudioSession;
namespace al = engine::host::al;

// Fixture on the shared audio test base. Tests reach the singleton manager through manager().
// playEffect plays on the manager's own sound engine, so effects compete for the same voices the
// manager mutes, disables and interrupts.
class CDAudioManagerTest : public engine::test::AudioTest {
protected:
    // The first call in a test creates the manager; later calls return that same instance, as the
    // initialisation test checks.
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }

    // Loads the file into a buffer and plays it on group 0 with pitch 1, pan 0, gain 1 and no
    // loop. It returns the voice id or a marker unchanged. The true asks for the file to be
    // loaded: the engine tests show that false gives -1 for a file not yet loaded.
    unsigned int playEffect(const std::string& path) {
        // The buffer manager is built on first use because it needs the manager's sound engine.
        // That engine only exists once manager() has run, so building it in SetUp would create the
        // manager too early for tests that set up the session first.
        if (!buffers) {
            buffers = new CDBufferManager();
            buffers->initWithEngine(manager()->soundEngine());
        }
        // A failed load gives -1. playSound treats -1 as no such buffer and returns
        // kCDSoundNotPlayed, so a bad file still yields a marker.
        const int id = buffers->bufferForFile(path, true);
        return manager()->soundEngine()->playSound(id, 0, 1.0f, 0.0f, 1.0f, false);
    }

    // The buffer manager is released only if a test made one, and before the base tear-down runs.
    void TearDown() override {
        if (buffers) buffers->release();
        AudioTest::TearDown();
    }

    // Null until the first playEffect. The fixture owns it and releases it in TearDown.
    CDBufferManager* buffers = nullptr;
};

// Each case sets the other-audio flag first and then the mode, since the category and the music
// verdict depend on both. MusicUnlessOtherAudio gives SoloAmbient with music when nothing else
// plays, and Ambient without music when something does. The unknown mode 9 ends up like
// EffectsAndMusic.
TEST_F(CDAudioManagerTest, EachModeChoosesACategoryAndWhetherMusicMayPlay) {
    // mode, whether other audio plays when the mode is set, the session category expected, and
    // whether background music will play.
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {kCDModeEffectsOnly, false, engine::host::kAudioSessionCategoryAmbient, false},
        {kCDModeEffectsAndMusic, true, engine::host::kAudioSessionCategorySoloAmbient, true},
        {kCDModeMusicUnlessOtherAudio, false, engine::host::kAudioSessionCategorySoloAmbient, true},
        {kCDModeMusicUnlessOtherAudio, true, engine::host::kAudioSessionCategoryAmbient, false},
        {kCDModePlayback, true, engine::host::kAudioSessionCategoryPlayback, true},
        {kCDModePlayAndRecord, false, engine::host::kAudioSessionCategoryPlayAndRecord, true},
        {9, false, engine::host::kAudioSessionCategorySoloAmbient, true},
    };
    // The flag must be set before setMode. The tests show the MusicUnlessOtherAudio verdict
    // depends on other audio playing at the time the mode is set.
    for (const Case& c : cases) {
        AudioSession::shared().setOtherAudioPlaying(c.otherAudio);
        manager()->setMode(c.mode);
        // The host session's category and the manager's recorded category must agree after every
        // setMode.
        EXPECT_EQ(AudioSession::shared().category(), c.category) << "mode " << c.mode;
        EXPECT_EQ(manager()->audioSessionCategory(), c.category);
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.music) << "mode " << c.mode;
    }
}

TEST_F(CDAudioManagerTest, TheFirstCallMakesTheManagerWithTheConfiguredModeAndTellsObservers) {
    int told = 0;
    // The observer is registered before anything creates the manager, so the one post made during
    // creation is counted.
    audio::detail::addAudioObserver(this, kCDN_AudioManagerInitialised, [&] { ++told; });
    // configure has to run while the state is still uninitialised for its mode to be the one the
    // new manager takes.
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kStateUninitialised);
    CDAudioManager::configure(kCDModeEffectsOnly);
    CDAudioManager* first = manager();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kStateInitialised);
    EXPECT_EQ(first->mode(), kCDModeEffectsOnly);
    // A second sharedManager call returns the same object and posts nothing more, so told stays at
    // 1.
    EXPECT_EQ(manager(), first);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(first->soundEngine()->functioning());
    // Channel 0 is the background-music channel. Channel 1 is a second long-audio channel without
    // that flag. Index 2 is past the two channels and gives null.
    EXPECT_TRUE(first->backgroundMusic()->backgroundMusic());
    EXPECT_EQ(first->audioSourceForChannel(0), first->backgroundMusic());
    EXPECT_FALSE(first->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(first->audioSourceForChannel(2), nullptr);
    // A session delegate exists once the manager does. The interruption tests reach the manager
    // through AudioSession calls only.
    EXPECT_NE(AudioSession::shared().delegate(), nullptr);
    // The observer is keyed on this and captures a local counter, so it is removed before the test
    // returns.
    audio::detail::removeAudioObserver(this);
}

TEST_F(CDAudioManagerTest, WithOtherAudioPlayingMusicLoadsButStaysSilentWhileEffectsPlay) {
    // Set before the first manager() call, so the manager is created while other audio already
    // plays.
    AudioSession::shared().setOtherAudioPlaying(true);
    const std::string music = tone("music.wav", 2.0);
    manager()->playBackgroundMusic(music, true);
    // state 1 and a non-null player show the track was loaded. The manager still does not start
    // it.
    EXPECT_EQ(manager()->backgroundMusic()->state(), 1);
    EXPECT_NE(manager()->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->pauseBackgroundMusic();
    // Pause then resume does not start a track that never began playing.
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // Effects are unaffected. Voice ids are small, and kCDNoVoice is larger than
    // kCDSoundNotPlayed, so a result below kCDSoundNotPlayed rules out both markers.
    EXPECT_LT(playEffect(tone("effect.wav", 0.2)), kCDSoundNotPlayed);
}

TEST_F(CDAudioManagerTest, PlayingTheLoadedTrackAgainRestartsItAndAnotherTrackReplacesIt) {
    const std::string first = tone("first.wav", 3.0);
    // A true loop flag shows on the player as -1 loops, meaning endless.
    manager()->playBackgroundMusic(first, true);
    const engine::test::MixClock mixed;  // the track has played at least this much
    ASSERT_TRUE(manager()->isBackgroundMusicPlaying());
    engine::host::MusicPlayer* player = manager()->backgroundMusic()->audioSourcePlayer();
    EXPECT_EQ(player->numberOfLoops(), -1);
    // The clock started just after play. Once 0.3 s has been mixed, the player's position must be
    // past 0.1 s.
    ASSERT_TRUE(mixed.waitFor(0.3));
    EXPECT_GT(player->currentTime(), 0.1);
    const engine::test::MixClock sinceRestart;
    // Asking for the path already loaded reuses that player. It rewinds the track and applies the
    // new loop flag (0 loops) instead of opening the file again.
    manager()->playBackgroundMusic(first, false);
    EXPECT_EQ(manager()->backgroundMusic()->audioSourcePlayer(), player);  // no new player
    // After the restart the position can be at most the time mixed since then plus 0.1 s of slack.
    // For example, 0.02 s elapsed gives a bound of 0.12 s, well under the 0.3 s or more reached
    // before.
    EXPECT_LT(player->currentTime(), sinceRestart.elapsed() + 0.1);
    EXPECT_EQ(player->numberOfLoops(), 0);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());

    const std::string second = tone("second.wav", 3.0);
    // A different path replaces the loaded track, and the channel then reports the new file's
    // path.
    manager()->playBackgroundMusic(second, true);
    EXPECT_EQ(manager()->backgroundMusic()->audioSourceFilePath(), second);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, OnlyAPausedTrackResumes) {
    manager()->playBackgroundMusic(tone("track.wav", 3.0), true);
    manager()->pauseBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // paused() is what separates a pause from a stop. Resume looks at it.
    EXPECT_TRUE(manager()->backgroundMusic()->paused());
    manager()->resumeBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    manager()->stopBackgroundMusic();
    // After a stop, resume does nothing. Only a paused track resumes.
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // Rewinding a stopped track still moves its player back to the start, within 0.01 s.
    manager()->rewindBackgroundMusic();
    EXPECT_LT(manager()->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.01);
}

TEST_F(CDAudioManagerTest, AMutedManagerLoadsMusicWithoutPlayingItAndSilencesEffects) {
    // Mute reaches the sound engine and channel 1 as well as the music channel.
    manager()->setMute(true);
    EXPECT_TRUE(manager()->soundEngine()->mute());
    EXPECT_TRUE(manager()->audioSourceForChannel(1)->mute());
    // While muted, a track loads (state 1) but does not start, and its player's volume is held at
    // 0.
    manager()->playBackgroundMusic(tone("muted.wav", 1.0), true);
    EXPECT_EQ(manager()->backgroundMusic()->state(), 1);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(manager()->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    // Unmuting gives the loaded player its volume of 1 back.
    manager()->setMute(false);
    EXPECT_FLOAT_EQ(manager()->backgroundMusic()->audioSourcePlayer()->volume(), 1.0f);
    EXPECT_FALSE(manager()->soundEngine()->mute());
}

TEST_F(CDAudioManagerTest, DisablingStopsEffectsAndRewindsTheChannels) {
    manager()->playBackgroundMusic(tone("enabled.wav", 3.0), true);
    const unsigned int voice = playEffect(tone("fx.wav", 1.0));
    // Disabling stops the running music and the effect voice at once.
    manager()->setEnabled(false);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(al::sourceState(voice), al::kStateStopped);
    // A disabled manager refuses new effects with kCDSoundNotPlayed rather than kCDNoVoice.
    EXPECT_EQ(playEffect(tone("fx.wav", 1.0)), kCDSoundNotPlayed);
    manager()->playBackgroundMusic(tone("enabled.wav", 3.0), true);  // a disabled channel plays nothing
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->setEnabled(true);
    // After re-enabling, a fresh play starts the track.
    manager()->playBackgroundMusic(tone("enabled.wav", 3.0), true);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, AfterAnInterruptionMusicAndEffectsPlayAgain) {
    const std::string effect = tone("ring.wav", 0.5);
    manager()->playBackgroundMusic(tone("song.wav", 3.0), true);
    EXPECT_LT(playEffect(effect), kCDSoundNotPlayed);

    // The interruption reaches the manager through the session delegate. The manager is marked
    // interrupted, the session becomes inactive, no OpenAL context is current, and the music
    // stops.
    AudioSession::shared().beginInterruption();
    EXPECT_TRUE(manager()->interrupted());
    EXPECT_FALSE(manager()->audioSessionActive());
    EXPECT_EQ(al::currentContext(), nullptr);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());

    // On the end, the session is active again and the engine's context is current again. The music
    // resumes without any call from the test. An empty retryPauses shows the first activation
    // succeeded with no waits.
    AudioSession::shared().endInterruption();
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_TRUE(manager()->audioSessionActive());
    EXPECT_EQ(al::currentContext(), manager()->soundEngine()->openALContext());
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());  // the channel played itself again
    EXPECT_LT(playEffect(effect), kCDSoundNotPlayed);
    EXPECT_TRUE(retryPauses.empty());
}

TEST_F(CDAudioManagerTest, AnInterruptionEndingWhileOtherAudioPlaysKeepsTheMusicSilent) {
    manager()->playBackgroundMusic(tone("song.wav", 3.0), true);
    // Other audio starts and the mode changes while interrupted. At the end the manager follows
    // the current verdict (no music with other audio), not the fact that the track was playing
    // before.
    AudioSession::shared().beginInterruption();
    AudioSession::shared().setOtherAudioPlaying(true);
    manager()->setMode(kCDModeMusicUnlessOtherAudio);
    AudioSession::shared().endInterruption();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, ActivationIsRetriedTenTimesHalfASecondApart) {
    // Creates the manager so the session delegate exists before the interruption begins.
    manager();
    AudioSession::shared().beginInterruption();
    // Three failed activations plus the successful fourth give 4 attempts. There is one 0.5 s
    // pause after each failure, so 3 pauses in all.
    AudioSession::shared().failNextActivations(3);
    const int before = AudioSession::shared().activationAttempts();
    AudioSession::shared().endInterruption();
    EXPECT_EQ(AudioSession::shared().activationAttempts() - before, 4);
    EXPECT_EQ(retryPauses, (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_TRUE(manager()->audioSessionActive());

    // A session that never comes back stays inactive, but effects get their context again.
    retryPauses.clear();
    AudioSession::shared().beginInterruption();
    // With 100 failures queued, the retry stops after ten pauses. The session stays inactive, yet
    // the engine's context is made current again so effects can still play.
    AudioSession::shared().failNextActivations(100);
    AudioSession::shared().endInterruption();
    EXPECT_EQ(retryPauses.size(), 10u);
    EXPECT_FALSE(manager()->audioSessionActive());
    EXPECT_EQ(al::currentContext(), manager()->soundEngine()->openALContext());
}

TEST_F(CDAudioManagerTest, AnEffectPlayedDuringAnInterruptionBringsTheContextBack) {
    const std::string effect = tone("early.wav", 0.5);
    // Loading the buffer now means the later plays only need a voice and a context.
    playEffect(effect);  // loads the buffer while the context is current
    AudioSession::shared().beginInterruption();
    // No context: OpenAL refuses, the engine reports it and the manager ends the interruption.
    EXPECT_EQ(playEffect(effect), kCDNoVoice);
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_EQ(al::currentContext(), manager()->soundEngine()->openALContext());
    // Once the interruption has been ended this way, effects play normally.
    EXPECT_LT(playEffect(effect), kCDSoundNotPlayed);
}

TEST_F(CDAudioManagerTest, ResignHandlingPausesPlayingChannelsAndPlaysThemOnAgain) {
    manager()->setResignBehavior(kCDResignPauseAndResume, true);
    manager()->playBackgroundMusic(tone("resign.wav", 3.0), true);
    // Waiting for 0.15 s of mixing makes the pause location recorded on resign larger than 0.05 s.
    ASSERT_TRUE(engine::test::MixClock().waitFor(0.15));
    // Resign pauses the playing music channel, marks it system-paused with its location, and
    // switches the category to Ambient. Channel 1 was not playing, so it is left unmarked.
    audio::detail::postAudioNotification(kCDApplicationWillResignActive);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager()->backgroundMusic()->systemPaused());
    EXPECT_GT(manager()->backgroundMusic()->systemPauseLocation(), 0.05);
    EXPECT_FALSE(manager()->audioSourceForChannel(1)->systemPaused());
    EXPECT_EQ(AudioSession::shared().category(), engine::host::kAudioSessionCategoryAmbient);

    // Becoming active plays the system-paused channel again, clears the mark and restores
    // SoloAmbient.
    audio::detail::postAudioNotification(kCDApplicationDidBecomeActive);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager()->backgroundMusic()->systemPaused());
    EXPECT_EQ(AudioSession::shared().category(), engine::host::kAudioSessionCategorySoloAmbient);

    // Terminate stops the music.
    audio::detail::postAudioNotification(kCDApplicationWillTerminate);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

// A track that cannot play leaves the channel silent and says so once, as a warning naming the
// file and why: the player's terminal shows warnings only.
TEST_F(CDAudioManagerTest, MusicThatCannotPlayIsOneWarningAndTheChannelStaysSilent) {
    // Three channels, which the warning must name as the reason.
    engine::test::WavSpec wide;
    wide.channels = 3;
    // Zero frames: a valid header with no audio in it.
    engine::test::WavSpec empty;
    empty.frames = 0;
    // A file of plain text under an .mp3 name. If it cannot be created, the path is simply
    // missing, which still fails to load.
    const std::string garbage = engine::test::soundScratchDir() + "/garbage.mp3";
    if (std::FILE* out = std::fopen(garbage.c_str(), "wb")) {
        std::fputs("this is no sound file at all, only words", out);
        std::fclose(out);
    }
    // path to load, and the text the warning must contain to say why. For the missing file that
    // text is its name.
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {engine::test::soundScratchDir() + "/missing.ogg", "missing.ogg"},
        {garbage, "garbage.mp3"},
        {engine::test::writeWav("three-channels.wav", wide), "more than two channels"},
        {engine::test::writeWav("empty.wav", empty), "no audio frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::pair<std::string, engine::CCLogLevel>> lines;
        // The hook records every message with the level in force. The previous hook is put back
        // right after the one call, so only that call's output is counted.
        engine::CCLogHook previous = engine::CCLogSetHook(
            [&lines](const char* message) { lines.emplace_back(message, engine::CCLogCurrentLevel()); });
        manager()->playBackgroundMusic(c.path, true);
        engine::CCLogSetHook(std::move(previous));
        // A failed load leaves the channel without a player.
        EXPECT_EQ(manager()->backgroundMusic()->audioSourcePlayer(), nullptr);
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
        // Exactly one line must be logged. If the count is wrong, the first line is printed to
        // help diagnose it.
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string() : lines[0].first);
        EXPECT_EQ(lines[0].second, engine::CCLogLevel::Warning) << lines[0].first;
        EXPECT_NE(lines[0].first.find("cannot be played"), std::string::npos) << lines[0].first;
        EXPECT_NE(lines[0].first.find(c.path), std::string::npos) << lines[0].first;
        EXPECT_NE(lines[0].first.find(c.why), std::string::npos) << lines[0].first;
    }
}

// A FIFO in place of the track is refused at once, as one warning saying what it is; loading it
// does not wait for a writer (the game would hang on its title screen).
TEST_F(CDAudioManagerTest, AFifoInPlaceOfTheMusicIsOneWarningAtOnce) {
    const std::string path = engine::test::soundScratchDir() + "/pipe.ogg";
    // The music channel is loaded directly, without the manager's playBackgroundMusic, so the
    // thread in the helper runs only the load.
    CDLongAudioSource* channel = manager()->backgroundMusic();
    std::vector<std::pair<std::string, engine::CCLogLevel>> lines;
    engine::CCLogHook previous = engine::CCLogSetHook(
        [&lines](const char* message) { lines.emplace_back(message, engine::CCLogCurrentLevel()); });
    // Loaded as playBackgroundMusic loads it, on a thread of its own so that a wait cannot hang the test.
    const bool atOnce = engine::test::returnsWithoutWaitingOnFifo(path, [&] { channel->load(path); });
    // The hook is restored and the pipe removed before any assertion, so a failing ASSERT leaves
    // neither behind.
    engine::CCLogSetHook(std::move(previous));
    std::remove(path.c_str());
    EXPECT_TRUE(atOnce);
    // A refused FIFO leaves no player, the same as the other unplayable files.
    EXPECT_EQ(channel->audioSourcePlayer(), nullptr);
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string() : lines[0].first);
    EXPECT_EQ(lines[0].second, engine::CCLogLevel::Warning) << lines[0].first;
    EXPECT_NE(lines[0].first.find("cannot be played"), std::string::npos) << lines[0].first;
    EXPECT_NE(lines[0].first.find("a FIFO"), std::string::npos) << lines[0].first;
}

// Derives from CCObject so that its member function can be cast to the manager's
// CompletionSelector type. calls counts end notifications.
struct CompletionListener : engine::CCObject {
    int calls = 0;
    void musicEnded() { ++calls; }
};

TEST_F(CDAudioManagerTest, TheCompletionListenerHearsTheEndOfMusicPlayedOnce) {
    auto* listener = new CompletionListener();
    manager()->setBackgroundMusicCompletionListener(
        listener, static_cast<CDAudioManager::CompletionSelector>(&CompletionListener::musicEnded));
    // A 0.15 s track without looping ends within a few frames. runFramesUntil drives frames until
    // the listener has been called once.
    manager()->playBackgroundMusic(tone("jingle.wav", 0.15), false);
    EXPECT_TRUE(runFramesUntil([&] { return listener->calls == 1; }));
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // Reference-counted, so it is released rather than deleted.
    listener->release();
}

}  // namespace
