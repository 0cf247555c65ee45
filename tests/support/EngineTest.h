// A fixture for engine tests that need no director: each test starts with an empty autorelease
// pool stack, and at its end the content scale is put back as the test found it, the pools are
// drained and every object made during the test must be gone.
#pragma once

#include <gtest/gtest.h>

namespace engine::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Drains the current pool, as the end of a frame does.
    static void drainPool();

private:
    unsigned int liveAtStart_ = 0;
    float contentScaleAtStart_ = 1.f;
};

}  // namespace engine::test
