// The control base: events walked bit by bit with each invocation hearing only its own bit,
// registration and removal of target-action records, state and flags, and where a touch counts
// as inside.
#include "CCControl.h"

#include "CCArray.h"
#include "CCSprite.h"
#include "ControlsWorld.h"

#include <gtest/gtest.h>

namespace engine::extension {
namespace {

using test::EventRecorder;

class ControlTest : public test::ControlsWorld {};

TEST_F(ControlTest, EveryRegisteredBitIsSentOnItsOwnFromTheLowestUp) {
    CCControl* control = CCControl::create();
    EventRecorder recorder;
    control->addTargetWithActionForControlEvents(&recorder, cccontrol_selector(EventRecorder::onEvent),
                                                 CCControlEvent::TouchDown | CCControlEvent::TouchUpInside);
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEvent::TouchDown)->count(), 1u);
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEvent::TouchUpInside)->count(), 1u);

    control->sendActionsForControlEvents(33);
    EXPECT_EQ(recorder.events(), (std::vector<unsigned int>{1, 32}));
    EXPECT_EQ(recorder.calls[0].first, control);

    // All nine walked bits (including 256, which no control sends); 512 and above are ignored.
    recorder.calls.clear();
    control->addTargetWithActionForControlEvents(&recorder, cccontrol_selector(EventRecorder::onOther), 0xFFFFu);
    control->sendActionsForControlEvents(0xFFFFu);
    std::vector<unsigned int> expected;
    for (unsigned int bit = 1; bit <= 256; bit <<= 1) expected.push_back(bit);
    std::vector<unsigned int> heard;
    for (const auto& call : recorder.others) heard.push_back(call.second);
    EXPECT_EQ(heard, expected);
    // The first handler still hears only its own two bits.
    EXPECT_EQ(recorder.events(), (std::vector<unsigned int>{1, 32}));
}

TEST_F(ControlTest, InvocationsOfOneBitRunInTheOrderTheyWereAdded) {
    CCControl* control = CCControl::create();
    std::vector<std::string> order;
    struct Named : CCObject {
        std::vector<std::string>* log = nullptr;
        std::string name;
        void hit(CCObject*, unsigned int) { log->push_back(name); }
    } first, second;
    first.log = second.log = &order;
    first.name = "first";
    second.name = "second";
    control->addTargetWithActionForControlEvents(&second, cccontrol_selector(Named::hit), CCControlEvent::DragExit);
    control->addTargetWithActionForControlEvents(&first, cccontrol_selector(Named::hit), CCControlEvent::DragExit);
    control->sendActionsForControlEvents(CCControlEvent::DragExit);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

TEST_F(ControlTest, SendingAnEventWithoutListMakesAnEmptyOneAndCallsNothing) {
    CCControl* control = CCControl::create();
    control->sendActionsForControlEvents(CCControlEvent::TouchCancel);
    CCArray* list = control->dispatchListForControlEvent(CCControlEvent::TouchCancel);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0u);
    // Made once and kept.
    EXPECT_EQ(control->dispatchListForControlEvent(CCControlEvent::TouchCancel), list);
}

TEST_F(ControlTest, RemovalMatchesTargetAndActionWhereGiven) {
    const unsigned int events = CCControlEvent::TouchDown | CCControlEvent::DragInside;
    struct Case {
        const char* what;
        bool byTarget;
        bool byAction;
        // Invocations left on TouchDown: of a (twice, onEvent then onOther) and of b (onEvent).
        size_t leftA;
        size_t leftB;
    } cases[] = {
        {"target only: every invocation of a goes, b stays", true, false, 0, 1},
        {"action only: every onEvent goes, of any target", false, true, 1, 0},
        {"target and action: only a's onEvent", true, true, 1, 1},
        {"neither: the lists are emptied", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCControl* control = CCControl::create();
        EventRecorder a;
        EventRecorder b;
        // a's two invocations stand next to each other in each list.
        control->addTargetWithActionForControlEvents(&a, cccontrol_selector(EventRecorder::onEvent), events);
        control->addTargetWithActionForControlEvents(&a, cccontrol_selector(EventRecorder::onOther), events);
        control->addTargetWithActionForControlEvents(&b, cccontrol_selector(EventRecorder::onEvent), events);

        control->removeTargetWithActionForControlEvents(
            c.byTarget ? &a : nullptr, c.byAction ? cccontrol_selector(EventRecorder::onEvent) : nullptr,
            CCControlEvent::TouchDown);
        control->sendActionsForControlEvents(CCControlEvent::TouchDown);
        EXPECT_EQ(a.calls.size() + a.others.size(), c.leftA);
        EXPECT_EQ(b.calls.size(), c.leftB);
        // Other bits are untouched.
        EXPECT_EQ(control->dispatchListForControlEvent(CCControlEvent::DragInside)->count(), 3u);
    }
}

TEST_F(ControlTest, AHandlerMayChangeTheListsWhileTheyAreSent) {
    struct SelfRemover : CCObject {
        CCControl* control = nullptr;
        int calls = 0;
        void once(CCObject*, unsigned int) {
            ++calls;
            control->removeTargetWithActionForControlEvents(this, nullptr, 0x1FF);
            control->addTargetWithActionForControlEvents(this, cccontrol_selector(SelfRemover::once),
                                                         CCControlEvent::TouchDown);
        }
    } remover;
    CCControl* control = CCControl::create();
    remover.control = control;
    control->addTargetWithActionForControlEvents(&remover, cccontrol_selector(SelfRemover::once),
                                                 CCControlEvent::TouchDown | CCControlEvent::TouchUpInside);
    control->sendActionsForControlEvents(CCControlEvent::TouchDown | CCControlEvent::TouchUpInside);
    // TouchDown ran it; it removed itself from TouchUpInside before that bit came.
    EXPECT_EQ(remover.calls, 1);
}

TEST_F(ControlTest, EnablingDecidesTheStateWhateverTheControlShowed) {
    CCControl* control = CCControl::create();
    EXPECT_EQ(control->getState(), CCControlState::Normal);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(control->isSelected());
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(control->getTouchPriority(), 1);
    EXPECT_FALSE(control->isTouchEnabled());

    control->setEnabled(false);
    EXPECT_EQ(control->getState(), CCControlState::Disabled);
    control->setHighlighted(true);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), CCControlState::Normal);
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlTest, ATouchOnTheBoundingBoxEdgeIsInside) {
    // The projection turns window points into scene points a few millionths off, so the box is
    // laid exactly on where two touches land: its lower-left and upper-right corners. (Corners
    // less than a factor 2 apart keep the size arithmetic exact.)
    CCTouch* lowerLeft = touchAt(60, 40);
    CCTouch* upperRight = touchAt(100, 70);
    const CCPoint from = lowerLeft->getLocation();
    const CCPoint to = upperRight->getLocation();
    CCNode* parent = CCNode::create();
    scene->addChild(parent);
    CCControl* control = CCControl::create();
    control->setPosition(from);  // a layer places its lower-left corner
    control->setContentSize(CCSize(to.x - from.x, to.y - from.y));
    parent->addChild(control);

    EXPECT_TRUE(control->isTouchInside(lowerLeft));
    EXPECT_TRUE(control->isTouchInside(upperRight));
    struct Probe {
        float x, y;
        bool inside;
    } probes[] = {
        {80, 55, true}, {59.5f, 55, false}, {100.5f, 55, false}, {80, 39.5f, false}, {80, 70.5f, false},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(control->isTouchInside(touchAt(p.x, p.y)), p.inside) << p.x << ", " << p.y;
    }

    // Moving the parent moves the box with it: the touch is taken into the parent's space.
    parent->setPosition(CCPoint(100, 0));
    EXPECT_FALSE(control->isTouchInside(touchAt(80, 55)));
    EXPECT_TRUE(control->isTouchInside(touchAt(180, 55)));
    const CCPoint local = control->getTouchLocation(touchAt(165, 45));
    EXPECT_NEAR(local.x, 5.0f, 1e-3);
    EXPECT_NEAR(local.y, 5.0f, 1e-3);
}

TEST_F(ControlTest, VisibilityOfAncestorsAndOpacityModifyRGBReachDown) {
    CCNode* grandParent = CCNode::create();
    CCNode* parent = CCNode::create();
    grandParent->addChild(parent);
    CCControl* control = CCControl::create();
    parent->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    grandParent->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
    grandParent->setVisible(true);
    control->setVisible(false);
    EXPECT_TRUE(control->hasVisibleParents()) << "only the ancestors count";

    CCSprite* sprite = CCSprite::create();
    CCNode* plain = CCNode::create();
    control->addChild(sprite);
    control->addChild(plain);
    control->setOpacityModifyRGB(true);
    EXPECT_TRUE(control->isOpacityModifyRGB());
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    control->setOpacityModifyRGB(false);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
}

}  // namespace
}  // namespace engine::extension
