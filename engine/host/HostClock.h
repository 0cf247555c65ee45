// The one clock through which the engine and the game read time. The real clock reads the system
// time; tests install a VirtualClock and advance it by hand, so that timers, heart refills and
// animations can be checked in milliseconds.
#pragma once

#include <cstdint>

namespace engine::host {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since 1970-01-01 UTC (wall time, as gettimeofday gives it).
    virtual int64_t nowMicroseconds() const = 0;
};

class SystemClock final : public Clock {
public:
    int64_t nowMicroseconds() const override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(int64_t startMicroseconds = 1'700'000'000'000'000) : now_(startMicroseconds) {}
    int64_t nowMicroseconds() const override { return now_; }
    void advanceMicroseconds(int64_t delta) { now_ += delta; }
    void advanceSeconds(double seconds) { now_ += static_cast<int64_t>(seconds * 1e6); }
    void setMicroseconds(int64_t now) { now_ = now; }

private:
    int64_t now_;
};

// The clock in use; the system clock unless one was installed.
const Clock& clock();

// Installs a clock (not owned; it must outlive its use) or, with null, restores the system clock.
void setClock(const Clock* clock);

}  // namespace engine::host
