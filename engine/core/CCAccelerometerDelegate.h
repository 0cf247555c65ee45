// The receiver of accelerometer samples, delivered by the platform's accelerometer object.
#pragma once

namespace engine {

// One sample: acceleration along each axis in units of gravity, and the time it was taken in
// seconds.
struct CCAcceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class CCAccelerometerDelegate {
public:
    virtual ~CCAccelerometerDelegate() = default;

    virtual void didAccelerate(CCAcceleration* pAccelerationValue) {}
};

}  // namespace engine
