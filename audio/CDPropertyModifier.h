// Fades one property of an audio object over a normalised time: the base class and its five
// variants. The variants differ only in which property of which object they drive and what
// "stop" means for it, so they share this file.
#pragma once

#include "CCObject.h"
#include "CDFloatInterpolator.h"

namespace audio {

class CDPropertyModifier : public engine::CCObject {
public:
    CDPropertyModifier() = default;
    ~CDPropertyModifier() override;
    // Retains the target.
    bool init(engine::CCObject* target, int interpolationType, float startVal, float endVal);

    // Before t = 1 the property follows the curve; from t = 1 on it is the end value, and the
    // target is stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool stop) { stopTargetWhenComplete_ = stop; }
    engine::CCObject* target() const { return target_; }

protected:
    // The base drives nothing: setting does nothing, reading gives 0, stopping does nothing.
    virtual void _setTargetProperty(float value);
    virtual float _getTargetProperty();
    virtual void _stopTarget();

    engine::CCObject* target_ = nullptr;           // retained
    CDFloatInterpolator* interpolator_ = nullptr;  // owned
    float startValue_ = 0.0f;
    float endValue_ = 0.0f;
    bool stopTargetWhenComplete_ = false;
};

// Gain of a CDSoundSource; stopping stops the source.
class CDSoundSourceFader : public CDPropertyModifier {
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Pan of a CDSoundSource; stopping stops the source.
class CDSoundSourcePanner : public CDPropertyModifier {
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Pitch of a CDSoundSource; stopping stops the source.
class CDSoundSourcePitchBender : public CDPropertyModifier {
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Master gain of a CDSoundEngine; stopping stops every sound.
class CDSoundEngineFader : public CDPropertyModifier {
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Volume of a CDLongAudioSource; stopping pauses it.
class CDLongAudioSourceFader : public CDPropertyModifier {
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

}  // namespace audio
