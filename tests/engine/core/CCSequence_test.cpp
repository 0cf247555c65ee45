// The composition actions: sequences (building, the split and what each inner action receives as
// time crosses it), spawns (padding), repeat-forever (carrying the overshoot), and reversing and
// copying compositions.
#include "CCSequence.h"

#include "ActionFixture.h"
#include "CCArray.h"
#include "CCCallFunc.h"
#include "CCDelayTime.h"
#include "CCFadeIn.h"
#include "CCMoveBy.h"
#include "CCPlace.h"
#include "CCRepeatForever.h"
#include "CCRotateBy.h"
#include "CCScaleTo.h"
#include "CCSpawn.h"
#include "ExtraAction.h"
#include "GeometryMatchers.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace engine {
namespace {

using test::EventLog;
using test::PointNear;
using test::RecordingAction;

// Target object for CCCallFunc selectors: each method appends its own name to log, so a test can
// check both the order and the number of calls.
class Counter : public CCObject {
public:
    void first() { log.push_back("first"); }
    void second() { log.push_back("second"); }
    EventLog log;
};

// Fixture whose recording() helper builds RecordingActions that all write into the fixture's one
// log, so one expected list shows how several inner actions interleave.
class CompositionTest : public test::ActionFixture {
protected:
    RecordingAction* recording(const std::string& name, float duration, bool reversible = true) {
        return RecordingAction::make(name, duration, &log, reversible);
    }
};

TEST_F(CompositionTest, SequencesAreLeftNestedPairsAndASingleActionIsPaddedWithAnExtraAction) {
    RecordingAction* a = recording("a", 1.0f);
    RecordingAction* b = recording("b", 2.0f);
    RecordingAction* c = recording("c", 3.0f);

    // With only one action, create() pairs it with an ExtraAction. The result is still a
    // two-action sequence, and its duration stays that of the one action (1).
    CCSequence* single = CCSequence::create(a, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getFirstAction(), a);
    EXPECT_NE(dynamic_cast<ExtraAction*>(single->getSecondAction()), nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1.0f);

    // Three actions fold from the left into ((a, b), c). The outer second action is c, the inner
    // pair is a then b, and the total duration is 1 + 2 + 3 = 6.
    CCSequence* three = CCSequence::create(a, b, c, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_FLOAT_EQ(three->getDuration(), 6.0f);
    EXPECT_EQ(three->getSecondAction(), c);
    auto* inner = dynamic_cast<CCSequence*>(three->getFirstAction());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getFirstAction(), a);
    EXPECT_EQ(inner->getSecondAction(), b);

    // Built from an array, the sequence gets the same left-nested shape and duration as the
    // variadic factory. A one-element array is padded with an ExtraAction in the same way.
    CCSequence* fromArray = CCSequence::createWithArray(CCArray::create(a, b, c, nullptr));
    ASSERT_NE(fromArray, nullptr);
    EXPECT_FLOAT_EQ(fromArray->getDuration(), 6.0f);
    EXPECT_EQ(fromArray->getSecondAction(), c);
    CCSequence* oneFromArray = CCSequence::createWithArray(CCArray::create(b, nullptr));
    ASSERT_NE(oneFromArray, nullptr);
    EXPECT_NE(dynamic_cast<ExtraAction*>(oneFromArray->getSecondAction()), nullptr);

    // A null first argument gives no sequence at all.
    EXPECT_EQ(CCSequence::create(nullptr, nullptr), nullptr);
}

TEST_F(CompositionTest, FactoriesGivenNullReturnNullWithALogLine) {
    test::LogCapture capture;
    RecordingAction* a = recording("a", 1.0f);
    EXPECT_EQ(CCSequence::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_EQ(CCSequence::createWithTwoActions(nullptr, a), nullptr);
    EXPECT_EQ(CCSequence::createWithArray(nullptr), nullptr);
    EXPECT_EQ(CCSequence::createWithArray(CCArray::create()), nullptr);
    // An element that is an empty CCArray rather than an action also makes the array factory
    // return null.
    EXPECT_EQ(CCSequence::createWithArray(CCArray::create(a, CCArray::create(), nullptr)), nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(nullptr, a), nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_EQ(CCSpawn::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(CCRepeatForever::create(nullptr), nullptr);
    // Each null result is expected to leave a log line. The repeat-forever factory must name
    // itself in its line.
    EXPECT_EQ(capture.messages().size(), 8u) << capture.joined();
    EXPECT_TRUE(capture.contains("CCRepeatForever::create")) << capture.joined();
}

TEST_F(CompositionTest, ASequenceHandsEachActionItsShareOfTimeAcrossTheSplit) {
    CCSequence* seq = CCSequence::create(recording("a", 1.0f), recording("b", 1.0f), nullptr);
    start(seq, runningPlainNode());
    // The split is the first action's share of the total duration: 1 / (1 + 1) = 0.5.
    EXPECT_FLOAT_EQ(seq->getSplit(), 0.5f);

    step(seq, 0.0f);
    // After 0.5 s of 2 s, t = 0.25. Below the split, the first action gets t / split = 0.25 / 0.5
    // = 0.5.
    step(seq, 0.5f);
    EXPECT_EQ(log, (EventLog{"a.start", "a.update(0)", "a.update(0.5)"}));

    // From t = 0.25 to t = 0.75: the first action is finished and stopped before the second starts.
    log.clear();
    // Elapsed 1.5 s gives t = 0.75. The second action gets (0.75 − 0.5) / (1 − 0.5) = 0.5, but
    // only after a is updated to 1 and stopped.
    step(seq, 1.0f);
    EXPECT_EQ(log, (EventLog{"a.update(1)", "a.stop", "b.start", "b.update(0.5)"}));

    log.clear();
    // At t = 1, step reports the sequence done, and the second action gets its final update and
    // its stop.
    EXPECT_TRUE(step(seq, 0.5f));
    EXPECT_EQ(log, (EventLog{"b.update(1)", "b.stop"}));
}

TEST_F(CompositionTest, ASequenceRunThroughTheManagerMovesThenWaits) {
    CCNode* node = runningPlainNode();
    // create() nests this as ((move, delay), place). The place takes no time, so the whole thing
    // lasts 2 s and the place runs at its very end.
    node->runAction(CCSequence::create(CCMoveBy::create(1.0f, CCPoint(100, 0)), CCDelayTime::create(1.0f),
                                       CCPlace::create(CCPoint(-1, -1)), nullptr));
    frame(0.0f);
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(50, 0)));
    frame(1.0f);  // t = 0.75 of the move-and-delay pair: the move has landed
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(100, 0)));
    // At 2 s the place has set (-1, -1), and the finished sequence has been removed from the node.
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(-1, -1)));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, AFirstActionThatTimeSkipsStillRunsWhole) {
    // An instant first action: the split is 0, so every t belongs to the second action.
    CCNode* node = runningPlainNode();
    // The log has no entry for the place because it is not a RecordingAction. Its effect shows
    // only in the node's position.
    CCSequence* seq = CCSequence::createWithTwoActions(CCPlace::create(CCPoint(7, 7)), recording("b", 1.0f));
    start(seq, node);
    EXPECT_FLOAT_EQ(seq->getSplit(), 0.0f);
    step(seq, 0.0f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(7, 7)));
    EXPECT_EQ(log, (EventLog{"b.start", "b.update(0)"}));

    // The first update lands past the split of two timed actions.
    log.clear();
    CCSequence* pair = CCSequence::createWithTwoActions(recording("c", 1.0f), recording("d", 1.0f));
    start(pair, node);
    // No earlier update happened, yet update(0.75) still starts c, finishes it with update(1) and
    // stops it before d starts at (0.75 − 0.5) / 0.5 = 0.5.
    pair->update(0.75f);
    EXPECT_EQ(log, (EventLog{"c.start", "c.update(1)", "c.stop", "d.start", "d.update(0.5)"}));
}

TEST_F(CompositionTest, TwoInstantActionsInASequenceEachRunOnceOnTheFirstStep) {
    auto* counter = new Counter();
    CCSequence* seq = CCSequence::create(CCCallFunc::create(counter, callfunc_selector(Counter::first)),
                                         CCCallFunc::create(counter, callfunc_selector(Counter::second)), nullptr);
    // Two instant actions give a duration of FLT_EPSILON rather than 0.
    EXPECT_FLOAT_EQ(seq->getDuration(), FLT_EPSILON);
    CCNode* node = runningPlainNode();
    node->runAction(seq);

    frame(1.0f / 60);
    EXPECT_EQ(counter->log, (EventLog{"first", "second"}));
    // Both callbacks ran on the first frame, but the sequence is still counted as running. It is
    // removed on the second frame without calling either callback again.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frame(1.0f / 60);
    EXPECT_EQ(counter->log, (EventLog{"first", "second"}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // The counter was made with new and is not autoreleased, so the test drops its own reference.
    counter->release();
}

TEST_F(CompositionTest, TimeGoingBackAcrossTheSplitResetsTheSecondAction) {
    CCSequence* seq = CCSequence::createWithTwoActions(recording("a", 1.0f), recording("b", 1.0f));
    start(seq, runningPlainNode());
    seq->update(0.75f);
    log.clear();
    // Going back from t = 0.75 to t = 0.25: b is reset with update(0) and stopped, then a restarts
    // and gets 0.25 / 0.5 = 0.5.
    seq->update(0.25f);
    EXPECT_EQ(log, (EventLog{"b.update(0)", "b.stop", "a.start", "a.update(0.5)"}));
    log.clear();
    // Stopping the sequence stops only the inner action that is running now, a.
    seq->stop();
    EXPECT_EQ(log, (EventLog{"a.stop"}));
}

TEST_F(CompositionTest, ASpawnRunsBothForTheLongerDurationAndPadsTheShorter) {
    CCMoveBy* move = CCMoveBy::create(1.0f, CCPoint(100, 0));
    // A spawn lasts as long as its longer action, 3 s. The 1 s move is wrapped in a sequence with
    // a delay of 3 − 1 = 2 s, so both halves run for 3 s.
    CCSpawn* spawn = CCSpawn::createWithTwoActions(move, CCFadeIn::create(3.0f));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    auto* padded = dynamic_cast<CCSequence*>(spawn->getFirstAction());
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->getFirstAction(), move);
    auto* delay = dynamic_cast<CCDelayTime*>(padded->getSecondAction());
    ASSERT_NE(delay, nullptr);
    EXPECT_FLOAT_EQ(delay->getDuration(), 2.0f);

    // The node has colour and opacity, which the fade-in needs.
    CCNodeRGBA* node = runningNode();
    node->setOpacity(0);
    node->runAction(spawn);
    frame(0.0f);
    frame(1.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(100, 0)));
    // After 1.5 s of the 3 s fade, opacity is 255 × 0.5 = 127.5, which is stored as 127.
    EXPECT_EQ(node->getOpacity(), 127);
    frame(1.5f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(CompositionTest, ASpawnStartsUpdatesAndStopsBothActions) {
    CCSpawn* spawn = CCSpawn::create(recording("a", 1.0f), recording("b", 1.0f), nullptr);
    start(spawn, runningPlainNode());
    step(spawn, 0.0f);
    // step returns true once 1 s has passed. For each call, a is called before b: start, update
    // with the same t, then stop.
    EXPECT_TRUE(step(spawn, 1.0f));
    EXPECT_EQ(log, (EventLog{"a.start", "b.start", "a.update(0)", "b.update(0)", "a.update(1)", "b.update(1)", "a.stop",
                             "b.stop"}));

    // A one-action spawn is built, and its duration is that action's 2 s.
    CCSpawn* single = CCSpawn::create(recording("c", 2.0f), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 2.0f);
}

TEST_F(CompositionTest, RepeatForeverCarriesTheOvershootIntoTheNextRound) {
    RecordingAction* inner = recording("r", 1.0f);
    CCRepeatForever* repeat = CCRepeatForever::create(inner);
    start(repeat, runningPlainNode());
    // The inner action's first step counts as zero elapsed time. So the four steps reach elapsed
    // times of 0, 0.4, 0.8 and 1.2 s, as the log shows.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(step(repeat, 0.4f));
    }
    // Elapsed reaches 1.2: the round ends with t = 1, and 0.2 s count toward the next one.
    EXPECT_EQ(log, (EventLog{"r.start", "r.update(0)", "r.update(0.4)", "r.update(0.8)", "r.update(1)", "r.start",
                             "r.update(0)", "r.update(0.2)"}));
    // After the restart, the inner action's elapsed time is the 0.2 s overshoot, not 0.
    EXPECT_NEAR(inner->getElapsed(), 0.2f, 1e-6f);

    // It never finishes, and stopping it leaves the inner action alone.
    log.clear();
    repeat->stop();
    EXPECT_TRUE(log.empty());
    // isDone stays false even after stop, because a repeat-forever action never finishes.
    EXPECT_FALSE(repeat->isDone());
}

TEST_F(CompositionTest, ARepeatedRotationKeepsItsPhaseThroughTheManager) {
    CCNode* node = runningPlainNode();
    node->runAction(CCRepeatForever::create(CCRotateBy::create(1.0f, 360)));
    frame(0.0f);
    for (int i = 0; i < 3; ++i) {
        frame(0.4f);
    }
    // 1.2 s: one full turn and 0.2 of the next, which starts from where the first ended.
    EXPECT_NEAR(node->getRotation(), 360.0f + 72.0f, 1e-3f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(CompositionTest, ReversingACompositionReversesItsPartsOrGivesNullWhenOneHasNone) {
    CCSequence* seq = CCSequence::create(recording("a", 1.0f), recording("b", 2.0f), nullptr);
    // A reversed sequence swaps the order and reverses each part: (a, b) becomes (b′, a′). The
    // duration stays 1 + 2 = 3.
    CCSequence* reversedSeq = seq->reverse();
    ASSERT_NE(reversedSeq, nullptr);
    EXPECT_EQ(static_cast<RecordingAction*>(reversedSeq->getFirstAction())->name(), "b'");
    EXPECT_EQ(static_cast<RecordingAction*>(reversedSeq->getSecondAction())->name(), "a'");
    EXPECT_FLOAT_EQ(reversedSeq->getDuration(), 3.0f);

    CCSpawn* spawn = CCSpawn::createWithTwoActions(recording("c", 1.0f), recording("d", 1.0f));
    // A reversed spawn keeps the order of its parts and reverses each one in place.
    CCSpawn* reversedSpawn = spawn->reverse();
    ASSERT_NE(reversedSpawn, nullptr);
    EXPECT_EQ(static_cast<RecordingAction*>(reversedSpawn->getFirstAction())->name(), "c'");

    CCRepeatForever* repeat = CCRepeatForever::create(recording("e", 1.0f));
    CCRepeatForever* reversedRepeat = repeat->reverse();
    ASSERT_NE(reversedRepeat, nullptr);
    EXPECT_EQ(static_cast<RecordingAction*>(reversedRepeat->getInnerAction())->name(), "e'");

    test::LogCapture capture;
    // CCScaleTo gives no reverse, so any composition holding one reverses to null. At least one
    // log line must mention "no reverse".
    EXPECT_EQ(CCSequence::create(recording("f", 1.0f), CCScaleTo::create(1, 2), nullptr)->reverse(), nullptr);
    // The unreversible action here sits inside the nested inner pair ((f, g), h), and the outer
    // reverse still comes back null.
    EXPECT_EQ(
        CCSequence::create(recording("f", 1.0f), recording("g", 1.0f, false), recording("h", 1.0f), nullptr)->reverse(),
        nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(CCScaleTo::create(1, 2), recording("i", 1.0f))->reverse(), nullptr);
    EXPECT_EQ(CCRepeatForever::create(CCScaleTo::create(1, 2))->reverse(), nullptr);
    EXPECT_TRUE(capture.contains("no reverse")) << capture.joined();
}

TEST_F(CompositionTest, CopiesOfCompositionsCopyTheirInnerActions) {
    RecordingAction* a = recording("a", 1.0f);
    RecordingAction* b = recording("b", 2.0f);
    CCSequence* seq = CCSequence::createWithTwoActions(a, b);
    seq->setTag(4);
    // autorelease hands the copy to the pool, so the test needs no release of its own.
    auto* seqCopy = static_cast<CCSequence*>(seq->copy()->autorelease());
    EXPECT_EQ(seqCopy->getTag(), 4);
    EXPECT_FLOAT_EQ(seqCopy->getDuration(), 3.0f);
    // The copy keeps the tag and duration, and holds copies of the inner actions (their names end
    // in "+") instead of a and b themselves.
    EXPECT_EQ(static_cast<RecordingAction*>(seqCopy->getFirstAction())->name(), "a+");
    EXPECT_EQ(static_cast<RecordingAction*>(seqCopy->getSecondAction())->name(), "b+");

    auto* spawnCopy = static_cast<CCSpawn*>(CCSpawn::createWithTwoActions(a, b)->copy()->autorelease());
    // The copied spawn keeps the longer duration, max(1, 2) = 2, and its second action is a new
    // object, not b.
    EXPECT_FLOAT_EQ(spawnCopy->getDuration(), 2.0f);
    EXPECT_NE(spawnCopy->getSecondAction(), b);

    auto* repeatCopy = static_cast<CCRepeatForever*>(CCRepeatForever::create(a)->copy()->autorelease());
    EXPECT_EQ(static_cast<RecordingAction*>(repeatCopy->getInnerAction())->name(), "a+");
    // A repeat-forever action, and likewise its copy, reports a duration of 0.
    EXPECT_FLOAT_EQ(repeatCopy->getDuration(), 0.0f);
}

}  // namespace
}  // namespace engine
