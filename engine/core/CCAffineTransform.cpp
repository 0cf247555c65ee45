// Affine transform math. The point transform sums in double precision; everything else stays in
// single precision.
#include "CCAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Same six values as CCAffineTransformMakeIdentity, in the order a, b, c, d, tx, ty, so every
// point maps to itself.
const CCAffineTransform CCAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

CCAffineTransform CCAffineTransformMakeIdentity() {
    return CCAffineTransformMake(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// Each product and the translation are added in double and only the sum is narrowed. For example,
// a=1, c=0, tx=2 maps the point (3, 4) to x = 3 + 0 + 2 = 5.
CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return CCPoint(static_cast<float>(x), static_cast<float>(y));
}

// Without tx and ty the result is an extent, not a position, and a flip can make it negative: a=-1
// gives a width of -size.width.
CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t) {
    const double w = static_cast<double>(t.a) * size.width + static_cast<double>(t.c) * size.height;
    const double h = static_cast<double>(t.b) * size.width + static_cast<double>(t.d) * size.height;
    return CCSize(static_cast<float>(w), static_cast<float>(h));
}

// "top" and "bottom" are simply min and max Y. All four corners are transformed because under
// rotation any of them can be the extreme one. For example, the rect (0,0,2,1) rotated by 90
// degrees gives corners (0,0), (0,2), (-1,0) and (-1,2), so the result is (-1,0,1,2).
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform) {
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    const CCPoint topLeft = CCPointApplyAffineTransform(CCPoint(left, top), anAffineTransform);
    const CCPoint topRight = CCPointApplyAffineTransform(CCPoint(right, top), anAffineTransform);
    const CCPoint bottomLeft = CCPointApplyAffineTransform(CCPoint(left, bottom), anAffineTransform);
    const CCPoint bottomRight = CCPointApplyAffineTransform(CCPoint(right, bottom), anAffineTransform);

    const float minX = std::min(std::min(topLeft.x, topRight.x), std::min(bottomLeft.x, bottomRight.x));
    const float maxX = std::max(std::max(topLeft.x, topRight.x), std::max(bottomLeft.x, bottomRight.x));
    const float minY = std::min(std::min(topLeft.y, topRight.y), std::min(bottomLeft.y, bottomRight.y));
    const float maxY = std::max(std::max(topLeft.y, topRight.y), std::max(bottomLeft.y, bottomRight.y));

    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// The translation happens in t's own space before t, so the new origin is t's linear part applied
// to (tx, ty). With a=d=2 and a translation of (1,1), the new tx is 0 + 2*1 = 2.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    return CCAffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

// Scaling the first column (a,b) by sx and the second (c,d) by sy applies the scale before t. The
// translation is untouched.
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy) {
    return CCAffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// The rotation matrix is multiplied in before t. From the identity with pi/2 this gives b=1 and
// c=-1, while a and d come out near zero rather than exactly zero, because float cosine is
// inexact.
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float anAngle) {
    const float fSin = static_cast<float>(std::sin(static_cast<double>(anAngle)));
    const float fCos = static_cast<float>(std::cos(static_cast<double>(anAngle)));
    return CCAffineTransformMake(t.a * fCos + t.c * fSin, t.b * fCos + t.d * fSin, t.c * fCos - t.a * fSin,
                                 t.d * fCos - t.b * fSin, t.tx, t.ty);
}

// A point goes through t1 and then t2, so t1's translation is carried through t2's linear part
// before t2's translation is added. With t1 translating by (1,0) and t2 scaling by 2, tx = 1*2 + 0
// = 2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,  //
                                 t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,  //
                                 t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// IEEE float equality: 0.0f equals -0.0f, and a NaN component makes the two never equal.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

// determinant holds the reciprocal 1/(a*d - b*c). For x -> 2x+4 (a=d=2, tx=4) it is 0.25, which
// gives a=0.5 and tx = 0.25*(0 - 2*4) = -2, that is, x -> 0.5x - 2.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    const float determinant = 1.0f / (t.a * t.d - t.b * t.c);
    return CCAffineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
                                 determinant * (t.c * t.ty - t.d * t.tx), determinant * (t.b * t.tx - t.a * t.ty));
}

}  // namespace engine
