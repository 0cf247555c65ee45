// 2D affine transforms: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty), single precision.
#pragma once

#include "CCGeometry.h"

namespace engine {

struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

extern const CCAffineTransform CCAffineTransformIdentity;

inline CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return CCAffineTransform{a, b, c, d, tx, ty};
}
CCAffineTransform CCAffineTransformMakeIdentity();

// Each sum is formed in double precision and narrowed to float.
CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
// The size as a vector: (a*w + c*h, b*w + d*h), the translation left out.
CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);
// The smallest rectangle holding the four transformed corners.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform);

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
// Rotation by anAngle radians (double-precision sine and cosine, narrowed).
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& aTransform, float anAngle);
// Scales the x axis by sx and the y axis by sy before t.
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
// t1 followed by t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
// Exact component comparison.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
// The inverse; a singular transform (a*d - b*c = 0) is not guarded against.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

}  // namespace engine
