// The engine's accelerometer: it passes the delegate and the interval to the platform's dispatcher.
#include "CCAccelerometer.h"

#include "AccelerometerDispatcher.h"

namespace engine {

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate) {
    m_pDelegate = pDelegate;
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(pDelegate);
}

void CCAccelerometer::setAccelerometerInterval(float interval) {
    m_fInterval = interval;
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

void CCAccelerometer::deliver(const CCAcceleration& sample) {
    if (m_pDelegate == nullptr) {
        return;
    }
    m_acceleration = sample;
    m_pDelegate->didAccelerate(&m_acceleration);
}

}  // namespace engine
