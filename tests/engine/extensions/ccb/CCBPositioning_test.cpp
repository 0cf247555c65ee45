// Positions and scales of a scene file made absolute in a 320 x 480 container.
#include "CCBPositioning.h"

#include "CCBPropertyTypes.h"
#include "CCNode.h"
#include "NodeTest.h"

#include <gtest/gtest.h>

namespace engine::extension {
namespace {

class CCBPositioningTest : public test::NodeTest {};

TEST_F(CCBPositioningTest, PositionTypesIn320By480) {
    struct Case {
        float x, y;
        int type;
        float ex, ey;
    } const cases[] = {
        {10, 20, 0, 10, 20},        // bottom left
        {10, 20, 1, 10, 460},       // top left
        {10, 20, 2, 310, 460},      // top right
        {10, 20, 3, 310, 20},       // bottom right
        {50, 33.3f, 4, 160, 159},   // percent: 33.3 x 480 / 100 = 159.84, truncated
        {-50, -0.5f, 4, -160, -2},  // truncated toward zero
        {10, 20, 5, 10, 20},        // times the resolution scale, 1
        {10, 20, 6, 0, 0},          // unknown
        {10, 20, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const CCPoint p = resolvePosition(CCPoint(c.x, c.y), c.type, CCSize(320, 480), "position");
        EXPECT_FLOAT_EQ(p.x, c.ex) << "type " << c.type << " x " << c.x;
        EXPECT_FLOAT_EQ(p.y, c.ey) << "type " << c.type << " y " << c.y;
    }
}

TEST_F(CCBPositioningTest, ScaleTypesSetBothAxes) {
    CCNode* node = CCNode::create();
    applyScaleType(node, 2, 3, static_cast<int>(CCBScaleType::MultiplyResolution), "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    applyScaleType(node, 0.5f, 4, static_cast<int>(CCBScaleType::Absolute), "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 4);
}

}  // namespace
}  // namespace engine::extension
