// Property modifiers over sound sources, the sound engine and long audio sources.
#include "CDPropertyModifier.h"

#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

namespace audio {

// Releases the interpolator and the target taken in init.
CDPropertyModifier::~CDPropertyModifier() {
    if (interpolator_) interpolator_->release();
    if (target_) target_->release();
}

// Retaining the new target before releasing the old one keeps it alive when init is called again
// with the same target.
bool CDPropertyModifier::init(engine::CCObject* target, int interpolationType, float startVal, float endVal) {
    if (target) target->retain();
    if (target_) target_->release();
    target_ = target;
    if (interpolator_) interpolator_->release();
    // Each init makes a new interpolator, and stopTargetWhenComplete is reset to false, so set it
    // after init.
    interpolator_ = new CDFloatInterpolator();
    interpolator_->init(interpolationType, startVal, endVal);
    startValue_ = startVal;
    endValue_ = endVal;
    stopTargetWhenComplete_ = false;
    return true;
}

// Below t = 1 the property follows the curve: linear from 0 to 1 at t = 0.25 sets 0.25. From t = 1
// on, each call sets the end value and, when asked, stops the target again.
void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        // Before init there is no interpolator, so the property is set to 0.
        _setTargetProperty(interpolator_ ? interpolator_->interpolate(t) : 0.0f);
        return;
    }
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) _stopTarget();
}

// The stored value and the interpolator are kept in step, so the change takes effect at the next
// modify.
void CDPropertyModifier::setStartValue(float value) {
    startValue_ = value;
    if (interpolator_) interpolator_->setStart(value);
}

void CDPropertyModifier::setEndValue(float value) {
    endValue_ = value;
    if (interpolator_) interpolator_->setEnd(value);
}

int CDPropertyModifier::interpolationType() const {
    return interpolator_ ? interpolator_->interpolationType() : 0;
}

// The type lives only in the interpolator: before init it is dropped, and interpolationType
// reports 0.
void CDPropertyModifier::setInterpolationType(int type) {
    if (interpolator_) interpolator_->setInterpolationType(type);
}

// The base drives nothing; each variant overrides all three.
void CDPropertyModifier::_setTargetProperty(float) {}
float CDPropertyModifier::_getTargetProperty() {
    return 0.0f;
}
void CDPropertyModifier::_stopTarget() {}

namespace {
// dynamic_cast gives null for a target of another type, so a sound-source variant on the wrong
// target sets and stops nothing and reads 0.
CDSoundSource* soundSource(engine::CCObject* target) {
    return dynamic_cast<CDSoundSource*>(target);
}
}  // namespace

void CDSoundSourceFader::_setTargetProperty(float value) {
    if (auto* s = soundSource(target_)) s->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    auto* s = soundSource(target_);
    return s ? s->gain() : 0.0f;
}
void CDSoundSourceFader::_stopTarget() {
    if (auto* s = soundSource(target_)) s->stop();
}

void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (auto* s = soundSource(target_)) s->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    auto* s = soundSource(target_);
    return s ? s->pan() : 0.0f;
}
void CDSoundSourcePanner::_stopTarget() {
    if (auto* s = soundSource(target_)) s->stop();
}

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (auto* s = soundSource(target_)) s->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    auto* s = soundSource(target_);
    return s ? s->pitch() : 0.0f;
}
void CDSoundSourcePitchBender::_stopTarget() {
    if (auto* s = soundSource(target_)) s->stop();
}

// Same pattern for the engine: a target that is not a CDSoundEngine is left untouched.
void CDSoundEngineFader::_setTargetProperty(float value) {
    if (auto* e = dynamic_cast<CDSoundEngine*>(target_)) e->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    auto* e = dynamic_cast<CDSoundEngine*>(target_);
    return e ? e->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (auto* e = dynamic_cast<CDSoundEngine*>(target_)) e->stopAllSounds();
}

void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (auto* l = dynamic_cast<CDLongAudioSource*>(target_)) l->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    auto* l = dynamic_cast<CDLongAudioSource*>(target_);
    return l ? l->volume() : 0.0f;
}
// Pausing rather than stopping lets the track play on later from where the fade ended.
void CDLongAudioSourceFader::_stopTarget() {
    if (auto* l = dynamic_cast<CDLongAudioSource*>(target_)) l->pause();
}

}  // namespace audio
