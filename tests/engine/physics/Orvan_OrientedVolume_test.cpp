/*
 * Checks a box turned about its own centre: whether it holds a point, and the shortest move that
 * brings an outside point onto it.
 */
#include "engine/physics/Orvan_OrientedVolume.h"

#include <gtest/gtest.h>

TEST(OrientedVolume, ContainsIsInclusiveAndTurnsAboutTheCentre)
{
    Orvan_OrientedVolume v;
    v.m_xBox = {0, 4, 0, 2, 0, 2};
    EXPECT_TRUE(v.Contains({4, 2, 0}));
    EXPECT_FALSE(v.Contains({4.01f, 1, 1}));
    // A quarter turn about y through the centre (2, 1, 1): x extent 4 becomes z.
    const f32 s = 0.70710678f;
    // The quaternion has w last; sine and cosine of the half angle, 45 degrees, are both 0.7071.
    // Now x spans 1 to 3 and z -1 to 3.
    v.m_xRotation = {0, s, 0, s};
    EXPECT_TRUE(v.Contains({2, 1, 2.9f}));
    EXPECT_FALSE(v.Contains({3.5f, 1, 1}));
    EXPECT_TRUE(v.Contains({2.9f, 1, 1}));
}

TEST(OrientedVolume, MinVectorIntoTheVolume)
{
    Orvan_OrientedVolume v;
    v.m_xBox = {-2, 2, -1, 1, -1, 1};
    v.m_xRotation = {0, 0, 0, 1};
    Orvan_Vector_3 r;
    v.CalcMinVectorIntoVolume({2, 0, 0}, r);
    EXPECT_EQ(r, Orvan_Vector_3(0, 0, 0)) << "on a face";
    v.CalcMinVectorIntoVolume({0.5f, 3, 0}, r);
    EXPECT_EQ(r, Orvan_Vector_3(0, -2, 0));
    // Turned a quarter about y: the long axis lies along z.
    const f32 s = 0.70710678f;
    v.m_xRotation = {0, s, 0, s};
    EXPECT_TRUE(v.Contains({0, 0, 1.5f}));
    EXPECT_FALSE(v.Contains({1.5f, 0, 0}));
    v.CalcMinVectorIntoVolume({3, 0.5f, 0}, r);
    EXPECT_NEAR(r.x, -2.0f, 1e-5f);
    EXPECT_NEAR(r.y, 0.0f, 1e-5f);
    EXPECT_NEAR(r.z, 0.0f, 1e-5f);
    const Orvan_Vector_3 xLanded = Orvan_Vector_3(3, 0.5f, 0) + r;
    // The point lands on the face at x 1, where rounding could leave it just outside, so it is
    // nudged inwards first.
    EXPECT_TRUE(v.Contains(xLanded + Orvan_Vector_3(-1e-4f, 0, 0)));
}
