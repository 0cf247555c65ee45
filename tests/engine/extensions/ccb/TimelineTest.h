// The world of the timeline tests: the engine world, with the director's scheduler (and so the
// action manager) stepped by hand with explicit frame times, and running nodes that are cleaned
// up at the end.
#pragma once

#include "CCDirector.h"
#include "CCNode.h"
#include "CCNodeRGBA.h"
#include "CCScheduler.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::test {

class TimelineTest : public EngineWorld {
protected:
    void TearDown() override {
        for (CCNode* node : running) {
            node->onExit();
            node->cleanup();
            node->release();
        }
        running.clear();
        EngineWorld::TearDown();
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

    std::vector<CCNode*> running;  // retained until TearDown
};

}  // namespace engine::test
