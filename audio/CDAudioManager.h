// The audio singleton under the facade: it picks the audio-session category from a mode, owns the
// sound engine and two long-audio channels (channel 0 plays the background music), and brings
// sound back after interruptions.
#pragma once

#include <string>

#include "CCObject.h"
#include "CDAudioInterruptProtocol.h"
#include "CDLongAudioSource.h"
#include "HostAudioSession.h"

namespace audio {

class CDSoundEngine;

// Posted when the shared manager has been made.
extern const char* const kCDN_AudioManagerInitialised;

// Application notifications observed after setResignBehavior with autoHandle.
extern const char* const kCDApplicationWillResignActive;
extern const char* const kCDApplicationDidBecomeActive;
extern const char* const kCDApplicationWillTerminate;

// Modes: which session category the manager asks for.
enum CDAudioManagerMode {
    kCDModeEffectsOnly = 0,            // ambient; no music of ours
    kCDModeEffectsAndMusic = 1,        // solo ambient
    kCDModeMusicUnlessOtherAudio = 2,  // solo ambient, or ambient without our music when other audio plays
    kCDModePlayback = 3,               // playback
    kCDModePlayAndRecord = 4,          // play and record
};

// What resigning the application does to the channels.
enum CDResignBehavior {
    kCDResignDoNothing = 0,
    kCDResignPauseAndResume = 1,  // pause the playing channels and play them on again
    kCDResignStop = 2,            // stop every channel
};

class CDAudioManager : public engine::CCObject,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       private engine::host::AudioSessionDelegate {
public:
    using CompletionSelector = void (engine::CCObject::*)();

    static constexpr int kStateUninitialised = 0;
    static constexpr int kStateInitialising = 1;
    static constexpr int kStateInitialised = 2;
    static constexpr int kBackgroundMusicChannel = 0;
    static constexpr int kChannelCount = 2;

    // The manager, made on the first call with the configured mode (2 unless configure ran).
    static CDAudioManager* sharedManager();
    // The mode of a manager not yet made.
    static void configure(int mode);
    static int sharedManagerState();
    // Makes the manager on a background thread (only while none exists or is being made).
    static void initAsynchronously(int mode);
    // Releases the manager; the next sharedManager makes a new one.
    static void end();

    CDAudioManager() = default;
    ~CDAudioManager() override;
    bool init(int mode);

    void setMode(int mode);
    bool isOtherAudioPlaying();
    bool isDeviceMuted();
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);

    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    CDSoundEngine* soundEngine() const { return soundEngine_; }
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    int mode() const { return _mode; }

    bool mute() override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabled) override;

    void preloadBackgroundMusic(const std::string& filePath);
    // Loads the file on channel 0 (the same file restarts from its beginning) and plays it when
    // music may play and the manager is not muted.
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    // Only a paused track, and only when music may play and the manager is not muted.
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying();

    // Called when the background music ends (listener retained by no one: weak).
    void setBackgroundMusicCompletionListener(engine::CCObject* listener, CompletionSelector selector);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // The session's interruption callbacks.
    void audioSessionInterrupted();
    void audioSessionResumed();
    // An OpenAL call failed without a current context: during an interruption, end it.
    void badAlContextHandler();

    bool interrupted() const { return _interrupted; }
    bool audioSessionActive() const { return _audioSessionActive; }

private:
    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }

    CDSoundEngine* soundEngine_ = nullptr;                       // owned (retained)
    CDLongAudioSource* backgroundMusic_ = nullptr;               // weak: channel 0 of audioSourceChannels
    CDLongAudioSource* audioSourceChannels[kChannelCount] = {};  // owned (retained)
    std::string _audioSessionCategory;
    int _mode = kCDModeMusicUnlessOtherAudio;
    engine::CCObject* backgroundMusicCompletionListener = nullptr;  // weak
    CompletionSelector backgroundMusicCompletionSelector = nullptr;
    bool willPlayBackgroundMusic_ = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool enabled_ = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kCDResignDoNothing;
};

}  // namespace audio
