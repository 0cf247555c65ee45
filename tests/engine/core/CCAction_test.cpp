// The contract every action keeps: binding to a node, the interval stepping (zero durations
// included), copies, and the instant actions with the call-function family.
#include "CCAction.h"

#include "ActionFixture.h"
#include "CCActionInstant.h"
#include "CCCallFunc.h"
#include "CCCallFuncN.h"
#include "CCCallFuncND.h"
#include "CCDelayTime.h"
#include "CCHide.h"
#include "CCMoveBy.h"
#include "CCPlace.h"
#include "CCShow.h"
#include "GeometryMatchers.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace engine {
namespace {

using test::EventLog;
using test::PointNear;
using test::RecordingAction;

// The object the call-function actions call back: it records every call with its arguments.
class Listener : public CCObject {
public:
    void done() { ++calls; }
    void doneWithNode(CCNode* node) {
        ++calls;
        nodes.push_back(node);
    }
    void doneWithData(CCNode* node, void* data) {
        ++calls;
        nodes.push_back(node);
        this->data.push_back(data);
    }

    // calls counts every selector call. nodes and data keep the arguments in call order for the
    // variants that receive them.
    int calls = 0;
    std::vector<CCNode*> nodes;
    std::vector<void*> data;
};

class ActionTest : public test::ActionFixture {};

TEST_F(ActionTest, StopUnbindsTheTargetAndKeepsTheOriginalOne) {
    CCNode* node = runningPlainNode();
    CCDelayTime* action = CCDelayTime::create(1.0f);

    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);

    // stop clears the target but keeps the original target. The tag was never set, so it reads
    // kCCActionTagInvalid.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
    EXPECT_EQ(action->getTag(), kCCActionTagInvalid);
}

TEST_F(ActionTest, AZeroDurationActionTakesTwoStepsFromZeroToOne) {
    EventLog log;
    RecordingAction* action = RecordingAction::make("a", 0.0f, &log);
    // A duration of 0 reads back as FLT_EPSILON. The action still needs two steps: the first
    // applies t = 0 whatever the dt, and the second reaches 1.
    EXPECT_FLOAT_EQ(action->getDuration(), FLT_EPSILON);

    start(action, runningPlainNode());
    EXPECT_FALSE(step(action, 1.0f / 60));
    EXPECT_TRUE(step(action, 1.0f / 60));
    EXPECT_EQ(log, (EventLog{"a.start", "a.update(0)", "a.update(1)", "a.stop"}));
}

TEST_F(ActionTest, AZeroDurationMoveRunThroughTheManagerLandsOnTheSecondFrame) {
    CCNode* node = runningPlainNode();
    node->runAction(CCMoveBy::create(0.0f, CCPoint(10, 0)));

    // Through the manager, the first frame only applies t = 0, so x stays 0 and the move stays
    // listed. The second frame lands on 10 and removes the move.
    frame(1.0f / 60);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    frame(1.0f / 60);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, IntervalProgressStartsAtZeroGrowsWithTimeAndStopsAtOne) {
    struct Case {
        const char* what;
        std::vector<float> steps;
        EventLog expected;
    };
    // Quarter steps give t = 0 first and then grow by 0.25, so the fifth step reaches 1. In the
    // last case the first 0.5 does not count, each dt of 0 repeats the previous t, and the third
    // 0.5 reaches 1.
    const Case cases[] = {
        {"quarter steps",
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
         {"a.start", "a.update(0)", "a.update(0.25)", "a.update(0.5)", "a.update(0.75)", "a.update(1)", "a.stop"}},
        // The first step after a start applies t = 0 whatever its dt; one large step then ends it.
        {"a large first step does not count", {5.0f, 3.0f}, {"a.start", "a.update(0)", "a.update(1)", "a.stop"}},
        {"steps of zero stay put",
         {0.5f, 0.0f, 0.5f, 0.0f, 0.5f},
         {"a.start", "a.update(0)", "a.update(0)", "a.update(0.5)", "a.update(0.5)", "a.update(1)", "a.stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        RecordingAction* action = RecordingAction::make("a", 1.0f, &log);
        start(action, runningPlainNode());
        bool done = false;
        for (float dt : c.steps) {
            // Each case lists exactly enough steps; a step after done ends the case at once.
            ASSERT_FALSE(done) << "stepped after it was done";
            done = step(action, dt);
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(ActionTest, AnIntervalActionStartedAgainStartsOver) {
    EventLog log;
    RecordingAction* action = RecordingAction::make("a", 1.0f, &log);
    CCNode* node = runningPlainNode();
    start(action, node);
    step(action, 0.0f);
    step(action, 0.6f);
    // stop keeps the elapsed time; starting again below resets it to 0 and makes isDone false.
    action->stop();
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.6f);

    log.clear();
    start(action, node);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.0f);
    EXPECT_FALSE(action->isDone());
    // After the restart, the first step again applies t = 0 despite its dt of 0.3, so only the
    // second step reaches 0.3.
    step(action, 0.3f);
    step(action, 0.3f);
    EXPECT_EQ(log, (EventLog{"a.start", "a.update(0)", "a.update(0.3)"}));
}

TEST_F(ActionTest, ACopyKeepsTagAndParametersButNoTargetOrProgress) {
    CCNode* node = runningPlainNode();
    CCMoveBy* move = CCMoveBy::create(2.0f, CCPoint(3, 4));
    move->setTag(7);
    start(move, node);
    step(move, 0.0f);
    step(move, 1.0f);

    // The copy is owned by the caller, with a count of 1 and not in the autorelease pool. It
    // carries the tag, duration and delta, but no target, and none of the original's progress of 1
    // second out of 2.
    auto* copy = static_cast<CCMoveBy*>(move->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    EXPECT_THAT(copy->getPositionDelta(), PointNear(CCPoint(3, 4)));
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getOriginalTarget(), nullptr);
    EXPECT_FLOAT_EQ(copy->getElapsed(), 0.0f);
    copy->release();
}

TEST_F(ActionTest, InstantActionsActOnTheirFirstFrameAndAreRemovedInIt) {
    CCNode* node = runningPlainNode();
    node->setVisible(false);

    node->runAction(CCShow::create());
    // Each instant action acts in the first frame after runAction and is removed in that same
    // frame.
    frame(1.0f / 60);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    node->runAction(CCHide::create());
    frame(1.0f / 60);
    EXPECT_FALSE(node->isVisible());

    node->runAction(CCPlace::create(CCPoint(12, -3)));
    frame(1.0f / 60);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(12, -3)));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnInstantActionAppliesOneWhateverTheStep) {
    CCNode* node = runningPlainNode();
    CCPlace* place = CCPlace::create(CCPoint(5, 5));
    start(place, node);
    // An instant action reports done right after start with a duration of 0, and its one step
    // applies the position.
    EXPECT_TRUE(place->isDone());
    EXPECT_FLOAT_EQ(place->getDuration(), 0.0f);
    EXPECT_TRUE(step(place, 0.0f));
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(5, 5)));
}

TEST_F(ActionTest, InstantActionsReverseToTheirOppositeOrToACopy) {
    CCFiniteTimeAction* showReversed = CCShow::create()->reverse();
    EXPECT_NE(dynamic_cast<CCHide*>(showReversed), nullptr);
    EXPECT_NE(dynamic_cast<CCShow*>(CCHide::create()->reverse()), nullptr);

    // Place has no opposite, so its reverse is a new Place with the same position and tag, placed
    // in the autorelease pool.
    CCPlace* place = CCPlace::create(CCPoint(1, 2));
    place->setTag(3);
    auto* placeReversed = dynamic_cast<CCPlace*>(place->reverse());
    ASSERT_NE(placeReversed, nullptr);
    EXPECT_NE(placeReversed, place);
    EXPECT_THAT(placeReversed->getPosition(), PointNear(CCPoint(1, 2)));
    EXPECT_EQ(placeReversed->getTag(), 3);
    EXPECT_EQ(placeReversed->autoreleaseCount(), 1u);

    // CCCallFunc's reverse is likewise a separate action that calls the same selector target.
    auto* listener = new Listener();
    CCCallFunc* call = CCCallFunc::create(listener, callfunc_selector(Listener::done));
    auto* callReversed = dynamic_cast<CCCallFunc*>(call->reverse());
    ASSERT_NE(callReversed, nullptr);
    EXPECT_NE(callReversed, call);
    EXPECT_EQ(callReversed->getSelectorTarget(), listener);
    callReversed->execute();
    EXPECT_EQ(listener->calls, 1);
    listener->release();
}

TEST_F(ActionTest, CallFuncNCallsItsSelectorOnceWithTheNodeOnTheFirstFrame) {
    CCNode* node = runningPlainNode();
    auto* listener = new Listener();
    node->runAction(CCCallFuncN::create(listener, callfuncN_selector(Listener::doneWithNode)));
    // runAction alone makes no call; the call waits for a frame.
    EXPECT_EQ(listener->calls, 0);

    // Two frames run, but the selector is called only once, with the node that ran the action.
    frame(1.0f / 60);
    frame(1.0f / 60);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->nodes, std::vector<CCNode*>{node});
    listener->release();
}

TEST_F(ActionTest, EachCallFuncPassesWhatItsSelectorTakes) {
    CCNode* node = runningPlainNode();
    auto* listener = new Listener();
    int payload = 0;

    CCCallFunc* plain = CCCallFunc::create(listener, callfunc_selector(Listener::done));
    start(plain, node);
    // A single step of the started action is enough to call the selector.
    step(plain, 0.1f);
    EXPECT_EQ(listener->calls, 1);

    // The data variant passes the node and the data pointer through unchanged.
    CCCallFuncND* withData = CCCallFuncND::create(listener, callfuncND_selector(Listener::doneWithData), &payload);
    EXPECT_EQ(withData->getData(), &payload);
    start(withData, node);
    step(withData, 0.1f);
    EXPECT_EQ(listener->calls, 2);
    EXPECT_EQ(listener->nodes, std::vector<CCNode*>{node});
    EXPECT_EQ(listener->data, std::vector<void*>{&payload});
    listener->release();
}

TEST_F(ActionTest, ACallFuncWithoutSelectorDoesNothingAndOneWithoutObjectIsRefused) {
    CCNode* node = runningPlainNode();
    auto* listener = new Listener();

    // A null selector still yields an action, which finishes on its step without calling anything.
    CCCallFunc* empty = CCCallFunc::create(listener, nullptr);
    ASSERT_NE(empty, nullptr);
    start(empty, node);
    EXPECT_TRUE(step(empty, 0.1f));
    EXPECT_EQ(listener->calls, 0);

    // Each of the three creates with a null target returns null and logs one message naming
    // CCCallFunc::create.
    test::LogCapture capture;
    EXPECT_EQ(CCCallFunc::create(nullptr, callfunc_selector(Listener::done)), nullptr);
    EXPECT_EQ(CCCallFuncN::create(nullptr, callfuncN_selector(Listener::doneWithNode)), nullptr);
    EXPECT_EQ(CCCallFuncND::create(nullptr, callfuncND_selector(Listener::doneWithData), nullptr), nullptr);
    EXPECT_EQ(capture.messages().size(), 3u) << capture.joined();
    EXPECT_TRUE(capture.contains("CCCallFunc::create")) << capture.joined();
    listener->release();
}

TEST_F(ActionTest, CallFuncCopiesRetainTheSelectorTargetOnceEach) {
    auto* listener = new Listener();
    auto* call = new CCCallFuncND();
    int payload = 0;
    // init retains the selector target, and the copy below adds one more retain.
    call->initWithTargetSelectorAndData(listener, callfuncND_selector(Listener::doneWithData), &payload);
    EXPECT_EQ(listener->retainCount(), 2u);

    auto* copy = static_cast<CCCallFuncND*>(call->copy());
    EXPECT_EQ(listener->retainCount(), 3u);
    EXPECT_EQ(copy->getSelectorTarget(), listener);
    EXPECT_EQ(copy->getData(), &payload);
    copy->startWithTarget(runningPlainNode());
    copy->execute();
    EXPECT_EQ(listener->calls, 1);

    // Pointing an action at another object releases the one it held.
    auto* other = new Listener();
    copy->initWithTarget(other);
    EXPECT_EQ(listener->retainCount(), 2u);
    EXPECT_EQ(other->retainCount(), 2u);

    // Releasing both actions drops the retains they still held: the original's on listener and the
    // copy's on other.
    copy->release();
    call->release();
    EXPECT_EQ(listener->retainCount(), 1u);
    EXPECT_EQ(other->retainCount(), 1u);
    listener->release();
    other->release();
}

TEST_F(ActionTest, CallFuncNamesItsClassByTheHashOfTheCallFuncTypeName) {
    // "N6engine10CCCallFuncE", upper-cased, through h = c ^ (h * 16777619) in 32 bits.
    EXPECT_EQ(CCCallFuncN::create(nullptr, nullptr)->getClassTypeInfo(), 4121711022L);
    // Used through its TypeInfo base, CCCallFuncND reports the same value as CCCallFuncN.
    TypeInfo* info = CCCallFuncND::create(nullptr, nullptr, nullptr);
    EXPECT_EQ(info->getClassTypeInfo(), 4121711022L);
}

TEST_F(ActionTest, ThePlainIntervalAndFiniteActionsHaveNoReverse) {
    // Calling CCActionInterval::reverse by its qualified name skips CCMoveBy's override, and the
    // base returns null.
    EXPECT_EQ(static_cast<CCActionInterval*>(CCMoveBy::create(1, CCPointZero))->CCActionInterval::reverse(), nullptr);
    CCFiniteTimeAction finite;
    EXPECT_EQ(finite.reverse(), nullptr);
    // A bare CCAction counts as done at once.
    CCAction plain;
    EXPECT_TRUE(plain.isDone());
}

}  // namespace
}  // namespace engine
