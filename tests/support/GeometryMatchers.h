// Printers and approximate matchers for the engine's geometry values, so that a failed check
// shows "(1, 2.5)" instead of raw bytes and compares with a tolerance suited to the computation.
//
//   EXPECT_THAT(p, PointNear(CCPoint(3, 4)));            // within FLT_EPSILON, as equals() does
//   EXPECT_THAT(r, RectNear(CCRect(0, 0, 10, 10), 1e-4f));
#pragma once

#include "CCAffineTransform.h"
#include "CCGeometry.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <cmath>
#include <ostream>

namespace engine {

// Found by argument-dependent lookup when GoogleTest prints a value.
void PrintTo(const CCPoint& p, std::ostream* os);
void PrintTo(const CCSize& s, std::ostream* os);
void PrintTo(const CCRect& r, std::ostream* os);
void PrintTo(const CCAffineTransform& t, std::ostream* os);

}  // namespace engine

namespace engine::test {

inline bool componentNear(float actual, float expected, float tolerance) {
    return std::fabs(actual - expected) <= tolerance;
}

MATCHER_P2(PointNearMatcher, expected, tolerance, "") {
    *result_listener << "tolerance " << tolerance;
    return componentNear(arg.x, expected.x, tolerance) && componentNear(arg.y, expected.y, tolerance);
}

MATCHER_P2(SizeNearMatcher, expected, tolerance, "") {
    *result_listener << "tolerance " << tolerance;
    return componentNear(arg.width, expected.width, tolerance) && componentNear(arg.height, expected.height, tolerance);
}

MATCHER_P2(RectNearMatcher, expected, tolerance, "") {
    *result_listener << "tolerance " << tolerance;
    return componentNear(arg.origin.x, expected.origin.x, tolerance) &&
           componentNear(arg.origin.y, expected.origin.y, tolerance) &&
           componentNear(arg.size.width, expected.size.width, tolerance) &&
           componentNear(arg.size.height, expected.size.height, tolerance);
}

MATCHER_P2(TransformNearMatcher, expected, tolerance, "") {
    *result_listener << "tolerance " << tolerance;
    return componentNear(arg.a, expected.a, tolerance) && componentNear(arg.b, expected.b, tolerance) &&
           componentNear(arg.c, expected.c, tolerance) && componentNear(arg.d, expected.d, tolerance) &&
           componentNear(arg.tx, expected.tx, tolerance) && componentNear(arg.ty, expected.ty, tolerance);
}

// Every component within `tolerance` (inclusive). The default is the engine's own equality bound.
inline auto PointNear(const CCPoint& expected, float tolerance = FLT_EPSILON) {
    return PointNearMatcher(expected, tolerance);
}
inline auto SizeNear(const CCSize& expected, float tolerance = FLT_EPSILON) {
    return SizeNearMatcher(expected, tolerance);
}
inline auto RectNear(const CCRect& expected, float tolerance = FLT_EPSILON) {
    return RectNearMatcher(expected, tolerance);
}
inline auto TransformNear(const CCAffineTransform& expected, float tolerance = FLT_EPSILON) {
    return TransformNearMatcher(expected, tolerance);
}

}  // namespace engine::test
