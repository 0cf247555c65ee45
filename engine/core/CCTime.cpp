// The frame clock over the host clock.
#include "CCTime.h"

#include "HostClock.h"

#include <cstdint>

namespace engine {

int ccGetTimeOfDay(cc_timeval* tp, void* tzp) {
    if (tp != nullptr) {
        const int64_t now = host::clock().nowMicroseconds();
        // Floor division keeps the microseconds in 0..999999 for times before 1970 too.
        int64_t seconds = now / 1'000'000;
        int64_t micros = now % 1'000'000;
        if (micros < 0) {
            micros += 1'000'000;
            seconds -= 1;
        }
        tp->tv_sec = static_cast<long>(seconds);
        tp->tv_usec = static_cast<long>(micros);
    }
    return 0;
}

double ccTimeIntervalSeconds(const cc_timeval& start, const cc_timeval& end) {
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_usec - start.tv_usec) / 1e6;
}

}  // namespace engine
