// The music channel's player: one sound file played from the file as it goes, through a short
// queue of OpenAL buffers on a voice in a context of its own, so that a track of any length takes
// the same little memory and its volume and mute never mix with the effects' listener gain.
// It behaves like a phone's media player: stop keeps the position, rewinding is setting the time
// to 0, the end of a track is reported on the main queue, interruptions pause it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // Opens the file (any format CDReadCompressedFile reads) and starts its feeder thread. Null
    // when it cannot be opened or decodes to nothing, with the reason in *error when given.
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
    // The length the file's header states, corrected to what was decoded once the decoder has
    // reached the end of the track.
    double duration() const;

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
    struct Decoder;
    // One buffer on the voice's queue: where in the track its first frame lies, and its length.
    struct Queued {
        unsigned buffer;
        int64_t firstFrame;
        int64_t frames;
    };

    MusicPlayer();
    bool open(const std::string& path, std::string* error);
    // The feeder thread: refills the queue while the track plays.
    void feed();
    // Everything below runs with mutex_ held and the music context current on the calling thread.
    void serviceLocked();
    void fillLocked();
    int64_t decodeLocked(int64_t maxFrames);
    bool seekDecoderLocked(int64_t frame);
    bool startLocked();
    void flushLocked();
    void finishLocked();
    int64_t positionLocked() const;
    int sourceStateLocked() const;

    std::string path_;
    std::unique_ptr<Decoder> decoder_;  // owned; read only with mutex_ held
    int format_ = 0;                    // OpenAL format of the decoded samples
    int frequency_ = 0;
    int channels_ = 0;
    int64_t trackFrames_ = 0;  // as the header states until the decoder reaches the end
    bool trackFramesKnown_ = false;
    bool ownsContext_ = false;  // holds one use of the shared music context
    unsigned source_ = 0;
    std::vector<unsigned> freeBuffers_;  // owned OpenAL buffers off the queue
    std::deque<Queued> queued_;          // in the voice's queue order
    std::vector<int16_t> samples_;       // one buffer's worth of decoded samples
    std::vector<float> decoded_;         // the decoder's output before conversion
    float volume_ = 1.0f;
    int numberOfLoops_ = 0;
    int loopsLeft_ = 0;         // passes still to decode after the current one (-1: for ever)
    int64_t decoderFrame_ = 0;  // the next frame the decoder gives
    bool streamEnded_ = false;  // the last frame to play is decoded (no loop left)
    bool playing_ = false;      // play was called and neither pause, stop nor the end came since
    int64_t startFrame_ = 0;    // where the next play starts while the voice is stopped
    unsigned generation_ = 0;   // bumped by every play, so a stale end report gives up
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MusicPlayerDelegate* delegate_ = nullptr;  // weak

    // Guards the fields above between the main and feeder threads (the inline getters read only
    // what the main thread alone writes).
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::thread feeder_;
};

}  // namespace engine::host
