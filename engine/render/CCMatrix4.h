// The engine's 4 by 4 matrix and 3- and 4-vector math, in single precision. Every product is a
// multiply followed by a separate add (never fused), in a fixed order, so results are the same
// bits on every machine.
#pragma once

#include "CCAffineTransform.h"

namespace engine {

struct Vector3 {
    float x;
    float y;
    float z;
};

struct Vector4 {
    float x;
    float y;
    float z;
    float w;
};

// Column-major, as GL takes it: row r, column c is mat[c * 4 + r]; the translation is in 12, 13
// and 14.
struct Matrix4 {
    float mat[16];
};

// Each returns its out argument unless said otherwise; out may be one of the inputs.
Matrix4* matrix4Identity(Matrix4* out);
Matrix4* matrix4Assign(Matrix4* out, const Matrix4* in);
// out = a x b.
Matrix4* matrix4Multiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
// The product kernel: result = second x first; result must not overlap the inputs.
void matrix4MultiplyNeon(const float* first, const float* second, float* result);
// Null, with out unchanged, when m cannot be inverted (elimination meets a zero pivot).
Matrix4* matrix4Inverse(Matrix4* out, const Matrix4* m);
// Inverts a in place by Gauss-Jordan elimination with full pivoting; b is worked on alongside.
// False on a zero pivot (a is then partly eliminated).
bool matrix4GaussJordan(Matrix4* a, Matrix4* b);
Matrix4* matrix4Translation(Matrix4* out, float x, float y, float z);
// fovY in degrees. Null, with out unchanged, when zFar equals zNear, the half angle's sine is 0 or
// aspect is 0.
Matrix4* matrix4PerspectiveProjection(Matrix4* out, float fovY, float aspect, float zNear, float zFar);
Matrix4* matrix4OrthographicProjection(Matrix4* out, float left, float right, float bottom, float top, float nearVal,
                                       float farVal);
Matrix4* matrix4LookAt(Matrix4* out, const Vector3* eye, const Vector3* center, const Vector3* up);

Vector3* vector3Fill(Vector3* out, float x, float y, float z);
float vector3Length(const Vector3* v);
// A zero vector gives non-finite components.
Vector3* vector3Normalize(Vector3* out, const Vector3* v);
Vector3* vector3Cross(Vector3* out, const Vector3* a, const Vector3* b);
Vector3* vector3Subtract(Vector3* out, const Vector3* a, const Vector3* b);
Vector3* vector3Assign(Vector3* out, const Vector3* v);
// (x, y, z, 1) transformed by m, divided by the resulting w.
Vector3* vector3TransformCoord(Vector3* out, const Vector3* v, const Matrix4* m);

Vector4* vector4Fill(Vector4* out, float x, float y, float z, float w);
// m times the column vector v.
Vector4* vector4Transform(Vector4* out, const Vector4* v, const Matrix4* m);

float mathSquare(float x);
// d x 0.017453 (single precision), not the exact pi / 180: 180 degrees give 3.14154.
float mathDegreesToRadians(float degrees);

// The 2D transform as a 4 by 4 matrix: a, b, c, d in 0, 1, 4, 5, tx, ty in 12, 13, 10 and 15 one.
void CCAffineTransformToMatrix4(const CCAffineTransform& t, Matrix4* out);

}  // namespace engine
