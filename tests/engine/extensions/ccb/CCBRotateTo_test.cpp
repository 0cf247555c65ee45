// The rotation steps of timelines: one per axis, each turning by the plain difference from where
// the node stands (never the shorter way round), and copies that carry duration and angle.
#include "CCBRotateTo.h"
#include "CCBRotateXTo.h"
#include "CCBRotateYTo.h"

#include "TimelineTest.h"

#include <functional>

namespace {

using engine::CCActionInterval;
using engine::CCNode;
using engine::extension::CCBRotateTo;
using engine::extension::CCBRotateXTo;
using engine::extension::CCBRotateYTo;

using TimelineRotation = engine::test::TimelineTest;

struct AxisCase {
    const char* name;
    std::function<CCActionInterval*(float, float)> make;
    // The node starts at 350 on the animated axis and at 40 on an axis the step leaves alone.
    float startX, startY;
    float midX, midY;
    float endX, endY;
};

TEST_F(TimelineRotation, EachAxisTurnsByThePlainDifferenceAndLeavesTheOtherAxis) {
    // From 350 to 10 goes back through 180, not forward through 0.
    const AxisCase cases[] = {
        {"rotation", [](float d, float a) { return CCBRotateTo::create(d, a); }, 350, 40, 180, 180, 10, 10},
        {"rotationX", [](float d, float a) { return CCBRotateXTo::create(d, a); }, 350, 40, 180, 40, 10, 40},
        {"rotationY", [](float d, float a) { return CCBRotateYTo::create(d, a); }, 40, 350, 40, 180, 40, 10},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = runningNode();
        node->setRotationX(c.startX);
        node->setRotationY(c.startY);

        node->runAction(c.make(1.0f, 10.0f));
        frame(0.0f);
        frame(0.5f);
        EXPECT_FLOAT_EQ(node->getRotationX(), c.midX);
        EXPECT_FLOAT_EQ(node->getRotationY(), c.midY);
        frame(0.5f);
        EXPECT_FLOAT_EQ(node->getRotationX(), c.endX);
        EXPECT_FLOAT_EQ(node->getRotationY(), c.endY);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

TEST_F(TimelineRotation, ACopyRunsTheSameStepFromTheNodeItStartsOn) {
    CCBRotateXTo* original = CCBRotateXTo::create(2.0f, 90.0f);
    auto* copy = static_cast<CCBRotateXTo*>(original->copy()->autorelease());
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getDestinationAngle(), 90.0f);

    CCNode* node = runningNode();
    node->setRotationX(-90.0f);
    node->runAction(copy);
    frame(0.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(node->getRotationX(), 0.0f);
}

}  // namespace
