// The device profile and its DPI.
#include "CCDevice.h"

namespace engine {
namespace {

DeviceProfile s_profile;
// Filled by the first getDPI call and cleared by setProfile.
int s_dpi = -1;  // -1 until computed

}  // namespace

int CCDevice::getDPI() {
    if (s_dpi == -1) {
        float base = 160.0f;
        if (s_profile.idiom == DeviceIdiom::Pad) {
            base = 132.0f;
        } else if (s_profile.idiom == DeviceIdiom::Phone) {
            base = 163.0f;
        }
        // The product is truncated: the default phone profile at scale 2 gives 326, and a pad at
        // scale 1.5 gives 198.
        s_dpi = static_cast<int>(s_profile.scale * base);
    }
    return s_dpi;
}

const DeviceProfile& CCDevice::getProfile() {
    return s_profile;
}

void CCDevice::setProfile(const DeviceProfile& profile) {
    s_profile = profile;
    // The next getDPI call recomputes the value from the new profile.
    s_dpi = -1;
}

}  // namespace engine
