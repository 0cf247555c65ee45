// The engine's side of the accelerometer: the one receiver of samples, chosen by the layer that
// enables the accelerometer, handed on to the platform's dispatcher (which remaps the device's
// samples for the interface orientation). deliver hands a sample over directly.
#pragma once

#include "CCAccelerometerDelegate.h"

namespace engine {

class CCAccelerometer {
public:
    CCAccelerometer() = default;
    ~CCAccelerometer() = default;

    // Not owned; null stops delivery. The dispatcher gets the same delegate.
    void setDelegate(CCAccelerometerDelegate* pDelegate);
    CCAccelerometerDelegate* getDelegate() const { return m_pDelegate; }
    // Seconds between samples.
    void setAccelerometerInterval(float interval);
    float getAccelerometerInterval() const { return m_fInterval; }

    // Hands one sample to the delegate; nothing without one.
    void deliver(const CCAcceleration& sample);

private:
    CCAccelerometerDelegate* m_pDelegate = nullptr;  // weak: the enabling layer
    float m_fInterval = 0.0f;
    CCAcceleration m_acceleration;  // the record handed to the delegate
};

}  // namespace engine
