// The process's audio session: the category the game asks for, activation, whether another
// program's audio is playing, the output route, and interruptions (a call, an alarm). On Linux
// nothing outside the process interrupts us, so the outside world is played by test hooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine::host {

class MusicPlayer;

// Categories: how our audio mixes with other programs'.
extern const char* const kAudioSessionCategoryAmbient;      // mixes with others, no music of ours
extern const char* const kAudioSessionCategorySoloAmbient;  // silences others
extern const char* const kAudioSessionCategoryPlayback;
extern const char* const kAudioSessionCategoryPlayAndRecord;

// Told of interruptions, on the main thread.
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class AudioSession {
public:
    static AudioSession& shared();

    bool setCategory(const std::string& category);
    const std::string& category() const { return category_; }
    bool setActive(bool active);
    bool isActive() const { return active_; }
    bool isOtherAudioPlaying() const { return otherAudioPlaying_; }
    // Empty when there is no output route (the device counts as muted).
    const std::string& currentRoute() const { return route_; }

    // Not owned; null detaches.
    void setDelegate(AudioSessionDelegate* delegate) { delegate_ = delegate; }
    AudioSessionDelegate* delegate() const { return delegate_; }

    // Waits before another activation attempt; tests replace the wait to keep time virtual.
    void pauseBeforeRetry(double seconds);

    // Music players register themselves so that an interruption pauses them.
    void addPlayer(MusicPlayer* player);
    void removePlayer(MusicPlayer* player);

    // Test hooks: the world outside the process.
    void setOtherAudioPlaying(bool playing) { otherAudioPlaying_ = playing; }
    void setCurrentRoute(const std::string& route) { route_ = route; }
    // The next `count` activations fail.
    void failNextActivations(int count) { failingActivations_ = count; }
    void setRetryPause(std::function<void(double)> pause) { retryPause_ = std::move(pause); }
    int activationAttempts() const { return activationAttempts_; }
    // An interruption begins: playing music players are paused and told, then the delegate.
    void beginInterruption();
    // It ends: the delegate is told, then the players that the interruption paused.
    void endInterruption();
    bool isInterrupted() const { return interrupted_; }
    // Back to the state of a fresh process (players stay registered).
    void resetForTesting();

private:
    AudioSession() = default;

    std::string category_ = kAudioSessionCategorySoloAmbient;
    bool active_ = false;
    bool otherAudioPlaying_ = false;
    std::string route_ = "Speaker";
    AudioSessionDelegate* delegate_ = nullptr;  // weak
    int failingActivations_ = 0;
    int activationAttempts_ = 0;
    bool interrupted_ = false;
    std::function<void(double)> retryPause_;
    std::vector<MusicPlayer*> players_;  // weak: each removes itself when destroyed
    std::vector<MusicPlayer*> interruptedPlayers_;
};

}  // namespace engine::host
