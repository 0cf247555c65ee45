// Point math: lengths, normalising, clamping, interpolation, rotation, line intersection and the
// power-of-two rounding.
#include "CCPointExtension.h"
#include "GeometryMatchers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace engine;
using engine::test::PointNear;

TEST(CCPointExtension, LengthDistanceAndAngle) {
    EXPECT_EQ(ccPointLength(CCPoint(3, 4)), 5.0f);
    EXPECT_EQ(ccPointDistance(CCPoint(1, 1), CCPoint(4, 5)), 5.0f);
    EXPECT_EQ(ccPointToAngle(CCPoint(0, 2)), atan2f(2.0f, 0.0f));
    EXPECT_NEAR(ccPointToAngle(CCPoint(-1, -1)), -3.0f * static_cast<float>(M_PI) / 4.0f, 1e-6);
}

TEST(CCPointExtension, NormalizeFallsBackToTheXAxis) {
    EXPECT_THAT(ccPointNormalize(CCPoint(0, 0)), PointNear(CCPoint(1, 0)));
    EXPECT_THAT(ccPointNormalize(CCPoint(3, -4)), PointNear(CCPoint(0.6f, -0.8f)));
}

TEST(CCPointExtension, ClampAcceptsBoundsInEitherOrder) {
    struct Case {
        float value, bound1, bound2, expected;
    };
    const Case cases[] = {{5, 10, 0, 5}, {12, 10, 0, 10}, {-1, 10, 0, 0}, {10, 0, 10, 10},
                          {0, 0, 10, 0}, {3, 3, 3, 3},    {7, 0, 10, 7},  {-5, -2, -8, -5}};
    for (const Case& c : cases) {
        EXPECT_EQ(ccClampFloat(c.value, c.bound1, c.bound2), c.expected)
            << c.value << " between " << c.bound1 << " and " << c.bound2;
    }
    EXPECT_THAT(ccPointClamp(CCPoint(-5, 50), CCPoint(0, 0), CCPoint(10, 20)), PointNear(CCPoint(0, 20)));
}

TEST(CCPointExtension, LerpFromSizeAndRotation) {
    EXPECT_THAT(ccPointLerp(CCPoint(0, 10), CCPoint(10, 20), 0.25f), PointNear(CCPoint(2.5f, 12.5f)));
    EXPECT_THAT(ccPointLerp(CCPoint(1, 2), CCPoint(3, 4), 0.0f), PointNear(CCPoint(1, 2)));
    EXPECT_THAT(ccPointFromSize(CCSize(6, 7)), PointNear(CCPoint(6, 7)));

    const float quarterTurn = static_cast<float>(M_PI / 2);
    EXPECT_THAT(ccPointRotateByAngle(CCPoint(1, 0), CCPointZero, quarterTurn), PointNear(CCPoint(0, 1), 1e-6f));
    // About a pivot: (6, 5) is one unit right of (5, 5) and ends one unit above it.
    EXPECT_THAT(CCPoint(6, 5).rotateByAngle(CCPoint(5, 5), quarterTurn), PointNear(CCPoint(5, 6), 1e-6f));
    EXPECT_THAT(CCPoint(6, 5).rotateByAngle(CCPoint(5, 5), -quarterTurn), PointNear(CCPoint(5, 4), 1e-6f));
}

TEST(CCPointExtension, LineIntersection) {
    float s = 0, t = 0;
    // The x axis and the y axis.
    ASSERT_TRUE(ccLineIntersection(CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, -1), CCPoint(0, 1), &s, &t));
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.5f);

    // Crossing diagonals: the point is A + s * (B - A).
    ASSERT_TRUE(ccLineIntersection(CCPoint(0, 0), CCPoint(4, 4), CCPoint(0, 4), CCPoint(4, 0), &s, &t));
    EXPECT_EQ(s, 0.5f);
    EXPECT_EQ(t, 0.5f);

    // Parallel lines: false.
    EXPECT_FALSE(ccLineIntersection(CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, 1), CCPoint(1, 1), &s, &t));
    // The same line: true, with the undivided (zero) numerators.
    ASSERT_TRUE(ccLineIntersection(CCPoint(0, 0), CCPoint(1, 0), CCPoint(2, 0), CCPoint(3, 0), &s, &t));
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);

    // A "line" through two equal points: false, and s and t are left alone.
    s = 7;
    t = 9;
    EXPECT_FALSE(ccLineIntersection(CCPoint(1, 1), CCPoint(1, 1), CCPoint(0, 0), CCPoint(1, 0), &s, &t));
    EXPECT_FALSE(ccLineIntersection(CCPoint(0, 0), CCPoint(1, 0), CCPoint(2, 2), CCPoint(2, 2), &s, &t));
    EXPECT_EQ(s, 7.0f);
    EXPECT_EQ(t, 9.0f);
}

TEST(CCPointExtension, NextPowerOfTwo) {
    struct Case {
        unsigned int x, expected;
    };
    const Case cases[] = {{0, 0},           {1, 1},       {2, 2},       {3, 4},
                          {64, 64},         {65, 128},    {1000, 1024}, {0x80000000u, 0x80000000u},
                          {0x80000001u, 0}, {UINT_MAX, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ccNextPowerOfTwo(c.x), c.expected) << c.x;
    }
}
