#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Physics_Tri.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Orvan_AVector3 V;
typedef Orvan_Physics_System PS;

typedef LoadedWorld World;

// A floor quad of half size 4 about the origin with the flags, and a wall
// at x 6 facing -x.
PEW::World FloorAndWall(u16 uFloorFlags)
{
    PEW::World w;
    PEW::Sector s;
    s.xFaces = {PEW::FloorQuad(s, {0, 0, 0}, 4.0f)};
    s.xFaces[0].uFlags = uFloorFlags;
    const u16 k = static_cast<u16>(s.xVertices.size());
    s.xVertices.insert(s.xVertices.end(), {{6, -2, -2}, {6, -2, 2}, {6, 2, 2}, {6, 2, -2}});
    PEW::Face xWall;
    xWall.c = {k, static_cast<u16>(k + 1), static_cast<u16>(k + 2), static_cast<u16>(k + 3)};
    s.xFaces.push_back(xWall);
    w.xSectors = {s};
    return w;
}

const Orvan_Matrix_3x3 g_xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
// A quarter turn about y: the object's x axis along world -z.
const Orvan_Matrix_3x3 g_xQuarterTurn(0, 0, 1, 0, 1, 0, -1, 0, 0);
} // namespace

TEST(CanPlaceObjectAt, BlockingAndIgnoredFlags)
{
    const Orvan_Collision_Box xBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    struct Case
    {
        const char* pszName;
        u16 uFloorFlags;
        float fY;
        unsigned short uIgnore, uBlocking;
        bool bFits;
    } const axCases[] = {
        {"sunk, any face blocks", 0, -0.4f, 0, 0xFFFF, false},
        {"sunk, only flag 1 blocks", 0, -0.4f, 0, 0x0001, true},
        {"sunk in a flag-1 face", 0x0001, -0.4f, 0, 0x0001, false},
        {"sunk in a flag-1 face, flag 2 blocks", 0x0001, -0.4f, 0, 0x0002, true},
        {"touching", 0, -0.5f, 0, 0xFFFF, false},
        {"clear", 0, -0.6f, 0, 0xFFFF, true},
        {"sunk in an ignored face", 0x0004, -0.4f, 0x0004, 0xFFFF, true},
        {"sunk in a face ignored only by default", 0x0004, -0.4f, 0, 0xFFFF, false},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        const World w(FloorAndWall(c.uFloorFlags));
        EXPECT_EQ(PS::CanPlaceObjectAt({1, c.fY, 1}, xBox, c.uIgnore, -1, c.uBlocking, true, true), c.bFits);
        EXPECT_EQ(PS::CanPlaceObjectAt({1, c.fY, 1}, g_xIdentity, xBox, c.uIgnore, -1, c.uBlocking, true, true),
                  c.bFits);
    }
}

TEST(CanPlaceObjectAt, TurnedAgainstAWall)
{
    const World w(FloorAndWall(0));
    // A long box, 2.4 along its x: at x 4.9 its end passes the wall at 6.
    const Orvan_Collision_Box xLong(-1.2f, 1.2f, -0.2f, 0.2f, -0.2f, 0.2f);
    const Orvan_Vector_3 p(4.9f, -1, 0);
    EXPECT_FALSE(PS::CanPlaceObjectAt(p, xLong, 0, -1, 0xFFFF, false, false));
    EXPECT_FALSE(PS::CanPlaceObjectAt(p, g_xIdentity, xLong, 0, -1, 0xFFFF, false, false));
    EXPECT_TRUE(PS::CanPlaceObjectAt(p, g_xQuarterTurn, xLong, 0, -1, 0xFFFF, false, false));
    // The box's own centre is turned too: off-centre by 1 along its x, a
    // quarter turn takes it to z and away from the wall.
    const Orvan_Collision_Box xOffset(0.6f, 1.4f, -0.2f, 0.2f, -0.2f, 0.2f);
    EXPECT_FALSE(PS::CanPlaceObjectAt({4.9f, -1, 0}, xOffset, 0, -1, 0xFFFF, false, false));
    EXPECT_TRUE(PS::CanPlaceObjectAt({4.9f, -1, 0}, g_xQuarterTurn, xOffset, 0, -1, 0xFFFF, false, false));
}

TEST(CanPlaceSphereStackAt, AllowedPenetrationOfFacesAndEdges)
{
    const World w(FloorAndWall(0));
    const Orvan_Bounding_Box xCube = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 p;
        float e;
        bool bFits;
    } const axCases[] = {
        {"resting 0.005 deep, 0.01 allowed", {0, -0.495f, 0}, 0.01f, true},
        {"resting 0.005 deep, none allowed", {0, -0.495f, 0}, 0.0f, false},
        {"clear", {0, -0.6f, 0}, 0.0f, true},
        {"over the floor's edge", {4.3f, -0.2f, 0}, 0.01f, false},
        {"over the floor's edge, 0.2 allowed", {4.3f, -0.2f, 0}, 0.2f, true},
        {"against the wall", {5.7f, -1, 0}, 0.1f, false},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(PS::CanPlaceSphereStackAt(xCube, c.p, 0, c.e, -1, true, true, nullptr), c.bFits);
        EXPECT_EQ(PS::CanPlaceSphereStackAt(xCube, c.p, 0, c.e, -1, true, true, &g_xIdentity), c.bFits);
    }
    // A tall stack of four (long axis y, half length 1.5) standing 0.1 deep.
    const Orvan_Bounding_Box xTall = {-0.2f, 0.2f, -1.5f, 1.5f, -0.2f, 0.2f};
    EXPECT_FALSE(PS::CanPlaceSphereStackAt(xTall, {0, -1.4f, 0}, 0, 0.05f, -1, false, false, nullptr));
    EXPECT_TRUE(PS::CanPlaceSphereStackAt(xTall, {0, -1.4f, 0}, 0, 0.15f, -1, false, false, nullptr));
}

TEST(CanPlaceSphereStackAt, IgnoredFacesDoNotCount)
{
    const World w(FloorAndWall(0x0008));
    const Orvan_Bounding_Box xCube = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    EXPECT_TRUE(PS::CanPlaceSphereStackAt(xCube, {0, -0.3f, 0}, 0x0008, 0.0f, -1, false, false, nullptr));
    EXPECT_FALSE(PS::CanPlaceSphereStackAt(xCube, {0, -0.3f, 0}, 0x0004, 0.0f, -1, false, false, nullptr));
}

TEST(RayIntersectsTri, LinesThroughATriangle)
{
    const V a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    struct Case
    {
        const char* pszName;
        V o, d;
        float fTolerance;
        bool bHit, bFront;
        float t;
    } const axCases[] = {
        {"down through the front", V(1, -2, 1), V(0, 1, 0), 0, true, true, 2},
        {"up through the back", V(1, 2, 1), V(0, -1, 0), 0, true, false, 2},
        {"behind the origin", V(1, 2, 1), V(0, 1, 0), 0, true, true, -2},
        {"in its plane", V(-1, 0, 1), V(1, 0, 0), 0, false, false, 0},
        {"just outside an edge", V(-0.2f, -2, 1), V(0, 1, 0), 0, false, false, 0},
        {"just outside, tolerance 0.1", V(-0.2f, -2, 1), V(0, 1, 0), 0.1f, true, true, 2},
        {"not a number", V(std::nanf(""), -2, 1), V(0, 1, 0), 0, false, false, 0},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.pszName);
        bool bFront = !x.bFront;
        float t = 99;
        ASSERT_EQ(PS::RayIntersectsTri(x.o, x.d, a, b, c, bFront, t, x.fTolerance), x.bHit);
        if (x.bHit)
        {
            EXPECT_EQ(bFront, x.bFront);
            EXPECT_NEAR(t, x.t, 1e-5f);
        }
    }
}

// The contact tests meet many lines with one triangle, four at a time or
// only from the front: each must answer every line on the same bits as the
// single-line test, or bodies end in other places. Lines at random about
// random triangles, with lines in the plane, lines of zeros and lines that
// are not numbers among them.
TEST(RayIntersectsTri, ManyLinesMeetATriangleAsOneDoes)
{
    u32 uSeed = 12345;
    auto Random = [&uSeed](float fLow, float fHigh) {
        uSeed = uSeed * 1664525u + 1013904223u;
        return fLow + (fHigh - fLow) * static_cast<float>(uSeed >> 8) / 16777216.0f;
    };
    auto Point = [&](float r) { return V(Random(-r, r), Random(-r, r), Random(-r, r)); };
    int iHits = 0, iFront = 0, iMisses = 0;
    for (int iTri = 0; iTri < 200; ++iTri)
    {
        const V a = Point(2), b = Point(2), c = Point(2);
        const Orvan_Physics_RayTri xTri(a, b, c);
        for (int iGroup = 0; iGroup < 16; ++iGroup)
        {
            V axO[4], axD[4];
            for (int i = 0; i < 4; ++i)
            {
                axO[i] = Point(3);
                // Mostly at the triangle, some in its plane or through it at
                // about the least determinant counted, one in a while nothing
                // or not a number.
                const int k = (iGroup * 4 + i) % 9;
                const V xInPlane = (b - a) * Random(-1, 1) + (c - a) * Random(-1, 1);
                const V N = (b - a) ^ (c - a);
                axD[i] = k == 0   ? xInPlane
                         : k == 1 ? V(0, 0, 0)
                         : k == 3 ? xInPlane + N * (Random(-2e-5f, 2e-5f) / N.MagnitudeSquared())
                                  : a * Random(0, 1) + b * Random(0, 1) + c * Random(0, 1) - axO[i] + Point(0.3f);
                if (k == 3)
                    axO[i] = a + (b - a) * 0.3f + (c - a) * 0.3f - axD[i] * Random(-2, 2);
                if (k == 2 && iGroup % 4 == 0)
                    axO[i].y = std::nanf("");
            }
            Orvan_Physics_RayTri::Lines4 xLines;
            for (int i = 0; i < 4; ++i)
            {
                xLines.ox[i] = axO[i].x, xLines.oy[i] = axO[i].y, xLines.oz[i] = axO[i].z;
                xLines.dx[i] = axD[i].x, xLines.dy[i] = axD[i].y, xLines.dz[i] = axD[i].z;
            }
            float afT[4];
            const unsigned int uHits = xTri.IntersectsFour(xLines, afT);
            for (int i = 0; i < 4; ++i)
            {
                bool bFront = false;
                float t = 0.0f, tFront = 0.0f;
                const bool bHit = PS::RayIntersectsTri(axO[i], axD[i], a, b, c, bFront, t, 0.0f);
                ASSERT_EQ(((uHits >> i) & 1u) != 0, bHit) << iTri << " " << iGroup << " " << i;
                ASSERT_EQ(xTri.IntersectsFront(axO[i], axD[i], tFront, 0.0f), bHit && bFront);
                if (!bHit)
                {
                    ++iMisses;
                    continue;
                }
                ++iHits;
                iFront += bFront;
                EXPECT_EQ(std::memcmp(&afT[i], &t, sizeof t), 0) << afT[i] << " against " << t;
                if (bFront)
                {
                    EXPECT_EQ(std::memcmp(&tFront, &t, sizeof t), 0) << tFront << " against " << t;
                }
            }
        }
    }
    // Both answers, and both sides, came up often.
    EXPECT_GT(iHits, 1000);
    EXPECT_GT(iFront, 400);
    EXPECT_GT(iHits - iFront, 400);
    EXPECT_GT(iMisses, 1000);
}

TEST(SmallestVectorBetweenTwoLines, InsideBothSegmentsOnly)
{
    float s = 9, t = 9;
    EXPECT_TRUE(PS::SmallestVectorBetweenTwoLines(V(-1, 0, 0), V(1, 0, 0), V(0, -1, 1), V(0, 1, 1), s, t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Beyond an end: written, but false.
    EXPECT_FALSE(PS::SmallestVectorBetweenTwoLines(V(1, 0, 0), V(3, 0, 0), V(0, -1, 1), V(0, 1, 1), s, t));
    EXPECT_FLOAT_EQ(s, -0.5f);
    // Parallel: nothing written.
    s = t = 9;
    EXPECT_FALSE(PS::SmallestVectorBetweenTwoLines(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(2, 1, 0), s, t));
    EXPECT_EQ(s, 9.0f);
    EXPECT_FALSE(PS::SmallestVectorBetweenTwoLines(V(0, 0, 0), V(0, 0, 0), V(0, 1, 0), V(2, 1, 0), s, t));
}

TEST(SweptSpheres, PointsSegmentsAndEdges)
{
    V xContact(9, 9, 9);
    float t = 1.0f;
    // Radius 0.5 from x -3 towards a point at the origin: touches at 2.5 of 4.
    ASSERT_TRUE(PS::SweptSphereVsPoint(0.5f, V(-3, 0, 0), V(4, 0, 0), V(0, 0, 0), xContact, t));
    EXPECT_NEAR(t, 0.625f, 1e-4f);
    ExpectNear(xContact, V(0, 0, 0), 0.0f);
    // A time already earlier: false, nothing written.
    t = 0.5f;
    xContact = V(9, 9, 9);
    EXPECT_FALSE(PS::SweptSphereVsPoint(0.5f, V(-3, 0, 0), V(4, 0, 0), V(0, 0, 0), xContact, t));
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(xContact.x, 9.0f);
    // Not moving, passing by, not a number.
    t = 1.0f;
    EXPECT_FALSE(PS::SweptSphereVsPoint(0.5f, V(-3, 0, 0), V(0, 0, 0), V(0, 0, 0), xContact, t));
    EXPECT_FALSE(PS::SweptSphereVsPoint(0.5f, V(-3, 1, 0), V(4, 0, 0), V(0, 0, 0), xContact, t));
    EXPECT_FALSE(PS::SweptSphereVsPoint(0.5f, V(-3, 0, 0), V(std::nanf(""), 0, 0), V(0, 0, 0), xContact, t));

    // Down onto a segment along z: touches its middle.
    ASSERT_TRUE(PS::SweptSphereVsLineSegment(0.5f, V(0, -2, 0), V(0, 2, 0), V(0, 0, -1), V(0, 0, 1), xContact, t));
    EXPECT_NEAR(t, 0.75f, 1e-4f);
    ExpectNear(xContact, V(0, 0, 0));
    // Beyond the segment's end the body of the segment is not met.
    EXPECT_FALSE(PS::SweptSphereVsLineSegment(0.5f, V(0, -2, 2), V(0, 2, 0), V(0, 0, -1), V(0, 0, 1), xContact, t));
    // Touching at the start and moving away: not reported.
    EXPECT_FALSE(PS::SweptSphereVsLineSegment(0.5f, V(0, -0.5f, 0), V(0, -1, 0), V(0, 0, -1), V(0, 0, 1), xContact, t));
    // Parallel to the segment, or a segment without length: no contact.
    EXPECT_FALSE(
        PS::SweptSphereVsLineSegment(0.5f, V(0, -0.3f, -5), V(0, 0, 10), V(0, 0, -1), V(0, 0, 1), xContact, t));
    EXPECT_FALSE(PS::SweptSphereVsLineSegment(0.5f, V(0, -2, 0), V(0, 2, 0), V(0, 0, 0), V(0, 0, 0), xContact, t));

    // The edge with its ends: coming at the end along the segment's line,
    // the end point is met first.
    ASSERT_TRUE(PS::SweptSphereVsEdge(0.5f, V(0, 0, 3), V(0, 0, -4), V(0, 0, -1), V(0, 0, 1), xContact, t));
    EXPECT_NEAR(t, 0.375f, 1e-4f);
    ExpectNear(xContact, V(0, 0, 1), 0.0f);
    // Slanting in near the end: the end (t for a point at distance 0.5).
    ASSERT_TRUE(PS::SweptSphereVsEdge(0.5f, V(0, -2, 1.3f), V(0, 4, 0), V(0, 0, -1), V(0, 0, 1), xContact, t));
    ExpectNear(xContact, V(0, 0, 1));
    EXPECT_NEAR(t, (2.0f - std::sqrt(0.25f - 0.09f)) / 4.0f, 1e-4f);
    EXPECT_FALSE(PS::SweptSphereVsEdge(0.5f, V(0, -2, 3), V(0, 4, 0), V(0, 0, -1), V(0, 0, 1), xContact, t));
}
