// The frame clock reads the host clock that tests replace.
#include "CCTime.h"
#include "HostClock.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(CCTime, ReadsTheInstalledClock) {
    // The virtual clock counts microseconds since 1970: 1'700'000'000'250'000 µs splits into
    // 1'700'000'000 s and 250'000 µs.
    host::VirtualClock clock(1'700'000'000'250'000);
    host::setClock(&clock);
    cc_timeval now{};
    EXPECT_EQ(ccGetTimeOfDay(&now, nullptr), 0);
    EXPECT_EQ(now.tv_sec, 1'700'000'000);
    EXPECT_EQ(now.tv_usec, 250'000);

    clock.advanceSeconds(1.0 / 60);
    cc_timeval later{};
    ccGetTimeOfDay(&later);
    EXPECT_NEAR(ccTimeIntervalSeconds(now, later), 1.0 / 60, 1e-6);

    // -1 µs is stored as -1 s plus 999'999 µs, not as 0 s and -1 µs.
    clock.setMicroseconds(-1);  // just before 1970: microseconds stay in range
    ccGetTimeOfDay(&now);
    EXPECT_EQ(now.tv_sec, -1);
    EXPECT_EQ(now.tv_usec, 999'999);

    // A null output pointer still returns 0.
    EXPECT_EQ(ccGetTimeOfDay(nullptr), 0);
    host::setClock(nullptr);
}

// With the virtual clock removed, the reading comes from the system clock.
TEST(CCTime, SystemClockIsWallTime) {
    cc_timeval now{};
    ccGetTimeOfDay(&now);
    EXPECT_GT(now.tv_sec, 1'600'000'000);
    EXPECT_GE(now.tv_usec, 0);
    EXPECT_LT(now.tv_usec, 1'000'000);
}
