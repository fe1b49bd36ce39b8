/*
 * Pins the conventions of the maths types with small cases that can be worked by hand: matrices,
 * quaternions, line segments, boxes and the random generator. Many of the cases are degenerate
 * inputs, such as parallel or opposite vectors and zero-length segments, where the general formula
 * has no answer. The random tests depend on the generator's state, so they reset or set it before
 * expecting exact values.
 */
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_Random.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
void ExpectVec(const Orvan_Vector_3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

void ExpectQuat(const Orvan_Quat& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}
} // namespace

TEST(Maths, MatricesAreStoredByRowsAndTransformColumnVectors)
{
    const Orvan_Matrix_3x3 M(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Multiplying by the x axis picks out the first column, 1, 4, 7, while the transpose picks out
    // the first row. The right, up and forward axes are likewise columns.
    ExpectVec(M * Orvan_Vector_3(1, 0, 0), 1, 4, 7);
    ExpectVec(M.ApplyTranspose(Orvan_Vector_3(1, 0, 0)), 1, 2, 3);
    ExpectVec(M.GetUp(), 2, 5, 8);
    const Orvan_AMatrix3x3 A(M);
    const Orvan_AVector3 v = A.ApplyTranspose(Orvan_AVector3(1, 0, 0));
    ExpectVec(v.ToVector3(), 1, 2, 3);
    const Orvan_Matrix_3x3 P = M * Orvan_Maths::IdentityMatrix3x3;
    EXPECT_TRUE(P.ApproximatelyEquals(M, 1e-6f));
    Orvan_Matrix_3x3 N = M;
    N.m[8] += 0.5f;
    EXPECT_TRUE(N.ApproximatelyEquals(M, 0.6f));
    EXPECT_FALSE(N.ApproximatelyEquals(M, 0.5f)); // strictly less
    // Comparisons with NaN are false, so no tolerance, however large, may accept this matrix.
    N.m[8] = NAN;
    EXPECT_FALSE(N.ApproximatelyEquals(M, 1e9f));
}

TEST(Maths, OrientationFromDirection)
{
    Orvan_Matrix_3x3 M;
    // The length of 5 must not reach the matrix: the direction is normalised first.
    Orvan_Maths::OrientationFromDirection(M, Orvan_Vector_3(0, 0, 5));
    EXPECT_TRUE(M.ApproximatelyEquals(Orvan_Maths::IdentityMatrix3x3, 1e-6f));

    // Straight up is parallel to the world's up axis, so their cross product vanishes and gives no
    // level right axis. The frame chosen here is right = -x and up = z, which still satisfies
    // right x up = forward.
    Orvan_Maths::OrientationFromDirection(M, Orvan_Vector_3(0, 1, 0));
    ExpectVec(M.GetRight(), -1, 0, 0);
    ExpectVec(M.GetUp(), 0, 0, 1);
    ExpectVec(M.GetForward(), 0, 1, 0);

    Orvan_Maths::OrientationFromDirection(M, Orvan_Vector_3(0, -2, 0));
    ExpectVec(M.GetRight(), 1, 0, 0);

    Orvan_Maths::OrientationFromDirection(M, Orvan_Vector_3(1, 0, 0));
    ExpectVec(M.GetRight(), 0, 0, -1);
    ExpectVec(M.GetUp(), 0, 1, 0);

    // A general direction gives an orthonormal frame with a level right axis.
    Orvan_Maths::OrientationFromDirection(M, Orvan_Vector_3(1, 2, 3));
    const Orvan_Vector_3 r = M.GetRight(), u = M.GetUp(), f = M.GetForward();
    EXPECT_NEAR(r.y, 0.0f, 1e-6f);
    EXPECT_NEAR(r.Dot(u), 0.0f, 1e-6f);
    EXPECT_NEAR(u.Dot(f), 0.0f, 1e-6f);
    EXPECT_NEAR(u.Length(), 1.0f, 1e-6f);
    EXPECT_GT(u.y, 0.0f);
}

TEST(Maths, RotationFromAToB)
{
    Orvan_Quat q;
    q.RotationFromAToB(Orvan_Vector_3(0, 0, 1), Orvan_Vector_3(0, 0, 1));
    ExpectQuat(q, 0, 0, 0, 1);
    // Opposite vectors have a zero cross product, and a half turn about any perpendicular axis
    // would join them. These two cases fix which axis is picked: -z for x to -x, and -x for y to
    // -y.
    q.RotationFromAToB(Orvan_Vector_3(1, 0, 0), Orvan_Vector_3(-1, 0, 0));
    ExpectQuat(q, 0, 0, -1, 0);
    q.RotationFromAToB(Orvan_Vector_3(0, 1, 0), Orvan_Vector_3(0, -1, 0));
    ExpectQuat(q, -1, 0, 0, 0);
    q.RotationFromAToB(Orvan_AVector3(1, 0, 0), Orvan_AVector3(0, 1, 0));
    const float h = std::sqrt(0.5f);
    ExpectQuat(q, 0, 0, h, h); // a quarter turn about z
}

TEST(Maths, ToRotation)
{
    // The odd starting value shows that the axis is written even for the identity, which has no
    // axis of its own and reports y.
    Orvan_Vector_3 xAxis(9, 9, 9);
    EXPECT_EQ(Orvan_Maths::IdentityQuat.ToRotation(xAxis), 0.0f);
    ExpectVec(xAxis, 0, 1, 0);

    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(Orvan_Quat(0, h, 0, h).ToRotation(xAxis), M_PI / 2, 1e-5);
    ExpectVec(xAxis, 0, 1, 0);
    // Here 2 * acos(w) would be 3 pi / 2; the same turn is reported as -pi / 2.
    EXPECT_NEAR(Orvan_Quat(0, h, 0, -h).ToRotation(xAxis), -M_PI / 2, 1e-5);
    // A half turn (w exactly 0) is a turn of pi, not none.
    EXPECT_NEAR(Orvan_Quat(0, 0, 1, 0).ToRotation(xAxis), M_PI, 1e-5);
    ExpectVec(xAxis, 0, 0, 1);
    // A slightly long quaternion still gives a number.
    EXPECT_FALSE(std::isnan(Orvan_Quat(1.0000001f, 0, 0, 0).ToRotation(xAxis)));
}

TEST(Maths, NearestPointOnLineSegment)
{
    const Orvan_AVector3 A(1, 1, 1), B(3, 1, 1);
    Orvan_AVector3 xOut;
    // With both ends equal the squared length is 0, so the projection cannot be divided by it; the
    // result is the shared end.
    Orvan_Maths::GetNearestPointOnLineSegment(A, A, Orvan_AVector3(5, 5, 5), xOut);
    ExpectVec(xOut.ToVector3(), 1, 1, 1);
    Orvan_Maths::GetNearestPointOnLineSegment(A, B, Orvan_AVector3(9, 0, 0), xOut);
    ExpectVec(xOut.ToVector3(), 3, 1, 1);
    Orvan_Maths::GetNearestPointOnLineSegment(A, B, Orvan_AVector3(-9, 0, 0), xOut);
    ExpectVec(xOut.ToVector3(), 1, 1, 1);
    // The point projects 1.5 along a segment of length 2, a fraction of 0.75, which gives x = 2.5.
    // Its y and z offsets have no effect.
    Orvan_Maths::GetNearestPointOnLineSegment(A, B, Orvan_AVector3(2.5f, 7, -3), xOut);
    ExpectVec(xOut.ToVector3(), 2.5f, 1, 1);
}

TEST(Maths, BoundingBoxDistances)
{
    // The arguments go in pairs: minimum and maximum x, then y, then z.
    const Orvan_Bounding_Box B(0, 1, 0, 2, 0, 3);
    EXPECT_FLOAT_EQ(B.GetSqdMinDistFromPoint(Orvan_Vector_3(0.5f, 1, 1)), 0.0f);
    // The point is 1 below the box in x, 2 above it in y and inside it in z.
    EXPECT_FLOAT_EQ(B.GetSqdMinDistFromPoint(Orvan_Vector_3(-1, 4, 1)), 1.0f + 4.0f);
    EXPECT_FLOAT_EQ(B.GetSqdMinDistFromBB(Orvan_Bounding_Box(2, 3, -5, -1, 1, 2)), 1.0f + 1.0f);
    // The boxes overlap in x and y and only touch at z = 0, which counts as no distance.
    EXPECT_FLOAT_EQ(B.GetSqdMinDistFromBB(Orvan_Bounding_Box(0.5f, 3, 1, 5, -1, 0)), 0.0f);
    Orvan_Vector_3 v;
    // The vector runs from the point to the box: z = 5 has to come down by 2 to reach the maximum
    // of 3, and y is already inside.
    B.CalcMinVectorIntoBox(Orvan_Vector_3(-1, 1, 5), v);
    ExpectVec(v, 1, 0, -2);
}

TEST(Maths, BoundingBoxFromOBB)
{
    const Orvan_Bounding_Box xSource(1, 3, 0, 4, -1, 1); // size 2, 4, 2; centre 2, 2, 0
    // A quarter turn about y: x' = z, z' = -x.
    const Orvan_Matrix_3x3 M(0, 0, 1, 0, 1, 0, -1, 0, 0);
    Orvan_Bounding_Box B;
    // With true the box turns about its own centre, which stays at 2, 2, 0. With false the centre
    // is turned about the origin as well.
    B.FromOBB(xSource, M, true);
    EXPECT_FLOAT_EQ(B.fMinX, 1);
    EXPECT_FLOAT_EQ(B.fMaxX, 3);
    EXPECT_FLOAT_EQ(B.fMinY, 0);
    EXPECT_FLOAT_EQ(B.fMaxY, 4);
    B.FromOBB(xSource, M, false); // centre rotated to (0, 2, -2)
    EXPECT_FLOAT_EQ(B.fMinX, -1);
    EXPECT_FLOAT_EQ(B.fMaxX, 1);
    EXPECT_FLOAT_EQ(B.fMinZ, -3);
    EXPECT_FLOAT_EQ(B.fMaxZ, -1);
}

TEST(Random, SequenceFromTheStartingState)
{
    // Both generators are moved off their starting state so that the checks below prove Initialise
    // restores it.
    Orvan_Random::s_xSharedGenerator.Step();
    Orvan_Random::s_xSeededGenerator.Step();
    Orvan_Random::Initialise();
    Orvan_RandomGenerator& g = Orvan_Random::s_xSharedGenerator;
    EXPECT_EQ(g.a, 0xFFFFFFFFu);
    EXPECT_EQ(g.b, 0u);
    EXPECT_EQ(Orvan_Random::s_xSeededGenerator.a, 0xFFFFFFFFu);
    // The first step gives a = 0xFFFF0000 + 0xFFFFFFFF + 0 = 0xFFFEFFFF after wrapping. Halved,
    // that is 2147450879, and modulo the span of 10 it leaves 9.
    EXPECT_EQ(Orvan_Random::GetInt(0, 9), 9);
    EXPECT_EQ(g.a, 0xFFFEFFFFu);
    EXPECT_EQ(g.b, 0xFFFEFFFFu);

    // Independent model of the step: a' = (a << 16) + (a >> 16, signed) + b.
    u32 a = g.a, b = g.b;
    for (int i = 0; i < 1000; ++i)
    {
        const u32 uHigh = (a & 0x80000000u) ? (0xFFFF0000u | (a >> 16)) : (a >> 16);
        a = (a << 16) + uHigh + b;
        b = b + a;
        // The span counts both ends: 50 - (-50) + 1 = 101.
        const int iExpected = -50 + static_cast<int>((a >> 1) % 101u);
        ASSERT_EQ(Orvan_Random::GetInt(-50, 50), iExpected) << i;
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Orvan_Random::GetInt(5, 5), 5);
    // The full int range has no span that fits 32 bits; it still answers.
    Orvan_Random::GetInt(INT32_MIN, INT32_MAX);
}

TEST(Random, DrawsOf31BitsAndUnitFloats)
{
    Orvan_RandomGenerator g;
    g.Reset();
    EXPECT_EQ(g.GetRandom31(), 0xFFFEFFFFu >> 1);
    Orvan_RandomGenerator h;
    h.Reset();
    EXPECT_FLOAT_EQ(h.GetFloat01(), static_cast<float>(0x7FFF7FFF) / 2147483648.0f);
    // The largest draws round to 1 in single precision and are held below it.
    for (int i = 0; i < 100000; ++i)
    {
        const float f = h.GetFloat01();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    Orvan_RandomGenerator xTop;
    xTop.a = 0xFFFFFFFEu; // the next a is 0xFFFFFFFF: the largest 31-bit draw
    // The step adds 0xFFFE0000, 0xFFFFFFFF and this value, which wraps to 0xFFFFFFFF.
    xTop.b = 0x00020000u;
    EXPECT_EQ(xTop.Step(), 0xFFFFFFFFu);
    // Step has changed both words, so the state is loaded again before the float draw.
    xTop.a = 0xFFFFFFFEu;
    xTop.b = 0x00020000u;
    EXPECT_LT(xTop.GetFloat01(), 1.0f);
}
