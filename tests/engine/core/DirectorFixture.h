// A clean engine world for the tests of the per-frame services: a fresh director (with its
// scheduler, action manager and dispatchers) made before each test and purged after it.
#pragma once

#include "CCDirector.h"

#include <gtest/gtest.h>

namespace engine::test {

class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override { director = CCDirector::sharedDirector(); }
    void TearDown() override { director->purgeDirector(); }

    CCDirector* director = nullptr;
};

}  // namespace engine::test
