// The audio session stand-in.
#include "HostAudioSession.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "HostMusicPlayer.h"

namespace engine::host {

const char* const kAudioSessionCategoryAmbient = "ambient";
const char* const kAudioSessionCategorySoloAmbient = "solo ambient";
const char* const kAudioSessionCategoryPlayback = "playback";
const char* const kAudioSessionCategoryPlayAndRecord = "play and record";

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

// Compared by contents with the four category constants; any other string leaves the category
// unchanged and returns false.
bool AudioSession::setCategory(const std::string& category) {
    if (category != kAudioSessionCategoryAmbient && category != kAudioSessionCategorySoloAmbient &&
        category != kAudioSessionCategoryPlayback && category != kAudioSessionCategoryPlayAndRecord)
        return false;
    category_ = category;
    return true;
}

// Every activation attempt is counted, failed ones too. Deactivating never fails and uses up none
// of the planned failures.
bool AudioSession::setActive(bool active) {
    if (active) {
        ++activationAttempts_;
        if (failingActivations_ > 0) {
            --failingActivations_;
            return false;
        }
    }
    active_ = active;
    return true;
}

// Without a hook the calling thread really sleeps.
void AudioSession::pauseBeforeRetry(double seconds) {
    if (retryPause_) {
        retryPause_(seconds);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

// A second registration is ignored, so an interruption tells each player once.
void AudioSession::addPlayer(MusicPlayer* player) {
    if (std::find(players_.begin(), players_.end(), player) == players_.end()) players_.push_back(player);
}

// Also dropped from the interrupted list, so that endInterruption never tells a player that has
// been destroyed.
void AudioSession::removePlayer(MusicPlayer* player) {
    players_.erase(std::remove(players_.begin(), players_.end(), player), players_.end());
    interruptedPlayers_.erase(std::remove(interruptedPlayers_.begin(), interruptedPlayers_.end(), player),
                              interruptedPlayers_.end());
}

// A nested begin is ignored. Only players playing now are recorded, so the end resumes just those.
void AudioSession::beginInterruption() {
    if (interrupted_) return;
    interrupted_ = true;
    active_ = false;
    interruptedPlayers_.clear();
    // A snapshot: a delegate may destroy players while being told.
    const std::vector<MusicPlayer*> players = players_;
    for (MusicPlayer* player : players) {
        // Skips players removed by an earlier callback in this loop.
        if (std::find(players_.begin(), players_.end(), player) == players_.end()) continue;
        if (!player->isPlaying()) continue;
        interruptedPlayers_.push_back(player);
        player->interruptionBegan();
    }
    if (delegate_) delegate_->beginInterruption();
}

// The session stays inactive afterwards, until setActive(true) is called again.
void AudioSession::endInterruption() {
    if (!interrupted_) return;
    interrupted_ = false;
    if (delegate_) delegate_->endInterruption();
    const std::vector<MusicPlayer*> players = interruptedPlayers_;
    interruptedPlayers_.clear();
    for (MusicPlayer* player : players) {
        if (std::find(players_.begin(), players_.end(), player) == players_.end()) continue;
        player->interruptionEnded();
    }
}

// The delegate and the registered players are left as they are.
void AudioSession::resetForTesting() {
    category_ = kAudioSessionCategorySoloAmbient;
    active_ = false;
    otherAudioPlaying_ = false;
    route_ = "Speaker";
    failingActivations_ = 0;
    activationAttempts_ = 0;
    interrupted_ = false;
    retryPause_ = nullptr;
    interruptedPlayers_.clear();
}

}  // namespace engine::host
