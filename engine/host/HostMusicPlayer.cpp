// The music player over an OpenAL context of its own on the shared output device, fed from the
// file by a thread of its own.
#include "HostMusicPlayer.h"

// The thread-local context calls are OpenAL-soft exports declared only on request.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "HostAudioSession.h"
#include "HostFiles.h"
#include "HostLog.h"
#include "HostMainQueue.h"
#include "HostOpenAL.h"

namespace engine::host {
namespace {

// The music's context, shared by every player: made with the first, destroyed with the last.
struct MusicContext {
    al::Device* device = nullptr;
    ALCcontext* context = nullptr;
    int users = 0;
};
MusicContext g_music;

// Null on success, else why the music cannot have its context.
const char* acquireMusicContext() {
    if (g_music.users == 0) {
        g_music.device = al::acquireDevice();
        if (!g_music.device) return MusicPlayer::kNoOutputDevice;
        g_music.context = reinterpret_cast<ALCcontext*>(al::createContext(g_music.device, 0));
        if (!g_music.context) {
            al::releaseDevice(g_music.device);
            g_music.device = nullptr;
            return "no OpenAL context on the output device";
        }
    }
    ++g_music.users;
    return nullptr;
}

void releaseMusicContext() {
    if (g_music.users == 0 || --g_music.users > 0) return;
    alcDestroyContext(g_music.context);
    al::releaseDevice(g_music.device);
    g_music = MusicContext{};
}

// Makes the music context current for this thread only, leaving the process-wide current context
// (the effects') untouched, and restores the thread's previous choice.
class MusicScope {
public:
    MusicScope() : previous_(alcGetThreadContext()) { alcSetThreadContext(g_music.context); }
    ~MusicScope() { alcSetThreadContext(previous_); }
    MusicScope(const MusicScope&) = delete;
    MusicScope& operator=(const MusicScope&) = delete;

private:
    ALCcontext* previous_;
};

// How much is decoded ahead of what is heard: six buffers of 8192 frames, about 1.1 s at 44.1 kHz
// (192 KiB of 16-bit stereo) whatever the length of the track. The feeder looks every 20 ms, so
// each buffer is refilled long before the queue could run dry.
constexpr int kQueueBuffers = 6;
constexpr int64_t kBufferFrames = 8192;
constexpr auto kFeedPeriod = std::chrono::milliseconds(20);

std::atomic<void (*)()> g_feederReadHook{nullptr};

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

// libsndfile's handle over a descriptor that stays ours: closed after the handle, whatever the
// library does with descriptors it was handed.
struct MusicPlayer::Decoder {
    explicit Decoder(int descriptor) : fd(descriptor) {}
    ~Decoder() {
        file.reset();
        ::close(fd);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int fd;
    std::unique_ptr<SNDFILE, SndfileCloser> file;
    SF_INFO info{};
};

const char* const MusicPlayer::kNoOutputDevice = "no audio output device";

MusicPlayer::MusicPlayer() = default;

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::string& path, std::string* error) {
    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    if (!player->open(path, error)) return nullptr;
    return player;
}

bool MusicPlayer::open(const std::string& path, std::string* error) {
    path_ = path;
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string problem;
    const int fd = openRegularFile(path, problem);
    if (fd < 0) return fail("cannot decode '" + path + "': " + problem);
    auto decoder = std::make_unique<Decoder>(fd);
    decoder->file.reset(sf_open_fd(fd, SFM_READ, &decoder->info, SF_FALSE));
    if (!decoder->file) return fail("cannot decode '" + path + "': " + sf_strerror(nullptr));
    const SF_INFO& info = decoder->info;
    if (info.channels < 1 || info.channels > 2) return fail("cannot decode '" + path + "': more than two channels");
    if (info.samplerate <= 0 || info.frames <= 0) return fail("cannot decode '" + path + "': no audio frames");
    channels_ = info.channels;
    frequency_ = info.samplerate;
    format_ = channels_ == 2 ? al::kFormatStereo16 : al::kFormatMono16;
    trackFrames_ = info.frames;
    decoder_ = std::move(decoder);
    decoded_.resize(static_cast<size_t>(kBufferFrames) * channels_);
    samples_.resize(decoded_.size());
    // The header only claims a length: a file must give sound before it counts as playable.
    if (sf_readf_float(decoder_->file.get(), decoded_.data(), kBufferFrames) <= 0)
        return fail("cannot decode '" + path + "': no audio frames");
    if (!seekDecoder(0)) return fail("cannot decode '" + path + "': it cannot be read from its start again");

    if (const char* why = acquireMusicContext()) return fail(why);
    ownsContext_ = true;
    AudioSession::shared().addPlayer(this);
    MusicScope scope;
    alGetError();
    ALuint buffers[kQueueBuffers] = {};
    alGenBuffers(kQueueBuffers, buffers);
    if (alGetError() == AL_NO_ERROR) freeBuffers_.assign(buffers, buffers + kQueueBuffers);
    alGenSources(1, &source_);
    // Music sits on the listener: no distance, no pan.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source_, AL_GAIN, volume_);
    const ALenum failure = alGetError();
    if (failure != AL_NO_ERROR || freeBuffers_.empty()) {
        return fail("OpenAL error " + std::to_string(failure) + " while setting up '" + path + "'");
    }
    {
        // The first play starts from what is read here, at once; the feeder does all later reads.
        // No feeder runs yet: the lock only keeps the rule that its fields are touched under it.
        std::unique_lock<std::mutex> lock(mutex_);
        while (!freeBuffers_.empty() && !streamEnded_) readAhead(lock, false);
    }
    ALCcontext* context = g_music.context;
    feeder_ = std::thread([this, context] {
        // This thread only ever speaks to the music's context.
        alcSetThreadContext(context);
        feed();
        alcSetThreadContext(nullptr);
    });
    return true;
}

MusicPlayer::~MusicPlayer() {
    if (feeder_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        // A read in progress ends first: the decoder goes with the members, after the join.
        feeder_.join();
    }
    alive_.reset();
    if (!ownsContext_) return;
    AudioSession::shared().removePlayer(this);
    {
        MusicScope scope;
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
        for (const Queued& queued : queued_) freeBuffers_.push_back(queued.buffer);
        if (!freeBuffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(freeBuffers_.size()), freeBuffers_.data());
        alGetError();
    }
    releaseMusicContext();
}

void MusicPlayer::feed() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (playing_) serviceLocked();
        if (!freeBuffers_.empty() && !streamEnded_) {
            readAhead(lock, true);
        } else if (playing_) {
            wake_.wait_for(lock, kFeedPeriod);
        } else {
            wake_.wait(lock, [this] { return quit_ || playing_ || (!freeBuffers_.empty() && !streamEnded_); });
        }
    }
}

void MusicPlayer::readAhead(std::unique_lock<std::mutex>& lock, bool onFeeder) {
    const unsigned plan = plan_;
    const int64_t from = decoderFrame_;
    const int loopsLeft = loopsLeft_;
    lock.unlock();
    if (onFeeder) {
        if (auto hook = g_feederReadHook.load()) hook();
    }
    const Chunk chunk = decode(from, loopsLeft);
    lock.lock();
    // The length is the file's, whatever happened to the plan meanwhile.
    if (chunk.trackFrames > 0) {
        trackFrames_ = chunk.trackFrames;
        trackFramesKnown_ = true;
    }
    // A stop, seek or new loop count came while the file was read: the chunk belongs to the old
    // plan, and the next read starts from the new one (the decoder seeks there).
    if (plan == plan_) queueLocked(chunk);
}

MusicPlayer::Chunk MusicPlayer::decode(int64_t from, int loopsLeft) {
    Chunk chunk;
    chunk.loopsLeft = loopsLeft;
    // The decoder stands where the last chunk ended unless a chunk was dropped or the place changed.
    // A place past what the file really holds (its header claimed more) starts at the top.
    if (decoderAt_ != from && !seekDecoder(from) && !seekDecoder(0)) {
        chunk.firstFrame = chunk.nextFrame = from;
        chunk.ended = chunk.reachedEnd = true;
        return chunk;
    }
    chunk.firstFrame = decoderAt_;
    int64_t filled = 0;
    while (filled < kBufferFrames) {
        const sf_count_t n = sf_readf_float(decoder_->file.get(), decoded_.data(), kBufferFrames - filled);
        if (n > 0) {
            const size_t count = static_cast<size_t>(n) * channels_;
            int16_t* out = samples_.data() + static_cast<size_t>(filled) * channels_;
            for (size_t i = 0; i < count; ++i) {
                // Scaled by 32768 so that 16-bit sources come back exactly.
                out[i] = static_cast<int16_t>(std::clamp(std::lrint(decoded_[i] * 32768.0f), -32768L, 32767L));
            }
            filled += n;
            decoderAt_ += n;
            continue;
        }
        // The end of the track, or a decoding error, which ends it where it stands. Now its real
        // length is known, whatever the header claimed.
        const int64_t end = decoderAt_;
        chunk.reachedEnd = true;
        if (end > 0) chunk.trackFrames = end;
        // Looping goes back to the start; a track with nothing from its start cannot loop.
        if (chunk.loopsLeft == 0 || end == 0 || !seekDecoder(0)) {
            chunk.frames = filled;
            chunk.nextFrame = end;
            chunk.ended = true;
            return chunk;
        }
        if (chunk.loopsLeft > 0) --chunk.loopsLeft;
    }
    chunk.frames = filled;
    chunk.nextFrame = decoderAt_;
    return chunk;
}

bool MusicPlayer::seekDecoder(int64_t frame) {
    if (sf_seek(decoder_->file.get(), frame, SEEK_SET) != frame) {
        decoderAt_ = -1;  // unknown: the next read seeks first
        return false;
    }
    decoderAt_ = frame;
    return true;
}

int MusicPlayer::sourceStateLocked() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state;
}

int MusicPlayer::reclaimLocked() {
    // The state first: a voice found stopped has played every buffer counted just after.
    const int state = sourceStateLocked();
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !queued_.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        freeBuffers_.push_back(queued_.front().buffer);
        queued_.pop_front();
    }
    return state;
}

void MusicPlayer::serviceLocked() {
    if (reclaimLocked() == AL_PLAYING) return;
    // The voice ran dry before the feeder came back (a busy machine): it plays on from what is
    // queued now. With nothing left to queue, the track is over; otherwise the feeder starts it
    // when its next read is queued.
    if (!queued_.empty()) {
        alSourcePlay(source_);
    } else if (streamEnded_) {
        finishLocked();
    }
}

void MusicPlayer::queueLocked(const Chunk& chunk) {
    decoderFrame_ = chunk.nextFrame;
    loopsLeft_ = chunk.loopsLeft;
    streamEnded_ = chunk.ended;
    reachedEnd_ = reachedEnd_ || chunk.reachedEnd;
    if (chunk.frames == 0 || freeBuffers_.empty()) return;
    // What the voice played since the last look goes back first: a voice that stopped would
    // otherwise play it again when it starts.
    const int state = reclaimLocked();
    const ALuint buffer = freeBuffers_.back();
    alBufferData(buffer, format_, samples_.data(), static_cast<ALsizei>(chunk.frames * channels_ * sizeof(int16_t)),
                 frequency_);
    alSourceQueueBuffers(source_, 1, &buffer);
    freeBuffers_.pop_back();
    queued_.push_back({buffer, chunk.firstFrame, chunk.frames});
    // A voice waiting for its first buffer at a new place, or one that ran dry, starts now.
    if (playing_ && state != AL_PLAYING) alSourcePlay(source_);
}

void MusicPlayer::flushLocked() {
    // Rewound, the voice stops and is back in its initial state, where the buffers queued next
    // count as unplayed until it starts (a stopped voice would count them all as played).
    alSourceRewind(source_);
    alSourcei(source_, AL_BUFFER, 0);
    for (const Queued& queued : queued_) freeBuffers_.push_back(queued.buffer);
    queued_.clear();
    // A new plan: the feeder reads from startFrame_, with every loop ahead of it.
    ++plan_;
    decoderFrame_ = startFrame_;
    loopsLeft_ = numberOfLoops_;
    streamEnded_ = false;
    reachedEnd_ = false;
}

void MusicPlayer::finishLocked() {
    playing_ = false;
    startFrame_ = 0;
    flushLocked();
    std::weak_ptr<bool> alive = alive_;
    const unsigned generation = generation_;
    postToMainQueue([this, alive, generation] {
        if (!alive.lock()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation != generation_ || playing_) return;
        }
        if (delegate_) delegate_->musicPlayerDidFinishPlaying(this, true);
    });
}

int64_t MusicPlayer::positionLocked() const {
    if (queued_.empty()) return playing_ ? decoderFrame_ : startFrame_;
    // The voice's offset counts from the first buffer still on its queue.
    const Queued& last = queued_.back();
    int64_t frame = last.firstFrame + last.frames;
    if (sourceStateLocked() != AL_STOPPED) {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        int64_t left = offset;
        for (const Queued& queued : queued_) {
            if (left < queued.frames) {
                frame = queued.firstFrame + left;
                break;
            }
            left -= queued.frames;
        }
    }
    // A buffer decoded across the end of a looping track runs on into its next pass.
    return trackFramesKnown_ && trackFrames_ > 0 && frame >= trackFrames_ ? frame % trackFrames_ : frame;
}

bool MusicPlayer::prepareToPlay() {
    return source_ != 0;
}

bool MusicPlayer::play() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!source_) return false;
    MusicScope scope;
    alGetError();
    if (playing_) {
        serviceLocked();
        if (playing_) return true;  // else the track had just ended: it starts over
    }
    // A paused voice goes on; one not started plays what was read ahead for it from startFrame_,
    // or, when the feeder is still reading at a place just set, is started by the feeder.
    if (!queued_.empty()) alSourcePlay(source_);
    if (alGetError() != AL_NO_ERROR) return false;
    playing_ = true;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    return true;
}

void MusicPlayer::pause() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!source_ || !playing_) return;
        MusicScope scope;
        if (sourceStateLocked() == AL_PLAYING) {
            alSourcePause(source_);
        } else {
            // The voice ran dry, waits for its first buffer, or the track just ended: keep the
            // place, the next play starts there.
            startFrame_ = positionLocked();
            flushLocked();
        }
        playing_ = false;
    }
    wake_.notify_all();
}

void MusicPlayer::stop() {
    pause();
}

bool MusicPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_ || !playing_) return false;
    MusicScope scope;
    // A voice that ran dry before the feeder came back still counts as playing; one that played the
    // last of the track does not.
    return sourceStateLocked() == AL_PLAYING || !streamEnded_;
}

double MusicPlayer::duration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frequency_ > 0 ? static_cast<double>(trackFrames_) / frequency_ : 0.0;
}

double MusicPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return 0.0;
    MusicScope scope;
    return static_cast<double>(positionLocked()) / frequency_;
}

void MusicPlayer::setCurrentTime(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!source_) return;
        const double length = static_cast<double>(trackFrames_) / frequency_;
        const double time = std::clamp(seconds, 0.0, length);
        MusicScope scope;
        // What is queued belongs to the old place: the feeder reads on from the new one and, when
        // playing, starts the voice there.
        startFrame_ = std::min(static_cast<int64_t>(std::llround(time * frequency_)), trackFrames_);
        flushLocked();
        alGetError();
    }
    wake_.notify_all();
}

void MusicPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!source_) return;
    MusicScope scope;
    alSourcef(source_, AL_GAIN, volume_);
}

void MusicPlayer::setNumberOfLoops(int loops) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        numberOfLoops_ = loops < 0 ? -1 : loops;
        MusicScope scope;
        if (!playing_ && reachedEnd_ && sourceStateLocked() == AL_INITIAL) {
            // What was read ahead for the next play went round, or stopped at, the end by the old
            // count: it is read again by the new one.
            flushLocked();
        } else {
            // Counted from the pass being read; a track whose last pass is already read plays on
            // when loops are added (the decoder stands at the end and goes back to the start). A
            // chunk being read now went by the old count and is read again.
            loopsLeft_ = numberOfLoops_;
            if (numberOfLoops_ != 0) streamEnded_ = false;
            ++plan_;
        }
    }
    wake_.notify_all();
}

void MusicPlayer::setFeederReadHookForTesting(void (*hook)()) {
    g_feederReadHook = hook;
}

void MusicPlayer::interruptionBegan() {
    pause();
    if (delegate_) delegate_->musicPlayerBeginInterruption(this);
}

void MusicPlayer::interruptionEnded() {
    if (delegate_) delegate_->musicPlayerEndInterruption(this);
}

}  // namespace engine::host
