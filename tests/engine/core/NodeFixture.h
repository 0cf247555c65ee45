// The engine world for scene-graph tests, with an event log, and a test-only node that records
// its life-cycle callbacks, draws and updates, with hooks that run inside them.
#pragma once

#include "CCDirector.h"
#include "CCNode.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::test {

using EventLog = std::vector<std::string>;

// Logs "<name>.<event>" for each life-cycle callback (after the node's own work for enter, before
// it for exit, as a subclass naturally would), "<name>" for each draw and "<name>.update" for each
// update. A hook registered for an event runs right after that event is logged.
class RecordingNode : public CCNode {
public:
    RecordingNode(std::string name, EventLog* log) : m_name(std::move(name)), m_log(log) {}
    ~RecordingNode() override { note("destroyed"); }

    // New, autoreleased: it lives until something retains it or the test's pool is drained.
    static RecordingNode* make(const std::string& name, EventLog* log) {
        auto* node = new RecordingNode(name, log);
        node->autorelease();
        return node;
    }

    void onEnter() override {
        CCNode::onEnter();
        note("enter");
    }
    void onEnterTransitionDidFinish() override {
        CCNode::onEnterTransitionDidFinish();
        note("enterDone");
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        CCNode::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        CCNode::onExit();
    }
    void cleanup() override {
        note("cleanup");
        CCNode::cleanup();
    }
    void draw() override {
        if (m_log != nullptr) m_log->push_back(m_name);
        runHook("draw");
    }
    void update(float dt) override {
        note("update");
        CCNode::update(dt);
    }

    // Runs `hook` each time `event` ("enter", "exit", "cleanup", "draw", ...) happens.
    void on(const std::string& event, std::function<void()> hook) {
        m_hooks[event] = std::make_shared<std::function<void()>>(std::move(hook));
    }

    const std::string& name() const { return m_name; }

private:
    void note(const std::string& event) {
        if (m_log != nullptr) m_log->push_back(m_name + "." + event);
        runHook(event);
    }
    void runHook(const std::string& event) {
        auto it = m_hooks.find(event);
        if (it != m_hooks.end()) {
            // Held here too: the hook may replace itself while it runs.
            std::shared_ptr<std::function<void()>> hook = it->second;
            (*hook)();
        }
    }

    std::string m_name;
    EventLog* m_log;  // weak: owned by the test
    std::map<std::string, std::shared_ptr<std::function<void()>>> m_hooks;
};

class NodeFixture : public EngineWorld {
protected:
    // Purges the director now, for tests of what outlives it.
    void purgeDirectorNow() { endNow(); }

    // A new autoreleased recording node logging into `log`.
    RecordingNode* node(const std::string& name) { return RecordingNode::make(name, &log); }

    // Outlives the nodes: those still alive at the end log their destruction when the pool drains.
    EventLog log;
};

// Only the entries of `log` that contain `part`, in order.
inline EventLog filtered(const EventLog& log, const std::string& part) {
    EventLog out;
    for (const auto& entry : log) {
        if (entry.find(part) != std::string::npos) out.push_back(entry);
    }
    return out;
}

// How many entries of `log` are exactly `entry`.
inline int occurrences(const EventLog& log, const std::string& entry) {
    int n = 0;
    for (const auto& e : log) n += e == entry ? 1 : 0;
    return n;
}

}  // namespace engine::test
