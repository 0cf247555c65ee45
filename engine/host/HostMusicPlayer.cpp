// The music player over an OpenAL context of its own on the shared output device.
#include "HostMusicPlayer.h"

// The thread-local context calls are OpenAL-soft exports declared only on request.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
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

int bytesPerFrame(int format) {
    switch (format) {
        case AL_FORMAT_MONO8:
            return 1;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
            return 2;
        case AL_FORMAT_STEREO16:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::string& path, std::string* error) {
    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    if (!player->open(path, error)) return nullptr;
    return player;
}

bool MusicPlayer::open(const std::string& path, std::string* error) {
    path_ = path;
    std::optional<PcmData> pcm = CDReadCompressedFile(path, kMaxMusicPcmBytes);
    if (!pcm) {
        if (error) *error = "cannot decode '" + path + "'";
        return false;
    }
    if (!acquireMusicContext()) {
        if (error) *error = "no audio output device";
        return false;
    }
    ownsContext_ = true;
    AudioSession::shared().addPlayer(this);
    pcm_ = std::move(*pcm);
    duration_ = static_cast<double>(pcm_.data.size()) / bytesPerFrame(pcm_.format) / pcm_.frequency;
    MusicScope scope;
    alGetError();
    alGenBuffers(1, &buffer_);
    alBufferData(buffer_, pcm_.format, pcm_.data.data(), static_cast<ALsizei>(pcm_.data.size()), pcm_.frequency);
    alGenSources(1, &source_);
    // Music sits on the listener: no distance, no pan.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    const ALenum failure = alGetError();
    if (failure != AL_NO_ERROR) {
        if (error) *error = "OpenAL error " + std::to_string(failure) + " while loading '" + path + "'";
        return false;
    }
    // The decoded samples now live in the OpenAL buffer.
    pcm_.data.clear();
    pcm_.data.shrink_to_fit();
    return true;
}

MusicPlayer::~MusicPlayer() {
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
        if (buffer_) alDeleteBuffers(1, &buffer_);
        alGetError();
    }
    releaseMusicContext();
}

bool MusicPlayer::prepareToPlay() {
    return source_ != 0;
}

void MusicPlayer::queueForLoops() {
    // A finite number of loops plays the buffer queued that many times over, without gaps;
    // endless looping loops the single buffer.
    const int passes = numberOfLoops_ > 0 ? numberOfLoops_ + 1 : 1;
    if (passes == queuedPasses_) return;
    alSourcei(source_, AL_BUFFER, 0);
    for (int i = 0; i < passes; ++i) alSourceQueueBuffers(source_, 1, &buffer_);
    queuedPasses_ = passes;
}

bool MusicPlayer::play() {
    if (!source_) return false;
    MusicScope scope;
    alGetError();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING && playing_) return true;
    alSourcei(source_, AL_LOOPING, numberOfLoops_ < 0 ? AL_TRUE : AL_FALSE);
    if (state == AL_INITIAL || state == AL_STOPPED) {
        queueForLoops();
        alSourcef(source_, AL_GAIN, volume_);
        if (startTime_ > 0.0) alSourcef(source_, AL_SEC_OFFSET, static_cast<float>(startTime_));
    }
    alSourcePlay(source_);
    if (alGetError() != AL_NO_ERROR) return false;
    playing_ = true;
    ++generation_;
    if (numberOfLoops_ >= 0) watchForEnd();
    return true;
}

void MusicPlayer::pause() {
    if (!source_) return;
    MusicScope scope;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(source_);
    playing_ = false;
}

void MusicPlayer::stop() {
    pause();
}

bool MusicPlayer::isPlaying() const {
    if (!source_ || !playing_) return false;
    MusicScope scope;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double MusicPlayer::currentTime() const {
    if (!source_) return 0.0;
    MusicScope scope;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) return startTime_;
    ALfloat offset = 0.0f;
    alGetSourcef(source_, AL_SEC_OFFSET, &offset);
    return duration_ > 0.0 ? std::fmod(static_cast<double>(offset), duration_) : 0.0;
}

void MusicPlayer::setCurrentTime(double seconds) {
    if (!source_) return;
    const double time = std::clamp(seconds, 0.0, duration_);
    MusicScope scope;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alSourcef(source_, AL_SEC_OFFSET, static_cast<float>(time));
        alGetError();
    } else {
        startTime_ = time;
    }
}

void MusicPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!source_) return;
    MusicScope scope;
    alSourcef(source_, AL_GAIN, volume_);
}

void MusicPlayer::setNumberOfLoops(int loops) {
    numberOfLoops_ = loops < 0 ? -1 : loops;
    if (!source_) return;
    MusicScope scope;
    alSourcei(source_, AL_LOOPING, numberOfLoops_ < 0 ? AL_TRUE : AL_FALSE);
    if (playing_ && numberOfLoops_ >= 0) {
        ++generation_;
        watchForEnd();
    }
}

void MusicPlayer::watchForEnd() {
    std::weak_ptr<bool> alive = alive_;
    const unsigned generation = generation_;
    postToMainQueue([this, alive, generation] {
        if (alive.lock()) checkForEnd(generation);
    });
}

void MusicPlayer::checkForEnd(unsigned generation) {
    if (generation != generation_ || !playing_) return;
    ALint state = AL_INITIAL;
    {
        MusicScope scope;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
    }
    if (state != AL_STOPPED) {
        watchForEnd();  // look again on the next frame
        return;
    }
    playing_ = false;
    startTime_ = 0.0;
    if (delegate_) delegate_->musicPlayerDidFinishPlaying(this, true);
}

void MusicPlayer::interruptionBegan() {
    pause();
    if (delegate_) delegate_->musicPlayerBeginInterruption(this);
}

void MusicPlayer::interruptionEnded() {
    if (delegate_) delegate_->musicPlayerEndInterruption(this);
}

}  // namespace engine::host
