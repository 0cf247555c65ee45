// Helpers for the action tests: the node world of NodeFixture with frames driven through the
// scheduler (and so the action manager), a driver that steps one action the way the manager does,
// and an interval action that records every call it receives.
#pragma once

#include "CCActionInterval.h"
#include "CCNode.h"
#include "CCNodeRGBA.h"
#include "CCScheduler.h"
#include "NodeFixture.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace engine::test {

// Logs "<name>.start", "<name>.update(<t>)" (t with four significant digits) and "<name>.stop".
// Its reverse is a recording action named "<name>'" of the same duration, or null when it is made
// without one.
class RecordingAction : public CCActionInterval {
public:
    // New, autoreleased.
    static RecordingAction* make(const std::string& name, float duration, EventLog* log, bool reversible = true) {
        auto* action = new RecordingAction(name, log, reversible);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    void startWithTarget(CCNode* pTarget) override {
        CCActionInterval::startWithTarget(pTarget);
        note("start");
    }
    void update(float t) override {
        char text[48];
        std::snprintf(text, sizeof text, "update(%.4g)", static_cast<double>(t));
        note(text);
        lastT = t;
    }
    void stop() override {
        note("stop");
        CCActionInterval::stop();
    }
    CCActionInterval* reverse() override { return m_reversible ? make(m_name + "'", m_fDuration, m_log) : nullptr; }
    CCObject* copyWithZone(CCZone* pZone) override {
        CCZone* pNewZone = nullptr;
        if (pZone == nullptr || pZone->m_pCopyObject == nullptr) {
            pZone = pNewZone = new CCZone(new RecordingAction(m_name + "+", m_log, m_reversible));
        }
        CCActionInterval::copyWithZone(pZone);
        CCObject* pCopy = pZone->m_pCopyObject;
        delete pNewZone;
        return pCopy;
    }

    const std::string& name() const { return m_name; }
    float lastT = -1.0f;

private:
    RecordingAction(std::string name, EventLog* log, bool reversible)
        : m_name(std::move(name)), m_log(log), m_reversible(reversible) {}

    void note(const std::string& event) { m_log->push_back(m_name + "." + event); }

    std::string m_name;
    EventLog* m_log;  // weak: owned by the test
    bool m_reversible;
};

class ActionFixture : public NodeFixture {
protected:
    void TearDown() override {
        for (CCNode* node : m_nodes) {
            node->onExit();
            node->cleanup();
            node->release();
        }
        m_nodes.clear();
        NodeFixture::TearDown();
    }

    // A new colour node at the origin, already running, so actions run on it at once; it is
    // exited, cleaned up and released when the test ends.
    CCNodeRGBA* runningNode() {
        CCNodeRGBA* node = CCNodeRGBA::create();
        node->retain();
        node->onEnter();
        m_nodes.push_back(node);
        return node;
    }
    // The same for a node without colour.
    CCNode* runningPlainNode() {
        CCNode* node = CCNode::create();
        node->retain();
        node->onEnter();
        m_nodes.push_back(node);
        return node;
    }

    // One frame of the per-frame services: the action manager steps every running action.
    void frame(float dt) { director->getScheduler()->update(dt); }

    // Drives one action by hand exactly as the action manager does: started once, then per frame
    // step(dt), isDone, and stop when done. Returns whether this frame finished the action.
    static void start(CCAction* action, CCNode* node) { action->startWithTarget(node); }
    static bool step(CCAction* action, float dt) {
        action->step(dt);
        if (action->isDone()) {
            action->stop();
            return true;
        }
        return false;
    }

private:
    std::vector<CCNode*> m_nodes;  // retained until TearDown
};

}  // namespace engine::test
