// Point math.
#include "CCPointExtension.h"

#include <cmath>

namespace engine {

float ccPointLength(const CCPoint& v) {
    return sqrtf(v.x * v.x + v.y * v.y);
}

float ccPointDistance(const CCPoint& a, const CCPoint& b) {
    return ccPointLength(a - b);
}

CCPoint ccPointNormalize(const CCPoint& v) {
    const float length = ccPointLength(v);
    // Exact comparison: any nonzero length, however small, is divided through.
    if (length == 0.0f) {
        return CCPoint(1.0f, 0.0f);
    }
    return v / length;
}

float ccPointToAngle(const CCPoint& v) {
    return atan2f(v.y, v.x);
}

CCPoint ccPointLerp(const CCPoint& a, const CCPoint& b, float alpha) {
    // alpha 0 gives a and 1 gives b; values outside 0..1 extrapolate. For a = (0, 0), b = (10,
    // 20), alpha 0.25 gives (2.5, 5).
    return a * (1.0f - alpha) + b * alpha;
}

// Example: ccClampFloat(-3, 10, 0) finds minimum 0 and maximum 10 and returns 0; a NaN value fails
// both comparisons and comes back as the maximum.
float ccClampFloat(float value, float bound1, float bound2) {
    const float minimum = bound1 < bound2 ? bound1 : bound2;
    const float maximum = bound1 < bound2 ? bound2 : bound1;
    if (value < minimum) {
        return minimum;
    }
    return value < maximum ? value : maximum;
}

CCPoint ccPointClamp(const CCPoint& p, const CCPoint& minInclusive, const CCPoint& maxInclusive) {
    return CCPoint(ccClampFloat(p.x, minInclusive.x, maxInclusive.x),
                   ccClampFloat(p.y, minInclusive.y, maxInclusive.y));
}

CCPoint ccPointFromSize(const CCSize& s) {
    return CCPoint(s.width, s.height);
}

CCPoint ccPointRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle) {
    return v.rotateByAngle(pivot, angle);
}

bool ccLineIntersection(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T) {
    // A line needs two distinct points; exact comparison on purpose.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // The cross product of the two directions; zero means the lines run parallel or coincide.
    const float denom = BAx * DCy - BAy * DCx;
    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;

    if (denom == 0.0f) {
        // Coincident lines when either numerator vanishes, parallel otherwise.
        return *S == 0.0f || *T == 0.0f;
    }
    *S = *S / denom;
    *T = *T / denom;
    return true;
}

unsigned int ccNextPowerOfTwo(unsigned int x) {
    // 32-bit arithmetic: 0 and values above 2^31 wrap to 0.
    unsigned int v = x - 1;
    // Starting from x - 1 keeps an exact power unchanged: 8 becomes 7, the shifts fill every bit
    // below the highest, leaving 7, and adding one returns 8; 5 becomes 4, fills to 7, and returns
    // 8.
    v = v | (v >> 1);
    v = v | (v >> 2);
    v = v | (v >> 4);
    v = v | (v >> 8);
    v = v | (v >> 16);
    return v + 1;
}

}  // namespace engine
