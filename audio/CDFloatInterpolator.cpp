// Float interpolation curves.
#include "CDFloatInterpolator.h"

#include <cmath>

namespace audio {

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    interpolationType_ = type;
    start_ = startVal;
    end_ = endVal;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) {
        lastValue_ = end_;
        return end_;
    }
    const float delta = end_ - start_;
    float value;
    switch (interpolationType_) {
        case kCDInterpolationLinear:
            value = start_ + delta * t;
            break;
        case kCDInterpolationSCurve: {
            // The cubic in double precision, so the curve is symmetric to the last bit.
            const double td = t;
            value = start_ + delta * static_cast<float>(td * td * (3.0 - 2.0 * td));
            break;
        }
        case kCDInterpolationExponential:
            if (end_ > start_) {
                // Rising: 2^(10(t-1)) - 0.001 is 0.0000... at 0 (taken as exactly the start) and
                // 0.999 just before 1.
                value = t == 0.0f ? start_ : start_ + delta * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
            } else {
                value = start_ + delta * (1.0f - std::pow(2.0f, -10.0f * t));
            }
            break;
        default:
            value = 0.0f;
            break;
    }
    lastValue_ = value;
    return value;
}

}  // namespace audio
