// A node's components: adding and removing them by name, their enter and exit calls, and the
// per-frame update they get through the node, including after every component was removed.
#include "CCComponentContainer.h"

#include "CCComponent.h"
#include "CCScheduler.h"
#include "LogCapture.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine {
namespace {

using test::EventLog;
using test::occurrences;
using test::RecordingNode;

// Logs "<name>.enter", "<name>.exit" and "<name>.update" and checks who owns it at each call.
class RecordingComponent : public CCComponent {
public:
    RecordingComponent(const char* name, EventLog* log) : m_log(log) { setName(name); }
    ~RecordingComponent() override { m_log->push_back(std::string(getName()) + ".destroyed"); }

    void onEnter() override {
        m_log->push_back(std::string(getName()) + ".enter");
        ownerAtEnter = getOwner();
    }
    void onExit() override {
        m_log->push_back(std::string(getName()) + ".exit");
        ownerAtExit = getOwner();
        if (onExitHook) onExitHook();
    }
    void update(float) override {
        m_log->push_back(std::string(getName()) + ".update");
        if (onUpdate) onUpdate();
    }

    CCNode* ownerAtEnter = nullptr;
    CCNode* ownerAtExit = nullptr;
    std::function<void()> onUpdate;
    std::function<void()> onExitHook;

private:
    EventLog* m_log;  // weak: owned by the test fixture
};

class ComponentTest : public test::NodeFixture {
protected:
    RecordingComponent* component(const char* name) {
        auto* c = new RecordingComponent(name, &log);
        c->autorelease();
        return c;
    }
    void frame() { director->getScheduler()->update(1.0f / 60); }
    // The node's own log lines without those of its components.
    int nodeUpdates() const { return occurrences(log, "node.update"); }
};

TEST_F(ComponentTest, ComponentsAreKeptByNameAndNamesAreUnique) {
    CCNode* node = CCNode::create();
    RecordingComponent* first = component("mover");
    RecordingComponent* second = component("mover");
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_EQ(first->retainCount(), 2u);
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(first->ownerAtEnter, node);

    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    EXPECT_EQ(log, (EventLog{"mover.enter"}));

    CCComponentContainer container(node);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.get("mover"), nullptr);
    EXPECT_EQ(container.get(nullptr), nullptr);
    node->removeAllComponents();
}

TEST_F(ComponentTest, RemoveByNameCallsExitAndReleases) {
    CCNode* node = CCNode::create();
    EXPECT_FALSE(node->removeComponent("ghost")) << "a node that never had a component";
    RecordingComponent* a = component("a");
    node->addComponent(a);
    EXPECT_FALSE(node->removeComponent("b"));
    EXPECT_FALSE(node->removeComponent(nullptr));

    log.clear();
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_EQ(log, (EventLog{"a.exit"}));
    EXPECT_EQ(a->ownerAtExit, node);  // still the owner while it exits
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_FALSE(node->removeComponent("a"));
    node->removeAllComponents();
}

TEST_F(ComponentTest, TheFirstComponentGivesARunningNodeItsUpdate) {
    RecordingNode* owner = node("node");
    owner->onEnter();
    frame();
    EXPECT_EQ(nodeUpdates(), 0);

    owner->addComponent(component("a"));
    owner->addComponent(component("b"));
    frame();
    frame();
    EXPECT_EQ(nodeUpdates(), 2);
    EXPECT_EQ(occurrences(log, "a.update"), 2);
    EXPECT_EQ(occurrences(log, "b.update"), 2);

    // Removing one component leaves the update scheduled for the others.
    owner->removeComponent("a");
    log.clear();
    frame();
    EXPECT_EQ(log, (EventLog{"node.update", "b.update"}));

    // removeAll stops the updates, the node's own scheduling included.
    owner->removeAllComponents();
    log.clear();
    frame();
    EXPECT_TRUE(log.empty()) << testing::PrintToString(log);

    // A component added after all were removed runs again.
    owner->addComponent(component("c"));
    log.clear();
    frame();
    EXPECT_EQ(log, (EventLog{"node.update", "c.update"}));
    owner->onExit();
    owner->cleanup();
}

TEST_F(ComponentTest, RemoveAllGoesInTheOrderOfAddingAndSurvivesExitCallbacks) {
    CCNode* node = CCNode::create();
    RecordingComponent* a = component("a");
    RecordingComponent* b = component("b");
    RecordingComponent* c = component("c");
    node->addComponent(c);
    node->addComponent(a);
    node->addComponent(b);
    // a's exit takes b away itself: removeAll must not reach for it afterwards.
    a->onExitHook = [node] { node->removeComponent("b"); };
    log.clear();
    node->removeAllComponents();
    EXPECT_EQ(log, (EventLog{"c.exit", "a.exit", "b.exit"}));
    for (RecordingComponent* x : {a, b, c}) {
        EXPECT_EQ(x->getOwner(), nullptr);
        EXPECT_EQ(x->retainCount(), 1u);
    }
}

TEST_F(ComponentTest, AComponentThatRemovesItselfWhileUpdatingIsNotFreedUnderTheWalk) {
    RecordingNode* owner = node("node");
    owner->onEnter();
    auto* self = new RecordingComponent("self", &log);
    auto* other = new RecordingComponent("other", &log);
    owner->addComponent(self);
    owner->addComponent(other);
    self->release();
    other->release();
    self->onUpdate = [owner] {
        owner->removeComponent("self");
        owner->removeComponent("other");
    };
    log.clear();
    frame();
    EXPECT_EQ(log,
              (EventLog{"node.update", "self.update", "self.exit", "other.exit", "self.destroyed", "other.destroyed"}));
    owner->onExit();
    owner->cleanup();
}

TEST_F(ComponentTest, DestroyingTheNodeExitsItsComponentsEvenAfterTheDirectorIsGone) {
    auto* owner = new RecordingNode("node", &log);
    owner->addComponent(component("a"));
    // The scheduler holds the node for its update; the purge lets go of it, and the node is left
    // as the last holder of the scheduler.
    purgeDirectorNow();
    log.clear();
    owner->release();
    // The node's own destructor body runs before the engine part that removes the components.
    EXPECT_EQ(log, (EventLog{"node.destroyed", "a.exit", "a.destroyed"}));
}

TEST_F(ComponentTest, ANullComponentIsRefusedWithALogLine) {
    CCNode* node = CCNode::create();
    test::LogCapture capture;
    EXPECT_FALSE(node->addComponent(nullptr));
    EXPECT_TRUE(capture.contains("null component")) << capture.joined();
}

}  // namespace
}  // namespace engine
