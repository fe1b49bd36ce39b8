/*
 * Checks ray casting from the bottom up: the input record, the ray against a sphere, triangle and
 * box, then whole casts against the environment and entities. The whole casts share static state:
 * each entry point used here resets and fills one output record and adds one to a global count, so
 * a result has to be read before the next cast. The hit fraction begins at the ray's maximum, and
 * a nearer hit replaces it. Objects and a loaded world outlive a cast, so the tests remove what
 * they create.
 */
#include "engine/physics/Orvan_LOS.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <gtest/gtest.h>

TEST(LOSInput, InitialiseSetsTheOptionWordAndFlagSets)
{
    Orvan_LOS_InputData x;
    // Stale values go in first, so the checks fail if Initialise leaves either word as it found
    // it.
    x.m_uOptions = 0x12345678;
    x.m_uPolyFlagsToTestFor = 4;
    x.Initialise({1, 2, 3}, {0, 1, 0}, 77, 10.0f, true);
    EXPECT_EQ(x.m_uOptions, 0x80000000u);
    EXPECT_EQ(x.m_uPolyFlagsToIgnore, 8u);
    EXPECT_EQ(x.m_uPolyFlagsToTestFor, 0xFFFFFFFFu);
    EXPECT_EQ(x.m_uGuidToIgnore, 77u);
    // The same record again: false has to clear the top bit the last call set, and the explicit
    // 0x40 replaces the 8 used when no ignore flags are given.
    x.Initialise({1, 2, 3}, {0, 1, 0}, 77, 10.0f, false, 0x40);
    EXPECT_EQ(x.m_uOptions, 0u);
    EXPECT_EQ(x.m_uPolyFlagsToIgnore, 0x40u);
    const Orvan_LOS_InputData y({0, 0, 0}, {1, 0, 0}, 999, 5.0f);
    EXPECT_EQ(y.m_uOptions, 0u);
    EXPECT_EQ(y.m_fMaxFraction, 5.0f);
}

TEST(RayPrimitives, SphereFromOutsideInsideAndBehind)
{
    float t = -1.0f;
    EXPECT_TRUE(Orvan_Maths::RayIntersectsSphere({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f, &t, false));
    EXPECT_FLOAT_EQ(t, 4.0f);
    // Starting at the centre, the last argument picks the answer: false gives 0 at once, true
    // gives the way out, one radius ahead.
    EXPECT_TRUE(Orvan_Maths::RayIntersectsSphere({5, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f, &t, false));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(Orvan_Maths::RayIntersectsSphere({5, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f, &t, true));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FALSE(Orvan_Maths::RayIntersectsSphere({0, 0, 0}, {-1, 0, 0}, {5, 0, 0}, 1.0f, &t, false));
    EXPECT_FALSE(Orvan_Maths::RayIntersectsSphere({0, 2, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f, &t, false));
    EXPECT_TRUE(Orvan_Maths::RayIntersectsSphere({0, 1, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f, nullptr, false))
        << "a tangent line touches";
}

TEST(RayPrimitives, TriangleHitsOnEdgesAndCornersMissesParallelAndReportsBehind)
{
    const Orvan_Vector_3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        Orvan_Vector_3 xStart;
        Orvan_Vector_3 xDelta;
        float fT;
        bool bFront;
    };
    // The winding (b - a) x (c - a) faces +z: a ray coming down meets its front.
    const Case axCases[] = {
        {{0.25f, 0.25f, 2}, {0, 0, -1}, 2.0f, true},
        {{0.25f, 0.25f, -2}, {0, 0, 1}, 2.0f, false},
        {{0.5f, 0, 1}, {0, 0, -1}, 1.0f, true},   // on edge ab
        {{0.5f, 0.5f, 1}, {0, 0, -1}, 1.0f, true}, // on edge bc
        {{0, 0.5f, 1}, {0, 0, -1}, 1.0f, true},   // on edge ca
        {{1, 0, 1}, {0, 0, -1}, 1.0f, true},      // corner b
        {{0.25f, 0.25f, -3}, {0, 0, -1}, -3.0f, true},
    };
    for (const Case& x : axCases)
    {
        // Seeded with the wrong answer, so the check on the flag passes only if the call writes
        // it.
        bool bFront = !x.bFront;
        EXPECT_NEAR(Orvan_Maths::RayIntersectsTri(x.xStart, x.xDelta, a, b, c, bFront), x.fT, 1e-5f)
            << x.xStart.x << "," << x.xStart.y << "," << x.xStart.z;
        EXPECT_EQ(bFront, x.bFront);
        const Orvan_AVector3 s(x.xStart), d(x.xDelta);
        EXPECT_NEAR(Orvan_Maths::RayIntersectsTri(s, d, Orvan_AVector3(a), Orvan_AVector3(b), Orvan_AVector3(c), bFront),
                    x.fT, 1e-5f);
    }
    bool bFront = true;
    // 1e30 is the miss value: here 0.6 + 0.6 = 1.2 is past edge bc, where x + y = 1. A hit behind
    // the start is not a miss. The last case above returns -3, so a caller that wants only hits
    // ahead must test the sign.
    EXPECT_EQ(Orvan_Maths::RayIntersectsTri({0.6f, 0.6f, 1}, {0, 0, -1}, a, b, c, bFront), 1e30f);
    EXPECT_EQ(Orvan_Maths::RayIntersectsTri({0.2f, 0.2f, 1}, {1, 0, 0}, a, b, c, bFront), 1e30f) << "parallel";
    EXPECT_EQ(Orvan_Maths::RayIntersectsTri({0.2f, 0.2f, 1}, {0, 0, -1}, a, b, b, bFront), 1e30f) << "no area";
}

TEST(RayPrimitives, BoxEntryFaceInsideAndMisses)
{
    const Orvan_Bounding_Box xBox(0, 2, 0, 2, 0, 2);
    float t = -1;
    bool bInside = true;
    Orvan_Vector_3 n, p;
    EXPECT_TRUE(Orvan_Maths::RayIntersectsBoundingBox({-1, 1, 1}, {1, 0, 0}, xBox, &t, &p, &bInside, &n));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FALSE(bInside);
    EXPECT_EQ(n, Orvan_Vector_3(-1, 0, 0));
    EXPECT_EQ(p, Orvan_Vector_3(0, 1, 1));
    EXPECT_TRUE(Orvan_Maths::RayIntersectsBoundingBox({1, 5, 1}, {0, -1, 0}, xBox, &t, nullptr, nullptr, &n));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_EQ(n, Orvan_Vector_3(0, 1, 0));
    // On the surface counts as inside: t 0, the normal -delta unscaled.
    EXPECT_TRUE(Orvan_Maths::RayIntersectsBoundingBox({0, 1, 1}, {2, 0, 0}, xBox, &t, &p, &bInside, &n));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(bInside);
    EXPECT_EQ(n, Orvan_Vector_3(-2, 0, 0));
    // Through an edge of the box, and just past it.
    EXPECT_TRUE(Orvan_Maths::RayIntersectsBoundingBox({-1, 2, 1}, {1, 0, 0}, xBox, &t, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Orvan_Maths::RayIntersectsBoundingBox({-1, 2.01f, 1}, {1, 0, 0}, xBox, &t, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Orvan_Maths::RayIntersectsBoundingBox({-1, 1, 1}, {-1, 0, 0}, xBox, &t, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Orvan_Maths::RayIntersectsBoundingBox({-1, 1, 1}, {0, 1, 0}, xBox, &t, nullptr, nullptr, nullptr))
        << "parallel outside the slab";
}

namespace
{
// Stands in for a real shape: it ignores the ray and claims a hit at a fixed fraction, so the
// tests decide exactly which hit is nearest.
class Target : public Orvan_ServerEntity_PhysicalObject
{
public:
    // The entity base is virtual, so this most derived class has to construct it itself.
    Target(u32 uGUID, float fT) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), m_fT(fT) {}
    bool LOSTest(const Orvan_LOS_InputData*, Orvan_LOS_OutputData* pxOutput) const override
    {
        // Strictly nearer only, so a tie leaves the earlier hit. The record's fraction starts as
        // the ray's maximum, so this also rejects a target out of reach.
        if (!(m_fT < pxOutput->m_fFraction))
            return false;
        pxOutput->m_fFraction = m_fT;
        pxOutput->m_uGUID = GetGUID();
        return true;
    }
    float m_fT;
};
} // namespace

TEST(LOS, EntryPointsShareOneResetOutputAndCount)
{
    Orvan_Network::s_pfnProject_ClientMessageHandler = nullptr;
    Orvan_LOS_InputData xInput({0, 0, 0}, {1, 0, 0}, 999, 10.0f);
    // The count runs on across tests, so only its growth is checked.
    const u32 uCount = Orvan_LOS::s_uLOSTestCount;
    Orvan_LOS_OutputData* pxFirst = Orvan_LOS::TestAgainstEnvironment(&xInput);
    EXPECT_EQ(pxFirst->m_fFraction, 10.0f);
    EXPECT_EQ(pxFirst->m_ucEnvironmentHit, 0u) << "an empty world has no faces";
    EXPECT_EQ(pxFirst->m_uMaterial, 0xFFFFu);

    Target* pxNear = new Target(5000, 4.0f);
    xInput.m_uPolyFlagsToTestFor = 2;
    Orvan_LOS_OutputData* pxSecond = Orvan_LOS::TestAgainstEverything(&xInput);
    EXPECT_EQ(pxSecond, pxFirst);
    EXPECT_EQ(pxSecond->m_uGUID, 5000u);
    EXPECT_EQ(pxSecond->m_fFraction, 4.0f);
    EXPECT_EQ(Orvan_LOS::s_uPolyFlagsToTestFor, 2u);

    // A shorter ray: the entity is too far and is not written.
    xInput.m_fMaxFraction = 3.0f;
    Orvan_LOS::TestAgainstEntities(&xInput);
    EXPECT_EQ(Orvan_LOS::s_xData.m_uGUID, 0u);
    EXPECT_EQ(Orvan_LOS::s_xData.m_fFraction, 3.0f);
    // Three casts, three counts: the cast against everything adds one, not one for each kind of
    // thing it tests.
    EXPECT_EQ(Orvan_LOS::s_uLOSTestCount, uCount + 3);
    delete pxNear;
}

// Everything: the environment's face, then a physical object nearer or farther.
TEST(LOS, EverythingWeighsTheEnvironmentsFaceAgainstObjects)
{
    Orvan_Network::s_pfnProject_ClientMessageHandler = nullptr;
    const PhysicsEnvironmentWriter::Layout L = PhysicsEnvironmentWriter::Build(PhysicsEnvironmentWriter::DemoWorld());
    const std::vector<u8> xBody = PhysicsEnvironmentWriter::Body(L);
    // The writer's body and matching header are loaded as a zone. Without the 1 there may be no
    // floor to hit, so the test stops here on any other result.
    ASSERT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                         PhysicsEnvironmentWriter::Header(L, xBody.size())),
              1);
    // Down onto the floor five below.
    Orvan_LOS_InputData xIn({-2, -5, -6}, {0, 1, 0}, 999, 100.0f);
    Target* pxObject = new Target(5000, 3.0f);
    const Orvan_LOS_OutputData* x = Orvan_LOS::TestAgainstEverything(&xIn);
    EXPECT_EQ(x->m_uGUID, 5000u);
    EXPECT_EQ(x->m_ucEnvironmentHit, 0u);
    EXPECT_EQ(x->m_fFraction, 3.0f);
    // Now 7 is beyond the floor at 5, so the target's test declines and the face's result stands.
    pxObject->m_fT = 7.0f;
    x = Orvan_LOS::TestAgainstEverything(&xIn);
    EXPECT_EQ(x->m_uGUID, 0u);
    EXPECT_EQ(x->m_ucEnvironmentHit, 1u);
    EXPECT_EQ(x->m_fFraction, 5.0f);
    EXPECT_EQ(x->m_uFaceID, L.FaceID(0, 0));
    delete pxObject;
    // The environment is static, and a world left loaded would break the test above that expects
    // no faces if it ran later.
    Orvan_Physics_Environment::Reset();
}
