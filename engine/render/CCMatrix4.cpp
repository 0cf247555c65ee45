// Matrix and vector math. The build keeps floating-point contraction off, so each product and sum
// below rounds on its own exactly as written.
#include "CCMatrix4.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace engine {
namespace {

// Element of row r and column c.
inline float& at(Matrix4* m, int r, int c) {
    // Column-major storage: row 1, column 2 is mat[1 + 4 * 2] = mat[9].
    return m->mat[r + 4 * c];
}

void swapRows(Matrix4* m, int a, int b) {
    for (int c = 0; c < 4; ++c) std::swap(at(m, a, c), at(m, b, c));
}

// Used only at the end of the elimination, where the pivot row interchanges are undone as column
// interchanges.
void swapColumns(Matrix4* m, int a, int b) {
    for (int r = 0; r < 4; ++r) std::swap(at(m, r, a), at(m, r, b));
}

}  // namespace

Matrix4* matrix4Identity(Matrix4* out) {
    std::memset(out->mat, 0, sizeof out->mat);
    out->mat[0] = out->mat[5] = out->mat[10] = out->mat[15] = 1.0f;
    return out;
}

// memcpy must not copy a region onto itself, hence the check when out and in are the same matrix.
Matrix4* matrix4Assign(Matrix4* out, const Matrix4* in) {
    if (out != in) std::memcpy(out->mat, in->mat, sizeof out->mat);
    return out;
}

void matrix4MultiplyNeon(const float* first, const float* second, float* result) {
    // Column j of the result: the columns of second weighted by column j of first, added from
    // column 0 to column 3, as a four-lane multiply followed by three multiply-adds would.
    for (int j = 0; j < 4; ++j) {
        for (int lane = 0; lane < 4; ++lane) {
            // second[k * 4 + lane] is row lane of column k, and first[j * 4 + k] is row k of
            // column j, so each sum is element (lane, j) of second x first.
            float sum = second[0 * 4 + lane] * first[j * 4 + 0];
            sum = sum + second[1 * 4 + lane] * first[j * 4 + 1];
            sum = sum + second[2 * 4 + lane] * first[j * 4 + 2];
            sum = sum + second[3 * 4 + lane] * first[j * 4 + 3];
            result[j * 4 + lane] = sum;
        }
    }
}

// Passing b as first and a as second makes the kernel compute a x b. The product goes into a local
// array and is copied out afterwards, so out may be a or b; matrixMultiply in the stack code
// passes its top as both out and a.
Matrix4* matrix4Multiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    float product[16];
    matrix4MultiplyNeon(b->mat, a->mat, product);
    std::memcpy(out->mat, product, sizeof product);
    return out;
}

// Each of the four passes picks the largest remaining element as pivot (from rows and columns not
// yet used), moves it onto the diagonal by a row swap, scales its row by the pivot's inverse and
// eliminates its column from every other row.
bool matrix4GaussJordan(Matrix4* a, Matrix4* b) {
    int pivotUse[4] = {0, 0, 0, 0};
    int rowAt[4] = {0, 0, 0, 0};
    int columnAt[4] = {0, 0, 0, 0};
    int irow = 0;
    int icol = 0;
    for (int i = 0; i < 4; ++i) {
        // biggest starts at 0 and the test is >=, so a pivot is always chosen, even when every
        // candidate is 0; the zero check below then returns false.
        float biggest = 0.0f;
        for (int j = 0; j < 4; ++j) {
            if (pivotUse[j] == 1) continue;
            for (int k = 0; k < 4; ++k) {
                if (pivotUse[k] != 0) continue;
                // Greater than or equal: of equal magnitudes, the last one scanned is the pivot.
                if (std::fabs(at(a, j, k)) >= biggest) {
                    biggest = std::fabs(at(a, j, k));
                    irow = j;
                    icol = k;
                }
            }
        }
        // pivotUse marks the column; the row scan above skips rows whose index is a used column,
        // since after the swap the pivot sits in row icol.
        ++pivotUse[icol];
        if (irow != icol) {
            swapRows(a, irow, icol);
            swapRows(b, irow, icol);
        }
        rowAt[i] = irow;
        columnAt[i] = icol;
        if (at(a, icol, icol) == 0.0f) return false;
        // Setting the pivot to 1 before its row is scaled leaves 1 / pivot in its place, so the
        // emptied column fills with the inverse's column: a pivot of 4 ends as 0.25.
        const float inverse = 1.0f / at(a, icol, icol);
        at(a, icol, icol) = 1.0f;
        for (int l = 0; l < 4; ++l) {
            at(a, icol, l) = at(a, icol, l) * inverse;
            at(b, icol, l) = at(b, icol, l) * inverse;
        }
        for (int ll = 0; ll < 4; ++ll) {
            if (ll == icol) continue;
            const float d = at(a, ll, icol);
            // The same in-place step: the zeroed element ends as -d / pivot, the inverse's entry
            // there.
            at(a, ll, icol) = 0.0f;
            for (int l = 0; l < 4; ++l) {
                at(a, ll, l) = at(a, ll, l) - at(a, icol, l) * d;
                at(b, ll, l) = at(b, ll, l) - at(b, icol, l) * d;
            }
        }
    }
    // Row swaps of the input become column swaps of the inverse, undone last pass first.
    for (int l = 3; l >= 0; --l) {
        if (rowAt[l] != columnAt[l]) swapColumns(a, rowAt[l], columnAt[l]);
    }
    return true;
}

// The elimination runs on copies, so on a zero pivot out is untouched. The inverse is the in-place
// result in work; alongside starts as the identity and is not read afterwards.
Matrix4* matrix4Inverse(Matrix4* out, const Matrix4* m) {
    Matrix4 work;
    Matrix4 alongside;
    matrix4Assign(&work, m);
    matrix4Identity(&alongside);
    if (!matrix4GaussJordan(&work, &alongside)) return nullptr;
    return matrix4Assign(out, &work);
}

Matrix4* matrix4Translation(Matrix4* out, float x, float y, float z) {
    matrix4Identity(out);
    out->mat[12] = x;
    out->mat[13] = y;
    out->mat[14] = z;
    return out;
}

// r is half of fovY in radians, and its cotangent sets the vertical scale: fovY 60 gives r of
// about 0.5236 and a cotangent of about 1.732; with aspect 1.5, mat[0] is about 1.155.
Matrix4* matrix4PerspectiveProjection(Matrix4* out, float fovY, float aspect, float zNear, float zFar) {
    const float r = mathDegreesToRadians(fovY * 0.5f);
    const float deltaZ = zFar - zNear;
    const float s = static_cast<float>(std::sin(static_cast<double>(r)));
    // All checks come before the memset, so a null return leaves out as it was.
    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f) return nullptr;
    const float cotangent = static_cast<float>(std::cos(static_cast<double>(r)) / static_cast<double>(s));
    std::memset(out->mat, 0, sizeof out->mat);
    out->mat[0] = cotangent / aspect;
    out->mat[5] = cotangent;
    out->mat[10] = -(zFar + zNear) / deltaZ;
    // The -1 in row 3, column 2 makes clip w equal to -z, for the perspective divide.
    out->mat[11] = -1.0f;
    out->mat[14] = -2.0f * zNear * zFar / deltaZ;
    out->mat[15] = 0.0f;
    return out;
}

// Maps left..right, bottom..top and near..far onto -1..1. With left 0 and right 480, mat[0] is
// 2/480 and mat[12] is -1, so x 0 goes to -1 and x 480 to 1.
Matrix4* matrix4OrthographicProjection(Matrix4* out, float left, float right, float bottom, float top, float nearVal,
                                       float farVal) {
    std::memset(out->mat, 0, sizeof out->mat);
    out->mat[0] = 2.0f / (right - left);
    out->mat[5] = 2.0f / (top - bottom);
    out->mat[10] = -2.0f / (farVal - nearVal);
    out->mat[12] = -(left + right) / (right - left);
    out->mat[13] = -(bottom + top) / (top - bottom);
    out->mat[14] = -(nearVal + farVal) / (farVal - nearVal);
    out->mat[15] = 1.0f;
    return out;
}

// f is the unit direction toward center, s = f x up is the unit right vector, and u = s x f is the
// up vector actually used; u needs no normalising, since s and f are unit length and
// perpendicular. An up along f makes s zero, and normalising it then gives non-finite components.
Matrix4* matrix4LookAt(Matrix4* out, const Vector3* eye, const Vector3* center, const Vector3* up) {
    Vector3 f;
    vector3Subtract(&f, center, eye);
    vector3Normalize(&f, &f);
    Vector3 up0;
    vector3Normalize(&up0, up);
    Vector3 s;
    vector3Cross(&s, &f, &up0);
    vector3Normalize(&s, &s);
    Vector3 u;
    vector3Cross(&u, &s, &f);

    Matrix4 view;
    matrix4Identity(&view);
    // s, u and -f fill rows 0, 1 and 2 (elements 0/4/8, 1/5/9 and 2/6/10), so the camera looks
    // down -z.
    view.mat[0] = s.x;
    view.mat[4] = s.y;
    view.mat[8] = s.z;
    view.mat[1] = u.x;
    view.mat[5] = u.y;
    view.mat[9] = u.z;
    view.mat[2] = -f.x;
    view.mat[6] = -f.y;
    view.mat[10] = -f.z;
    Matrix4 translation;
    matrix4Translation(&translation, -eye->x, -eye->y, -eye->z);
    // view x translation: the eye is moved to the origin first, then rotated.
    return matrix4Multiply(out, &view, &translation);
}

Vector3* vector3Fill(Vector3* out, float x, float y, float z) {
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

float vector3Length(const Vector3* v) {
    return std::sqrt(mathSquare(v->x) + mathSquare(v->y) + mathSquare(v->z));
}

// The result is built in a local first, so out may be v.
Vector3* vector3Normalize(Vector3* out, const Vector3* v) {
    const float l = 1.0f / vector3Length(v);
    const Vector3 scaled{v->x * l, v->y * l, v->z * l};
    *out = scaled;
    return out;
}

// Computed into a local, so out may be a or b.
Vector3* vector3Cross(Vector3* out, const Vector3* a, const Vector3* b) {
    const Vector3 cross{a->y * b->z - b->y * a->z, a->z * b->x - a->x * b->z, a->x * b->y - b->x * a->y};
    *out = cross;
    return out;
}

Vector3* vector3Subtract(Vector3* out, const Vector3* a, const Vector3* b) {
    const Vector3 difference{a->x - b->x, a->y - b->y, a->z - b->z};
    *out = difference;
    return out;
}

Vector3* vector3Assign(Vector3* out, const Vector3* v) {
    if (out != v) *out = *v;
    return out;
}

// For an affine matrix w stays 1; after matrix4PerspectiveProjection, w is -z, and dividing by it
// gives normalised device coordinates.
Vector3* vector3TransformCoord(Vector3* out, const Vector3* v, const Matrix4* m) {
    const Vector4 in{v->x, v->y, v->z, 1.0f};
    Vector4 transformed;
    vector4Transform(&transformed, &in, m);
    const Vector3 result{transformed.x / transformed.w, transformed.y / transformed.w, transformed.z / transformed.w};
    *out = result;
    return out;
}

Vector4* vector4Fill(Vector4* out, float x, float y, float z, float w) {
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
    return out;
}

// result[i] is row i of m (elements i, 4 + i, 8 + i and 12 + i) dotted with v; the local array
// lets out be v.
Vector4* vector4Transform(Vector4* out, const Vector4* v, const Matrix4* m) {
    float result[4];
    for (int i = 0; i < 4; ++i) {
        result[i] = v->x * m->mat[i] + v->y * m->mat[4 + i] + v->z * m->mat[8 + i] + v->w * m->mat[12 + i];
    }
    return vector4Fill(out, result[0], result[1], result[2], result[3]);
}

float mathSquare(float x) {
    return x * x;
}

float mathDegreesToRadians(float degrees) {
    return degrees * 0.017453f;
}

// z passes through unchanged (element 10 is 1) and w stays 1, so a 2D node transform can be
// multiplied onto the 3D stacks.
void CCAffineTransformToMatrix4(const CCAffineTransform& t, Matrix4* out) {
    std::memset(out->mat, 0, sizeof out->mat);
    out->mat[0] = t.a;
    out->mat[1] = t.b;
    out->mat[4] = t.c;
    out->mat[5] = t.d;
    out->mat[12] = t.tx;
    out->mat[13] = t.ty;
    out->mat[10] = 1.0f;
    out->mat[15] = 1.0f;
}

}  // namespace engine
