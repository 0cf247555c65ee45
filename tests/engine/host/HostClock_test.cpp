// The clock and random seams that tests replace.
#include "HostClock.h"
#include "HostRandom.h"

#include <gtest/gtest.h>

TEST(HostClock, VirtualClockReplacesTheSystemClockUntilRemoved) {
    engine::host::VirtualClock virtualClock(5'000'000);
    engine::host::setClock(&virtualClock);
    EXPECT_EQ(engine::host::clock().nowMicroseconds(), 5'000'000);
    // Advancing 1.5 s adds 1,500,000 microseconds to the starting 5,000,000, giving the 6,500,000
    // read next.
    virtualClock.advanceSeconds(1.5);
    EXPECT_EQ(engine::host::clock().nowMicroseconds(), 6'500'000);
    engine::host::setClock(nullptr);
    // With the virtual clock removed, the reading is the system's again, far above anything the
    // virtual clock held.
    EXPECT_GT(engine::host::clock().nowMicroseconds(), 1'600'000'000'000'000);
}

TEST(HostRandom, SeededSourceRepeatsAndStaysInRange) {
    // Two sources made with the same seed give the same sequence, so b must repeat every draw
    // taken from a.
    engine::host::SeededRandom a(42), b(42);
    engine::host::setRandom(&a);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(engine::host::randomBelow(6));
    engine::host::setRandom(&b);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(engine::host::randomBelow(6), first[static_cast<size_t>(i)]);
        EXPECT_GE(first[static_cast<size_t>(i)], 0);
        EXPECT_LT(first[static_cast<size_t>(i)], 6);
    }
    // An empty range still answers, with 0.
    EXPECT_EQ(engine::host::randomBelow(0), 0);
    // Reset so later tests draw from the default source, not a destroyed local.
    engine::host::setRandom(nullptr);
}
