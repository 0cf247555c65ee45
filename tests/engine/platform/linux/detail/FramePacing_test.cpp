// The frame loops' pacing rule: when the next frame is due, for the first frame, a frame on time,
// one late by less than a period and one late by several.
#include "detail/FramePacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace engine::detail {
namespace {

using std::chrono::microseconds;

TEST(FramePacingTest, TheNextDeadlineFollowsTheLastFrame) {
    // Times in whole microseconds of the frame clock from an arbitrary origin.
    const FrameClock::time_point origin{std::chrono::seconds(1000)};
    const auto at = [&](long us) { return origin + microseconds(us); };
    const long p = 16'666;   // 1/60 s, the running director's period (16,666.67 microseconds)
    const long q = 250'000;  // a paused director's period
    const struct {
        const char* what;
        long period;
        std::optional<long> lastDeadline;
        long now;
        long next;
    } cases[] = {
        // The first frame is due a period after the loop starts, as a display's first refresh.
        {"the first frame", p, std::nullopt, 0, p},
        // Work done before the next deadline: the frame waits for it.
        {"on time, just started", p, 0, 1, p},
        {"on time, the work took most of the period", p, 0, p - 1'000, p},
        {"on time, ending exactly at the next deadline", p, 0, p, p},
        // Ran past the next deadline by less than a period: that deadline stands, already passed,
        // so the next frame starts at once and the frames keep to their grid.
        {"late by 1.3 ms", p, 0, p + 1'300, p},
        {"late by 10 ms", p, 0, p + 10'000, p},
        {"late by just under a period", p, 0, 2 * p - 1, p},
        // Behind by more than a whole period (a stall, a debugger): the grid starts again from
        // now; the next frame starts at once and the frames missed are not run in a burst.
        {"late by a period and a bit", p, 0, 2 * p + 100, 2 * p + 100},
        {"late by three periods", p, 0, 4 * p, 4 * p},
        {"late by two seconds", p, 0, 2'000'000, 2'000'000},
        // The same from a later deadline of the grid.
        {"late by 5 ms after ten frames", p, 10 * p, 11 * p + 5'000, 11 * p},
        {"late by 40 ms after ten frames", p, 10 * p, 11 * p + 40'000, 11 * p + 40'000},
        // The period is the one given: a paused director's frames, four a second.
        {"paused, on time", q, 0, 3'000, q},
        {"paused, late by 50 ms", q, 0, q + 50'000, q},
        {"paused, late by 1.4 periods", q, 0, 2 * q + 100'000, 2 * q + 100'000},
    };
    for (const auto& c : cases) {
        const std::optional<FrameClock::time_point> last =
            c.lastDeadline ? std::optional<FrameClock::time_point>(at(*c.lastDeadline)) : std::nullopt;
        // The 1/60 s period as the loops give it, in seconds.
        const std::chrono::duration<double> period(c.period == p ? 1 / 60.0 : c.period / 1e6);
        const long next =
            std::chrono::duration_cast<microseconds>(nextFrameDeadline(last, at(c.now), period) - origin).count();
        EXPECT_EQ(next, c.next) << c.what;
        // A frame that ran past its deadline is followed at once: the next deadline is never
        // ahead of now.
        if (c.lastDeadline && c.now > *c.lastDeadline + c.period) {
            EXPECT_LE(next, c.now) << c.what << ": the next frame would sleep";
        }
    }
}

}  // namespace
}  // namespace engine::detail
