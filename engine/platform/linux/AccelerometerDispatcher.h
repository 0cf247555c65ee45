// The platform side of the accelerometer: it receives the device's raw samples, turns them into
// the interface's axes for the current orientation and hands them to the engine's delegate. This
// host has no motion sensor: samples come from the game script's "tilt" command.
#pragma once

#include "CCAccelerometerDelegate.h"

namespace engine {

class AccelerometerDispatcher {
public:
    // Made on first use (the name keeps the platform's spelling).
    static AccelerometerDispatcher* sharedAccelerometerDispather();
    // Deletes the shared dispatcher (tests).
    static void purge();

    // A delegate starts the updates; null stops them.
    void addDelegate(CCAccelerometerDelegate* pDelegate);
    // Seconds between the device's updates.
    void setAccelerometerInterval(double seconds);
    double accelerometerInterval() const { return m_interval; }
    // Whether the device is asked for samples (a delegate exists).
    bool isUpdating() const { return delegate_ != nullptr; }

    // One raw sample of the device, with the interface orientation it arrived in: ignored without
    // a delegate; otherwise copied into the record, its x and y remapped for the orientation (z
    // unchanged), and handed to the delegate.
    void accelerometerDidAccelerate(const CCAcceleration& raw, int interfaceOrientation);

    CCAccelerometerDelegate* getDelegate_() const { return delegate_; }
    void setDelegate_(CCAccelerometerDelegate* pDelegate) { delegate_ = pDelegate; }
    const CCAcceleration& getAcceleration_() const { return acceleration_; }
    void setAcceleration_(const CCAcceleration& acceleration) { acceleration_ = acceleration; }

private:
    AccelerometerDispatcher() = default;

    CCAccelerometerDelegate* delegate_ = nullptr;  // weak: the layer that enabled the accelerometer
    CCAcceleration acceleration_;                  // the record handed to the delegate
    double m_interval = 0.0;
};

}  // namespace engine
