// The easing actions: each curve at sample points and at its ends, the elastic period default,
// the wrapper's forwarding of start, stop and duration, and reverses and copies.
#include "CCActionEase.h"

#include "ActionFixture.h"
#include "CCEaseBackIn.h"
#include "CCEaseBackInOut.h"
#include "CCEaseBackOut.h"
#include "CCEaseBounce.h"
#include "CCEaseBounceIn.h"
#include "CCEaseBounceInOut.h"
#include "CCEaseBounceOut.h"
#include "CCEaseElasticIn.h"
#include "CCEaseElasticInOut.h"
#include "CCEaseElasticOut.h"
#include "CCEaseIn.h"
#include "CCEaseInOut.h"
#include "CCEaseOut.h"
#include "CCEaseSineIn.h"
#include "CCEaseSineOut.h"
#include "CCMoveBy.h"
#include "CCScaleTo.h"
#include "GeometryMatchers.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {
namespace {

using test::EventLog;
using test::PointNear;
using test::RecordingAction;

using EaseFactory = std::function<CCActionEase*(CCActionInterval* inner)>;

// A curve's name is the key that the sample table, the reverse cases and eased(const char*) look
// it up by, so each name must match a table entry character for character.
struct Curve {
    const char* name;
    EaseFactory make;
};

// Every easing class, with the parameters the sample table below uses.
const std::vector<Curve>& curves() {
    // The table is built once on the first call and shared by every test, so the factories inside
    // it must create fresh objects on each call. Names must stay unique: eased(const char*) takes
    // the first match and the reverse test takes the last.
    static const std::vector<Curve> all = {
        {"plain", [](CCActionInterval* a) { return CCActionEase::create(a); }},
        {"in 3", [](CCActionInterval* a) { return CCEaseIn::create(a, 3); }},
        {"out 3", [](CCActionInterval* a) { return CCEaseOut::create(a, 3); }},
        {"in-out 3", [](CCActionInterval* a) { return CCEaseInOut::create(a, 3); }},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }},
        {"elastic in 0.3", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.3f); }},
        {"elastic out 0.3", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.3f); }},
        {"elastic in-out 0.3", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.3f); }},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }},
    };
    return all;
}

class EaseTest : public test::ActionFixture {
protected:
    // The progress the inner action receives when the easing gets t.
    float eased(const EaseFactory& make, float t) {
        // Each call wraps a fresh inner action of duration 1, so the inner's progress equals the
        // eased value directly. Its lastT starts at -1, so an ease that never forwards update
        // leaves -1, and the range checks catch that.
        RecordingAction* inner = RecordingAction::make("inner", 1.0f, &log);
        CCActionEase* ease = make(inner);
        // The ease has to be started before update, because it starts its inner action as well.
        // All calls in one test share the same running node.
        ease->startWithTarget(node());
        // Calling update directly skips step and its elapsed-time arithmetic, so t is exactly the
        // curve's input.
        ease->update(t);
        return inner->lastT;
    }
    float eased(const char* curve, float t) {
        for (const Curve& c : curves()) {
            if (std::string(c.name) == curve) return eased(c.make, t);
        }
        ADD_FAILURE() << "no curve " << curve;
        // An unknown curve name fails the test, and NaN makes any EXPECT_NEAR on the result fail
        // too, instead of matching by chance.
        return NAN;
    }
    CCNode* node() {
        // The node is created lazily, once per test. ActionFixture exits and releases it in
        // TearDown.
        if (m_node == nullptr) m_node = runningPlainNode();
        return m_node;
    }

private:
    CCNode* m_node = nullptr;
};

// The loop checks both ends to within 1e-6 for every curve; the elastic loop below then demands
// exact equality.
TEST_F(EaseTest, EveryCurveRunsFromZeroToOne) {
    for (const Curve& c : curves()) {
        EXPECT_NEAR(eased(c.make, 0.0f), 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(eased(c.make, 1.0f), 1.0f, 1e-6f) << c.name;
    }
    // The elastic curves hand over the ends exactly.
    for (const char* name : {"elastic in 0.3", "elastic out 0.3", "elastic in-out 0.3"}) {
        EXPECT_EQ(eased(name, 0.0f), 0.0f) << name;
        EXPECT_EQ(eased(name, 1.0f), 1.0f) << name;
    }
}

TEST_F(EaseTest, CurvesAtTheirSamplePoints) {
    // Reference values worked out in double precision from the curves' definitions.
    struct Sample {
        const char* curve;
        float t;
        double expected;
    };
    // For example, "in 3" at 0.5 is 0.5³ = 0.125. "out 3" at 0.25 is 0.25^(1/3) ≈ 0.62996. "in-out
    // 3" at 0.25 doubles t to 0.5, below 1, giving 0.5·0.5³ = 0.0625. At 0.8 it gives 1 − 0.5·(2 −
    // 1.6)³ = 0.968. "bounce out" at 0.1 is 7.5625·0.1² = 0.075625.
    const Sample samples[] = {
        {"plain", 0.3f, 0.3},
        {"in 3", 0.5f, 0.125},
        {"in 3", 0.8f, 0.512},
        {"out 3", 0.25f, 0.629960525},
        {"in-out 3", 0.25f, 0.0625},
        {"in-out 3", 0.8f, 0.968},
        {"sine in", 0.5f, 0.292893219},
        {"sine out", 0.25f, 0.382683432},
        {"elastic in 0.3", 0.8f, -0.125},
        {"elastic in 0.3", 0.95f, 0.353553391},
        {"elastic out 0.3", 0.1f, 1.25},
        {"elastic out 0.3", 0.25f, 0.911611652},
        {"elastic in-out 0.3", 0.25f, -0.0078125},
        {"elastic in-out 0.3", 0.8f, 0.9921875},
        {"bounce in", 0.5f, 0.234375},
        {"bounce in", 0.8f, 0.6975},
        {"bounce out", 0.1f, 0.075625},
        {"bounce out", 0.8f, 0.94},
        {"bounce out", 0.95f, 0.98453125},
        {"bounce in-out", 0.25f, 0.1171875},
        {"bounce in-out", 0.8f, 0.88625},
        {"back in", 0.3f, -0.08019954},
        {"back in", 0.8f, 0.29419776},
        {"back out", 0.5f, 1.0876975},
        {"back out", 0.8f, 1.04645056},
        {"back in-out", 0.25f, -0.0996818375},
        {"back in-out", 0.8f, 1.09255565},
    };
    for (const Sample& s : samples) {
        // The tolerance is absolute, which leaves room for the curves being computed in float
        // against these double references.
        EXPECT_NEAR(eased(s.curve, s.t), s.expected, 1e-5) << s.curve << " at t = " << s.t;
    }
}

TEST_F(EaseTest, TheValuesTheCurvesAreKnownBy) {
    // Rate 2 squares 0.5 to 0.25 on the way in, and takes its square root, 0.7071, on the way out.
    EXPECT_FLOAT_EQ(eased([](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(eased([](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, 0.5f), 0.70710677f);
    // bounceTime is a static function and is tested without any action. At 0.5 it lies in the
    // second arc: 0.5 − 1.5/2.75 ≈ −0.04545, and 7.5625·0.04545² + 0.75 = 0.765625.
    EXPECT_FLOAT_EQ(CCEaseBounce::bounceTime(0.5f), 0.765625f);
    EXPECT_FLOAT_EQ(CCEaseBounce::bounceTime(0.0f), 0.0f);
    EXPECT_NEAR(CCEaseBounce::bounceTime(1.0f), 1.0f, 1e-6f);

    // Back-in dips below 0 and comes back up at t = 0.6298; back-out rises above 1.
    EXPECT_LT(eased("back in", 0.6297f), 0.0f);
    EXPECT_GT(eased("back in", 0.6299f), 0.0f);
    EXPECT_GT(eased("back out", 0.5f), 1.0f);
}

TEST_F(EaseTest, AnElasticPeriodOfZeroTakesTheDefaultInEveryDirection) {
    struct Case {
        const char* what;
        std::function<CCEaseElastic*(CCActionInterval*, float)> make;
    };
    const Case cases[] = {
        {"in", [](CCActionInterval* a, float p) { return CCEaseElasticIn::create(a, p); }},
        {"out", [](CCActionInterval* a, float p) { return CCEaseElasticOut::create(a, p); }},
        {"in-out", [](CCActionInterval* a, float p) { return CCEaseElasticInOut::create(a, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingAction* inner = RecordingAction::make("inner", 1.0f, &log);
        CCEaseElastic* withZero = c.make(inner, 0.0f);
        withZero->startWithTarget(node());
        // t = 0 is one of the ends, which return before the period is looked at. That is why the
        // zero period is still stored at this point.
        withZero->update(0.0f);
        EXPECT_EQ(withZero->getPeriod(), 0.0f) << "the ends leave the period alone";
        // An interior t makes the ease replace the zero period with 0.45, as the check below
        // expects. The finite check shows the zero period never reaches a division.
        withZero->update(0.3f);
        EXPECT_TRUE(std::isfinite(inner->lastT));
        EXPECT_FLOAT_EQ(withZero->getPeriod(), 0.45f);
        const float zeroValue = inner->lastT;

        // The second ease wraps the same inner action and is never started; update alone
        // overwrites the inner's lastT. Exact equality shows that a period of 0 and an explicit
        // 0.45 give the same curve.
        CCEaseElastic* withDefault = c.make(inner, 0.45f);
        withDefault->update(0.3f);
        EXPECT_EQ(inner->lastT, zeroValue);
    }
}

TEST_F(EaseTest, AnEaseRunsForItsInnerDurationAndForwardsStartAndStop) {
    // The inner runs for 2 seconds, and the ease takes its duration from it.
    RecordingAction* inner = RecordingAction::make("inner", 2.0f, &log);
    CCEaseIn* ease = CCEaseIn::create(inner, 2);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    EXPECT_EQ(ease->getInnerAction(), inner);

    start(ease, node());
    // The first step is the first tick, so the inner gets update(0). A step of 1 second then gives
    // elapsed 1/2 = 0.5, which eases to 0.25. The second step of 1 second reaches 1, after which
    // isDone holds and step stops the action.
    step(ease, 0.0f);
    step(ease, 1.0f);
    EXPECT_TRUE(step(ease, 1.0f));
    EXPECT_EQ(log, (EventLog{"inner.start", "inner.update(0)", "inner.update(0.25)", "inner.update(1)", "inner.stop"}));
}

TEST_F(EaseTest, AnEasedMoveThroughTheManager) {
    CCNode* moving = node();
    moving->runAction(CCEaseIn::create(CCMoveBy::create(1.0f, CCPoint(100, 0)), 2));
    // A zero-length first frame makes the action's first tick, so the half-second frames that
    // follow give t = 0.5 (eased to 0.25, x = 25) and then t = 1.
    frame(0.0f);
    frame(0.5f);
    EXPECT_THAT(moving->getPosition(), PointNear(CCPoint(25, 0)));
    frame(0.5f);
    EXPECT_THAT(moving->getPosition(), PointNear(CCPoint(100, 0)));
    EXPECT_EQ(moving->numberOfRunningActions(), 0u);
}

TEST_F(EaseTest, ReversesPairTheCurvesAroundTheReversedInnerAction) {
    struct Case {
        const char* curve;
        const std::type_info& reversedClass;
    };
    const Case cases[] = {
        {"plain", typeid(CCActionEase)},
        {"in 3", typeid(CCEaseIn)},
        {"out 3", typeid(CCEaseOut)},
        {"in-out 3", typeid(CCEaseInOut)},
        {"sine in", typeid(CCEaseSineOut)},
        {"sine out", typeid(CCEaseSineIn)},
        {"elastic in 0.3", typeid(CCEaseElasticOut)},
        {"elastic out 0.3", typeid(CCEaseElasticIn)},
        {"elastic in-out 0.3", typeid(CCEaseElasticInOut)},
        {"bounce in", typeid(CCEaseBounceOut)},
        {"bounce out", typeid(CCEaseBounceIn)},
        {"bounce in-out", typeid(CCEaseBounceInOut)},
        {"back in", typeid(CCEaseBackOut)},
        {"back out", typeid(CCEaseBackIn)},
        {"back in-out", typeid(CCEaseBackInOut)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        const Curve* curve = nullptr;
        for (const Curve& candidate : curves()) {
            if (std::string(candidate.name) == c.curve) curve = &candidate;
        }
        ASSERT_NE(curve, nullptr);
        // The reverse must rebuild around the inner's own reverse. That is why the inner is a
        // RecordingAction: its reverse carries the name "inner'", which the check below can see.
        CCActionEase* ease = curve->make(RecordingAction::make("inner", 1.5f, &log));
        auto* reversed = dynamic_cast<CCActionEase*>(ease->reverse());
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), c.reversedClass);
        EXPECT_FLOAT_EQ(reversed->getDuration(), 1.5f);
        EXPECT_EQ(static_cast<RecordingAction*>(reversed->getInnerAction())->name(), "inner'");
        // Elastic reverses keep the period of the original, 0.3 here, rather than falling back to
        // the default.
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(reversed)) {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
        }

        // Without a reverse of the inner action there is none of the easing either.
        test::LogCapture capture;
        // The test expects CCScaleTo to have no reverse, so each curve's reverse returns null and
        // logs a message containing "no reverse".
        EXPECT_EQ(curve->make(CCScaleTo::create(1, 2))->reverse(), nullptr);
        EXPECT_TRUE(capture.contains("no reverse")) << capture.joined();
    }

    // The rate curves invert their rate, except the in-out one.
    auto* in = static_cast<CCEaseIn*>(CCEaseIn::create(RecordingAction::make("x", 1, &log), 3)->reverse());
    EXPECT_FLOAT_EQ(in->getRate(), 0.33333334f);
    auto* out = static_cast<CCEaseOut*>(CCEaseOut::create(RecordingAction::make("x", 1, &log), 4)->reverse());
    EXPECT_FLOAT_EQ(out->getRate(), 0.25f);
    auto* inOut = static_cast<CCEaseInOut*>(CCEaseInOut::create(RecordingAction::make("x", 1, &log), 3)->reverse());
    EXPECT_FLOAT_EQ(inOut->getRate(), 3.0f);
}

TEST_F(EaseTest, CopiesKeepTheClassAndParametersAroundACopiedInnerAction) {
    for (const Curve& c : curves()) {
        SCOPED_TRACE(c.name);
        CCActionEase* ease = c.make(RecordingAction::make("inner", 1.5f, &log));
        ease->setTag(9);
        // copy() returns a retained object. Autoreleasing it hands it to the pool, whereas the
        // rate copy below is released by hand.
        auto* copy = static_cast<CCActionEase*>(ease->copy()->autorelease());
        EXPECT_EQ(typeid(*copy), typeid(*ease));
        EXPECT_EQ(copy->getTag(), 9);
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.5f);
        // The copy holds a copy of the inner action, not the same one: RecordingAction names its
        // copies with a trailing "+".
        EXPECT_EQ(static_cast<RecordingAction*>(copy->getInnerAction())->name(), "inner+");
        copy->startWithTarget(node());
        copy->update(0.7f);
        // Exact equality with a freshly built curve at 0.7 shows that the copy kept the curve's
        // parameters, such as rate and period.
        EXPECT_EQ(static_cast<RecordingAction*>(copy->getInnerAction())->lastT, eased(c.make, 0.7f));
    }
    auto* rate = static_cast<CCEaseIn*>(CCEaseIn::create(RecordingAction::make("x", 1, &log), 2.5f)->copy());
    EXPECT_FLOAT_EQ(rate->getRate(), 2.5f);
    rate->release();
}

TEST_F(EaseTest, EasingNothingIsRefused) {
    test::LogCapture capture;
    EXPECT_EQ(CCActionEase::create(nullptr), nullptr);
    EXPECT_EQ(CCEaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(CCEaseElasticOut::create(nullptr, 0.3f), nullptr);
    EXPECT_EQ(CCEaseBounceInOut::create(nullptr), nullptr);
    EXPECT_EQ(CCEaseBackIn::create(nullptr), nullptr);
    // Five refused creations must give exactly five log messages, one each, so no creation may
    // fail silently or log twice.
    EXPECT_EQ(capture.messages().size(), 5u) << capture.joined();
}

}  // namespace
}  // namespace engine
