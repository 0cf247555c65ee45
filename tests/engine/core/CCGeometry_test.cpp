// Points, sizes and rectangles: approximate equality, edges, and the braced text forms with their
// malformed inputs.
#include "CCGeometry.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace engine;

TEST(CCGeometry, ZeroConstants) {
    EXPECT_EQ(CCPointZero.x, 0.0f);
    EXPECT_EQ(CCPointZero.y, 0.0f);
    EXPECT_EQ(CCSizeZero.width, 0.0f);
    EXPECT_EQ(CCSizeZero.height, 0.0f);
    EXPECT_TRUE(CCRectZero.equals(CCRect(0, 0, 0, 0)));
}

TEST(CCGeometry, EqualityWithinFloatEpsilon) {
    EXPECT_TRUE(CCPoint(0, 0).equals(CCPoint(1e-8f, 0)));
    EXPECT_FALSE(CCPoint(0, 0).equals(CCPoint(1e-6f, 0)));
    EXPECT_FALSE(CCPoint(0, 0).equals(CCPoint(0, FLT_EPSILON)));  // strictly less than epsilon
    // A fixed absolute tolerance: large values must match exactly.
    EXPECT_FALSE(CCPoint(1000.0f, 0).equals(CCPoint(1000.0001f, 0)));
    EXPECT_TRUE(CCSize(2, 3).equals(CCSize(2, 3.00000005f)));
    EXPECT_FALSE(CCSize(2, 3).equals(CCSize(2, 3.001f)));
    EXPECT_TRUE(CCRect(1, 2, 3, 4).equals(CCRect(1, 2, 3, 4)));
    EXPECT_FALSE(CCRect(1, 2, 3, 4).equals(CCRect(1, 2, 3, 4.5f)));
}

TEST(CCGeometry, PointOperators) {
    const CCPoint a(1.5f, -2.0f);
    const CCPoint b(0.5f, 4.0f);
    EXPECT_TRUE((a + b).equals(CCPoint(2.0f, 2.0f)));
    EXPECT_TRUE((a - b).equals(CCPoint(1.0f, -6.0f)));
    EXPECT_TRUE((a * 2.0f).equals(CCPoint(3.0f, -4.0f)));
    EXPECT_TRUE((a / 2.0f).equals(CCPoint(0.75f, -1.0f)));
    const CCPoint fromSize(CCSize(7, 8));
    EXPECT_TRUE(fromSize.equals(CCPoint(7, 8)));
    CCPoint assigned;
    EXPECT_TRUE(assigned.equals(CCPointZero));
    assigned = CCSize(3, 4);
    EXPECT_TRUE(assigned.equals(CCPoint(3, 4)));
}

TEST(CCGeometry, RectEdgesAreInclusive) {
    const CCRect r(10, 20, 30, 40);
    EXPECT_EQ(r.getMinX(), 10.0f);
    EXPECT_EQ(r.getMaxX(), 40.0f);
    EXPECT_EQ(r.getMinY(), 20.0f);
    EXPECT_EQ(r.getMaxY(), 60.0f);
    EXPECT_TRUE(r.containsPoint(CCPoint(40, 60)));  // top right corner
    EXPECT_TRUE(r.containsPoint(CCPoint(10, 20)));
    EXPECT_TRUE(r.containsPoint(CCPoint(25, 60)));
    EXPECT_FALSE(r.containsPoint(CCPoint(40.01f, 30)));
    EXPECT_FALSE(r.containsPoint(CCPoint(25, 19.99f)));

    EXPECT_TRUE(r.intersectsRect(CCRect(40, 60, 5, 5)));  // touches a corner
    EXPECT_TRUE(r.intersectsRect(CCRect(0, 30, 10, 5)));  // shares the left edge
    EXPECT_TRUE(r.intersectsRect(CCRect(15, 25, 1, 1)));  // inside
    EXPECT_FALSE(r.intersectsRect(CCRect(40.5f, 20, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(CCRect(10, 0, 5, 19.5f)));

    CCRect set;
    set.setRect(1, 2, 3, 4);
    EXPECT_TRUE(set.equals(CCRect(1, 2, 3, 4)));
}

TEST(CCGeometry, PointAndSizeFromString) {
    struct Case {
        const char* text;
        float x, y;
    };
    const Case cases[] = {
        {"{3,4}", 3, 4},
        {"{ 3, 4 }", 3, 4},
        {"{-1.5,2e1}", -1.5f, 20},
        {"junk{5,6}junk", 5, 6},  // text outside the braces is ignored
        {"{7px,8}", 7, 8},        // trailing junk in a number is ignored
        {"{3,4,5}", 0, 0},
        {"{3}", 0, 0},
        {"{3,}", 0, 0},
        {"{,4}", 0, 0},
        {"{{3,4}}", 0, 0},
        {"{}", 0, 0},
        {"}3,4{", 0, 0},
        {"3,4", 0, 0},
        {"{3,4", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const CCPoint p = CCPointFromString(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        const CCSize s = CCSizeFromString(c.text);
        EXPECT_EQ(s.width, c.x) << c.text;
        EXPECT_EQ(s.height, c.y) << c.text;
    }
    EXPECT_TRUE(CCPointFromString(nullptr).equals(CCPointZero));
    EXPECT_TRUE(CCSizeFromString(nullptr).equals(CCSizeZero));
    // Numbers are narrowed to float after a double conversion.
    EXPECT_EQ(CCPointFromString("{0.1,0}").x, static_cast<float>(0.1));
}

TEST(CCGeometry, RectFromString) {
    struct Case {
        const char* text;
        CCRect expected;
    };
    const Case cases[] = {
        {"{{1,2},{3,4}}", CCRect(1, 2, 3, 4)},
        {"{ {1.5, -2}, {30, 40} }", CCRect(1.5f, -2, 30, 40)},
        {"{{1,2},{3,4}} trailing", CCRect(1, 2, 3, 4)},
        {"{{1,2},{3,4}", CCRectZero},     // only two closing braces
        {"{{1,2}{3,4}}", CCRectZero},     // no comma between the pairs
        {"{{1,2,3},{3,4}}", CCRectZero},  // a bad point part
        {"{{1,2},{3}}", CCRectZero},      // a bad size part
        {"{1,2},{3,4}}", CCRectZero},     // a missing opening brace leaves no point pair
        {"", CCRectZero},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CCRectFromString(c.text).equals(c.expected)) << c.text;
    }
    EXPECT_TRUE(CCRectFromString(nullptr).equals(CCRectZero));
}
