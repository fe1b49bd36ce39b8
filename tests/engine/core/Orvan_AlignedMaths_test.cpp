/*
 * Checks the aligned vector and matrix types and the scalar helpers against hand-worked values,
 * the standard library's root and the row-stored matrix. The root is tested for accuracy and then
 * for identical bits. The matrix tests fix the conventions that callers depend on: columns are
 * stored, v * M applies M to v, and the left operand of a product acts first.
 */
#include "engine/core/Orvan_Maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
void ExpectNear(const Orvan_AVector3& v, float x, float y, float z, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, fTolerance);
    EXPECT_NEAR(v.y, y, fTolerance);
    EXPECT_NEAR(v.z, z, fTolerance);
}

Orvan_AMatrix3x3 TurnAboutX(float fRadians)
{
    const float c = std::cos(fRadians), s = std::sin(fRadians);
    Orvan_AMatrix3x3 M;
    M.SetColumn1({1, 0, 0});
    M.SetColumn2({0, c, s});
    M.SetColumn3({0, -s, c});
    return M;
}
} // namespace

TEST(AlignedMaths, RootsMagnitudesAndUnitVectors)
{
    // Zero has no finite reciprocal root, so it is checked apart from the other inputs: root and
    // magnitude must be exactly 0, and normalising must leave the vector as it was.
    EXPECT_EQ(Orvan_Maths::Sqrt(0.0f), 0.0f);
    Orvan_AVector3 z(0, 0, 0);
    EXPECT_EQ(z.Magnitude(), 0.0f);
    EXPECT_EQ(z.NormaliseReturningMagnitude(), 0.0f);
    ExpectNear(z, 0, 0, 0, 0);
    // Estimate and one refinement: within a thousandth everywhere we use it.
    for (float x : {1e-6f, 0.02f, 1.0f, 2.0f, 25.0f, 1e6f})
        EXPECT_NEAR(Orvan_Maths::Sqrt(x), std::sqrt(x), std::sqrt(x) * 1e-3f) << x;
    Orvan_AVector3 v(3, 4, 0);
    EXPECT_NEAR(v.Magnitude(), 5.0f, 5e-3f);
    EXPECT_NEAR(v.NormaliseReturningMagnitude(), 5.0f, 5e-3f);
    EXPECT_NEAR(v.Magnitude(), 1.0f, 1e-3f);
    Orvan_AVector3 w(2, 4, 6);
    w /= 2.0f;
    ExpectNear(w, 1, 2, 3);
}

// The root's bits are the same on every processor: a processor's own
// reciprocal-root estimate differs between makers, and every body's motion
// would follow. The hash was recorded over half a million floats spread over
// every exponent; any machine must give it.
TEST(AlignedMaths, TheRootIsTheSameBitForBitOnEveryMachine)
{
    // Each result's bits are mixed in by xor and multiply, so the hash depends on every root and
    // on their order. Changing the seed, the range or the step of the loop means recording a new
    // value.
    std::uint64_t uHash = 1469598103934665603ull;
    for (std::uint32_t u = 0x00800000u; u < 0x7F000000u; u += 4099u)
    {
        float x;
        std::memcpy(&x, &u, 4);
        const float r = Orvan_Maths::Sqrt(x);
        // Asserting ends the test at the first bad root instead of reporting up to half a million
        // of them.
        ASSERT_NEAR(r, std::sqrt(x), std::sqrt(x) * 1e-6f) << x;
        std::uint32_t uBits;
        std::memcpy(&uBits, &r, 4);
        uHash = (uHash ^ uBits) * 1099511628211ull;
    }
    EXPECT_EQ(uHash, 0xee1ed274b09dc2d7ull);
}

TEST(AlignedMaths, ScalarHelpers)
{
    EXPECT_EQ(Orvan_Maths::Sign(0.0f), 0.0f);
    EXPECT_EQ(Orvan_Maths::Sign(-0.0f), 0.0f);
    EXPECT_EQ(Orvan_Maths::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Orvan_Maths::Sign(1e-30f), 1.0f);
    EXPECT_EQ(Orvan_Maths::ClampToRange(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Orvan_Maths::ClampToRange(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Orvan_Maths::Min(3u, 2u), 2u);
}

TEST(AlignedMaths, ApproximatelyEqualsComparesTheSquaredDistance)
{
    const Orvan_AVector3 a(1, 1, 1);
    // 0.05 squared is 0.0025, below 0.01, though 0.05 itself is not; 0.2 squared is 0.04 and
    // fails.
    EXPECT_TRUE(a.ApproximatelyEquals(a + Orvan_AVector3(0.05f, 0, 0), 0.01f));
    EXPECT_FALSE(a.ApproximatelyEquals(a + Orvan_AVector3(0.2f, 0, 0), 0.01f));
    EXPECT_FALSE(a.ApproximatelyEquals(a, 0.0f)) << "strictly below";
}

TEST(AlignedMaths, ColumnStorageProductOrderAndConversions)
{
    // Row-stored source: columns are (0, 3, 6), (1, 4, 7), (2, 5, 8).
    const Orvan_Matrix_3x3 R(0, 1, 2, 3, 4, 5, 6, 7, 8);
    const Orvan_AMatrix3x3 A(R);
    ExpectNear(A.GetColumn3(), 2, 5, 8);
    ExpectNear(A.GetColumn1(), 0, 3, 6);
    // v * M is M v, the same product as the row-stored matrix gives.
    const Orvan_AVector3 v(1, -2, 0.5f);
    // The x component is 0 * 1 + 1 * -2 + 2 * 0.5 = -1. A transposed product would give -3, so a
    // mix-up of rows and columns shows.
    ExpectNear(v * A, (R * v.ToVector3()).x, (R * v.ToVector3()).y, (R * v.ToVector3()).z);
    ExpectNear(A.ApplyTranspose(v), R.ApplyTranspose(v.ToVector3()).x, R.ApplyTranspose(v.ToVector3()).y,
               R.ApplyTranspose(v.ToVector3()).z);
    const Orvan_Matrix_3x3 xBack = A.ToMat3();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(xBack.m[i], R.m[i]);

    // The left operand is applied first.
    const Orvan_AMatrix3x3 a = TurnAboutX(0.3f);
    Orvan_AMatrix3x3 b;
    b.SetColumn1({0, 0, -1});
    b.SetColumn2({0, 1, 0});
    b.SetColumn3({1, 0, 0});
    const Orvan_AVector3 xTwice = (v * a) * b, xOnce = v * (a * b);
    ExpectNear(xOnce, xTwice.x, xTwice.y, xTwice.z);
    const Orvan_AVector3 xOther = (v * b) * a;
    EXPECT_GT((xOther - xOnce).MagnitudeSquared(), 0.01f) << "the two orders differ here";

    Orvan_AMatrix3x3 T = A;
    T.Transpose();
    ExpectNear(T.GetColumn1(), 0, 1, 2);
}

TEST(AlignedMaths, TildeIsTheCrossProductAndOrthogonaliseKeepsColumnTwo)
{
    const Orvan_AVector3 v(1, 2, 3), w(-0.5f, 4, 2);
    Orvan_AMatrix3x3 X;
    X.Tilde(v);
    const Orvan_AVector3 c = v ^ w;
    // X holds v as the left operand of the cross product, so the result is v ^ w = (-8, -3.5, 5)
    // and not its negative.
    ExpectNear(w * X, c.x, c.y, c.z);

    Orvan_AMatrix3x3 M;
    M.SetColumn1({5, 5, 5});
    M.SetColumn2({0, 2, 0});
    M.SetColumn3({0, 1, 1});
    // Column 2 is only scaled to unit length. Column 3 loses its part along column 2, so (0, 1, 1)
    // becomes (0, 0, 1), and column 1 is rebuilt as their cross product, whatever it held before.
    M.Orthogonalise();
    ExpectNear(M.GetColumn2(), 0, 1, 0, 1e-3f);
    ExpectNear(M.GetColumn3(), 0, 0, 1, 1e-3f);
    const Orvan_AVector3 x = M.GetColumn2() ^ M.GetColumn3();
    ExpectNear(M.GetColumn1(), x.x, x.y, x.z, 0);
}

TEST(AlignedMaths, QuaternionToMatrixTakesTheQuaternionAsItStands)
{
    // A quarter turn about x takes local y onto world z.
    const float s = 0.70710678f;
    Orvan_AMatrix3x3 M;
    Orvan_Quat(s, 0, 0, s).ToMatrix(M);
    ExpectNear(M.GetColumn2(), 0, 0, 1);
    ExpectNear(M.GetColumn3(), 0, -1, 0);
    // Unnormalised: (0, 0, 0, 2) is not the identity.
    Orvan_Quat(0, 0, 0, 2).ToMatrix(M);
    ExpectNear(M.GetColumn1(), 1, 0, 0);
    Orvan_Quat(1, 0, 0, 0).ToMatrix(M);
    ExpectNear(M.GetColumn2(), 0, -1, 0);
    // The middle entry is 1 - 2 * (x * x + z * z), so x = 2 gives 1 - 8 = -7. Normalising first
    // would give -1, as in the case before.
    Orvan_Quat(2, 0, 0, 0).ToMatrix(M);
    ExpectNear(M.GetColumn2(), 0, -7, 0);
}
