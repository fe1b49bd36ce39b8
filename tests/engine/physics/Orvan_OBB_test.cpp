/*
 * Checks oriented boxes: how one is built from a local box, a position and a rotation, and whether
 * two of them meet. Every intersection case is asked both ways round, since the answer must not
 * depend on which box asks.
 */
#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_OBB.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
Orvan_AMatrix3x3 TurnAboutY(float fRadians)
{
    const float c = std::cos(fRadians), s = std::sin(fRadians);
    Orvan_AMatrix3x3 M;
    // The columns are where the axes go: at a quarter turn x goes to -z and z to x.
    M.SetColumn1({c, 0, -s});
    M.SetColumn2({0, 1, 0});
    M.SetColumn3({s, 0, c});
    return M;
}

Orvan_OBB Box(const Orvan_AVector3& h, const Orvan_AVector3& c, const Orvan_AMatrix3x3& R)
{
    return Orvan_OBB(h, c, R);
}
} // namespace

TEST(OBB, ConstructionFromALocalBox)
{
    const Orvan_Bounding_Box b(0, 2, -1, 1, 4, 8);
    const Orvan_AMatrix3x3 R = TurnAboutY(1.5707964f);
    const Orvan_OBB o(b, Orvan_AVector3(10, 0, 0), R);
    EXPECT_NEAR(o.m_xHalfExtents.x, 1.0f, 1e-6f);
    EXPECT_NEAR(o.m_xHalfExtents.z, 2.0f, 1e-6f);
    // The local centre (1, 0, 6) turned a quarter about y is (6, 0, -1).
    EXPECT_NEAR(o.m_xCentre.x, 16.0f, 1e-5f);
    EXPECT_NEAR(o.m_xCentre.z, -1.0f, 1e-5f);
    // With no rotation given the box stays unturned, so its centre is just 10 + 1.
    const Orvan_OBB u(b, Orvan_AVector3(10, 0, 0));
    EXPECT_NEAR(u.m_xCentre.x, 11.0f, 1e-6f);
    EXPECT_EQ(u.m_xOrientation.m[4], 1.0f);
}

TEST(OBB, SeparatingAxisCases)
{
    const Orvan_AMatrix3x3 I = Orvan_Maths::IdentityAMatrix3x3;
    const Orvan_AVector3 h(1, 1, 1);
    struct Case
    {
        const char* pszName;
        Orvan_OBB xOther;
        bool bIntersects;
    } axCases[] = {
        {"faces touching", Box(h, {2, 0, 0}, I), true},
        {"a hair apart", Box(h, {2.001f, 0, 0}, I), false},
        {"overlapping", Box(h, {1.5f, 0.5f, -0.5f}, I), true},
        {"parallel, apart on z", Box(h, {0, 0, 2.5f}, I), false},
        {"inside", Box({0.1f, 0.1f, 0.1f}, {0.2f, 0, 0}, I), true},
        // Turned 45 degrees, a corner reaches sqrt(2) from its centre.
        {"turned, corner in", Box(h, {2.3f, 0, 0}, TurnAboutY(0.78539816f)), true},
        {"turned, corner short", Box(h, {2.5f, 0, 0}, TurnAboutY(0.78539816f)), false},
    };
    // Half extent 1 here plus a reach of 1.414 gives 2.414 along x: the turned box meets this one
    // at 2.3 and misses it at 2.5.
    const Orvan_OBB A = Box(h, {0, 0, 0}, I);
    for (const Case& c : axCases)
    {
        EXPECT_EQ(A.Intersects(c.xOther), c.bIntersects) << c.pszName;
        EXPECT_EQ(c.xOther.Intersects(A), c.bIntersects) << c.pszName << " (swapped)";
    }
}
