// When the next frame starts: the one pacing rule of both frame loops (the engine's frame driver
// and the game program's own loop).
#pragma once

#include <chrono>
#include <optional>

namespace engine::detail {

using FrameClock = std::chrono::steady_clock;

// The deadline of the next frame, the time it is due to start, from the last frame's deadline
// (none before the first frame), the time now (the last frame's work done) and the frame period.
// The first frame is due one period after the loop starts, as a display's first refresh would be.
// From there deadlines keep to a grid of whole periods: when the last frame's work ended before
// the next deadline, the next frame waits for it; when it ran past it, the deadline returned has
// already passed, so the next frame starts at once with no sleep; when it ran more than a whole
// period past it (a debugger, a stall), the grid starts again from now rather than racing
// through the frames it missed.
FrameClock::time_point nextFrameDeadline(std::optional<FrameClock::time_point> lastDeadline, FrameClock::time_point now,
                                         std::chrono::duration<double> period);

}  // namespace engine::detail
