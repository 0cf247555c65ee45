// The music player over an OpenAL context of its own on the shared output device, fed from the
// file by a thread of its own.
#include "HostMusicPlayer.h"

// The thread-local context calls are OpenAL-soft exports declared only on request.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "HostAudioSession.h"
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

bool acquireMusicContext() {
    if (g_music.users == 0) {
        g_music.device = al::acquireDevice();
        if (!g_music.device) return false;
        g_music.context = reinterpret_cast<ALCcontext*>(al::createContext(g_music.device, 0));
        if (!g_music.context) {
            al::releaseDevice(g_music.device);
            g_music.device = nullptr;
            return false;
        }
    }
    ++g_music.users;
    return true;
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

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

struct MusicPlayer::Decoder {
    std::unique_ptr<SNDFILE, SndfileCloser> file;
    SF_INFO info{};
};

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
    auto decoder = std::make_unique<Decoder>();
    decoder->file.reset(sf_open(path.c_str(), SFM_READ, &decoder->info));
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
    if (!seekDecoderLocked(0)) return fail("cannot decode '" + path + "': it cannot be read from its start again");

    if (!acquireMusicContext()) return fail("no audio output device");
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
        if (playing_) {
            serviceLocked();
            wake_.wait_for(lock, kFeedPeriod);
        } else {
            wake_.wait(lock, [this] { return quit_ || playing_; });
        }
    }
}

int MusicPlayer::sourceStateLocked() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state;
}

void MusicPlayer::serviceLocked() {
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
    fillLocked();
    if (state == AL_PLAYING) return;
    // The voice ran dry before the feeder came back (a busy machine): it plays on from what is
    // queued now. With nothing left to queue, the track is over.
    if (!queued_.empty()) {
        alSourcePlay(source_);
    } else if (streamEnded_) {
        finishLocked();
    }
}

void MusicPlayer::fillLocked() {
    while (!freeBuffers_.empty() && !streamEnded_) {
        const int64_t first = decoderFrame_;
        const int64_t frames = decodeLocked(kBufferFrames);
        if (frames == 0) break;
        const ALuint buffer = freeBuffers_.back();
        alBufferData(buffer, format_, samples_.data(), static_cast<ALsizei>(frames * channels_ * sizeof(int16_t)),
                     frequency_);
        alSourceQueueBuffers(source_, 1, &buffer);
        freeBuffers_.pop_back();
        queued_.push_back({buffer, first, frames});
    }
}

int64_t MusicPlayer::decodeLocked(int64_t maxFrames) {
    int64_t filled = 0;
    while (filled < maxFrames && !streamEnded_) {
        const sf_count_t n = sf_readf_float(decoder_->file.get(), decoded_.data(), maxFrames - filled);
        if (n > 0) {
            const size_t count = static_cast<size_t>(n) * channels_;
            int16_t* out = samples_.data() + static_cast<size_t>(filled) * channels_;
            for (size_t i = 0; i < count; ++i) {
                // Scaled by 32768 so that 16-bit sources come back exactly.
                out[i] = static_cast<int16_t>(std::clamp(std::lrint(decoded_[i] * 32768.0f), -32768L, 32767L));
            }
            filled += n;
            decoderFrame_ += n;
            continue;
        }
        // The end of the track, or a decoding error, which ends it where it stands. Now its real
        // length is known, whatever the header claimed.
        if (decoderFrame_ > 0) {
            trackFrames_ = decoderFrame_;
            trackFramesKnown_ = true;
        }
        // Looping goes back to the start; a track with nothing from its start cannot loop.
        if (loopsLeft_ == 0 || decoderFrame_ == 0 || !seekDecoderLocked(0)) {
            streamEnded_ = true;
            break;
        }
        if (loopsLeft_ > 0) --loopsLeft_;
    }
    return filled;
}

bool MusicPlayer::seekDecoderLocked(int64_t frame) {
    if (sf_seek(decoder_->file.get(), frame, SEEK_SET) != frame) return false;
    decoderFrame_ = frame;
    return true;
}

bool MusicPlayer::startLocked() {
    loopsLeft_ = numberOfLoops_;
    streamEnded_ = false;
    // A position past what the file really holds (its header claimed more) starts at the top.
    if (!seekDecoderLocked(startFrame_) && !seekDecoderLocked(0)) return false;
    fillLocked();
    // Nothing to queue (the start was the very end): the feeder reports the end at once.
    if (!queued_.empty()) alSourcePlay(source_);
    return true;
}

void MusicPlayer::flushLocked() {
    alSourceStop(source_);
    // A stopped voice gives back every buffer of its queue at once.
    alSourcei(source_, AL_BUFFER, 0);
    for (const Queued& queued : queued_) freeBuffers_.push_back(queued.buffer);
    queued_.clear();
}

void MusicPlayer::finishLocked() {
    playing_ = false;
    flushLocked();
    startFrame_ = 0;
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
    if (sourceStateLocked() == AL_PAUSED) {
        alSourcePlay(source_);
    } else {
        flushLocked();
        if (!startLocked()) return false;
    }
    if (alGetError() != AL_NO_ERROR) return false;
    playing_ = true;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    return true;
}

void MusicPlayer::pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_ || !playing_) return;
    MusicScope scope;
    if (sourceStateLocked() == AL_PLAYING) {
        alSourcePause(source_);
    } else {
        // The voice ran dry or the track just ended: keep the place, the next play starts there.
        startFrame_ = positionLocked();
        flushLocked();
    }
    playing_ = false;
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
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_) return;
    const double length = static_cast<double>(trackFrames_) / frequency_;
    const double time = std::clamp(seconds, 0.0, length);
    MusicScope scope;
    // What is queued belongs to the old place: decoding starts again at the new one.
    flushLocked();
    startFrame_ = std::min(static_cast<int64_t>(std::llround(time * frequency_)), trackFrames_);
    if (playing_) startLocked();
    alGetError();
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
        // Counted from the pass being decoded; a track whose last pass is already decoded plays on
        // when loops are added (the decoder stands at the end and goes back to the start).
        loopsLeft_ = numberOfLoops_;
        if (numberOfLoops_ != 0) streamEnded_ = false;
    }
    wake_.notify_all();
}

void MusicPlayer::interruptionBegan() {
    pause();
    if (delegate_) delegate_->musicPlayerBeginInterruption(this);
}

void MusicPlayer::interruptionEnded() {
    if (delegate_) delegate_->musicPlayerEndInterruption(this);
}

}  // namespace engine::host
