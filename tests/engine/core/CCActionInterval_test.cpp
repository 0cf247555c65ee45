// The interval actions that change one property of a node: moves (stacking), rotation, skew with
// its wrapping, scale, blinking, fades and tints (truncated, on colour nodes only), and their
// reverses and copies.
#include "CCActionInterval.h"

#include "ActionFixture.h"
#include "CCBlink.h"
#include "CCDelayTime.h"
#include "CCFadeIn.h"
#include "CCFadeOut.h"
#include "CCFadeTo.h"
#include "CCMoveBy.h"
#include "CCMoveTo.h"
#include "CCRotateBy.h"
#include "CCScaleTo.h"
#include "CCSkewTo.h"
#include "CCTintTo.h"
#include "GeometryMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace engine {
namespace {

using test::PointNear;

// In these tests frame(dt) advances everything started with runAction, while start and step drive
// one action by hand, and step's result is checked as whether that action has finished.
class IntervalActionTest : public test::ActionFixture {};

TEST_F(IntervalActionTest, TwoMovesOnOneNodeAddUpFrameByFrame) {
    CCNode* node = runningPlainNode();
    node->runAction(CCMoveBy::create(1.0f, CCPoint(100, 0)));
    node->runAction(CCMoveBy::create(1.0f, CCPoint(100, 0)));

    // The first frame only starts both moves at t = 0, so x stays 0 whatever the dt. Each later
    // quarter second moves the node 25 per move, 50 in all, and the fifth frame brings both moves
    // to t = 1 together.
    const float expectedX[] = {0, 50, 100, 150, 200};
    for (float x : expectedX) {
        frame(0.25f);
        EXPECT_THAT(node->getPosition(), PointNear(CCPoint(x, 0), 1e-4f));
    }
    // Both moves reached their end on the fifth frame, so the manager has already dropped them.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(IntervalActionTest, AMoveKeepsWhatOtherCodeMovesMeanwhile) {
    CCNode* node = runningPlainNode();
    node->setPosition(CCPoint(10, 10));
    node->runAction(CCMoveBy::create(1.0f, CCPoint(40, 0)));
    // frame(0) only applies t = 0. The half-second frame then adds 20 of the 40, giving (30, 10).
    frame(0.0f);
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(30, 10)));

    // The move adds its share to wherever the node is now, so a position set by hand between
    // frames is kept. The last half adds 20 to the new x of 30, giving 50, and y stays at 70.
    node->setPosition(CCPoint(30, 70));
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(50, 70)));
}

TEST_F(IntervalActionTest, MoveToTravelsFromWhereTheNodeIsWhenItStarts) {
    CCNode* node = runningPlainNode();
    node->setPosition(CCPoint(10, 10));
    CCMoveTo* move = CCMoveTo::create(1.0f, CCPoint(50, -10));

    // Before any start the offset is still zero, and so is the reverse's.
    EXPECT_THAT(move->reverse()->getPositionDelta(), PointNear(CCPointZero));

    // On start the delta becomes end minus the node's position at that moment: (50, -10) - (10,
    // 10) = (40, -20). Halfway gives (30, 0), and the reverse carries the negated delta (-40, 20).
    node->runAction(move);
    frame(0.0f);
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(30, 0)));
    EXPECT_THAT(move->reverse()->getPositionDelta(), PointNear(CCPoint(-40, 20)));
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), PointNear(CCPoint(50, -10)));

    // A copy keeps the end position but not the delta worked out at start; that delta stays zero
    // until the copy is started itself.
    auto* copy = static_cast<CCMoveTo*>(move->copy());
    EXPECT_THAT(copy->getEndPosition(), PointNear(CCPoint(50, -10)));
    EXPECT_THAT(copy->getPositionDelta(), PointNear(CCPointZero));
    // copy() leaves the new object owned by the caller, so the test releases it.
    copy->release();
}

TEST_F(IntervalActionTest, RotateByTurnsEachAxisFromItsStartAngle) {
    CCNode* node = runningPlainNode();
    node->setRotation(10);
    CCRotateBy* rotate = CCRotateBy::createWithXY(1.0f, 90, -30);
    // setRotation(10) puts both axes at 10. Half of 90 gives X 55 and half of -30 gives Y -5; the
    // full step gives 100 and -20.
    start(rotate, node);
    step(rotate, 0.0f);
    step(rotate, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotationX(), 55.0f);
    EXPECT_FLOAT_EQ(node->getRotationY(), -5.0f);
    EXPECT_TRUE(step(rotate, 0.5f));
    EXPECT_FLOAT_EQ(node->getRotationX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getRotationY(), -20.0f);

    // The reverse negates each axis angle and keeps the duration.
    CCRotateBy* reversed = rotate->reverse();
    EXPECT_FLOAT_EQ(reversed->getAngleX(), -90.0f);
    EXPECT_FLOAT_EQ(reversed->getAngleY(), 30.0f);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.0f);
    // create with a single angle gives both axes that angle, as the Y getter shows.
    EXPECT_FLOAT_EQ(CCRotateBy::create(2.0f, 45)->getAngleY(), 45.0f);
}

TEST_F(IntervalActionTest, SkewToReducesTheStartAndTurnsTheShorterWay) {
    struct Case {
        float fromX, fromY, toX, toY;
        float startX, deltaX, startY, deltaY;
    };
    // Case one: X 200 reduces to 20, and 0 - 20 = -20 is within half a turn. Y 200 stays 200, and
    // 0 - 200 = -200 is past half a turn, so 360 is added, giving 160. In case three, deltas of
    // 270 and -270 become -90 and 90. Case two shows that a negative start keeps its sign when
    // reduced: -200 becomes -20.
    const Case cases[] = {
        // x is reduced by half a turn, y by a whole turn.
        {200, 200, 0, 0, 20, -20, 200, 160},
        {-200, -400, 0, 0, -20, 20, -40, 40},
        {0, 0, 270, -270, 0, -90, 0, 90},
        {170, 10, -170, 350, 170, 20, 10, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "from (" << c.fromX << ", " << c.fromY << ") to (" << c.toX << ", " << c.toY << ")");
        CCNode* node = runningPlainNode();
        node->setSkewX(c.fromX);
        node->setSkewY(c.fromY);
        CCSkewTo* skew = CCSkewTo::create(1.0f, c.toX, c.toY);
        start(skew, node);
        EXPECT_FLOAT_EQ(skew->getStartSkewX(), c.startX);
        EXPECT_FLOAT_EQ(skew->getDeltaX(), c.deltaX);
        EXPECT_FLOAT_EQ(skew->getStartSkewY(), c.startY);
        EXPECT_FLOAT_EQ(skew->getDeltaY(), c.deltaY);

        // The first update jumps to the reduced start; the last lands on start + delta.
        step(skew, 0.0f);
        EXPECT_FLOAT_EQ(node->getSkewX(), c.startX);
        EXPECT_TRUE(step(skew, 1.0f));
        // The node ends on an angle equal to the target only modulo a turn. For example, Y in case
        // one ends at 200 + 160 = 360, not 0.
        EXPECT_FLOAT_EQ(node->getSkewX(), c.startX + c.deltaX);
        EXPECT_FLOAT_EQ(node->getSkewY(), c.startY + c.deltaY);
    }
}

TEST_F(IntervalActionTest, ScaleToRunsEachAxisToItsFactor) {
    CCNode* node = runningPlainNode();
    node->setScaleX(2.0f);
    CCScaleTo* scale = CCScaleTo::createWithXY(1.0f, 0.5f, 3.0f);
    // X runs from 2 to 0.5, so halfway is 2 + (0.5 - 2) * 0.5 = 1.25. Y runs from its default of 1
    // to 3, so halfway is 2.
    start(scale, node);
    step(scale, 0.0f);
    step(scale, 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
    step(scale, 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    // create with one factor gives both axes that end scale.
    EXPECT_FLOAT_EQ(CCScaleTo::create(1.0f, 4.0f)->getEndScaleY(), 4.0f);
}

TEST_F(IntervalActionTest, BlinkShowsTheNodeInTheSecondHalfOfEachSlice) {
    CCNode* node = runningPlainNode();
    CCBlink* blink = CCBlink::create(1.0f, 3);
    start(blink, node);
    // With 3 blinks over one second, each slice is 1/3 long. The node is shown once t is more than
    // half a slice (1/6) into its slice. At 0.45, t is 0.117 into the second slice, so the node is
    // hidden; at 0.55 it is 0.217 in, so the node is shown.
    const struct {
        float t;
        bool visible;
    } samples[] = {{0.1f, false}, {0.2f, true},  {0.34f, false}, {0.45f, false},
                   {0.55f, true}, {0.7f, false}, {0.9f, true}};
    for (const auto& s : samples) {
        // update takes the progress t directly, bypassing step and its elapsed-time bookkeeping.
        blink->update(s.t);
        EXPECT_EQ(node->isVisible(), s.visible) << "t = " << s.t;
    }
}

TEST_F(IntervalActionTest, BlinkGivesBackTheVisibilityTheNodeHadAtStart) {
    for (bool visibleAtStart : {true, false}) {
        SCOPED_TRACE(visibleAtStart ? "visible at start" : "hidden at start");
        CCNode* node = runningPlainNode();
        node->setVisible(visibleAtStart);
        node->runAction(CCBlink::create(1.0f, 2));
        frame(0.0f);
        std::vector<bool> seen;
        // Frames of 0.15 s pass the one-second duration on the seventh frame, within the cap of 8.
        // Each frame's visibility is recorded.
        for (int i = 0; i < 8 && node->numberOfRunningActions() > 0; ++i) {
            frame(0.15f);
            seen.push_back(node->isVisible());
        }
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        // Once finished, the node has the visibility it had when the blink started, not whatever
        // the last slice showed.
        EXPECT_EQ(node->isVisible(), visibleAtStart);
        // The samples must hold both states, which shows the blink toggled in between, for a
        // visible start and a hidden one alike.
        EXPECT_NE(std::count(seen.begin(), seen.end(), true), 0);
        EXPECT_NE(std::count(seen.begin(), seen.end(), false), 0);
    }
}

TEST_F(IntervalActionTest, FadesAndTintsTruncateTheirChannels) {
    // One colour node is shared by all the cases; each case sets its own starting opacity first.
    CCNodeRGBA* node = runningNode();
    struct Case {
        const char* what;
        std::function<CCActionInterval*()> make;
        GLubyte startOpacity;
        float t;
        GLubyte opacity;
    };
    // Each value drops the fraction of the interpolation. Fade in at 0.5 gives 255 * 0.5 = 127.5,
    // read as 127; fade out at 0.25 gives 255 * 0.75 = 191.25, read as 191. Fade in and fade out
    // ignore the starting opacity: the first case starts at 255 yet reads 127. Fade to runs from
    // the starting opacity: 200 + (100 - 200) * 0.25 = 175.
    const Case cases[] = {
        {"fade in at 0.5", [] { return CCFadeIn::create(1); }, 255, 0.5f, 127},
        {"fade in at 1", [] { return CCFadeIn::create(1); }, 0, 1.0f, 255},
        {"fade out at 0.25", [] { return CCFadeOut::create(1); }, 255, 0.25f, 191},
        {"fade out at 1", [] { return CCFadeOut::create(1); }, 255, 1.0f, 0},
        {"fade to 0 from 255 at 0.5", [] { return CCFadeTo::create(1, 0); }, 255, 0.5f, 127},
        {"fade to 100 from 200 at 0.25", [] { return CCFadeTo::create(1, 100); }, 200, 0.25f, 175},
        {"fade to 255 from 10 at 0", [] { return CCFadeTo::create(1, 255); }, 10, 0.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node->setOpacity(c.startOpacity);
        CCActionInterval* action = c.make();
        start(action, node);
        action->update(c.t);
        EXPECT_EQ(node->getOpacity(), c.opacity);
    }

    node->setColor(ccWHITE);
    // Starting from white, each channel moves toward 0, 128, 255; blue is already at its target
    // and stays 255.
    CCTintTo* tint = CCTintTo::create(1.0f, 0, 128, 255);
    start(tint, node);
    tint->update(0.5f);
    EXPECT_EQ(node->getColor().r, 127);  // 255 - 127.5
    EXPECT_EQ(node->getColor().g, 191);  // 255 - 63.5
    EXPECT_EQ(node->getColor().b, 255);
    // At t = 1 every channel lands exactly on the target colour.
    tint->update(1.0f);
    EXPECT_TRUE(ccc3BEqual(node->getColor(), ccc3(0, 128, 255)));
}

TEST_F(IntervalActionTest, ColourActionsOnANodeWithoutColourDoNothingAndStillComplete) {
    CCNode* node = runningPlainNode();
    node->runAction(CCFadeIn::create(0.5f));
    node->runAction(CCFadeTo::create(0.5f, 10));
    node->runAction(CCTintTo::create(0.5f, 1, 2, 3));
    // A plain node has no colour or opacity, yet after the start frame and one frame of the full
    // duration, all three actions have finished and left the node.
    frame(0.0f);
    frame(0.5f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(IntervalActionTest, ReversesUndoOrAreMissingAsEachClassSays) {
    struct Case {
        const char* what;
        CCActionInterval* action;
        std::function<bool(CCFiniteTimeAction*)> reverseIs;
    };
    // Fade in and fade out reverse into each other. Delay, move by and blink reverse to their own
    // class with the same duration, and move by negates its delta. The four to-actions give null.
    const Case cases[] = {
        {"delay", CCDelayTime::create(2.5f),
         [](CCFiniteTimeAction* r) { return dynamic_cast<CCDelayTime*>(r) != nullptr && r->getDuration() == 2.5f; }},
        {"move by", CCMoveBy::create(2.0f, CCPoint(3, -4)),
         [](CCFiniteTimeAction* r) {
             auto* m = dynamic_cast<CCMoveBy*>(r);
             return m != nullptr && m->getPositionDelta().equals(CCPoint(-3, 4)) && m->getDuration() == 2.0f;
         }},
        {"blink", CCBlink::create(2.0f, 4),
         [](CCFiniteTimeAction* r) {
             auto* b = dynamic_cast<CCBlink*>(r);
             return b != nullptr && b->getTimes() == 4u && b->getDuration() == 2.0f;
         }},
        {"fade in", CCFadeIn::create(2.0f),
         [](CCFiniteTimeAction* r) { return dynamic_cast<CCFadeOut*>(r) != nullptr && r->getDuration() == 2.0f; }},
        {"fade out", CCFadeOut::create(2.0f),
         [](CCFiniteTimeAction* r) { return dynamic_cast<CCFadeIn*>(r) != nullptr && r->getDuration() == 2.0f; }},
        {"skew to", CCSkewTo::create(1, 2, 3), [](CCFiniteTimeAction* r) { return r == nullptr; }},
        {"scale to", CCScaleTo::create(1, 2), [](CCFiniteTimeAction* r) { return r == nullptr; }},
        {"fade to", CCFadeTo::create(1, 2), [](CCFiniteTimeAction* r) { return r == nullptr; }},
        {"tint to", CCTintTo::create(1, 2, 3, 4), [](CCFiniteTimeAction* r) { return r == nullptr; }},
    };
    for (const Case& c : cases) {
        // reverse is called through the CCActionInterval pointer, so each case reaches the class's
        // own override.
        EXPECT_TRUE(c.reverseIs(c.action->reverse())) << c.what;
    }
}

TEST_F(IntervalActionTest, CopiesAreOfTheSameClassWithTheSameParameters) {
    // copy() returns an object the caller owns; autorelease hands it to the pool, so none of the
    // copies below needs a release.
    auto copyOf = [](CCObject* action) { return action->copy()->autorelease(); };

    auto* skew = dynamic_cast<CCSkewTo*>(copyOf(CCSkewTo::create(1.5f, 20, 30)));
    ASSERT_NE(skew, nullptr);
    CCNode* node = runningPlainNode();
    // The skew deltas are read only after start, because start works them out from the node's
    // skew. Here the skew is 0, so each delta equals its target.
    start(skew, node);
    EXPECT_FLOAT_EQ(skew->getDuration(), 1.5f);
    EXPECT_FLOAT_EQ(skew->getDeltaX(), 20.0f);
    EXPECT_FLOAT_EQ(skew->getDeltaY(), 30.0f);

    auto* scale = dynamic_cast<CCScaleTo*>(copyOf(CCScaleTo::createWithXY(1, 2, 3)));
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(scale->getEndScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(scale->getEndScaleY(), 3.0f);

    auto* rotate = dynamic_cast<CCRotateBy*>(copyOf(CCRotateBy::createWithXY(1, 2, 3)));
    ASSERT_NE(rotate, nullptr);
    EXPECT_FLOAT_EQ(rotate->getAngleX(), 2.0f);
    EXPECT_FLOAT_EQ(rotate->getAngleY(), 3.0f);

    auto* blink = dynamic_cast<CCBlink*>(copyOf(CCBlink::create(1, 6)));
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->getTimes(), 6u);

    auto* fade = dynamic_cast<CCFadeTo*>(copyOf(CCFadeTo::create(1, 77)));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getToOpacity(), 77);

    auto* tint = dynamic_cast<CCTintTo*>(copyOf(CCTintTo::create(1, 4, 5, 6)));
    ASSERT_NE(tint, nullptr);
    EXPECT_TRUE(ccc3BEqual(tint->getToColor(), ccc3(4, 5, 6)));

    // For the actions without parameters, only the class of the copy is checked.
    EXPECT_NE(dynamic_cast<CCFadeIn*>(copyOf(CCFadeIn::create(1))), nullptr);
    EXPECT_NE(dynamic_cast<CCFadeOut*>(copyOf(CCFadeOut::create(1))), nullptr);
    EXPECT_NE(dynamic_cast<CCDelayTime*>(copyOf(CCDelayTime::create(1))), nullptr);
}

}  // namespace
}  // namespace engine
