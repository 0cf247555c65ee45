// A long-audio channel: one music file on the host's music player, with its own volume, mute and
// loop count. Channel 0 of the audio manager plays the background music.
#pragma once

#include <memory>
#include <string>

#include "CCObject.h"
#include "CDAudioInterruptProtocol.h"
#include "HostMusicPlayer.h"

namespace audio {

class CDLongAudioSource;

// Told about a channel's file; both operations are optional.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}
};

class CDLongAudioSource : public engine::CCObject,
                          public CDAudioInterruptProtocol,
                          private engine::host::MusicPlayerDelegate {
public:
    CDLongAudioSource() = default;
    ~CDLongAudioSource() override;
    bool init();

    // Loads the file; the file already loaded is only paused and rewound.
    void load(const std::string& filePath);
    // Only while enabled.
    void play();
    void stop();
    void pause();
    // Back to the start of the track.
    void rewind();
    // Plays on from where the track was paused, enabled or not.
    void resume();
    bool isPlaying();

    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() override { return enabled_; }
    // Disabling pauses and rewinds.
    void setEnabled(bool enabled) override;
    int numberOfLoops() const { return numberOfLoops_; }
    // -1 endless, 0 once.
    void setNumberOfLoops(int loops);

    // Null until a file opened.
    engine::host::MusicPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    CDLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool backgroundMusic) { backgroundMusic_ = backgroundMusic; }
    bool paused() const { return paused_; }
    // 0 until the first load, 1 after it (even when the file did not open).
    int state() const { return state_; }

    // Set by the audio manager when the application resigns while this channel plays.
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool systemPaused) { systemPaused_ = systemPaused; }
    double systemPauseLocation() const { return systemPauseLocation_; }
    void setSystemPauseLocation(double seconds) { systemPauseLocation_ = seconds; }

private:
    void musicPlayerDidFinishPlaying(engine::host::MusicPlayer* player, bool successfully) override;
    void musicPlayerBeginInterruption(engine::host::MusicPlayer* player) override;
    void musicPlayerEndInterruption(engine::host::MusicPlayer* player) override;

    std::unique_ptr<engine::host::MusicPlayer> audioSourcePlayer_;  // owned
    std::string audioSourceFilePath_;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    CDLongAudioSourceDelegate* delegate_ = nullptr;  // weak
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool systemPaused_ = false;
    double systemPauseLocation_ = 0.0;
    int state_ = 0;
};

}  // namespace audio
