// Delivery of touch batches: priority order, claims, swallowing, standard delegates and changes
// of registration made from inside the callbacks.
#include "CCTouchDispatcher.h"

#include "CCSet.h"
#include "CCTouch.h"
#include "CCTouchDelegate.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Log = std::vector<std::string>;

// A layer-like delegate that logs every call as "<name>.<call>#<touch slot>" and claims the
// touches whose slot it is told to.
class Delegate : public CCObject, public CCTouchDelegate {
public:
    // The log is not owned: it belongs to the fixture and outlives every delegate.
    Delegate(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}

    // The onBegan hook runs before the claim decision, so a test can change registrations in the
    // middle of a batch. The touch is claimed when claimAll is set or its id is in claimed.
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override {
        record("began", pTouch);
        if (onBegan) onBegan(pTouch);
        return claimAll || claimed.count(pTouch->getID()) > 0;
    }
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override { record("moved", pTouch); }
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override { record("ended", pTouch); }
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override { record("cancelled", pTouch); }

    void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) override { recordSet("touchesBegan", pTouches); }
    void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) override { recordSet("touchesMoved", pTouches); }
    void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) override { recordSet("touchesEnded", pTouches); }
    void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) override { recordSet("touchesCancelled", pTouches); }

    bool claimAll = false;
    // Touch ids to claim in ccTouchBegan when claimAll is off.
    std::set<int> claimed;
    std::function<void(CCTouch*)> onBegan;
    CCSet* lastSet = nullptr;  // weak: only compared
    // Ids of the last set received, sorted, because the set itself iterates in address order.
    std::vector<int> lastSetIds;

private:
    void record(const char* call, CCTouch* pTouch) {
        m_log->push_back(m_name + "." + call + "#" + std::to_string(pTouch->getID()));
    }
    void recordSet(const char* call, CCSet* pTouches) {
        m_log->push_back(m_name + "." + call);
        // The set pointer is kept so a test can tell whether the delegate got the caller's own set
        // or a copy.
        lastSet = pTouches;
        lastSetIds.clear();
        for (auto it = pTouches->begin(); it != pTouches->end(); ++it) {
            lastSetIds.push_back(static_cast<CCTouch*>(*it)->getID());
        }
        std::sort(lastSetIds.begin(), lastSetIds.end());
    }

    std::string m_name;
    Log* m_log;
};

class TouchDispatcherTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        for (int i = 0; i < 3; ++i) {
            touches[i] = new CCTouch();
            // Touch i has id i and sits at (10·i, 20·i), so slot and id are the same number.
            touches[i]->setTouchInfo(i, 10.0f * i, 20.0f * i);
        }
    }
    void TearDown() override {
        dispatcher->release();
        for (CCTouch* t : touches) t->release();
        // Each delegate holds one reference from its new in make(), and it is dropped here, so
        // tests never release delegates themselves.
        for (Delegate* d : delegates) d->release();
        EngineWorld::TearDown();
    }
    Delegate* make(const std::string& name) {
        delegates.push_back(new Delegate(name, &log));
        return delegates.back();
    }
    // Delivers one batch of the given touch slots.
    void send(unsigned int phase, std::initializer_list<int> slots) {
        CCSet* set = new CCSet();
        for (int slot : slots) set->addObject(touches[slot]);
        switch (phase) {
            case kCCTouchBegan:
                dispatcher->touchesBegan(set, nullptr);
                break;
            case kCCTouchMoved:
                dispatcher->touchesMoved(set, nullptr);
                break;
            case kCCTouchEnded:
                dispatcher->touchesEnded(set, nullptr);
                break;
            default:
                dispatcher->touchesCancelled(set, nullptr);
                break;
        }
        set->release();
    }

    CCTouchDispatcher* dispatcher = nullptr;
    CCTouch* touches[3] = {};
    Log log;
    std::vector<Delegate*> delegates;
};

TEST_F(TouchDispatcherTest, LowerPriorityFirstAndNewestFirstAmongEquals) {
    Delegate* first = make("first");
    Delegate* menu = make("menu");
    Delegate* second = make("second");
    dispatcher->addTargetedDelegate(first, 0, false);
    dispatcher->addTargetedDelegate(menu, -128, false);
    dispatcher->addTargetedDelegate(second, 0, false);

    Delegate* s1 = make("s1");
    Delegate* s2 = make("s2");
    Delegate* s3 = make("s3");
    dispatcher->addStandardDelegate(s1, 0);
    dispatcher->addStandardDelegate(s2, -1);
    dispatcher->addStandardDelegate(s3, 0);

    send(kCCTouchBegan, {0});
    // Targeted handlers run before standard ones, lowest priority first. Among equal priorities
    // the newest goes first: menu (-128), then second before first. Standard delegates follow the
    // same rules: s2 (-1), then s3 before s1.
    EXPECT_EQ(log, (Log{"menu.began#0", "second.began#0", "first.began#0", "s2.touchesBegan", "s3.touchesBegan",
                        "s1.touchesBegan"}));
}

TEST_F(TouchDispatcherTest, ADelegateHasOneHandlerOfEachKind) {
    Delegate* d = make("d");
    dispatcher->addTargetedDelegate(d, 0, false);
    dispatcher->addTargetedDelegate(d, -5, true);
    dispatcher->addStandardDelegate(d, 0);
    dispatcher->addStandardDelegate(d, 3);
    drainPool();
    // Repeated additions are ignored. The 3 references are the test's, one targeted handler's and
    // one standard handler's, and one began batch calls each kind once.
    EXPECT_EQ(d->retainCount(), 3u);
    send(kCCTouchBegan, {1});
    EXPECT_EQ(log, (Log{"d.began#1", "d.touchesBegan"}));

    dispatcher->removeDelegate(d);
    // removeDelegate drops both handlers, leaving only the test's reference.
    EXPECT_EQ(d->retainCount(), 1u);
}

TEST_F(TouchDispatcherTest, OnlyTheClaimerReceivesTheTouchesMovesAndEnd) {
    Delegate* watcher = make("watcher");
    Delegate* claimer = make("claimer");
    claimer->claimAll = true;
    dispatcher->addTargetedDelegate(watcher, -1, false);
    dispatcher->addTargetedDelegate(claimer, 0, false);

    send(kCCTouchBegan, {0});
    send(kCCTouchMoved, {0});
    send(kCCTouchEnded, {0});
    // Ended: no longer claimed.
    send(kCCTouchMoved, {0});
    // The watcher is offered the touch at began but does not claim it. After that, only the
    // claimer gets the move and the end, and the move after the end reaches no one.
    EXPECT_EQ(log, (Log{"watcher.began#0", "claimer.began#0", "claimer.moved#0", "claimer.ended#0"}));
}

TEST_F(TouchDispatcherTest, CancelledTouchEndsTheClaim) {
    Delegate* claimer = make("claimer");
    claimer->claimAll = true;
    dispatcher->addTargetedDelegate(claimer, 0, true);
    send(kCCTouchBegan, {2});
    send(kCCTouchCancelled, {2});
    send(kCCTouchEnded, {2});
    // The cancel ends the claim, so the later ended batch for touch 2 reaches no delegate.
    EXPECT_EQ(log, (Log{"claimer.began#2", "claimer.cancelled#2"}));
}

TEST_F(TouchDispatcherTest, SwallowingHidesAClaimedTouchFromLaterDelegates) {
    struct Case {
        bool firstSwallows;
        Log expected;
    };
    const std::vector<Case> cases = {
        {false, {"a.began#0", "b.began#0", "a.moved#0", "b.moved#0", "a.ended#0", "b.ended#0"}},
        {true, {"a.began#0", "a.moved#0", "a.ended#0"}},
    };
    // Each case makes new delegates, and removeAllDelegates clears the dispatcher between cases.
    // When a does not swallow, both delegates claim and get every phase, a (priority 0) before b
    // (priority 1).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstSwallows ? "swallowing" : "not swallowing");
        log.clear();
        Delegate* a = make("a");
        Delegate* b = make("b");
        a->claimAll = b->claimAll = true;
        dispatcher->addTargetedDelegate(a, 0, c.firstSwallows);
        dispatcher->addTargetedDelegate(b, 1, false);
        send(kCCTouchBegan, {0});
        send(kCCTouchMoved, {0});
        send(kCCTouchEnded, {0});
        EXPECT_EQ(log, c.expected);
        dispatcher->removeAllDelegates();
    }
}

TEST_F(TouchDispatcherTest, StandardDelegatesGetWhatNoSwallowerClaimed) {
    Delegate* standard = make("standard");
    dispatcher->addStandardDelegate(standard, 0);

    // Without targeted handlers: the view's own set.
    CCSet* set = new CCSet();
    set->addObject(touches[0]);
    set->addObject(touches[1]);
    dispatcher->touchesBegan(set, nullptr);
    // Pointer equality: with nothing swallowed, the standard delegate gets the very set the view
    // passed in.
    EXPECT_EQ(standard->lastSet, set);
    EXPECT_EQ(standard->lastSetIds, (std::vector<int>{0, 1}));

    // A swallower claims touch 1: the standard delegate gets a copy without it.
    Delegate* swallower = make("swallower");
    swallower->claimed = {1};
    dispatcher->addTargetedDelegate(swallower, 0, true);
    dispatcher->touchesBegan(set, nullptr);
    // With touch 1 swallowed, the standard delegate gets a different set holding only touch 0. The
    // caller's set keeps both touches.
    EXPECT_NE(standard->lastSet, set);
    EXPECT_EQ(standard->lastSetIds, (std::vector<int>{0}));
    EXPECT_EQ(set->count(), 2);

    // Nothing left unswallowed: the standard delegate is not called.
    log.clear();
    CCSet* single = new CCSet();
    single->addObject(touches[1]);
    dispatcher->touchesMoved(single, nullptr);
    // The only touch of this moved batch is swallowed, so the standard delegate is not called at
    // all, not even with an empty set.
    EXPECT_EQ(log, (Log{"swallower.moved#1"}));

    single->release();
    set->release();
}

TEST_F(TouchDispatcherTest, DelegateRemovingItselfKeepsItsHandlerUntilTheBatchEnds) {
    Delegate* leaver = make("leaver");
    dispatcher->addTargetedDelegate(leaver, 0, false);
    leaver->onBegan = [&](CCTouch*) { dispatcher->removeDelegate(leaver); };
    // The 2 references are the test's and the handler's.
    EXPECT_EQ(leaver->retainCount(), 2u);

    send(kCCTouchBegan, {0, 1});
    EXPECT_EQ(log.size(), 2u);  // offered both touches of the batch
    drainPool();
    // The handler's reference is given up only after the batch, and draining the pool completes
    // the release. A later batch then reaches no one.
    EXPECT_EQ(leaver->retainCount(), 1u);
    send(kCCTouchBegan, {2});
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TouchDispatcherTest, RegistrationChangesWithinOneBatch) {
    Delegate* host = make("host");
    Delegate* transient = make("transient");
    Delegate* returning = make("returning");
    Delegate* joiner = make("joiner");
    dispatcher->addTargetedDelegate(host, 0, false);
    dispatcher->addStandardDelegate(returning, 0);
    bool changed = false;
    // The changed flag makes the changes happen only on the first began callback, so the second
    // batch shows their result without repeating them.
    host->onBegan = [&](CCTouch*) {
        if (changed) return;
        changed = true;
        // Registered and unregistered: ends up not registered.
        dispatcher->addTargetedDelegate(transient, -1, false);
        dispatcher->removeDelegate(transient);
        // Unregistered and registered again: the removal is cancelled and it stays.
        dispatcher->removeDelegate(returning);
        dispatcher->addStandardDelegate(returning, 5);
        // Registered: joins when the batch ends, not during it.
        dispatcher->addTargetedDelegate(joiner, -1, false);
    };
    send(kCCTouchBegan, {0});
    // During the first batch, the transient and the joiner are not called, and the returning
    // delegate is still called.
    EXPECT_EQ(log, (Log{"host.began#0", "returning.touchesBegan"}));

    log.clear();
    send(kCCTouchBegan, {1});
    // The joiner is now registered at priority -1, so it runs before the host at 0.
    EXPECT_EQ(log, (Log{"joiner.began#1", "host.began#1", "returning.touchesBegan"}));
    drainPool();
    EXPECT_EQ(transient->retainCount(), 1u);
    // The transient holds only the test's reference. The returning delegate still holds a handler
    // reference: the test's plus one.
    EXPECT_EQ(returning->retainCount(), 2u);
}

TEST_F(TouchDispatcherTest, RemoveAllDuringABatchWaitsForItsEnd) {
    Delegate* a = make("a");
    Delegate* b = make("b");
    Delegate* late = make("late");
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addStandardDelegate(b, 0);
    a->onBegan = [&](CCTouch*) {
        dispatcher->removeAllDelegates();
        dispatcher->addTargetedDelegate(late, 0, false);
    };
    send(kCCTouchBegan, {0});
    // The standard delegate b is still called within the batch that asked for every removal.
    EXPECT_EQ(log, (Log{"a.began#0", "b.touchesBegan"}));
    // Additions of the same batch are applied first, so they go too.
    send(kCCTouchBegan, {1});
    EXPECT_EQ(log.size(), 2u);
    drainPool();
    // Every delegate is back to the test's reference alone: the late addition went along with the
    // removal.
    for (Delegate* d : {a, b, late}) EXPECT_EQ(d->retainCount(), 1u);
}

TEST_F(TouchDispatcherTest, BatchesAreDroppedWhileDispatchingIsOff) {
    Delegate* d = make("d");
    d->claimAll = true;
    dispatcher->addTargetedDelegate(d, 0, false);
    dispatcher->addStandardDelegate(d, 0);
    dispatcher->setDispatchEvents(false);
    // The batch sent while dispatching is off is dropped, not queued. After re-enabling, only the
    // new batch shows up.
    send(kCCTouchBegan, {0});
    EXPECT_TRUE(log.empty());
    dispatcher->setDispatchEvents(true);
    send(kCCTouchBegan, {0});
    EXPECT_EQ(log, (Log{"d.began#0", "d.touchesBegan"}));
}

TEST_F(TouchDispatcherTest, EmptyEndedBatchCallsNoDelegate) {
    Delegate* d = make("d");
    dispatcher->addTargetedDelegate(d, 0, false);
    dispatcher->addStandardDelegate(d, 0);
    // An ended batch with no touches reaches neither the targeted nor the standard handler.
    send(kCCTouchEnded, {});
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatcherTest, DelegateThatIsNoObjectIsRefused) {
    struct Bare : CCTouchDelegate {};
    Bare bare;
    // Bare is a touch delegate that is not a CCObject and lives on the stack. Both additions are
    // refused, and removing null has no effect.
    dispatcher->addTargetedDelegate(&bare, 0, false);
    dispatcher->addStandardDelegate(&bare, 0);
    dispatcher->removeDelegate(nullptr);
    send(kCCTouchBegan, {0});
    EXPECT_EQ(dispatcher->findHandler(nullptr, &bare), nullptr);
}

}  // namespace
}  // namespace engine
