// The replaceable clock.
#include "HostClock.h"

#include <atomic>
#include <sys/time.h>

namespace engine::host {
namespace {
SystemClock g_systemClock;
// Null until setClock installs a clock; atomic so that threads may read and swap it concurrently.
std::atomic<const Clock*> g_clock{nullptr};
}  // namespace

// Seconds widen to 64 bits before scaling, so 2 s and 500 µs give 2000500.
int64_t SystemClock::nowMicroseconds() const {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1'000'000 + tv.tv_usec;
}

const Clock& clock() {
    const Clock* installed = g_clock.load();
    return installed ? *installed : g_systemClock;
}

void setClock(const Clock* clock) { g_clock.store(clock); }

}  // namespace engine::host
