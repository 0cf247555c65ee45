// Matrix and vector math, bit for bit where the order of operations is fixed.
#include "CCMatrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using engine::Matrix4;
using engine::Vector3;
using engine::Vector4;

namespace {

// Copies the values in order into mat, so index c * 4 + r is column c, row r; elements past a
// shorter list keep the zero of the value-initialised Matrix4.
Matrix4 fromColumns(std::initializer_list<float> values) {
    Matrix4 m{};
    int i = 0;
    for (float v : values) m.mat[i++] = v;
    return m;
}

// Compares raw bytes rather than using ==, so -0.0 and 0.0 count as different and every element
// must match to the last bit.
bool sameBits(const Matrix4& a, const Matrix4& b) {
    return std::memcmp(a.mat, b.mat, sizeof a.mat) == 0;
}

// The product as it must be computed: for column j of the result, the columns of a weighted by
// column j of b, summed from column 0 up, each product rounded before it is added.
Matrix4 referenceProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int j = 0; j < 4; ++j) {
        for (int r = 0; r < 4; ++r) {
            // Each product is stored to a volatile float before it is added, so it is rounded on
            // its own and cannot be fused or kept wider; for j = 1, r = 2 the sum is a[2]*b[4] +
            // a[6]*b[5] + a[10]*b[6] + a[14]*b[7].
            volatile float sum = a.mat[0 * 4 + r] * b.mat[j * 4 + 0];
            volatile float p1 = a.mat[1 * 4 + r] * b.mat[j * 4 + 1];
            sum = sum + p1;
            volatile float p2 = a.mat[2 * 4 + r] * b.mat[j * 4 + 2];
            sum = sum + p2;
            volatile float p3 = a.mat[3 * 4 + r] * b.mat[j * 4 + 3];
            sum = sum + p3;
            out.mat[j * 4 + r] = sum;
        }
    }
    return out;
}

// The fourth row (elements 3, 7, 11, 15) is 0, 0, 0, 1, and most entries are not binary fractions,
// so products round and the order of the sums shows in the bits.
const Matrix4 kA =
    fromColumns({1.1f, 0.3f, -2.7f, 0.f, 0.7f, 3.3f, 1.9f, 0.f, -1.3f, 0.1f, 0.9f, 0.f, 5.5f, -7.25f, 1.125f, 1.f});
// Element 3 is 0.3, so the product's fourth row is 0.3, 0, 0, 1 rather than the affine one, and
// 1/3 and 2/3 are inexact.
const Matrix4 kB = fromColumns(
    {0.1f, 1.7f, 0.2f, 0.3f, 2.9f, -0.6f, 1.1f, 0.f, 0.3f, 0.3f, -4.1f, 0.f, 1.f / 3.f, 2.f / 3.f, 0.7f, 1.f});

}  // namespace

TEST(Matrix4, ProductIsColumnMajorAndNeverFused) {
    Matrix4 out;
    engine::matrix4Multiply(&out, &kA, &kB);
    EXPECT_TRUE(sameBits(out, referenceProduct(kA, kB)));

    // The same sums with fused multiply-adds differ in at least one element for these inputs, so
    // the comparison above would catch a contracted build.
    bool fusedDiffers = false;
    for (int j = 0; j < 4 && !fusedDiffers; ++j) {
        for (int r = 0; r < 4; ++r) {
            // The first product is rounded alone, then std::fma folds each later product into the
            // sum with a single rounding.
            float sum = kA.mat[r] * kB.mat[j * 4];
            sum = std::fma(kA.mat[4 + r], kB.mat[j * 4 + 1], sum);
            sum = std::fma(kA.mat[8 + r], kB.mat[j * 4 + 2], sum);
            sum = std::fma(kA.mat[12 + r], kB.mat[j * 4 + 3], sum);
            if (sum != out.mat[j * 4 + r]) fusedDiffers = true;
        }
    }
    EXPECT_TRUE(fusedDiffers);

    // The kernel takes its factors the other way round: result = second x first.
    float kernel[16];
    // The raw-array kernel gets kB first and kA second, yet must reproduce kA x kB bit for bit.
    engine::matrix4MultiplyNeon(kB.mat, kA.mat, kernel);
    EXPECT_EQ(std::memcmp(kernel, out.mat, sizeof kernel), 0);

    // The output may be an input.
    Matrix4 inPlace = kA;
    // The output aliases the first factor here and the second factor below; both must still match,
    // so no input element may be overwritten before it is read.
    engine::matrix4Multiply(&inPlace, &inPlace, &kB);
    EXPECT_TRUE(sameBits(inPlace, out));
    inPlace = kB;
    engine::matrix4Multiply(&inPlace, &kA, &inPlace);
    EXPECT_TRUE(sameBits(inPlace, out));
}

TEST(Matrix4, InverseFailsOnAZeroRowAndLeavesTheOutputAlone) {
    Matrix4 zeroRow = kA;
    // Zeroes elements 2, 6, 10 and 14, all of row 2, which makes the matrix singular.
    for (int c = 0; c < 4; ++c) zeroRow.mat[c * 4 + 2] = 0.f;  // row 2
    Matrix4 out = kB;
    EXPECT_EQ(engine::matrix4Inverse(&out, &zeroRow), nullptr);
    EXPECT_TRUE(sameBits(out, kB));
}

TEST(Matrix4, InverseOfAPermutationWithHalvesIsExact) {
    // x' = 0.5 y, y' = 0.5 z, z' = 0.5 x: equal magnitudes everywhere exercise the pivot ties.
    const Matrix4 m = fromColumns({0, 0, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1});
    Matrix4 inverse;
    ASSERT_EQ(engine::matrix4Inverse(&inverse, &m), &inverse);
    // The inverse gives x = 2z', y = 2x', z = 2y'; halves and twos are powers of two, so bit
    // equality is required.
    const Matrix4 expected = fromColumns({0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_TRUE(sameBits(inverse, expected));
}

TEST(Matrix4, InverseTimesMatrixIsIdentity) {
    Matrix4 inverse;
    ASSERT_NE(engine::matrix4Inverse(&inverse, &kA), nullptr);
    Matrix4 product;
    engine::matrix4Multiply(&product, &inverse, &kA);
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal in the 16-element layout.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.mat[i], (i % 5 == 0) ? 1.f : 0.f, 1e-5f) << "element " << i;
    // In place too.
    Matrix4 self = kA;
    ASSERT_NE(engine::matrix4Inverse(&self, &self), nullptr);
    EXPECT_TRUE(sameBits(self, inverse));
}

TEST(Matrix4, Projections) {
    Matrix4 out = kA;
    // Equal near and far planes, a zero field of view and a zero aspect are each refused with
    // nullptr.
    EXPECT_EQ(engine::matrix4PerspectiveProjection(&out, 60.f, 1.5f, 10.f, 10.f), nullptr);
    EXPECT_EQ(engine::matrix4PerspectiveProjection(&out, 0.f, 1.5f, 1.f, 10.f), nullptr);
    EXPECT_EQ(engine::matrix4PerspectiveProjection(&out, 60.f, 0.f, 1.f, 10.f), nullptr);
    EXPECT_TRUE(sameBits(out, kA));

    ASSERT_EQ(engine::matrix4PerspectiveProjection(&out, 60.f, 1.5f, 0.1f, 1500.f), &out);
    // Half the 60-degree field of view, converted with the truncated factor 0.017453; sin and cos
    // are taken in double and the cotangent rounded to float once, and EXPECT_EQ needs the
    // projection to reach these exact bits.
    const float r = 30.f * 0.017453f;
    const float s = static_cast<float>(std::sin(static_cast<double>(r)));
    const float cot = static_cast<float>(std::cos(static_cast<double>(r)) / s);
    EXPECT_EQ(out.mat[0], cot / 1.5f);
    EXPECT_EQ(out.mat[5], cot);
    EXPECT_EQ(out.mat[10], -(1500.f + 0.1f) / (1500.f - 0.1f));
    EXPECT_EQ(out.mat[11], -1.f);
    EXPECT_EQ(out.mat[14], -2.f * 0.1f * 1500.f / (1500.f - 0.1f));
    EXPECT_EQ(out.mat[15], 0.f);
    EXPECT_EQ(out.mat[1], 0.f);

    // With z from -1024 to 1024, element 14 is -(1024 + -1024) / 2048, a negative zero that
    // sameBits tells apart from 0.
    engine::matrix4OrthographicProjection(&out, 0.f, 640.f, 0.f, 960.f, -1024.f, 1024.f);
    const Matrix4 ortho =
        fromColumns({2.f / 640.f, 0, 0, 0, 0, 2.f / 960.f, 0, 0, 0, 0, -2.f / 2048.f, 0, -1.f, -1.f, -0.f, 1.f});
    EXPECT_TRUE(sameBits(out, ortho));
}

TEST(Matrix4, LookAtMovesTheEyeToTheOrigin) {
    Vector3 eye{0.f, 0.f, 10.f}, center{0.f, 0.f, 0.f}, up{0.f, 1.f, 0.f};
    Matrix4 view;
    engine::matrix4LookAt(&view, &eye, &center, &up);
    Matrix4 expected;
    engine::matrix4Translation(&expected, 0.f, 0.f, -10.f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(view.mat[i], expected.mat[i]) << "element " << i;

    // Looking along +x from (1, 2, 3): the view's z axis points back along -x.
    eye = {1.f, 2.f, 3.f};
    center = {5.f, 2.f, 3.f};
    engine::matrix4LookAt(&view, &eye, &center, &up);
    Vector3 moved;
    engine::vector3TransformCoord(&moved, &center, &view);
    EXPECT_NEAR(moved.x, 0.f, 1e-6f);
    EXPECT_NEAR(moved.y, 0.f, 1e-6f);
    EXPECT_NEAR(moved.z, -4.f, 1e-6f);
}

TEST(Matrix4, Vectors) {
    // 180 x 0.017453 is 3.14154, not float pi, which the next two checks pin down.
    EXPECT_FLOAT_EQ(engine::mathDegreesToRadians(180.f), 180.f * 0.017453f);
    EXPECT_NEAR(engine::mathDegreesToRadians(180.f), 3.14154f, 1e-5f);
    EXPECT_NE(engine::mathDegreesToRadians(180.f), static_cast<float>(M_PI));

    Vector3 v{3.f, 4.f, 12.f};
    EXPECT_EQ(engine::vector3Length(&v), 13.f);
    Vector3 n;
    engine::vector3Normalize(&n, &v);
    // Normalising multiplies by the reciprocal of 13, which can differ from 3 / 13 in the last
    // bit.
    EXPECT_EQ(n.x, 3.f * (1.f / 13.f));
    Vector3 a{1.f, 0.f, 0.f}, b{0.f, 1.f, 0.f}, c;
    engine::vector3Cross(&c, &a, &b);
    EXPECT_EQ(c.z, 1.f);
    // The output aliases the first input, so (0, 0, 1) comes out only if every input component is
    // read before a is written.
    engine::vector3Cross(&a, &a, &b);  // in place
    EXPECT_EQ(a.z, 1.f);
    EXPECT_EQ(a.x, 0.f);

    Vector4 p{1.f, 2.f, 3.f, 1.f}, q;
    engine::vector4Transform(&q, &p, &kA);
    // Column-major: q.x walks elements 0, 4, 8 and 12; q.w uses kA's fourth row 0, 0, 0, 1 and is
    // exactly 1.
    EXPECT_EQ(q.x, 1.f * kA.mat[0] + 2.f * kA.mat[4] + 3.f * kA.mat[8] + 1.f * kA.mat[12]);
    EXPECT_EQ(q.w, 1.f);

    Matrix4 perspective;
    // Here element 10 is -(3 + 1) / (3 - 1) = -2 and element 14 is -2 x 1 x 3 / 2 = -3; for z = -2
    // that gives z' = 4 - 3 = 1 and w = 2, so 0.5.
    engine::matrix4PerspectiveProjection(&perspective, 90.f, 1.f, 1.f, 3.f);
    Vector3 point{0.f, 0.f, -2.f}, projected;
    engine::vector3TransformCoord(&projected, &point, &perspective);
    EXPECT_FLOAT_EQ(projected.z, 0.5f);  // divided by w = 2
}

TEST(Matrix4, AffineTransformBecomesA4x4Matrix) {
    const engine::CCAffineTransform t{2.f, 3.f, 4.f, 5.f, 6.f, 7.f};
    Matrix4 m = kA;
    engine::CCAffineTransformToMatrix4(t, &m);
    // The 2x2 part fills the top-left, tx and ty go to elements 12 and 13, and z keeps an identity
    // row and column.
    const Matrix4 expected = fromColumns({2, 3, 0, 0, 4, 5, 0, 0, 0, 0, 1, 0, 6, 7, 0, 1});
    EXPECT_TRUE(sameBits(m, expected));
}
