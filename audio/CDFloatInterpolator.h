// Interpolates a float from a start to an end value over a normalised time 0 to 1.
#pragma once

#include "CCObject.h"

namespace audio {

enum CDInterpolationType {
    kCDInterpolationLinear = 0,       // straight line
    kCDInterpolationSCurve = 1,       // smooth start and end
    kCDInterpolationExponential = 2,  // slow start rising, fast start falling
};

class CDFloatInterpolator : public engine::CCObject {
public:
    CDFloatInterpolator() = default;
    bool init(int type, float startVal, float endVal);

    // The value at t: the end value from t = 1 on; 0 for an unknown type.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }
    float lastValue() const { return lastValue_; }

private:
    float start_ = 0.0f;
    float end_ = 0.0f;
    mutable float lastValue_ = 0.0f;
    int interpolationType_ = kCDInterpolationLinear;
};

}  // namespace audio
