// The device the engine pretends to run on: its idiom, its screen in points and its scale (pixels
// per point), and the dots per inch that follow from them. A phone of 320 x 480 points at scale 2
// unless a profile is set.
#pragma once

namespace engine {

enum class DeviceIdiom { Phone = 0, Pad = 1, Other = 2 };

struct DeviceProfile {
    DeviceIdiom idiom = DeviceIdiom::Phone;
    float widthInPoints = 320.0f;
    float heightInPoints = 480.0f;
    float scale = 2.0f;

    int widthInPixels() const { return static_cast<int>(widthInPoints * scale); }
    int heightInPixels() const { return static_cast<int>(heightInPoints * scale); }
};

class CCDevice {
public:
    // Screen dots per inch: scale x 163 on a phone, 132 on a pad, 160 otherwise, truncated;
    // computed once per profile.
    static int getDPI();

    static const DeviceProfile& getProfile();
    // Replaces the profile (and forgets the cached DPI).
    static void setProfile(const DeviceProfile& profile);
};

}  // namespace engine
