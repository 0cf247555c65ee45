// A clean world for tests that make nodes without drawing: a fresh director, purged at the end
// of the test (which drains the pool), and a check that every object the test made is gone.
#pragma once

#include "CCDirector.h"
#include "CCObject.h"

#include <gtest/gtest.h>

namespace engine::extension::test {

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        liveAtStart_ = detail::liveObjectCount();
        CCDirector::sharedDirector();
    }
    void TearDown() override {
        CCDirector::sharedDirector()->purgeDirector();
        EXPECT_EQ(detail::liveObjectCount(), liveAtStart_) << "objects made by the test are still alive";
    }

private:
    unsigned int liveAtStart_ = 0;
};

}  // namespace engine::extension::test
