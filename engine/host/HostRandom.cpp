// The replaceable random source.
#include "HostRandom.h"

namespace engine::host {
namespace {
RandomSource*& installed() {
    static RandomSource* source = nullptr;
    return source;
}
}  // namespace

RandomSource& random() {
    if (RandomSource* source = installed()) return *source;
    // Built on the first call made with no source installed and seeded once from
    // std::random_device; it is kept, and used again after setRandom(nullptr).
    static SeededRandom fallback{std::random_device{}()};
    return fallback;
}

void setRandom(RandomSource* source) { installed() = source; }

int randomBelow(int bound) {
    if (bound <= 0) return 0;
    return static_cast<int>(random().next() % static_cast<uint32_t>(bound));
}

// Dividing by 2^32 − 1 maps the largest value to exactly 1, so the range is closed at both ends.
float randomUnit() { return static_cast<float>(random().next()) / 4294967295.0f; }

}  // namespace engine::host
