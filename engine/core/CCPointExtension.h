// Point math: lengths, interpolation, clamping, rotation, line intersection, and the power-of-two
// rounding of texture sizes. Single precision throughout.
#pragma once

#include "CCGeometry.h"

namespace engine {

float ccPointLength(const CCPoint& v);
float ccPointDistance(const CCPoint& a, const CCPoint& b);
// v scaled to length 1; (1, 0) for the zero vector.
CCPoint ccPointNormalize(const CCPoint& v);
// The direction of v in radians, atan2(y, x).
float ccPointToAngle(const CCPoint& v);
CCPoint ccPointLerp(const CCPoint& a, const CCPoint& b, float alpha);
// value kept between the two bounds, which may come in either order.
float ccClampFloat(float value, float bound1, float bound2);
CCPoint ccPointClamp(const CCPoint& p, const CCPoint& minInclusive, const CCPoint& maxInclusive);
CCPoint ccPointFromSize(const CCSize& s);
CCPoint ccPointRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);

// Intersects the line through A and B with the line through C and D. On true the point is
// A + s * (B - A) = C + t * (D - C); coincident lines answer true with s and t undivided.
// False for parallel lines and for a line given by two equal points (s and t then untouched).
bool ccLineIntersection(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T);

// The smallest power of two at least x; 0 for 0 and for values above 2^31.
unsigned int ccNextPowerOfTwo(unsigned int x);

}  // namespace engine
