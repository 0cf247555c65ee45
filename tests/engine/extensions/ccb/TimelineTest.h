// The world of the timeline tests: a fresh director whose scheduler (and so the action manager)
// is stepped by hand with explicit frame times, running nodes that are cleaned up at the end, and
// a check that every object the test made is gone.
#pragma once

#include "CCDirector.h"
#include "CCNode.h"
#include "CCNodeRGBA.h"
#include "CCObject.h"
#include "CCScheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::test {

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        liveAtStart = detail::liveObjectCount();
        director = CCDirector::sharedDirector();
    }
    void TearDown() override {
        for (CCNode* node : running) {
            node->onExit();
            node->cleanup();
            node->release();
        }
        running.clear();
        director->purgeDirector();
        EXPECT_EQ(detail::liveObjectCount(), liveAtStart) << "objects made by the test are still alive";
    }

    // A new colour node, already running so that actions step on it; exited, cleaned up and
    // released when the test ends.
    CCNodeRGBA* runningNode() {
        CCNodeRGBA* node = CCNodeRGBA::create();
        node->retain();
        node->onEnter();
        running.push_back(node);
        return node;
    }
    // Takes a running reference on a node made elsewhere (a child added later runs with it).
    void keepRunning(CCNode* node) {
        node->retain();
        node->onEnter();
        running.push_back(node);
    }

    // One frame of dt seconds: the action manager steps every running action.
    void frame(float dt) { director->getScheduler()->update(dt); }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) frame(dt);
    }

    CCDirector* director = nullptr;
    unsigned int liveAtStart = 0;
    std::vector<CCNode*> running;  // retained until TearDown
};

}  // namespace engine::test
