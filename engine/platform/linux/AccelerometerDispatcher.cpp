// The accelerometer dispatcher and its orientation remap.
#include "AccelerometerDispatcher.h"

namespace engine {
namespace {

AccelerometerDispatcher* s_pShared = nullptr;  // owned; deleted by purge

}  // namespace

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather() {
    if (s_pShared == nullptr) {
        s_pShared = new AccelerometerDispatcher();
    }
    return s_pShared;
}

void AccelerometerDispatcher::purge() {
    delete s_pShared;
    s_pShared = nullptr;
}

void AccelerometerDispatcher::addDelegate(CCAccelerometerDelegate* pDelegate) {
    delegate_ = pDelegate;
}

void AccelerometerDispatcher::setAccelerometerInterval(double seconds) {
    m_interval = seconds;
}

void AccelerometerDispatcher::accelerometerDidAccelerate(const CCAcceleration& raw, int interfaceOrientation) {
    if (delegate_ == nullptr) {
        return;
    }
    acceleration_ = raw;
    // The device's axes stay with the device; the interface's turn with it.
    switch (interfaceOrientation) {
        case 2:  // upside-down portrait
            acceleration_.x = -raw.y;
            acceleration_.y = -raw.x;
            break;
        case 3:  // landscape right
            acceleration_.x = -raw.y;
            acceleration_.y = raw.x;
            break;
        case 4:  // landscape left
            acceleration_.x = raw.y;
            acceleration_.y = -raw.x;
            break;
        default:  // portrait and any other value
            break;
    }
    delegate_->didAccelerate(&acceleration_);
}

}  // namespace engine
