// Affine transforms: composition order, the double-precision point transform, bounding boxes of
// transformed rectangles, and inversion.
#include "CCAffineTransform.h"
#include "GeometryMatchers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using engine::test::PointNear;
using engine::test::RectNear;
using engine::test::TransformNear;

namespace {
// The quarter turn is pi/2 narrowed to float, so its cosine and sine come out only close to 0 and
// 1; that is why the rotation checks below pass a 1e-6 tolerance.
const float kQuarterTurn = static_cast<float>(M_PI / 2);
}

TEST(CCAffineTransform, IdentityAndMake) {
    const CCAffineTransform expected = CCAffineTransformMake(1, 0, 0, 1, 0, 0);
    EXPECT_TRUE(CCAffineTransformEqualToTransform(CCAffineTransformIdentity, expected));
    EXPECT_TRUE(CCAffineTransformEqualToTransform(CCAffineTransformMakeIdentity(), expected));
    const CCAffineTransform t = CCAffineTransformMake(1, 2, 3, 4, 5, 6);
    // The expected point shows the layout: a point (x, y) maps to (a*x + c*y + tx, b*x + d*y +
    // ty), so (1, 1) with a..ty = 1..6 gives (1+3+5, 2+4+6) = (9, 12).
    EXPECT_THAT(CCPointApplyAffineTransform(CCPoint(1, 1), t), PointNear(CCPoint(1 + 3 + 5, 2 + 4 + 6)));
}

TEST(CCAffineTransform, TranslationThenQuarterTurn) {
    const CCAffineTransform translate = CCAffineTransformMake(1, 0, 0, 1, 1, 0);
    const CCAffineTransform rotate = CCAffineTransformRotate(CCAffineTransformIdentity, kQuarterTurn);
    // Concat applies its first argument first: the origin moves to (1, 0), and the quarter turn
    // then carries it to (0, 1).
    const CCAffineTransform both = CCAffineTransformConcat(translate, rotate);
    EXPECT_THAT(CCPointApplyAffineTransform(CCPointZero, both), PointNear(CCPoint(0, 1), 1e-6f));
    // The other order rotates first, then moves right.
    const CCAffineTransform reversed = CCAffineTransformConcat(rotate, translate);
    EXPECT_THAT(CCPointApplyAffineTransform(CCPointZero, reversed), PointNear(CCPoint(1, 0), 1e-6f));
}

TEST(CCAffineTransform, PointSumsAreFormedInDoublePrecision) {
    // 2^24 + 1 + 1 is 2^24 in float arithmetic but 2^24 + 2 (a float) when summed in double.
    const CCAffineTransform t = CCAffineTransformMake(1, 0, 1, 1, 1, 0);
    // With c = 1 and tx = 1 the x result is x + y + 1, that is 16777216 + 1 + 1.
    const CCPoint p = CCPointApplyAffineTransform(CCPoint(16777216.0f, 1.0f), t);
    // Exact equality is needed here: float summing would lose both ones and give 16777216, a
    // result off by 2.
    EXPECT_EQ(p.x, 16777218.0f);
}

TEST(CCAffineTransform, RotationUsesNarrowedDoubleSineAndCosine) {
    const float angle = 0.3f;
    const CCAffineTransform r = CCAffineTransformRotate(CCAffineTransformIdentity, angle);
    // Exact comparisons tie the entries to cos and sin taken in double and then narrowed; a
    // float-only computation can differ in the last bit.
    EXPECT_EQ(r.a, static_cast<float>(std::cos(static_cast<double>(angle))));
    EXPECT_EQ(r.b, static_cast<float>(std::sin(static_cast<double>(angle))));
    // Starting from identity, the linear part is the counterclockwise matrix: a = d = cos, b =
    // sin, c = -sin.
    EXPECT_EQ(r.c, -r.b);
    EXPECT_EQ(r.d, r.a);
    // Rotating keeps the translation.
    const CCAffineTransform moved = CCAffineTransformRotate(CCAffineTransformMake(1, 0, 0, 1, 3, 4), angle);
    EXPECT_EQ(moved.tx, 3.0f);
    EXPECT_EQ(moved.ty, 4.0f);
}

TEST(CCAffineTransform, TranslateActsInTheTransformedSpace) {
    const CCAffineTransform scaled = CCAffineTransformMake(2, 0, 0, 3, 10, 20);
    // The offset (1, 1) is scaled by the existing a = 2 and d = 3 before being added, so tx goes
    // 10 + 2 = 12 and ty goes 20 + 3 = 23.
    EXPECT_THAT(CCAffineTransformTranslate(scaled, 1, 1), TransformNear(CCAffineTransformMake(2, 0, 0, 3, 12, 23)));
    EXPECT_THAT(CCAffineTransformScale(CCAffineTransformIdentity, 2, 3),
                TransformNear(CCAffineTransformMake(2, 0, 0, 3, 0, 0)));
}

TEST(CCAffineTransform, RectBoundsTheTransformedCorners) {
    const CCRect r(0, 0, 2, 1);
    const CCAffineTransform rotate = CCAffineTransformRotate(CCAffineTransformIdentity, kQuarterTurn);
    // The corners (0,0), (2,0), (0,1), (2,1) turn to (0,0), (0,2), (-1,0), (-1,2); their bounds
    // start at (-1, 0) and are 1 wide and 2 high.
    EXPECT_THAT(CCRectApplyAffineTransform(r, rotate), RectNear(CCRect(-1, 0, 1, 2), 1e-6f));
    const CCAffineTransform flip = CCAffineTransformMake(-1, 0, 0, 1, 5, 0);
    // x maps to 5 - x, so the span 1..3 lands on 4..2; the bounds are normalised to start at 2
    // with a positive width of 2.
    EXPECT_THAT(CCRectApplyAffineTransform(CCRect(1, 1, 2, 2), flip), RectNear(CCRect(2, 1, 2, 2)));
    // Sizes ignore the translation (9, 9) and take only the scale: (2*2, 1*3).
    EXPECT_THAT(CCSizeApplyAffineTransform(CCSize(2, 1), CCAffineTransformMake(2, 0, 0, 3, 9, 9)),
                engine::test::SizeNear(CCSize(4, 3)));
}

TEST(CCAffineTransform, InvertUndoesTheTransform) {
    // The transform mixes a scale of 2, an offset, a 0.7 rad rotation and a further translation,
    // so inversion is checked on every part at once.
    const CCAffineTransform t =
        CCAffineTransformTranslate(CCAffineTransformRotate(CCAffineTransformMake(2, 0, 0, 2, 7, -3), 0.7f), 1, 2);
    const CCAffineTransform inverse = CCAffineTransformInvert(t);
    EXPECT_THAT(CCAffineTransformConcat(t, inverse), TransformNear(CCAffineTransformIdentity, 1e-5f));
    const CCPoint p(3.5f, -1.25f);
    EXPECT_THAT(CCPointApplyAffineTransform(CCPointApplyAffineTransform(p, t), inverse), PointNear(p, 1e-5f));
    // For a diagonal transform the inverse scales by 1/2 and 1/4 and moves by -(2/2, 4/4) = (-1,
    // -1).
    EXPECT_THAT(CCAffineTransformInvert(CCAffineTransformMake(2, 0, 0, 4, 2, 4)),
                TransformNear(CCAffineTransformMake(0.5f, 0, 0, 0.25f, -1, -1)));
}
