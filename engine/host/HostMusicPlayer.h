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
    // Opens the file (any format CDReadCompressedFile reads), reads its first second ahead so that
    // play starts at once, and starts its feeder thread. Null when it cannot be opened or decodes
    // to nothing, with the reason in *error when given; anything but a regular file (a FIFO would
    // wait for a writer) is refused at once. Nothing is logged: the caller says it, except when the
    // file is fine but no output device can be opened: the reason is then kNoOutputDevice, which
    // the host has said once for the run (al::acquireDevice), and no fault of the track.
    static std::unique_ptr<MusicPlayer> create(const std::string& path, std::string* error = nullptr);
    static const char* const kNoOutputDevice;
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool prepareToPlay();
    // Plays from the current time; true when the voice started, or starts as soon as the feeder
    // has read the sound at a place just set (no call here waits for the file).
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

    // Tests only: called on every player's feeder thread just before it reads its file, with no
    // lock held, so that a test can hold the read up as a slow disk would. Null for none.
    static void setFeederReadHookForTesting(void (*hook)());

private:
    struct Decoder;
    // One buffer on the voice's queue: where in the track its first frame lies, and its length.
    struct Queued {
        unsigned buffer;
        int64_t firstFrame;
        int64_t frames;
    };
    // One buffer's worth read from the file (its samples in samples_) and what the decoder found on
    // the way.
    struct Chunk {
        int64_t firstFrame = 0;
        int64_t frames = 0;
        int64_t nextFrame = 0;    // where the decoder stands after it
        int loopsLeft = 0;        // passes still to read after the one at nextFrame (-1: for ever)
        bool ended = false;       // the last frame to play is in it
        bool reachedEnd = false;  // the decoder met the end of the track (and went round, or ended)
        int64_t trackFrames = 0;  // the track's real length when the decoder met its end, else 0
    };

    MusicPlayer();
    bool open(const std::string& path, std::string* error);
    // The feeder thread: reads ahead while the track plays, and for the next play while it does not.
    void feed();
    // Reads the next buffer's worth with `lock` released, so the main thread never waits for the
    // disk, and queues it unless a stop, seek or new loop count came meanwhile.
    void readAhead(std::unique_lock<std::mutex>& lock, bool onFeeder);
    // The decoder's own: run by one thread at a time and never with mutex_ held (see decoder_).
    Chunk decode(int64_t from, int loopsLeft);
    bool seekDecoder(int64_t frame);
    // Everything below runs with mutex_ held and the music context current on the calling thread;
    // none of it reads the file.
    int reclaimLocked();
    void serviceLocked();
    void queueLocked(const Chunk& chunk);
    void flushLocked();
    void finishLocked();
    int64_t positionLocked() const;
    int sourceStateLocked() const;

    std::string path_;
    // Owned, and used without a lock by one thread at a time: by open before the feeder starts, by
    // the feeder alone while it runs (between releasing and retaking mutex_), and by the destructor
    // once the feeder has been joined; thread start and join order those uses. The main thread
    // never reads through it after open, so nothing closes or moves it under a read: stop, seek and
    // a new loop count only change the plan below, and a buffer read for an old plan is dropped.
    std::unique_ptr<Decoder> decoder_;
    int64_t decoderAt_ = 0;         // the frame the decoder gives next; -1 after a failed seek
    std::vector<float> decoded_;    // the decoder's output before conversion
    std::vector<int16_t> samples_;  // one buffer's worth of decoded samples
    // Set by open, then only read.
    int format_ = 0;  // OpenAL format of the decoded samples
    int frequency_ = 0;
    int channels_ = 0;
    bool ownsContext_ = false;  // holds one use of the shared music context
    unsigned source_ = 0;

    // Guarded by mutex_ between the main and feeder threads (the inline getters read only what the
    // main thread alone writes).
    int64_t trackFrames_ = 0;  // as the header states until the decoder reaches the end
    bool trackFramesKnown_ = false;
    std::vector<unsigned> freeBuffers_;  // owned OpenAL buffers off the queue
    std::deque<Queued> queued_;          // in the voice's queue order
    float volume_ = 1.0f;
    int numberOfLoops_ = 0;
    // The plan the feeder reads by: from decoderFrame_ with loopsLeft_ passes after the current one.
    // plan_ counts its changes other than the feeder's own progress, so that a buffer read for an
    // older plan is told apart when the feeder comes back with it.
    unsigned plan_ = 0;
    int64_t decoderFrame_ = 0;  // the next frame to read
    int loopsLeft_ = 0;         // passes still to read after the current one (-1: for ever)
    bool streamEnded_ = false;  // the last frame to play is read (no loop left)
    bool reachedEnd_ = false;   // what was read since the last flush met the end of the track
    bool playing_ = false;      // play was called and neither pause, stop nor the end came since
    int64_t startFrame_ = 0;    // where the queue begins after a flush (the next play's place)
    unsigned generation_ = 0;   // bumped by every play, so a stale end report gives up
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MusicPlayerDelegate* delegate_ = nullptr;  // weak

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::thread feeder_;
};

}  // namespace engine::host
