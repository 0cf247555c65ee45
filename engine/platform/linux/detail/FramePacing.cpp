// The frame loops' pacing rule.
#include "detail/FramePacing.h"

namespace engine::detail {

FrameClock::time_point nextFrameDeadline(std::optional<FrameClock::time_point> lastDeadline, FrameClock::time_point now,
                                         std::chrono::duration<double> period) {
    const auto step = std::chrono::duration_cast<FrameClock::duration>(period);
    if (!lastDeadline) {
        return now + step;
    }
    const FrameClock::time_point next = *lastDeadline + step;
    // Only a deadline more than one period behind restarts the grid: last 10 ms, period 16 ms and
    // now 50 ms give next 26, below 34, so the frame starts now.
    if (next < now - step) {
        return now;
    }
    return next;
}

}  // namespace engine::detail
