// A held voice of the sound engine.
#include "CDSoundSource.h"

#include "CDSoundEngine.h"
#include "HostOpenAL.h"
#include "detail/AudioNotifications.h"

namespace al = engine::host::al;

namespace audio {

bool CDSoundSource::init(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine) {
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = engine;
    if (_engine) _engine->retain();
    enabled_ = true;
    mute_ = false;
    // mute_ is cleared first, so gain() reads the voice's gain from OpenAL and not the default
    // stored gain.
    _preMuteGain = gain();
    return true;
}

CDSoundSource::~CDSoundSource() {
    // A source whose init never ran has no engine, and therefore no voice to free or engine to
    // release.
    if (!_engine) return;
    _engine->_soundSourcePreRelease(this);
    _engine->release();
}

int CDSoundSource::storeError() {
    // Reading the error also clears it, so each call records only its own error.
    lastError_ = al::getError();
    return lastError_;
}

void CDSoundSource::setPitch(float pitch) {
    al::sourceSetPitch(_sourceId, pitch);
    storeError();
}

void CDSoundSource::setGain(float gain) {
    if (mute_) {
        // While muted, the voice stays at 0 and the new gain waits for unmute.
        _preMuteGain = gain;
        return;
    }
    al::sourceSetGain(_sourceId, gain);
    storeError();
}

void CDSoundSource::setPan(float pan) {
    al::sourceSetPosition(_sourceId, pan, 0.0f, 0.0f);
    storeError();
}

void CDSoundSource::setLooping(bool looping) {
    al::sourceSetLooping(_sourceId, looping);
    storeError();
}

float CDSoundSource::pitch() {
    const float value = al::sourcePitch(_sourceId);
    storeError();
    return value;
}

float CDSoundSource::gain() {
    if (mute_) return _preMuteGain;
    const float value = al::sourceGain(_sourceId);
    storeError();
    return value;
}

float CDSoundSource::pan() {
    const float value = al::sourcePositionX(_sourceId);
    storeError();
    return value;
}

bool CDSoundSource::looping() {
    const bool value = al::sourceLooping(_sourceId);
    storeError();
    return value;
}

bool CDSoundSource::isPlaying() {
    const bool playing = al::sourceState(_sourceId) == al::kStatePlaying;
    storeError();
    return playing;
}

bool CDSoundSource::play() {
    // A disabled source refuses to play and reports false without calling OpenAL.
    if (!enabled_) return false;
    al::getError();
    al::sourcePlay(_sourceId);
    if (storeError() == al::kNoError) return true;
    // As in the engine's playSound, a failure with no current context is posted as
    // kCDN_BadAlContext.
    if (!al::currentContext()) detail::postAudioNotification(kCDN_BadAlContext);
    return false;
}

bool CDSoundSource::stop() {
    al::getError();
    al::sourceStop(_sourceId);
    return storeError() == al::kNoError;
}

bool CDSoundSource::pause() {
    al::getError();
    al::sourcePause(_sourceId);
    return storeError() == al::kNoError;
}

bool CDSoundSource::rewind() {
    al::getError();
    al::sourceRewind(_sourceId);
    return storeError() == al::kNoError;
}

void CDSoundSource::setSoundId(int soundId) {
    if (_engine) _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() {
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool mute) {
    if (mute == mute_) return;
    if (mute) {
        // The gain is read before zeroing, so unmuting restores it.
        _preMuteGain = gain();
        al::sourceSetGain(_sourceId, 0.0f);
        storeError();
        mute_ = true;
    } else {
        // mute_ is cleared first, so setGain reaches OpenAL instead of only storing the value.
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) stop();
}

}  // namespace audio
