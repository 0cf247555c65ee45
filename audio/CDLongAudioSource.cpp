// A music channel over the host's music player.
#include "CDLongAudioSource.h"

#include "CDAudioManager.h"
#include "CDUtilities.h"
#include "HostLog.h"

namespace audio {

// Detaches this source from the player before the unique_ptr destroys the player.
CDLongAudioSource::~CDLongAudioSource() {
    if (audioSourcePlayer_) audioSourcePlayer_->setDelegate(nullptr);
}

// Resets playback flags and volume but leaves the loop count, delegate and file path as they were.
bool CDLongAudioSource::init() {
    state_ = 0;
    volume_ = 1.0f;
    mute_ = false;
    enabled_ = true;
    paused_ = false;
    return true;
}

void CDLongAudioSource::load(const std::string& filePath) {
    // The shortcut needs an earlier load (state 1), so the first load of a file always makes a
    // player.
    if (state_ == 1 && filePath == audioSourceFilePath_) {
        // The same track: no new player, back to its start.
        if (audioSourcePlayer_) {
            audioSourcePlayer_->pause();
            audioSourcePlayer_->setCurrentTime(0.0);
        }
    } else {
        // The old player is destroyed before the new one opens, so a failed open leaves the
        // channel with no player while the new path is still recorded.
        audioSourcePlayer_.reset();
        audioSourceFilePath_ = filePath;
        std::string error;
        audioSourcePlayer_ = engine::host::MusicPlayer::create(CDUtilities::fullPathFromRelativePath(filePath), &error);
        if (audioSourcePlayer_) {
            audioSourcePlayer_->prepareToPlay();
            audioSourcePlayer_->setDelegate(this);
            // The delegate hears of a file change only when a player actually opened.
            if (delegate_) delegate_->cdAudioSourceFileDidChange(this);
        } else if (error != engine::host::MusicPlayer::kNoOutputDevice) {
            // A machine without a sound device heard that once; its tracks are not each at fault.
            engine::host::hostWarning("audio: music '%s' cannot be played (%s); the channel stays silent",
                                      filePath.c_str(), error.c_str());
        }
    }
    // Volume and loop count are applied to every player, reused or new, so values set before the
    // load take effect here.
    if (audioSourcePlayer_) {
        // A muted channel keeps its player silent whatever file it loads.
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    // Set even when the open failed; isPlaying then stays false through the null player.
    state_ = 1;
}

// Playing clears both pause flags.
void CDLongAudioSource::play() {
    if (!enabled_) return;
    systemPaused_ = false;
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

void CDLongAudioSource::stop() {
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->stop();
}

void CDLongAudioSource::pause() {
    paused_ = true;
    if (audioSourcePlayer_) audioSourcePlayer_->pause();
}

// Clears paused_, so a track that was paused and then rewound no longer counts as paused.
void CDLongAudioSource::rewind() {
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->setCurrentTime(0.0);
}

void CDLongAudioSource::resume() {
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

bool CDLongAudioSource::isPlaying() {
    return state_ == 1 && audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

// The volume is stored even while muted or before a load; load and unmuting apply it later.
void CDLongAudioSource::setVolume(float volume) {
    volume_ = volume;
    if (state_ == 1 && !mute_ && audioSourcePlayer_) audioSourcePlayer_->setVolume(volume);
}

// Unmuting restores the stored volume: volume 0.4, muted, then unmuted gives the player 0.4 again.
void CDLongAudioSource::setMute(bool mute) {
    if (mute == mute_) return;
    if (audioSourcePlayer_) audioSourcePlayer_->setVolume(mute ? 0.0f : volume_);
    mute_ = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling pauses and then rewinds, so paused_ ends false and the track waits at its start;
    // enabling again does not start playback.
    if (!enabled) {
        pause();
        rewind();
    }
}

// Stored as well, so the next load applies it to the new player.
void CDLongAudioSource::setNumberOfLoops(int loops) {
    if (audioSourcePlayer_) audioSourcePlayer_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

// Forwarded whether or not the track finished successfully.
void CDLongAudioSource::musicPlayerDidFinishPlaying(engine::host::MusicPlayer*, bool) {
    if (delegate_) delegate_->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::musicPlayerBeginInterruption(engine::host::MusicPlayer*) {}

// The player is started directly rather than through play(), so enabled_ and the pause flags are
// not consulted; channels other than the background music always play on here.
void CDLongAudioSource::musicPlayerEndInterruption(engine::host::MusicPlayer*) {
    // The background music stays silent while the manager will not play music.
    if (backgroundMusic_) {
        // The state is checked first because sharedManager would make a manager if none exists.
        const bool managerUp = CDAudioManager::sharedManagerState() == CDAudioManager::kStateInitialised;
        if (!managerUp || !CDAudioManager::sharedManager()->willPlayBackgroundMusic()) return;
    }
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

}  // namespace audio
