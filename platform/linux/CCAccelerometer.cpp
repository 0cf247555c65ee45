// The accelerometer's delegate and interval.
#include "CCAccelerometer.h"

namespace engine {

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate) {
    m_pDelegate = pDelegate;
}

void CCAccelerometer::setAccelerometerInterval(float interval) {
    m_fInterval = interval;
}

void CCAccelerometer::deliver(const CCAcceleration& sample) {
    // With no delegate the sample is dropped, not even stored.
    if (m_pDelegate == nullptr) {
        return;
    }
    // Copied into the member first, so the delegate's pointer stays valid after deliver returns.
    m_acceleration = sample;
    m_pDelegate->didAccelerate(&m_acceleration);
}

}  // namespace engine
