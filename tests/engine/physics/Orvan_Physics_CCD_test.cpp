#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_Physics_CCD.h"
#include "engine/physics/Orvan_Physics_Clip.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
typedef Orvan_AVector3 V;
typedef Orvan_Physics_CCD CCD;

// Turned by the angle about world y.
Orvan_AMatrix3x3 TurnedAboutY(float fRadians)
{
    const float c = std::cos(fRadians), s = std::sin(fRadians);
    Orvan_AMatrix3x3 m;
    m.SetColumn1(V(c, 0, -s));
    m.SetColumn2(V(0, 1, 0));
    m.SetColumn3(V(s, 0, c));
    return m;
}

Orvan_OBB Cube(const V& c, float h = 0.5f, const Orvan_AMatrix3x3& m = Orvan_Maths::IdentityAMatrix3x3)
{
    return Orvan_OBB(V(h, h, h), c, m);
}

// Horizontal, its front facing up (-y: the world's y points down).
const Orvan_Physics_Tri g_xFloor(V(-2, 0, -2), V(2, 0, -2), V(-2, 0, 2));
const float NaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(SweptBoxVsTriangle, TimesNormalsAndEdgeHits)
{
    struct Case
    {
        const char* pszName;
        V xCentre, v;
        bool bOneSided;
        float fTime;
        bool bEdge;
    } const axCases[] = {
        {"falls onto the face", V(-1, -2, -1), V(0, 4, 0), true, 0.375f, false},
        {"reaches it half way", V(-1, -2, -1), V(0, 3, 0), true, 0.5f, false},
        {"rises into it from below", V(-1, 2, -1), V(0, -4, 0), true, 2.0f, false},
        {"rises into it two-sided", V(-1, 2, -1), V(0, -4, 0), false, 0.375f, false},
        {"slides along above it", V(-1, -1, -1), V(1, 0, 0), false, 2.0f, false},
        {"stops short of it", V(-1, -2, -1), V(0, 1, 0), true, 2.0f, false},
        {"overlaps at the start", V(-1, -0.25f, -1), V(0, 1, 0), true, -1.0f, false},
        {"meets the slanted edge", V(1.5f, -0.25f, 1.5f), V(-2, 0, -2), false, 0.5f, true},
        {"not a number", V(-1, -2, -1), V(0, NaN, 0), true, 2.0f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        V n(9, 9, 9);
        unsigned int uAxis = 0;
        bool bEdge = true;
        const float t =
            CCD::FindTimeOfIntersection_SweptOBBVsTri(Cube(c.xCentre), c.v, g_xFloor, n, uAxis, bEdge, c.bOneSided);
        EXPECT_NEAR(t, c.fTime, 1e-4f);
        EXPECT_EQ(bEdge, c.bEdge);
        if (t >= 0.0f && t < 1.0f)
        {
            if (c.bEdge)
                ExpectNear(n, V(0.70710677f, 0, 0.70710677f));
            else
                ExpectNear(n, V(0, c.v.y > 0 ? -1 : 1, 0));
        }
    }
}

TEST(SweptBoxVsTriangle, ReachingItAtTheEndIsNoContact)
{
    // First contact exactly at the end of the displacement is no contact.
    V n;
    unsigned int uAxis = 0;
    bool bEdge;
    const float t =
        CCD::FindTimeOfIntersection_SweptOBBVsTri(Cube(V(-1, -2, -1)), V(0, 1.5f, 0), g_xFloor, n, uAxis, bEdge, true);
    EXPECT_EQ(t, 2.0f);
}

TEST(SweptBoxVsTriangle, TheSeparatingAxisOfAMissIsTriedFirstNextTime)
{
    // Far out along x: the box's own x axis (index 9) separates.
    const Orvan_OBB xBox = Cube(V(10, -1, -1));
    V n;
    bool bEdge;
    unsigned int uAxis = 9;
    EXPECT_EQ(CCD::FindTimeOfIntersection_SweptOBBVsTri(xBox, V(0, 1, 0), g_xFloor, n, uAxis, bEdge, true), 2.0f);
    EXPECT_EQ(uAxis, 9u);
    // From axis 0 the first separating axis found is handed back, and it
    // separates again at once when passed in.
    uAxis = 0;
    EXPECT_EQ(CCD::FindTimeOfIntersection_SweptOBBVsTri(xBox, V(0, 1, 0), g_xFloor, n, uAxis, bEdge, true), 2.0f);
    const unsigned int uFound = uAxis;
    EXPECT_LT(uFound, 13u);
    EXPECT_EQ(CCD::FindTimeOfIntersection_SweptOBBVsTri(xBox, V(0, 1, 0), g_xFloor, n, uAxis, bEdge, true), 2.0f);
    EXPECT_EQ(uAxis, uFound);
    // An axis index out of range wraps.
    uAxis = 13 + 9;
    EXPECT_EQ(CCD::FindTimeOfIntersection_SweptOBBVsTri(xBox, V(0, 1, 0), g_xFloor, n, uAxis, bEdge, true), 2.0f);
    EXPECT_EQ(uAxis, 9u);
}

TEST(SweptBoxVsTriangle, DegenerateTrianglesGiveDefinedAnswers)
{
    const Orvan_Physics_Tri axTris[] = {
        Orvan_Physics_Tri(V(0, 0, 0), V(0, 0, 0), V(0, 0, 0)),
        Orvan_Physics_Tri(V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)),
        Orvan_Physics_Tri(V(0, 0, 0), V(1e-3f, 0, 0), V(0, 0, 1e-3f)),
    };
    for (const Orvan_Physics_Tri& xTri : axTris)
    {
        V n(0, 0, 0);
        unsigned int uAxis = 0;
        bool bEdge;
        const float t = CCD::FindTimeOfIntersection_SweptOBBVsTri(Cube(V(0.5f, -2, 0.5f)), V(0, 4, 0), xTri, n, uAxis,
                                                                  bEdge, false);
        EXPECT_TRUE(t == 2.0f || t == -1.0f || (t >= 0.0f && t < 1.0f)) << t;
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        EXPECT_LT(uAxis, 13u);
    }
}

TEST(SweptBoxVsBox, TimesAndStartOverlaps)
{
    const Orvan_OBB B = Cube(V(0, 0, 0));
    V n(9, 9, 9);
    float t = 1.0f;
    // Head on along x: the gap of 2 closes half way.
    ASSERT_TRUE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(-3, 0, 0)), B, V(4, 0, 0), t, n, true));
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    ExpectNear(n, V(-1, 0, 0));
    // Never a time later than, or equal to, the one passed in.
    const float fFound = t;
    EXPECT_FALSE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(-3, 0, 0)), B, V(4, 0, 0), t, n, true));
    EXPECT_EQ(t, fFound);
    t = 0.4f;
    EXPECT_FALSE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(-3, 0, 0)), B, V(4, 0, 0), t, n, true));
    // Missing: passes beside it.
    t = 1.0f;
    EXPECT_FALSE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(-3, 2, 0)), B, V(4, 0, 0), t, n, true));

    // Overlapping at the start.
    t = 1.0f;
    EXPECT_FALSE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(0.5f, 0, 0)), B, V(1, 2, 0), t, n, true));
    ASSERT_TRUE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(0.5f, 0, 0)), B, V(0, 2, 0), t, n, false));
    EXPECT_EQ(t, 0.0f);
    ExpectNear(n, V(0, -1, 0));
    t = 1.0f;
    ASSERT_TRUE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(0.5f, 0, 0)), B, V(0, 0, 0), t, n, false));
    ExpectNear(n, V(0, 0, 0), 0.0f);

    // A turned box meets the corner of the other first, along a cross axis
    // or a face axis: either way at the time its corner reaches the face.
    t = 1.0f;
    ASSERT_TRUE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(-3, 0, 0), 0.5f, TurnedAboutY(0.7853982f)), B,
                                                          V(4, 0, 0), t, n, true));
    EXPECT_NEAR(t, (3.0f - 0.5f - 0.70710677f) / 4.0f, 1e-4f);

    t = 1.0f;
    EXPECT_FALSE(CCD::FindTimeOfIntersection_SweptOBBVsOBB(Cube(V(-3, 0, 0)), B, V(NaN, 0, 0), t, n, false));
}

TEST(BoxVsTriangle, DepthAndNormalOfTheLeastPushOut)
{
    float fDepth = 0.0f;
    V n;
    // Sunk 0.1 into the floor from above.
    ASSERT_TRUE(CCD::DoesOBBIntersectTri(Cube(V(-1, -0.4f, -1)), g_xFloor, fDepth, n));
    EXPECT_NEAR(fDepth, 0.1f, 1e-4f);
    ExpectNear(n, V(0, -1, 0));
    // From below the push leaves through the back: written, but false.
    EXPECT_FALSE(CCD::DoesOBBIntersectTri(Cube(V(-1, 0.4f, -1)), g_xFloor, fDepth, n));
    EXPECT_NEAR(fDepth, 0.1f, 1e-4f);
    ExpectNear(n, V(0, 1, 0));
    // Apart.
    EXPECT_FALSE(CCD::DoesOBBIntersectTri(Cube(V(-1, -0.6f, -1)), g_xFloor, fDepth, n));
    EXPECT_FALSE(CCD::DoesOBBIntersectTri(Cube(V(-1, NaN, -1)), g_xFloor, fDepth, n));
}

TEST(BoxVsSphere, OutsideAndInsideCases)
{
    struct Case
    {
        const char* pszName;
        V xCentre;
        float fRadius;
        bool bHit;
        float fDepth;
        V xNormal;
    } const axCases[] = {
        {"beside a face", V(1.2f, 0, 0), 0.5f, true, 0.3f, V(-1, 0, 0)},
        {"too far", V(1.6f, 0, 0), 0.5f, false, 0, V(0, 0, 0)},
        {"off a corner", V(1.3f, 1.4f, 0), 0.5f, true, 0.0f, V(-0.6f, -0.8f, 0)},
        {"inside nearest x", V(0.8f, 0.2f, 0.1f), 0.5f, true, 0.7f, V(-1, 0, 0)},
        {"inside, x and y tie: y", V(0.5f, 0.5f, 0), 0.25f, true, 0.75f, V(0, -1, 0)},
        {"at the centre: z, no normal", V(0, 0, 0), 0.25f, true, 1.25f, V(0, 0, 0)},
        {"inside nearest z from below", V(0, 0, -0.9f), 0.5f, true, 0.6f, V(0, 0, 1)},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        float fDepth = -1.0f;
        V n(9, 9, 9);
        ASSERT_EQ(CCD::DoesOBBIntersectSphere(Cube(V(0, 0, 0), 1.0f), c.xCentre, c.fRadius, fDepth, n), c.bHit);
        if (c.bHit)
        {
            EXPECT_NEAR(fDepth, c.fDepth, 1e-3f);
            ExpectNear(n, c.xNormal, 1e-3f);
        }
    }
    // The box's own axes decide: turned a quarter about y, its x faces z.
    float fDepth;
    V n;
    ASSERT_TRUE(
        CCD::DoesOBBIntersectSphere(Cube(V(0, 0, 0), 1.0f, TurnedAboutY(1.5707964f)), V(0, 0, 1.2f), 0.5f, fDepth, n));
    ExpectNear(n, V(0, 0, -1));
}

TEST(SphereVsTriangle, PenetrationFromTheFrontOnly)
{
    float fDepth;
    V n, p;
    ASSERT_TRUE(CCD::FindPenetration_SphereVsTri(g_xFloor, V(-1, -0.3f, -1), 0.5f, fDepth, n, p));
    EXPECT_NEAR(fDepth, 0.2f, 1e-4f);
    ExpectNear(n, V(0, -1, 0));
    ExpectNear(p, V(-1, 0, -1));
    EXPECT_FALSE(CCD::FindPenetration_SphereVsTri(g_xFloor, V(-1, 0.3f, -1), 0.5f, fDepth, n, p));
    EXPECT_FALSE(CCD::FindPenetration_SphereVsTri(g_xFloor, V(-1, -0.6f, -1), 0.5f, fDepth, n, p));
    // In the plane counts as in front; on the face no normal and depth r.
    ASSERT_TRUE(CCD::FindPenetration_SphereVsTri(g_xFloor, V(-1, 0, -1), 0.5f, fDepth, n, p));
    EXPECT_FLOAT_EQ(fDepth, 0.5f);
    ExpectNear(n, V(0, 0, 0), 0.0f);
    // Beyond the slanted edge, touching it.
    ASSERT_TRUE(CCD::FindPenetration_SphereVsTri(g_xFloor, V(0.3f, 0, 0.3f), 0.5f, fDepth, n, p));
    ExpectNear(p, V(0, 0, 0));
    ExpectNear(n, V(0.70710677f, 0, 0.70710677f));
}

TEST(ClosestPointOnTriangle, EachRegion)
{
    const V a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    struct Case
    {
        V p, xExpected;
    } const axCases[] = {
        {V(-1, 1, -1), a},         {V(5, 2, -1), b},         {V(-1, 0, 6), c},          {V(2, 3, -2), V(2, 0, 0)},
        {V(-2, 0, 1), V(0, 0, 1)}, {V(3, 0, 3), V(2, 0, 2)}, {V(1, -5, 1), V(1, 0, 1)},
    };
    for (const auto& x : axCases)
    {
        V q;
        CCD::FindClosestPointOnTriangle(x.p, a, b, c, q);
        ExpectNear(q, x.xExpected);
    }
    // Without area: coincident corners give the corner; collinear ones the
    // nearest point of the line, never a division by zero.
    V q;
    CCD::FindClosestPointOnTriangle(V(3, 3, 3), V(1, 1, 1), V(1, 1, 1), V(1, 1, 1), q);
    ExpectNear(q, V(1, 1, 1), 0.0f);
    // Two corners in one place: the edge to the third.
    CCD::FindClosestPointOnTriangle(V(0.5f, 1, 0), V(0, 0, 0), V(0, 0, 0), V(1, 0, 0), q);
    ExpectNear(q, V(0.5f, 0, 0));
    CCD::FindClosestPointOnTriangle(V(0.5f, 1, 0), V(0, 0, 0), V(1, 0, 0), V(0, 0, 0), q);
    ExpectNear(q, V(0.5f, 0, 0));
    CCD::FindClosestPointOnTriangle(V(0.5f, 1, 0), V(1, 0, 0), V(0, 0, 0), V(0, 0, 0), q);
    ExpectNear(q, V(0.5f, 0, 0));
    const V axPoints[] = {V(1, 1, 0), V(-1, 2, 0), V(5, 0, 1), V(1.5f, 0, 0)};
    for (const V& p : axPoints)
    {
        CCD::FindClosestPointOnTriangle(p, V(0, 0, 0), V(2, 0, 0), V(4, 0, 0), q);
        EXPECT_TRUE(std::isfinite(q.x) && q.y == 0.0f && q.z == 0.0f);
        EXPECT_NEAR(q.x, Orvan_Maths::ClampToRange(p.x, 0.0f, 4.0f), 1e-5f);
    }
}

TEST(TriangleSupportFeature, FaceEdgeOrCorner)
{
    V f[3];
    // Along the normal, either way: the face.
    EXPECT_EQ(g_xFloor.GetSupportFeature(f, V(0, 1, 0)), 3);
    EXPECT_EQ(g_xFloor.GetSupportFeature(f, V(0, -1, 0)), 3);
    // Square to the edge (P0, P1) only.
    EXPECT_EQ(g_xFloor.GetSupportFeature(f, V(0, 0.8f, 0.6f)), 2);
    ExpectNear(f[0], g_xFloor.P0, 0.0f);
    ExpectNear(f[1], g_xFloor.P1, 0.0f);
    // Square to both (P2, P0) and (P0, P1) when nearly straight down: (P2,
    // P0) is tried first. Within 0.0026 of square to a 4-long edge.
    EXPECT_EQ(g_xFloor.GetSupportFeature(f, V(0.0005f, 0.999f, 0.0005f)), 2);
    ExpectNear(f[0], g_xFloor.P2, 0.0f);
    ExpectNear(f[1], g_xFloor.P0, 0.0f);
    // Otherwise the lowest corner along the direction.
    EXPECT_EQ(g_xFloor.GetSupportFeature(f, V(0.5f, 0.5f, 0.7f)), 1);
    ExpectNear(f[0], g_xFloor.P0, 0.0f);
    EXPECT_EQ(g_xFloor.GetSupportFeature(f, V(-0.6f, 0.3f, 0.2f)), 1);
    ExpectNear(f[0], g_xFloor.P1, 0.0f);
}

TEST(Clipping, PolygonAgainstOnePlane)
{
    const V axSquare[4] = {V(0, 0, 0), V(2, 0, 0), V(2, 0, 2), V(0, 0, 2)};
    V axOut[8];
    // Keeps x <= 1: corners 0 and 3, and the crossings on edges 0-1 and 2-3,
    // starting with corner 0.
    ASSERT_EQ(Orvan_Physics_Clip::ClipPolyToPlane(axSquare, 4, axOut, V(-1, 0, 0), 1.0f), 4u);
    ExpectNear(axOut[0], V(0, 0, 0), 0.0f);
    ExpectNear(axOut[1], V(1, 0, 0), 0.0f);
    ExpectNear(axOut[2], V(1, 0, 2), 0.0f);
    ExpectNear(axOut[3], V(0, 0, 2), 0.0f);
    // Keeps x >= 1: the output starts with the crossing on the edge into corner 1.
    ASSERT_EQ(Orvan_Physics_Clip::ClipPolyToPlane(axSquare, 4, axOut, V(1, 0, 0), -1.0f), 4u);
    ExpectNear(axOut[0], V(1, 0, 0), 0.0f);
    ExpectNear(axOut[1], V(2, 0, 0), 0.0f);
    // Everything kept, in order; nothing kept; a corner on the plane survives.
    ASSERT_EQ(Orvan_Physics_Clip::ClipPolyToPlane(axSquare, 4, axOut, V(1, 0, 0), 5.0f), 4u);
    for (int i = 0; i < 4; ++i)
        ExpectNear(axOut[i], axSquare[i], 0.0f);
    EXPECT_EQ(Orvan_Physics_Clip::ClipPolyToPlane(axSquare, 4, axOut, V(1, 0, 0), -5.0f), 0u);
    EXPECT_EQ(Orvan_Physics_Clip::ClipPolyToPlane(axSquare, 0, axOut, V(1, 0, 0), 5.0f), 0u);
    // Only the corner on the plane: it comes out with the two crossings
    // into and out of it, all three at the corner.
    ASSERT_EQ(Orvan_Physics_Clip::ClipPolyToPlane(axSquare, 4, axOut, V(-1, 0, -1), 0.0f), 3u);
    for (int i = 0; i < 3; ++i)
        ExpectNear(axOut[i], V(0, 0, 0), 0.0f);

    V axEdge[2];
    const V axSegment[2] = {V(0, 0, 0), V(4, 0, 0)};
    ASSERT_EQ(Orvan_Physics_Clip::ClipEdgeToPlane(axSegment, axEdge, V(-1, 0, 0), 1.0f), 2u);
    ExpectNear(axEdge[0], V(0, 0, 0), 0.0f);
    ExpectNear(axEdge[1], V(1, 0, 0), 0.0f);
    ASSERT_EQ(Orvan_Physics_Clip::ClipEdgeToPlane(axSegment, axEdge, V(1, 0, 0), -1.0f), 2u);
    ExpectNear(axEdge[0], V(1, 0, 0), 0.0f);
    ExpectNear(axEdge[1], V(4, 0, 0), 0.0f);
    EXPECT_EQ(Orvan_Physics_Clip::ClipEdgeToPlane(axSegment, axEdge, V(1, 0, 0), -5.0f), 0u);
}

TEST(Clipping, FacesEdgesAndDegenerateClipPolygons)
{
    using namespace Orvan_Physics_Clip;
    // A square of side 2 facing up (-y) and one inside it, 0.1 above.
    const V axA[4] = {V(-1, 0, -1), V(-1, 0, 1), V(1, 0, 1), V(1, 0, -1)};
    const V axInner[4] = {V(-0.5f, -0.1f, -0.5f), V(0.5f, -0.1f, -0.5f), V(0.5f, -0.1f, 0.5f), V(-0.5f, -0.1f, 0.5f)};
    V axOnA[8], axOnB[8];
    ASSERT_EQ(ProjectFaceOntoFace(axA, axInner, axOnA, axOnB, 4, 4), 4u);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(axOnB[i], axInner[i]);
        ExpectNear(axOnA[i], V(axInner[i].x, 0, axInner[i].z));
    }
    // The larger face cut to the inner one's outline, feet on the inner face.
    ASSERT_EQ(ProjectFaceOntoFace(axInner, axA, axOnA, axOnB, 4, 4), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(std::fabs(axOnB[i].x), 0.5f, 1e-5f);
        EXPECT_EQ(axOnB[i].y, 0.0f);
        EXPECT_NEAR(axOnA[i].y, -0.1f, 1e-5f);
    }
    // The same square turned 45 degrees: the octagon where they overlap.
    const float r = 1.4142135f;
    const V axTurned[4] = {V(0, -0.1f, -r), V(r, -0.1f, 0), V(0, -0.1f, r), V(-r, -0.1f, 0)};
    ASSERT_EQ(ProjectFaceOntoFace(axA, axTurned, axOnA, axOnB, 4, 4), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_LE(std::fabs(axOnB[i].x), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(axOnB[i].z), 1.0f + 1e-5f);
        EXPECT_NEAR(std::fabs(axOnB[i].x) + std::fabs(axOnB[i].z), r, 1e-4f);
    }

    // An edge across the face: the part over it, with its feet.
    const V axAcross[2] = {V(-3, -0.2f, 0.5f), V(3, -0.2f, 0.5f)};
    ASSERT_EQ(ProjectEdgeOntoFace(axAcross, axA, axOnB, axOnA, 4), 2u);
    EXPECT_NEAR(axOnB[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(axOnB[1].x, 1.0f, 1e-5f);
    ExpectNear(axOnA[0], V(-1, 0, 0.5f));
    const V axOutside[2] = {V(-3, -0.2f, 1.5f), V(3, -0.2f, 1.5f)};
    EXPECT_EQ(ProjectEdgeOntoFace(axOutside, axA, axOnB, axOnA, 4), 0u);
    // Across a triangle: clipped by its three sides.
    const V axTri[3] = {V(0, 0, 0), V(0, 0, 2), V(2, 0, 0)};
    const V axOver[2] = {V(-1, -0.5f, 1), V(3, -0.5f, 1)};
    ASSERT_EQ(ProjectEdgeOntoFace(axOver, axTri, axOnB, axOnA, 3), 2u);
    ExpectNear(axOnB[0], V(0, -0.5f, 1));
    ExpectNear(axOnB[1], V(1, -0.5f, 1));
    ExpectNear(axOnA[1], V(1, 0, 1));

    // Three corners on a line: no polygon clip, the edge passes whole.
    const V axLine[3] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    EXPECT_EQ(ClipPolyToPoly(axLine, 3, axA, 4, axOnA), 0u);
    V axEdge[2];
    ASSERT_EQ(ClipEdgeToPoly(axLine, 3, axAcross, axEdge), 2u);
    ExpectNear(axEdge[0], axAcross[0], 0.0f);
    ExpectNear(axEdge[1], axAcross[1], 0.0f);
    EXPECT_EQ(ClipPolyToPoly(axA, 2, axA, 4, axOnA), 0u);
    EXPECT_EQ(ClipEdgeToPoly(axA, 2, axAcross, axEdge), 0u);

    // A step that leaves more than eight corners fails: an octagon whose
    // corner one side of the square cuts off.
    V axOctagon[8];
    for (int i = 0; i < 8; ++i)
        axOctagon[i] = V(std::cos(i * 0.7853982f), 0, std::sin(i * 0.7853982f));
    const V axSquare[4] = {V(-0.95f, 0, -2), V(-0.95f, 0, 2), V(0.95f, 0, 2), V(0.95f, 0, -2)};
    EXPECT_EQ(ClipPolyToPoly(axSquare, 4, axOctagon, 8, axOnA), 0u);
}

TEST(Clipping, ProjectionsOntoEdges)
{
    using namespace Orvan_Physics_Clip;
    const V axPoint[2] = {V(1, 1, 1), V(1, 1, 1)};
    V q;
    ProjectVertexOntoEdge(V(5, 0, 0), axPoint, q);
    ExpectNear(q, V(1, 1, 1), 0.0f);
    const V axEdge[2] = {V(0, 0, 0), V(2, 0, 0)};
    ProjectVertexOntoEdge(V(-3, 1, 0), axEdge, q);
    ExpectNear(q, axEdge[0], 0.0f);
    ProjectVertexOntoEdge(V(9, 1, 0), axEdge, q);
    ExpectNear(q, axEdge[1], 0.0f);
    ProjectVertexOntoEdge(V(0.5f, 1, 7), axEdge, q);
    ExpectNear(q, V(0.5f, 0, 0), 0.0f);

    V xOnA, xOnB;
    // Crossing edges: the crossing on both.
    const V axCross[2] = {V(1, -1, -1), V(1, -1, 1)};
    ProjectEdgeOntoEdge(axEdge, axCross, xOnA, xOnB);
    ExpectNear(xOnA, V(1, 0, 0));
    ExpectNear(xOnB, V(1, -1, 0));
    // Parallel edges and an edge without length: finite points on each edge.
    const V axParallel[2] = {V(1, -1, 0), V(5, -1, 0)};
    ProjectEdgeOntoEdge(axEdge, axParallel, xOnA, xOnB);
    ExpectNear(xOnA, V(1.5f, 0, 0));
    ExpectNear(xOnB, V(1.5f, -1, 0));
    ProjectEdgeOntoEdge(axPoint, axEdge, xOnA, xOnB);
    ExpectNear(xOnA, V(1, 1, 1), 0.0f);
    ExpectNear(xOnB, V(1, 0, 0));

    // The foot on a face's plane, not limited to its outline; a face
    // without area leaves the vertex.
    const V axFace[3] = {V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)};
    ProjectVertexOntoFace(V(5, -2, 5), axFace, q);
    ExpectNear(q, V(5, 0, 5));
    const V axFlat[3] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    ProjectVertexOntoFace(V(5, -2, 5), axFlat, q);
    ExpectNear(q, V(5, -2, 5), 0.0f);
}

namespace
{
class ContactPoints : public PhysicsWorld
{
protected:
    Orvan_Physics_RigidBodyInstance* Box(const V& xCentre, const Orvan_AMatrix3x3& xOrientation)
    {
        Orvan_Physics_Object* pxObject = AwakeBox();
        Orvan_Physics_RigidBodyInstance* pxBody = pxObject->GetBody();
        pxBody->SetOrientation(xOrientation);
        pxBody->TeleportTo(xCentre);
        return pxBody;
    }
};
} // namespace

TEST_F(ContactPoints, FeaturePairsOfTwoBoxes)
{
    // A resting on B: face on face gives B's top face clipped to A's bottom.
    Orvan_Physics_RigidBodyInstance* A = Box(V(0, -1, 0), Orvan_Maths::IdentityAMatrix3x3);
    Orvan_Physics_RigidBodyInstance* B = Box(V(0.25f, 0, 0), Orvan_Maths::IdentityAMatrix3x3);
    V axOnA[8], axOnB[8];
    ASSERT_EQ(CCD::FindContactPointsFromSupportFeatures(axOnA, axOnB, A, B, V(0, -1, 0)), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(axOnB[i].y, -0.5f, 1e-5f);
        EXPECT_NEAR(axOnA[i].y, -0.5f, 1e-5f);
        EXPECT_GE(axOnB[i].x, -0.25f - 1e-5f);
        EXPECT_LE(axOnB[i].x, 0.5f + 1e-5f);
    }
    // Turned 45 degrees about the normal: the octagon's eight corners.
    B->SetOrientation(TurnedAboutY(0.7853982f));
    B->TeleportTo(V(0, 0, 0));
    ASSERT_EQ(CCD::FindContactPointsFromSupportFeatures(axOnA, axOnB, A, B, V(0, -1, 0)), 8);
    for (int i = 0; i < 8; ++i)
        ExpectNear(axOnA[i], V(axOnB[i].x, -0.5f, axOnB[i].z));

    // A corner of A on B's face (A turned so that a corner points down).
    Orvan_AMatrix3x3 xCorner;
    xCorner.SetColumn1(V(0.70710677f, -0.5f, 0.5f));
    xCorner.SetColumn2(V(0.70710677f, 0.5f, -0.5f));
    xCorner.SetColumn3(V(0, 0.70710677f, 0.70710677f));
    A->SetOrientation(xCorner);
    A->TeleportTo(V(0, -1.4f, 0));
    B->SetOrientation(Orvan_Maths::IdentityAMatrix3x3);
    B->TeleportTo(V(0, 0, 0));
    ASSERT_EQ(CCD::FindContactPointsFromSupportFeatures(axOnA, axOnB, A, B, V(0, -1, 0)), 1);
    EXPECT_NEAR(axOnB[0].y, -0.5f, 1e-5f);
    ExpectNear(axOnB[0], V(axOnA[0].x, -0.5f, axOnA[0].z));
}

TEST_F(ContactPoints, BoxAgainstATriangle)
{
    Orvan_Physics_RigidBodyInstance* A = Box(V(-1, -0.5f, -1), Orvan_Maths::IdentityAMatrix3x3);
    V axOnBox[8], axOnTri[8];
    // Its bottom face over the floor triangle: the triangle clipped to it.
    ASSERT_EQ(CCD::FindContactPoints_OBBTri(axOnBox, axOnTri, A, g_xFloor, V(0, -1, 0)), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(axOnTri[i].y, 0.0f);
        EXPECT_NEAR(axOnBox[i].y, 0.0f, 1e-5f);
    }
    // Over the slanted edge the box face cuts the triangle's corner: the
    // clipped polygon lies within both outlines.
    A->TeleportTo(V(0, -0.5f, 0));
    const int k = CCD::FindContactPoints_OBBTri(axOnBox, axOnTri, A, g_xFloor, V(0, -1, 0));
    ASSERT_GE(k, 3);
    for (int i = 0; i < k; ++i)
        EXPECT_LE(axOnTri[i].x + axOnTri[i].z, 1e-4f);
}
