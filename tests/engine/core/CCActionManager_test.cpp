// The action manager stepping, stopping and removing actions, also when actions change the
// manager while they step.
#include "CCActionManager.h"

#include "CCAction.h"
#include "CCNode.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Wraps a hook so that it runs on the first call only; the hook stays in place, since clearing
// it from inside itself would destroy the running closure.
std::function<void()> once(std::function<void()> hook) {
    // done is captured by value in a mutable lambda, so each copy of the returned function keeps
    // its own flag alongside its own copy of the hook.
    return [hook, done = false]() mutable {
        if (!done) {
            done = true;
            hook();
        }
    };
}

// An action that logs its steps and stop, is done after a given number of steps, and can run a
// hook from inside its step.
class ScriptedAction : public CCAction {
public:
    ScriptedAction(std::string name, Log* log, int stepsUntilDone = -1)
        : m_name(std::move(name)), m_log(log), m_stepsUntilDone(stepsUntilDone) {}

    // The base is called first, so the target is bound before the start is logged.
    void startWithTarget(CCNode* pTarget) override {
        CCAction::startWithTarget(pTarget);
        m_log->push_back(m_name + ".start");
    }
    // The hook runs after the step is counted and logged, so anything it causes, such as another
    // action's start, appears after this action's name.
    void step(float dt) override {
        ++steps;
        elapsed += dt;
        m_log->push_back(m_name);
        if (onStep) onStep();
    }
    // With stepsUntilDone set to n, the action reports done after its nth step. The manager checks
    // this right after stepping it.
    bool isDone() override { return m_stepsUntilDone >= 0 && steps >= m_stepsUntilDone; }
    // The stop is logged before the base stop clears the target.
    void stop() override {
        m_log->push_back(m_name + ".stop");
        CCAction::stop();
    }

    int steps = 0;
    float elapsed = 0.0f;
    std::function<void()> onStep;

private:
    std::string m_name;
    Log* m_log;
    int m_stepsUntilDone;  // -1: never done
};

class ActionManagerTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Nodes and actions are made with new and kept in owned, so each starts with a retain
        // count of 1. Any count above that is a reference held by the manager.
        manager = new CCActionManager();
    }
    void TearDown() override {
        // The manager is released before the owned objects, so its references are dropped while
        // those objects still exist.
        manager->release();
        for (CCObject* o : owned) o->release();
        EngineWorld::TearDown();
    }
    CCNode* node() {
        owned.push_back(new CCNode());
        return static_cast<CCNode*>(owned.back());
    }
    ScriptedAction* action(const std::string& name, int stepsUntilDone = -1) {
        auto* a = new ScriptedAction(name, &log, stepsUntilDone);
        owned.push_back(a);
        return a;
    }

    CCActionManager* manager = nullptr;
    Log log;
    std::vector<CCObject*> owned;
};

TEST_F(ActionManagerTest, AddStartsTheActionAndRetainsBoth) {
    CCNode* n = node();
    ScriptedAction* a = action("a");
    manager->addAction(a, n, false);
    EXPECT_EQ(log, (Log{"a.start"}));
    EXPECT_EQ(a->getOriginalTarget(), n);
    // The manager adds one retain to the action and one to its target, on top of the test's own.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(n->retainCount(), 2u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 1u);

    manager->removeAction(a);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(n->retainCount(), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 0u);
}

TEST_F(ActionManagerTest, ActionDoneAfterItsFirstStepIsStoppedAndRemovedInTheSameFrame) {
    CCNode* n = node();
    ScriptedAction* a = action("a", 1);
    manager->addAction(a, n, false);
    // One step makes the action done, so the same update stops it, clearing its target but not its
    // original target, and drops the manager's retain on the node.
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"a.start", "a", "a.stop"}));
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(a->getOriginalTarget(), n);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 0u);
    EXPECT_EQ(n->retainCount(), 1u);
}

TEST_F(ActionManagerTest, ActionRemovingAllActionsOfItsTargetWhileStepping) {
    CCNode* n = node();
    CCNode* other = node();
    ScriptedAction* a = action("a");
    ScriptedAction* b = action("b");
    ScriptedAction* o = action("o");
    manager->addAction(a, n, false);
    manager->addAction(b, n, false);
    manager->addAction(o, other, false);
    log.clear();
    // The hook removes every action of n, including a, which is stepping, and b, which has not had
    // its turn yet.
    a->onStep = [&] {
        manager->removeAllActionsFromTarget(n);
        // The stepping action is still alive (the sanitizer would see otherwise) and its node's
        // element is kept until the node's turn ends.
        EXPECT_EQ(a->retainCount(), 2u);
        EXPECT_EQ(n->retainCount(), 2u);
    };
    manager->update(0.1f);
    // b never steps because it was removed before its turn; o, on another node, still runs.
    EXPECT_EQ(log, (Log{"a", "o"}));
    // After the update, the releases held back during the step have happened, and every count is
    // back to the test's own.
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
    EXPECT_EQ(n->retainCount(), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 0u);
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionDoesNotSkipTheNextOne) {
    CCNode* n = node();
    ScriptedAction* a0 = action("a0");
    ScriptedAction* a1 = action("a1");
    ScriptedAction* a2 = action("a2");
    for (ScriptedAction* a : {a0, a1, a2}) manager->addAction(a, n, false);
    log.clear();
    // Removing a0 while a1 steps still lets a2 step in that frame. From the second frame, only a1
    // and a2 remain.
    a1->onStep = once([&] { manager->removeAction(a0); });
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"a0", "a1", "a2", "a1", "a2"}));
}

TEST_F(ActionManagerTest, ActionRemovingItselfWhileStepping) {
    CCNode* n = node();
    ScriptedAction* a = action("a", 1);
    ScriptedAction* b = action("b");
    manager->addAction(a, n, false);
    manager->addAction(b, n, false);
    log.clear();
    // a would count as done after this step, but it removes itself first.
    a->onStep = [&] { manager->removeAction(a); };
    manager->update(0.1f);
    // Removed during its step: released, never stopped by the manager even though it is done.
    EXPECT_EQ(log, (Log{"a", "b"}));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 1u);
}

TEST_F(ActionManagerTest, ActionsAddedWhileSteppingJoinByHashOrder) {
    CCNode* first = node();
    CCNode* second = node();
    ScriptedAction* a = action("a");
    ScriptedAction* b = action("b");
    manager->addAction(a, first, false);
    manager->addAction(b, second, false);
    ScriptedAction* same = action("same");
    ScriptedAction* later = action("later");
    ScriptedAction* earlier = action("earlier");
    // From the second element: one for its own node (appended, stepped this frame) and one for the
    // first element, which has had its turn and waits for the next frame.
    b->onStep = once([&] {
        manager->addAction(same, second, false);
        manager->addAction(earlier, first, false);
    });
    // From the first element, for the second: stepped in this frame.
    a->onStep = once([&] { manager->addAction(later, second, false); });
    log.clear();
    manager->update(0.1f);
    // Frame one: a steps and adds later, which starts at once. b steps and adds same and earlier,
    // both started at once. second's element then goes on to later and same. earlier joined
    // first's element, whose turn has passed, so it does not step.
    EXPECT_EQ(log, (Log{"a", "later.start", "b", "same.start", "earlier.start", "later", "same"}));
    log.clear();
    manager->update(0.1f);
    // Frame two steps each element's actions in the order they were added: a and earlier for
    // first, then b, later and same for second.
    EXPECT_EQ(log, (Log{"a", "earlier", "b", "later", "same"}));
}

TEST_F(ActionManagerTest, PausedTargetKeepsItsActionsStill) {
    CCNode* n = node();
    ScriptedAction* a = action("a");
    // Added with paused set to true, so update leaves this target's actions unstepped.
    manager->addAction(a, n, true);
    manager->update(0.25f);
    EXPECT_EQ(a->steps, 0);

    // A new action for a paused target does not unpause it.
    ScriptedAction* b = action("b");
    manager->addAction(b, n, false);
    manager->update(0.25f);
    EXPECT_EQ(a->steps + b->steps, 0);

    manager->resumeTarget(n);
    manager->update(0.25f);
    EXPECT_EQ(a->steps, 1);
    EXPECT_EQ(b->steps, 1);
    // Pausing again stops the clock: a's elapsed time stays at the 0.25 from its one step.
    manager->pauseTarget(n);
    manager->update(0.25f);
    EXPECT_EQ(a->elapsed, 0.25f);
}

TEST_F(ActionManagerTest, LookupsByTag) {
    CCNode* n = node();
    CCNode* empty = node();
    ScriptedAction* a = action("a");
    ScriptedAction* b = action("b");
    ScriptedAction* c = action("c");
    a->setTag(7);
    b->setTag(8);
    c->setTag(7);
    for (ScriptedAction* x : {a, b, c}) manager->addAction(x, n, false);

    // With two actions tagged 7, the lookup returns the first one added.
    EXPECT_EQ(manager->getActionByTag(7, n), a);
    EXPECT_EQ(manager->getActionByTag(9, n), nullptr);
    EXPECT_EQ(manager->getActionByTag(7, empty), nullptr);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(empty), 0u);

    // Removal by tag takes only the first match, a, leaving c. The later calls with an unknown tag
    // and with a target that has no actions change nothing.
    manager->removeActionByTag(7, n);
    EXPECT_EQ(manager->getActionByTag(7, n), c);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 2u);
    manager->removeActionByTag(9, n);
    manager->removeActionByTag(7, empty);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 2u);
}

TEST_F(ActionManagerTest, AnActionRunsOnOneTargetOnce) {
    CCNode* n = node();
    ScriptedAction* a = action("a");
    manager->addAction(a, n, false);
    // Adding the same action to the same target again, or adding with a null action or a null
    // target, leaves one entry and one manager retain.
    manager->addAction(a, n, false);
    manager->addAction(nullptr, n, false);
    manager->addAction(a, nullptr, false);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 1u);
    EXPECT_EQ(a->retainCount(), 2u);
    // Removals given null return without effect.
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
}

TEST_F(ActionManagerTest, ManyActionsGrowTheElement) {
    CCNode* n = node();
    std::vector<ScriptedAction*> actions;
    // Action i is done after i + 1 steps, so one action leaves each frame and the last leaves on
    // frame nine.
    for (int i = 0; i < 9; ++i) {
        actions.push_back(action("x" + std::to_string(i), i + 1));
        manager->addAction(actions.back(), n, false);
    }
    log.clear();
    for (int frame = 0; frame < 9; ++frame) manager->update(0.1f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 0u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(actions[i]->steps, i + 1);
}

TEST_F(ActionManagerTest, DestructorReleasesEveryTargetAndAction) {
    CCNode* n = node();
    ScriptedAction* a = action("a");
    auto* local = new CCActionManager();
    local->addAction(a, n, false);
    // Releasing the manager while an action still runs drops its retains on both the action and
    // the node.
    local->release();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(n->retainCount(), 1u);
}

}  // namespace
}  // namespace engine
