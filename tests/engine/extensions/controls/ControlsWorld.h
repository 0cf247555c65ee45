// The engine world for control tests: a running scene on the headless driver with a flat
// projection (so touch points convert exactly), touches made in design points, and a recorder of
// control events.
#pragma once

#include "CCDirector.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "CCTouch.h"
#include "EngineWorld.h"
#include "HostGLSurface.h"
#include "LinuxGLView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace engine::test {

class ControlsWorld : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        director->setProjection(kCCDirectorProjection2D);
        scene = CCScene::create();
        director->runWithScene(scene);
        runFrames(1);
    }

    void TearDown() override {
        // Nodes a test made but never added to the scene die before the director's purge takes
        // the notification centre that their atlases listen to.
        CCPoolManager::sharedPoolManager()->pop();
        EngineWorld::TearDown();
    }

    // A touch in design points (origin bottom left) as the window reports it: pixels from the top
    // left, through the GL view and the touch dispatcher.
    static void windowTouch(host::HostEvent::Type type, float x, float y, int id = 0) {
        host::HostEvent event;
        event.type = type;
        event.touchId = id;
        event.x = x * 2.0f;
        event.y = (480.0f - y) * 2.0f;
        LinuxGLView::sharedEGLView()->handleEvent(event);
    }

    // A touch for calling touch handlers directly, at (x, y) in design points; autoreleased.
    static CCTouch* touchAt(float x, float y, int id = 0) {
        auto* touch = new CCTouch();
        touch->setTouchInfo(id, x, 480.0f - y);
        touch->autorelease();
        return touch;
    }
    // Moves a touch to (x, y) in design points.
    static void moveTouch(CCTouch* touch, float x, float y) { touch->setTouchInfo(touch->getID(), x, 480.0f - y); }

    CCScene* scene = nullptr;  // weak: the director runs it
};

// A target for control events: records (sender, event) for every call.
class EventRecorder : public CCObject {
public:
    void onEvent(CCObject* sender, unsigned int controlEvent) { calls.emplace_back(sender, controlEvent); }
    void onOther(CCObject* sender, unsigned int controlEvent) { others.emplace_back(sender, controlEvent); }

    std::vector<unsigned int> events() const {
        std::vector<unsigned int> result;
        for (const auto& call : calls) result.push_back(call.second);
        return result;
    }

    std::vector<std::pair<CCObject*, unsigned int>> calls;
    std::vector<std::pair<CCObject*, unsigned int>> others;
};

}  // namespace engine::test
