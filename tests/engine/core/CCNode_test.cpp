// The scene-graph node: its fields and setters, the child list with z-order and arrival stamps,
// the drawing order, the enter/exit/cleanup walks (also when callbacks change the tree), and the
// glue to the scheduler and the action manager.
#include "CCNode.h"

#include "CCAction.h"
#include "CCActionManager.h"
#include "CCArray.h"
#include "CCCamera.h"
#include "CCGLProgram.h"
#include "CCGridBase.h"
#include "CCScheduler.h"
#include "LogCapture.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::EventLog;
using test::filtered;
using test::occurrences;
using test::RecordingNode;

// Exposes the dirty flags that the setters manage.
class DirtyProbe : public CCNode {
public:
    // Reads the protected flag that the geometry setters raise; the cases below compare it against
    // each setter's expected effect.
    bool transformDirty() const { return m_bTransformDirty; }
    bool inverseDirty() const { return m_bInverseDirty; }
    // Asking for both transforms recomputes them and, as the ASSERT_FALSE checks in the test
    // confirm, leaves both dirty flags false, so each case starts from a known clean state.
    void clean() {
        nodeToParentTransform();
        parentToNodeTransform();
    }
};

// An action that counts its steps and never finishes.
class CountingAction : public CCAction {
public:
    // Counts every step the action manager gives it; a count that stays put after a frame shows
    // that the action was paused or removed.
    void step(float) override { ++steps; }
    // Never reporting done keeps the manager from dropping the action on its own, so only pausing,
    // stopping or cleanup can end it.
    bool isDone() override { return false; }
    int steps = 0;
};

// A grid that logs its hooks into the shared event log.
class RecordingGrid : public CCGridBase {
public:
    // The log is not owned; it is the fixture's shared log, which outlives the grid in each test.
    explicit RecordingGrid(EventLog* log) : m_log(log) {}
    void beforeDraw() override { m_log->push_back("grid.before"); }
    // Keeps the node passed to afterDraw so a test can check which node the grid wrapped.
    void afterDraw(CCNode* target) override {
        m_log->push_back("grid.after");
        lastTarget = target;
    }
    CCNode* lastTarget = nullptr;

private:
    EventLog* m_log;
};

class NodeTest : public test::NodeFixture {
protected:
    // One frame of the per-frame services: actions first, then the scheduled updates.
    void frame(float dt = 1.0f / 60) { director->getScheduler()->update(dt); }

    // Names in the order the root's visit draws them.
    EventLog drawOrder(CCNode* root) {
        // Clearing first leaves only this visit's draw events in the returned copy.
        log.clear();
        root->visit();
        return log;
    }
};

TEST_F(NodeTest, NewNodeHasTheDocumentedDefaultsAndHoldsTheDirectorServices) {
    // Counts are taken before the node exists because creating it retains both director services;
    // the checks below expect exactly one more reference each.
    const unsigned int schedulerCount = director->getScheduler()->retainCount();
    const unsigned int managerCount = director->getActionManager()->retainCount();
    CCNode* node = CCNode::create();
    ASSERT_NE(node, nullptr);
    // create hands back one reference with one autorelease pending, so the node lives only until
    // the pool drains unless something else retains it.
    EXPECT_EQ(node->retainCount(), 1u);
    EXPECT_EQ(node->autoreleaseCount(), 1u);

    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    EXPECT_EQ(director->getScheduler()->retainCount(), schedulerCount + 1);
    EXPECT_EQ(director->getActionManager()->retainCount(), managerCount + 1);

    EXPECT_EQ(node->getTag(), kCCNodeTagInvalid);
    EXPECT_EQ(node->getZOrder(), 0);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_TRUE(node->getPosition().equals(CCPointZero));
    EXPECT_TRUE(node->getAnchorPoint().equals(CCPointZero));
    EXPECT_TRUE(node->getContentSize().equals(CCSizeZero));
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isRunning());
    EXPECT_FALSE(node->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(node->getChildren(), nullptr);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getOrderOfArrival(), 0u);
    EXPECT_EQ(node->getUserData(), nullptr);
    EXPECT_EQ(node->getUserObject(), nullptr);
    EXPECT_EQ(node->getShaderProgram(), nullptr);
    EXPECT_EQ(node->getGrid(), nullptr);
    EXPECT_EQ(node->getGLServerState(), 0);
}

TEST_F(NodeTest, GeometrySettersMarkTheTransformDirtyAndOthersDoNot) {
    struct Case {
        const char* what;
        std::function<void(DirtyProbe*)> change;
        bool marksDirty;
    };
    // The two epsilon cases pass values within the compare tolerance of the defaults (zero anchor,
    // zero size), so the setter treats them as unchanged and raises no flag.
    const std::vector<Case> cases = {
        {"position", [](DirtyProbe* n) { n->setPosition(CCPoint(1, 2)); }, true},
        {"positionX", [](DirtyProbe* n) { n->setPositionX(3); }, true},
        {"rotation", [](DirtyProbe* n) { n->setRotation(10); }, true},
        {"rotationX", [](DirtyProbe* n) { n->setRotationX(10); }, true},
        {"rotationY", [](DirtyProbe* n) { n->setRotationY(10); }, true},
        {"scale", [](DirtyProbe* n) { n->setScale(2); }, true},
        {"scaleX", [](DirtyProbe* n) { n->setScaleX(2); }, true},
        {"scaleY", [](DirtyProbe* n) { n->setScaleY(2); }, true},
        {"skewX", [](DirtyProbe* n) { n->setSkewX(5); }, true},
        {"skewY", [](DirtyProbe* n) { n->setSkewY(5); }, true},
        {"new anchor", [](DirtyProbe* n) { n->setAnchorPoint(CCPoint(0.5f, 0.5f)); }, true},
        {"new size", [](DirtyProbe* n) { n->setContentSize(CCSize(10, 10)); }, true},
        {"ignore anchor on", [](DirtyProbe* n) { n->setIgnoreAnchorPointForPosition(true); }, true},
        {"same anchor within epsilon", [](DirtyProbe* n) { n->setAnchorPoint(CCPoint(1e-8f, 0)); }, false},
        {"same size within epsilon", [](DirtyProbe* n) { n->setContentSize(CCSize(0, 1e-8f)); }, false},
        {"same ignore-anchor flag", [](DirtyProbe* n) { n->setIgnoreAnchorPointForPosition(false); }, false},
        {"vertex z", [](DirtyProbe* n) { n->setVertexZ(3); }, false},
        {"visible", [](DirtyProbe* n) { n->setVisible(false); }, false},
        {"z-order", [](DirtyProbe* n) { n->setZOrder(4); }, false},
        {"tag", [](DirtyProbe* n) { n->setTag(4); }, false},
    };
    // Each case gets a fresh probe so one setter's flags cannot leak into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirtyProbe probe;
        probe.clean();
        ASSERT_FALSE(probe.transformDirty());
        ASSERT_FALSE(probe.inverseDirty());
        c.change(&probe);
        EXPECT_EQ(probe.transformDirty(), c.marksDirty);
        EXPECT_EQ(probe.inverseDirty(), c.marksDirty);
    }
}

TEST_F(NodeTest, ScaleAndRotationGettersAnswerTheXAxis) {
    CCNode* node = CCNode::create();
    node->setScaleX(2);
    node->setScaleY(3);
    // getScale answers the X scale even when X and Y differ (2 here, not 3).
    EXPECT_EQ(node->getScale(), 2.0f);
    node->setRotationX(10);
    node->setRotationY(20);
    // Likewise getRotation answers the X rotation; the single-value setter below writes both axes.
    EXPECT_EQ(node->getRotation(), 10.0f);
    node->setRotation(30);
    EXPECT_EQ(node->getRotationX(), 30.0f);
    EXPECT_EQ(node->getRotationY(), 30.0f);

    node->setContentSize(CCSize(40, 20));
    node->setAnchorPoint(CCPoint(0.25f, 0.5f));
    // The anchor in points is anchor × size: 0.25 × 40 = 10 and 0.5 × 20 = 10. After the resize it
    // is recomputed from the new size: 0.25 × 80 = 20 and 0.5 × 40 = 20.
    EXPECT_TRUE(node->getAnchorPointInPoints().equals(CCPoint(10, 10)));
    node->setContentSize(CCSize(80, 40));
    EXPECT_TRUE(node->getAnchorPointInPoints().equals(CCPoint(20, 20)));
}

TEST_F(NodeTest, PositionShortcutsGoThroughTheVirtualSetter) {
    // Overriding the virtual setter shows that every shortcut builds a full point and routes
    // through it rather than writing the position directly.
    struct PositionSpy : CCNode {
        void setPosition(const CCPoint& p) override {
            seen.push_back(p);
            CCNode::setPosition(p);
        }
        std::vector<CCPoint> seen;
    } spy;
    spy.setPositionXY(1, 2);
    spy.setPositionX(5);
    spy.setPositionY(7);
    ASSERT_EQ(spy.seen.size(), 3u);
    EXPECT_TRUE(spy.seen[0].equals(CCPoint(1, 2)));
    // setPositionX keeps the current Y: after (1, 2), setting X to 5 passes (5, 2) to the setter.
    EXPECT_TRUE(spy.seen[1].equals(CCPoint(5, 2)));
    EXPECT_TRUE(spy.seen[2].equals(CCPoint(5, 7)));
    float x = 0, y = 0;
    spy.getPositionXY(&x, &y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 7.0f);
}

TEST_F(NodeTest, AddingAChildStoresItsZOrderTagParentAndAnArrivalStamp) {
    CCNode* parent = CCNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* c = CCNode::create();
    a->setZOrder(3);
    a->setTag(11);
    b->setTag(22);

    parent->addChild(a);                         // its own z-order and tag
    parent->addChildWithZOrder(b, -2);           // its own tag
    parent->addChildWithZOrderAndTag(c, 5, 33);  // both given

    ASSERT_NE(parent->getChildren(), nullptr);
    EXPECT_EQ(parent->getChildren()->count(), 3u);
    // With three children the test expects the array's capacity to be 4.
    EXPECT_EQ(parent->getChildren()->capacity(), 4u);
    EXPECT_EQ(a->getZOrder(), 3);
    EXPECT_EQ(a->getTag(), 11);
    EXPECT_EQ(b->getZOrder(), -2);
    EXPECT_EQ(b->getTag(), 22);
    EXPECT_EQ(c->getZOrder(), 5);
    EXPECT_EQ(c->getTag(), 33);
    for (CCNode* child : {a, b, c}) {
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(child->retainCount(), 2u);  // its own reference and the parent's array
    }
    // One process-wide counter: consecutive additions get consecutive stamps.
    EXPECT_EQ(b->getOrderOfArrival(), a->getOrderOfArrival() + 1);
    EXPECT_EQ(c->getOrderOfArrival(), b->getOrderOfArrival() + 1);
    // The counter is already past zero by the first addition, so a stamp of 0 only ever means one
    // was reset.
    EXPECT_GE(a->getOrderOfArrival(), 1u);

    EXPECT_EQ(parent->getChildByTag(22), b);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
}

TEST_F(NodeTest, TheAddShortcutsGoThroughTheVirtualSlot) {
    struct AddSpy : CCNode {
        // The three add calls all end in this virtual; the override records the z-order and tag
        // each shortcut passes down.
        void addChildWithZOrderAndTag(CCNode* child, int z, int tag) override {
            calls.push_back({z, tag});
            CCNode::addChildWithZOrderAndTag(child, z, tag);
        }
        std::vector<std::pair<int, int>> calls;
    };
    // Made with new, so the spy holds one reference and no autorelease; the release at the end
    // frees it.
    auto* spy = new AddSpy();
    CCNode* a = CCNode::create();
    a->setZOrder(4);
    a->setTag(8);
    spy->addChild(a);
    spy->addChildWithZOrder(CCNode::create(), -1);
    // addChild forwards the child's own z-order and tag (4, 8); addChildWithZOrder passes the
    // invalid tag rather than the child's.
    EXPECT_EQ(spy->calls, (std::vector<std::pair<int, int>>{{4, 8}, {-1, kCCNodeTagInvalid}}));
    spy->release();
}

TEST_F(NodeTest, AddingANullSelfOrParentedChildIsRefusedWithALogLine) {
    CCNode* parent = CCNode::create();
    CCNode* other = CCNode::create();
    CCNode* child = CCNode::create();
    parent->addChild(child);

    test::LogCapture capture;
    parent->addChild(nullptr);
    parent->addChildWithZOrder(nullptr, 1);
    parent->addChildWithZOrderAndTag(nullptr, 1, 2);
    // Each of the three null adds logs its own line and adds nothing.
    EXPECT_EQ(capture.messages().size(), 3u) << capture.joined();
    EXPECT_TRUE(capture.contains("null child")) << capture.joined();

    capture.clear();
    parent->addChild(parent);
    EXPECT_TRUE(capture.contains("to itself")) << capture.joined();

    capture.clear();
    parent->addChild(child);  // already its child
    other->addChild(child);   // a child of another node
    // Both refused adds log one line each, whether the existing parent is this node or another.
    EXPECT_EQ(capture.messages().size(), 2u) << capture.joined();
    EXPECT_TRUE(capture.contains("already has the parent")) << capture.joined();
    EXPECT_TRUE(capture.contains("remove it from that parent first")) << capture.joined();

    EXPECT_EQ(parent->getChildren()->count(), 1u);
    EXPECT_EQ(other->getChildren(), nullptr);
    EXPECT_EQ(child->getParent(), parent);
    // None of the refused calls touched the tree: one child, the other node's array never made,
    // and no extra retain.
    EXPECT_EQ(child->retainCount(), 2u);
}

TEST_F(NodeTest, DrawingOrderIsNegativeZThenTheParentThenTheRestByZAndArrival) {
    RecordingNode* root = node("root");
    RecordingNode* zero1 = node("zero1");
    RecordingNode* pos = node("pos");
    RecordingNode* zero2 = node("zero2");
    RecordingNode* neg2 = node("neg2");
    RecordingNode* neg1 = node("neg1");
    RecordingNode* zero3 = node("zero3");
    root->addChildWithZOrder(zero1, 0);
    root->addChildWithZOrder(pos, 1);
    root->addChildWithZOrder(zero2, 0);
    root->addChildWithZOrder(neg2, -1);
    root->addChildWithZOrder(neg1, -1);
    root->addChildWithZOrder(zero3, 0);

    // neg2 and neg1 share z −1, and neg2 arrived first, so it leads. The parent draws after its
    // negative children, then the zeros in arrival order, then z 1.
    EXPECT_EQ(drawOrder(root), (EventLog{"neg2", "neg1", "root", "zero1", "zero2", "zero3", "pos"}));
    // The visit sorted the array in place, and every visited node's stamp is back to 0.
    EXPECT_EQ(root->getChildren()->objectAtIndex(0), neg2);
    // The visit resets each visited node's stamp to 0, the root's included.
    for (RecordingNode* n : {zero1, pos, zero2, neg2, neg1, zero3, root}) {
        EXPECT_EQ(n->getOrderOfArrival(), 0u);
    }
    // Equal z-order and equal stamps keep the array order frame after frame.
    EXPECT_EQ(drawOrder(root), (EventLog{"neg2", "neg1", "root", "zero1", "zero2", "zero3", "pos"}));

    // Setting the same z-order again gives a fresh stamp: the node draws last among its equals.
    zero1->setZOrder(0);
    // zero1 now carries a fresh nonzero stamp while zero2 and zero3 hold 0, so it sorts after
    // them.
    EXPECT_EQ(drawOrder(root), (EventLog{"neg2", "neg1", "root", "zero2", "zero3", "zero1", "pos"}));

    // A negative child added later sorts before the children with z-order 0 or more.
    RecordingNode* late = node("late");
    // z −5 sorts before the −1 children no matter how late it arrived.
    root->addChildWithZOrder(late, -5);
    EXPECT_EQ(drawOrder(root), (EventLog{"late", "neg2", "neg1", "root", "zero2", "zero3", "zero1", "pos"}));

    // Depth first: a child's subtree before its next sibling, with the same rule inside it.
    RecordingNode* under = node("under");
    RecordingNode* over = node("over");
    neg2->addChildWithZOrder(over, 2);
    neg2->addChildWithZOrder(under, -2);
    // Inside neg2 the same rule holds: under (−2) before neg2 itself, over (2) after, and all of
    // it before neg1.
    EXPECT_EQ(drawOrder(root),
              (EventLog{"late", "under", "neg2", "over", "neg1", "root", "zero2", "zero3", "zero1", "pos"}));
}

TEST_F(NodeTest, ReorderChildRestampsAndStoresWithoutCheckingMembership) {
    CCNode* root = CCNode::create();
    CCNode* a = CCNode::create();
    root->addChild(a);
    const unsigned int before = a->getOrderOfArrival();
    root->reorderChild(a, 7);
    EXPECT_EQ(a->getZOrder(), 7);
    // reorderChild stores the new z-order and takes a fresh stamp, larger than the one from the
    // add.
    EXPECT_GT(a->getOrderOfArrival(), before);

    // storeZOrder leaves the parent out: no fresh stamp.
    const unsigned int stamp = a->getOrderOfArrival();
    a->storeZOrder(-3);
    EXPECT_EQ(a->getOrderOfArrival(), stamp);
    EXPECT_EQ(a->getZOrder(), -3);
}

TEST_F(NodeTest, AnInvisibleNodeDrawsNothingAndKeepsItsStamp) {
    RecordingNode* root = node("root");
    RecordingNode* hidden = node("hidden");
    RecordingNode* inside = node("inside");
    root->addChild(hidden);
    hidden->addChild(inside);
    // Hiding hidden keeps its whole subtree, inside included, out of the draw.
    hidden->setVisible(false);
    const unsigned int stamp = hidden->getOrderOfArrival();
    EXPECT_EQ(drawOrder(root), (EventLog{"root"}));
    // The visit never reaches the hidden node, so its stamp is not reset to 0 the way visited
    // nodes' stamps are.
    EXPECT_EQ(hidden->getOrderOfArrival(), stamp);
    EXPECT_NE(stamp, 0u);
}

TEST_F(NodeTest, ChildrenAddedOrRemovedWhileDrawingAreHandledInTheSameFrame) {
    RecordingNode* root = node("root");
    RecordingNode* a = node("a");
    RecordingNode* b = node("b");
    root->addChild(a);
    root->addChild(b);
    RecordingNode* added = node("added");
    a->on("draw", [&] { root->addChild(added); });
    // The child added while a draws is drawn in the same visit, after b, since it arrived last.
    EXPECT_EQ(drawOrder(root), (EventLog{"root", "a", "b", "added"}));

    // A node that removes itself while it draws is not freed under the walk.
    a->on("draw", [] {});
    b->on("draw", [&] { b->removeFromParent(); });
    // b still logs its cleanup from removeFromParent inside its own draw; the count drops from
    // three children (a, b, added) to two.
    EXPECT_EQ(drawOrder(root), (EventLog{"root", "a", "b", "b.cleanup"}));
    EXPECT_EQ(root->getChildren()->count(), 2u);
}

TEST_F(NodeTest, AGridWrapsTheDrawingOfItsNodeWhileActive) {
    RecordingNode* root = node("root");
    RecordingNode* child = node("child");
    root->addChild(child);
    auto* grid = new RecordingGrid(&log);
    root->setGrid(grid);
    // setGrid retains the grid: the reference from new plus the node's.
    EXPECT_EQ(grid->retainCount(), 2u);

    EXPECT_EQ(drawOrder(root), (EventLog{"root", "child"}));  // inactive: no hooks
    grid->setActive(true);
    // Active, the grid's hooks bracket the node's whole subtree, the child included, and afterDraw
    // receives the node that owns the grid.
    EXPECT_EQ(drawOrder(root), (EventLog{"grid.before", "root", "child", "grid.after"}));
    EXPECT_EQ(grid->lastTarget, root);

    root->setGrid(nullptr);
    // Clearing the grid releases the node's reference, leaving only the test's own.
    EXPECT_EQ(grid->retainCount(), 1u);
    grid->release();
}

TEST_F(NodeTest, EnterRunsChildrenFirstAndExitRunsTheParentFirst) {
    RecordingNode* root = node("root");
    RecordingNode* a = node("a");
    RecordingNode* b = node("b");
    RecordingNode* a1 = node("a1");
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    EXPECT_TRUE(log.empty()) << "adding to a node that is not running calls nothing";

    root->onEnter();
    root->onEnterTransitionDidFinish();
    // Enter walks children before their parent (a1 before a, a before root); enterDone follows the
    // same order after all enters.
    EXPECT_EQ(log, (EventLog{"a1.enter", "a.enter", "b.enter", "root.enter", "a1.enterDone", "a.enterDone",
                             "b.enterDone", "root.enterDone"}));
    for (CCNode* n :
         {static_cast<CCNode*>(root), static_cast<CCNode*>(a), static_cast<CCNode*>(b), static_cast<CCNode*>(a1)}) {
        EXPECT_TRUE(n->isRunning());
    }

    log.clear();
    root->onExitTransitionDidStart();
    root->onExit();
    root->cleanup();
    // The exit-side walks go parent first, depth first: exitStart over the whole tree, then exit,
    // then cleanup, each finishing before the next starts.
    EXPECT_EQ(log, (EventLog{"root.exitStart", "a.exitStart", "a1.exitStart", "b.exitStart", "root.exit", "a.exit",
                             "a1.exit", "b.exit", "root.cleanup", "a.cleanup", "a1.cleanup", "b.cleanup"}));
    EXPECT_FALSE(a1->isRunning());
}

TEST_F(NodeTest, AChildAddedToARunningNodeEntersAndOneAddedEarlierWaitsWithItsActions) {
    RecordingNode* root = node("root");
    root->onEnter();
    log.clear();
    RecordingNode* live = node("live");
    root->addChild(live);
    // Adding to a running node runs both enter callbacks on the child at once.
    EXPECT_EQ(log, (EventLog{"live.enter", "live.enterDone"}));
    EXPECT_TRUE(live->isRunning());

    RecordingNode* waiting = node("waiting");
    RecordingNode* child = node("child");
    waiting->addChild(child);
    auto* action = new CountingAction();
    child->runAction(action);
    child->scheduleUpdate();
    frame();
    // waiting is not running, so its child's action and update stay paused and this frame runs
    // neither.
    EXPECT_EQ(action->steps, 0);
    EXPECT_TRUE(filtered(log, "child.update").empty());

    root->addChild(waiting);
    frame();
    // Adding waiting to the running root enters the subtree, which resumes the child's action and
    // update for the next frame.
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(filtered(log, "child.update").size(), 1u);
    // The test's own reference from new; the manager holds another for as long as the action is
    // registered.
    action->release();
    root->onExit();
    root->cleanup();
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsActionsPausedAndWithCleanupDropsThem) {
    for (bool cleanup : {false, true}) {
        SCOPED_TRACE(cleanup ? "with cleanup" : "without cleanup");
        log.clear();
        RecordingNode* root = node("root");
        RecordingNode* child = node("child");
        root->addChild(child);
        root->onEnter();
        auto* action = new CountingAction();
        child->runAction(action);
        child->scheduleUpdate();
        frame();
        ASSERT_EQ(action->steps, 1);

        log.clear();
        // The extra reference keeps child alive after the parent's array lets go of it.
        child->retain();
        root->removeChildWithCleanup(child, cleanup);
        EXPECT_EQ(log, cleanup ? (EventLog{"child.exitStart", "child.exit", "child.cleanup"})
                               : (EventLog{"child.exitStart", "child.exit"}));
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(root->getChildren()->count(), 0u);
        // Without cleanup the action stays registered but paused by the exit; with cleanup it is
        // dropped.
        EXPECT_EQ(child->numberOfRunningActions(), cleanup ? 0u : 1u);
        frame();
        EXPECT_EQ(action->steps, 1) << "paused by the exit, or removed";
        EXPECT_TRUE(filtered(log, "child.update").empty());

        // Cleanup here drops whatever the removal left registered before the last reference goes.
        child->cleanup();
        child->release();
        action->release();
        root->onExit();
    }
}

TEST_F(NodeTest, RemovalOperationsFindTheirChildOrDoNothing) {
    RecordingNode* root = node("root");
    RecordingNode* a = node("a");
    RecordingNode* b = node("b");
    RecordingNode* c = node("c");
    root->addChildWithZOrderAndTag(a, 0, 1);
    root->addChildWithZOrderAndTag(b, 0, 2);
    root->addChildWithZOrderAndTag(c, 0, 2);

    test::LogCapture capture;
    // b and c share tag 2; b was added first, so it is the one removed.
    root->removeChildByTag(2);  // the first with the tag
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(c->getParent(), root);
    // root never entered, so the removal runs only cleanup (the default) on b.
    EXPECT_EQ(log, (EventLog{"b.cleanup"}));  // not running: no exit callbacks

    log.clear();
    root->removeChildByTag(42);
    root->removeChild(b);  // no longer a child
    root->removeChild(nullptr);
    b->removeFromParent();  // no parent
    EXPECT_TRUE(log.empty());
    // Missing tags, non-children, null and an orphan are all silently ignored.
    EXPECT_TRUE(capture.messages().empty()) << "these report nothing: " << capture.joined();

    // Without cleanup and with root not running, this removal logs no callback at all.
    c->removeFromParentAndCleanup(false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root->getChildren()->count(), 1u);
    EXPECT_EQ(root->getChildren()->objectAtIndex(0), a);
}

TEST_F(NodeTest, RemoveAllChildrenExitsCleansUpAndKeepsTheEmptyArray) {
    RecordingNode* root = node("root");
    RecordingNode* a = node("a");
    RecordingNode* b = node("b");
    root->addChild(a);
    root->addChild(b);
    root->onEnter();
    log.clear();

    CCArray* children = root->getChildren();
    root->removeAllChildren();
    // Each child gets its exit callbacks and cleanup in array order before the next child starts.
    EXPECT_EQ(log, (EventLog{"a.exitStart", "a.exit", "a.cleanup", "b.exitStart", "b.exit", "b.cleanup"}));
    // The same array object stays on the parent, only emptied, so getChildren no longer returns
    // null.
    EXPECT_EQ(root->getChildren(), children);
    EXPECT_EQ(children->count(), 0u);
    EXPECT_EQ(a->getParent(), nullptr);
    // Back to the reference from create: the parent's array released its hold.
    EXPECT_EQ(a->retainCount(), 1u);
    root->onExit();
}

// A callback that removes a sibling, or the node itself, in the middle of a walk: the walk goes on
// over the others without touching freed memory, and every node ends in the state its place in
// the tree calls for.
TEST_F(NodeTest, WalksStaySafeWhenACallbackRemovesNodes) {
    struct Case {
        const char* walk;
        // The callback is registered on `a`, which sits before `b` in the child list, so the walk
        // reaches `a`'s event before it would reach `b`.
        const char* event;  // the event of `a` that removes `b`
        bool selfToo;       // `a` also removes itself
    };
    const std::vector<Case> cases = {
        {"enter", "enter", false},         {"enter", "enter", true},     {"enterDone", "enterDone", false},
        {"exitStart", "exitStart", false}, {"exit", "exit", false},      {"exit", "exit", true},
        {"cleanup", "cleanup", false},     {"removeAll", "exit", false}, {"removeAll", "exit", true},
        {"removeAll", "cleanup", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.walk) + " / a removes b on " + c.event + (c.selfToo ? " and itself" : ""));
        log.clear();
        // Only the tree holds the nodes: a removal frees them unless the walk keeps them alive.
        auto* root = new RecordingNode("root", &log);
        auto* a = new RecordingNode("a", &log);
        auto* b = new RecordingNode("b", &log);
        auto* d = new RecordingNode("d", &log);
        root->addChild(a);
        root->addChild(b);
        root->addChild(d);
        a->release();
        b->release();
        d->release();

        const std::string walk = c.walk;
        // The exit-side walks and removeAll need a running tree; enterDone needs the tree entered
        // first so that only its own walk is observed.
        const bool startRunning = walk != "enter" && walk != "enterDone";
        if (startRunning) root->onEnter();
        if (walk == "enterDone") root->onEnter();
        // Once: a node that removes itself is exited again by its own removal.
        a->on(c.event, [root, a, b, self = c.selfToo, done = false]() mutable {
            if (done) return;
            done = true;
            root->removeChild(b);
            if (self) a->removeFromParent();
        });
        log.clear();

        if (walk == "enter") root->onEnter();
        if (walk == "enterDone") root->onEnterTransitionDidFinish();
        if (walk == "exitStart") root->onExitTransitionDidStart();
        if (walk == "exit") root->onExit();
        if (walk == "cleanup") root->cleanup();
        if (walk == "removeAll") root->removeAllChildren();

        // b was freed by its removal and got nothing from the walk after it.
        EXPECT_EQ(filtered(log, "b.destroyed").size(), 1u);
        const EventLog bEvents = filtered(log, "b.");
        ASSERT_FALSE(bEvents.empty());
        EXPECT_EQ(bEvents.back(), "b.destroyed");
        // The node after them was still walked.
        if (walk != "removeAll") {
            // d, after b in the list, still receives the walk's event once.
            EXPECT_EQ(occurrences(log, "d." + std::string(c.event)), 1) << testing::PrintToString(log);
        } else {
            // removeAll exits d and, since the array held its only reference, destroys it.
            EXPECT_EQ(occurrences(log, "d.exit"), 1) << testing::PrintToString(log);
            EXPECT_EQ(occurrences(log, "d.destroyed"), 1);
        }
        if (walk != "removeAll") {
            // d ends running exactly when its parent does; the root is then exited so every case
            // finishes in the same stopped state.
            EXPECT_EQ(d->isRunning(), root->isRunning());
            root->onExit();
        }
        root->release();
    }
}

TEST_F(NodeTest, ARemovedSiblingDuringEnterIsNotEnteredAndDuringExitIsExited) {
    // Enter: the parent is not running yet, so the removal ran no exit; entering b now would leave
    // it running without a parent.
    RecordingNode* root = node("root");
    RecordingNode* a = node("a");
    RecordingNode* b = node("b");
    root->addChild(a);
    root->addChild(b);
    // Removal without cleanup drops the array's reference; this one keeps b alive across the three
    // parts.
    b->retain();
    a->on("enter", [&] { root->removeChildWithCleanup(b, false); });
    root->onEnter();
    EXPECT_FALSE(b->isRunning());
    EXPECT_TRUE(filtered(log, "b.enter").empty());

    // Exit: the parent has stopped running, so the removal ran no exit either; the walk exits b.
    root->addChild(b);  // root runs: b enters
    a->on("enter", [] {});
    a->on("exit", [&] { root->removeChildWithCleanup(b, false); });
    log.clear();
    root->onExit();
    EXPECT_FALSE(b->isRunning());
    // The exit walk still reaches b once even though the callback removed it, since no removal
    // exit had run.
    EXPECT_EQ(filtered(log, "b.exit").size(), 1u);

    // Exit again, but b finds a new running parent in the callback: it stays running there.
    RecordingNode* other = node("other");
    other->onEnter();
    root->addChild(b);
    root->onEnter();
    a->on("exit", [&] {
        root->removeChildWithCleanup(b, false);
        // b joins a running parent inside the callback, so the walk skips it and it stays running.
        other->addChild(b);
    });
    log.clear();
    root->onExit();
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(b->getParent(), other);
    EXPECT_TRUE(filtered(log, "b.exit").empty());
    other->onExit();
    b->release();
}

TEST_F(NodeTest, DestroyingAParentLeavesSurvivingChildrenParentlessWithoutCallbacks) {
    auto* parent = new RecordingNode("parent", &log);
    auto* child = new RecordingNode("child", &log);
    // child holds its reference from new plus the parent's array.
    parent->addChild(child);
    parent->onEnter();
    log.clear();
    parent->release();
    // Destroying the parent runs no exit or cleanup on its children, even though the tree was
    // running.
    EXPECT_EQ(log, (EventLog{"parent.destroyed"}));
    EXPECT_EQ(child->getParent(), nullptr);
    // The parent's pointer is cleared and its reference dropped, leaving the one from new.
    EXPECT_EQ(child->retainCount(), 1u);
    // child still counts as running, so the test exits it itself.
    child->onExit();
    child->release();
}

TEST_F(NodeTest, ASubclassMayRemoveItsChildrenInItsDestructor) {
    struct Tidy : RecordingNode {
        using RecordingNode::RecordingNode;
        // Removing with cleanup from the destructor works: the child is cleaned up and destroyed,
        // its only reference being the array, before the parent finishes.
        ~Tidy() override { removeAllChildrenWithCleanup(true); }
    };
    auto* parent = new Tidy("parent", &log);
    auto* child = new RecordingNode("child", &log);
    parent->addChild(child);
    child->release();
    parent->release();
    EXPECT_EQ(log, (EventLog{"child.cleanup", "child.destroyed", "parent.destroyed"}));
}

TEST_F(NodeTest, RetainedMembersAreSwappedRetainFirst) {
    CCNode* node = CCNode::create();
    auto* object = new CCObject();
    node->setUserObject(object);
    node->setUserObject(object);  // the same again must not free it
    // The setter retains the new object before releasing the old one, so assigning the same object
    // keeps the count at 2 instead of freeing it.
    EXPECT_EQ(object->retainCount(), 2u);
    EXPECT_EQ(node->getUserObject(), object);

    auto* program = new CCGLProgram();
    node->setShaderProgram(program);
    node->setShaderProgram(program);
    EXPECT_EQ(program->retainCount(), 2u);
    node->setShaderProgram(nullptr);
    // Clearing the program releases the node's reference.
    EXPECT_EQ(program->retainCount(), 1u);

    int payload = 0;
    node->setUserData(&payload);
    EXPECT_EQ(node->getUserData(), &payload);

    CCCamera* camera = node->getCamera();
    ASSERT_NE(camera, nullptr);
    // getCamera returns the same camera on every call, and a new camera reports no change.
    EXPECT_EQ(node->getCamera(), camera);
    EXPECT_FALSE(camera->isDirty());

    object->release();
    program->release();
}

TEST_F(NodeTest, UpdatesAndSelectorsArePausedUntilTheNodeRuns) {
    struct Ticker : RecordingNode {
        using RecordingNode::RecordingNode;
        void tick(float) { ++ticks; }
        int ticks = 0;
    };
    auto* node = new Ticker("node", &log);
    // The member pointer is cast to the scheduler's handler type so the scheduler can call it on
    // the node.
    const auto tick = static_cast<ScheduleHandler>(&Ticker::tick);
    node->scheduleUpdate();
    node->schedule(tick);
    frame();
    // Before onEnter both the update and the timer are paused.
    EXPECT_EQ(node->ticks, 0);
    EXPECT_TRUE(filtered(log, "update").empty());

    node->onEnter();
    frame();  // a timer's first tick only starts its clock
    frame();
    EXPECT_EQ(node->ticks, 1);
    // Two frames give two updates but one tick, since the timer's first frame only starts its
    // clock.
    EXPECT_EQ(filtered(log, "update").size(), 2u);

    // Unscheduling null changes nothing; the two calls after it stop the timer and the update.
    node->unschedule(nullptr);  // nothing
    node->unschedule(tick);
    node->unscheduleUpdate();
    frame();
    EXPECT_EQ(node->ticks, 1);
    EXPECT_EQ(filtered(log, "update").size(), 2u);

    // Scheduled on a running node, the timer runs at once, at its interval.
    node->scheduleWithInterval(tick, 0.5f);
    frame(0.3f);
    frame(0.3f);
    EXPECT_EQ(node->ticks, 1);
    frame(0.3f);
    // Traced at 0.3 per frame: the first frame starts the clock, the second adds 0.3 (under 0.5),
    // the third reaches 0.6 and fires.
    EXPECT_EQ(node->ticks, 2);
    node->onExit();
    node->cleanup();
    node->release();
}

TEST_F(NodeTest, ActionGlueForwardsToTheNodesManager) {
    CCNode* node = CCNode::create();
    node->onEnter();
    auto* first = new CountingAction();
    auto* second = new CountingAction();
    second->setTag(5);
    // runAction returns the action it was given.
    EXPECT_EQ(node->runAction(first), first);
    node->runAction(second);
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    EXPECT_EQ(node->getActionByTag(5), second);
    node->stopActionByTag(5);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->stopAction(first);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    node->runAction(first);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // The references from new; stopping the actions let the manager's go.
    first->release();
    second->release();
    node->onExit();
}

TEST_F(NodeTest, ChangingTheSchedulerOrManagerDropsWhatTheOldOneHeld) {
    RecordingNode* node = this->node("node");
    node->onEnter();
    auto* action = new CountingAction();
    node->runAction(action);
    node->scheduleUpdate();

    auto* scheduler = new CCScheduler();
    auto* manager = new CCActionManager();
    node->setScheduler(scheduler);
    node->setActionManager(manager);
    // Each new service holds the reference from new plus the node's.
    EXPECT_EQ(scheduler->retainCount(), 2u);
    EXPECT_EQ(manager->retainCount(), 2u);
    // Switching managers removed the node's actions from the old one, which now reports none.
    EXPECT_EQ(director->getActionManager()->numberOfRunningActionsInTarget(node), 0u);
    frame();
    EXPECT_EQ(action->steps, 0);
    // The update scheduled on the old scheduler is gone as well, so the director's frame runs
    // nothing for the node.
    EXPECT_TRUE(filtered(log, "update").empty());

    // The new ones serve the node from now on.
    node->runAction(action);
    node->scheduleUpdate();
    manager->update(0.1f);
    scheduler->update(0.1f);
    // Driven by hand, the new manager steps the action and the new scheduler runs the update, one
    // each.
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(filtered(log, "update").size(), 1u);

    node->setScheduler(scheduler);  // the same: nothing changes
    // Setting the current scheduler again takes no extra reference.
    EXPECT_EQ(scheduler->retainCount(), 2u);

    node->onExit();
    node->cleanup();
    action->release();
    scheduler->release();
    manager->release();
}

TEST_F(NodeTest, UpdateTransformReachesEveryDescendantInChildOrder) {
    struct TransformSpy : CCNode {
        explicit TransformSpy(std::string n, EventLog* l) : name(std::move(n)), log(l) {}
        void updateTransform() override {
            log->push_back(name);
            CCNode::updateTransform();
        }
        std::string name;
        EventLog* log;
    };
    auto* root = new TransformSpy("root", &log);
    auto* a = new TransformSpy("a", &log);
    auto* b = new TransformSpy("b", &log);
    auto* a1 = new TransformSpy("a1", &log);
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    root->updateTransform();
    // updateTransform reaches every descendant depth first in child order: a's child before b.
    EXPECT_EQ(log, (EventLog{"root", "a", "a1", "b"}));
    for (CCNode* n :
         {static_cast<CCNode*>(a), static_cast<CCNode*>(b), static_cast<CCNode*>(a1), static_cast<CCNode*>(root)}) {
        // Each node was made with new and holds the reference from new on top of its parent's.
        n->release();
    }
}

}  // namespace
}  // namespace engine
