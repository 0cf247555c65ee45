// The music channel's player: one sound file decoded whole and played on an OpenAL voice in a
// context of its own, so that its volume and its mute never mix with the effects' listener gain.
// It behaves like a phone's media player: stop keeps the position, rewinding is setting the time
// to 0, the end of a track is reported on the main queue, interruptions pause it.
#pragma once

#include <memory>
#include <string>

#include "HostAudioFile.h"

namespace engine::host {

class MusicPlayer;

// Told on the main thread; not owned by the player.
class MusicPlayerDelegate {
public:
    virtual ~MusicPlayerDelegate() = default;
    virtual void musicPlayerDidFinishPlaying(MusicPlayer* player, bool successfully) = 0;
    virtual void musicPlayerBeginInterruption(MusicPlayer* player) = 0;
    virtual void musicPlayerEndInterruption(MusicPlayer* player) = 0;
};

class MusicPlayer {
public:
    // Decodes the file (any format CDReadCompressedFile reads). Null when it cannot be opened,
    // with the reason in *error when given.
    static std::unique_ptr<MusicPlayer> create(const std::string& path, std::string* error = nullptr);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool prepareToPlay();
    // Plays from the current time; true when the voice started.
    bool play();
    void pause();
    // Stops playing; the current time is kept, as pause does.
    void stop();
    bool isPlaying() const;

    // Seconds into the track (within one pass of a looping track).
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const { return duration_; }

    // 0.0 to 1.0, on this player's voice only.
    float volume() const { return volume_; }
    void setVolume(float volume);
    // -1 loops for ever, 0 plays once, n plays n + 1 times.
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops);

    const std::string& path() const { return path_; }
    void setDelegate(MusicPlayerDelegate* delegate) { delegate_ = delegate; }
    MusicPlayerDelegate* delegate() const { return delegate_; }

    // Called by the audio session.
    void interruptionBegan();
    void interruptionEnded();

private:
    MusicPlayer() = default;
    bool open(const std::string& path, std::string* error);
    void queueForLoops();
    void watchForEnd();
    void checkForEnd(unsigned generation);

    std::string path_;
    PcmData pcm_;
    double duration_ = 0.0;
    bool ownsContext_ = false;  // holds one use of the shared music context
    unsigned source_ = 0;
    unsigned buffer_ = 0;
    int queuedPasses_ = 0;  // copies of the buffer on the voice's queue
    float volume_ = 1.0f;
    int numberOfLoops_ = 0;
    bool playing_ = false;     // play was called and neither pause, stop nor the end came since
    double startTime_ = 0.0;   // where the next play starts while the voice is stopped
    unsigned generation_ = 0;  // bumped by every play, so a stale end check gives up
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MusicPlayerDelegate* delegate_ = nullptr;  // weak
};

}  // namespace engine::host
