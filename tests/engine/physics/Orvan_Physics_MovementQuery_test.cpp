/*
 * Sweeps a box through a small demo world and checks where it ends and which normal it reports.
 * Sweep turns a start, a move and an Options into a query and returns the results the tests read.
 * The fixture loads the demo world before a test body runs; a test that needs changed faces calls
 * Load before it sweeps. The expected ends include a gap of 0.005 kept before whatever was hit.
 */
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Orvan_AVector3 V;
typedef Orvan_Physics_MovementQuery Query;
typedef Orvan_Physics_MovementQuery_Results Results;

const Orvan_AMatrix3x3 IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

struct Options
{
    bool bStopAtFirst = false;
    bool bEnvironment = true;
    bool bBodies = true;
    u32 uProxy = 0;
    u32 uGroups = 0xFFFFFFFFu;
};

// A unit box (centred on the moving position) from the start along the move.
Results Sweep(const V& xStart, const V& xMove, const Options& o = {}, int iIgnore = -1)
{
    // bBodies feeds four of the constructor's flags and uGroups both of its masks, so body kinds
    // cannot be switched separately here.
    Query q(xStart, xMove, Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(0, 0, 0), IDENTITY), o.uProxy, 0, o.bStopAtFirst,
            o.bBodies, o.bBodies, o.bBodies, o.bEnvironment, o.bBodies, o.uGroups, o.uGroups);
    // Must come before Results is built from q. Handles start at 0, so -1 ignores no body.
    q.SetHandleToIgnore(iIgnore);
    return Results(q);
}
} // namespace

// The demo world: a floor at y 0 (world y points down) and a wall at x 8
// facing -x.
class MovementQuery : public PhysicsWorld
{
protected:
    void Load(const PEW::World& w)
    {
        m_xWorld.reset();
        m_xWorld.emplace(w);
    }
    std::optional<LoadedWorld> m_xWorld{std::in_place, PEW::DemoWorld()};
};

TEST_F(MovementQuery, FallingStraightDownStopsOnTheFloor)
{
    for (u32 uProxy : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uProxy);
        Options o;
        o.uProxy = uProxy;
        // Unhindered the centre would reach y 2. The box touches with its centre at -0.5 and stops
        // 0.005 short, whichever proxy is used.
        const Results r = Sweep({1, -3, 1}, {0, 5, 0}, o);
        ExpectNear(r.m_xEndPosition, {1, -0.505f, 1}, 2e-3f);
        ExpectNear(r.m_xMoved, r.m_xEndPosition - V(1, -3, 1), 1e-5f);
        ExpectNear(r.m_xNormal, {0, -1, 0}, 1e-4f);
    }
}

TEST_F(MovementQuery, IntoAWallDiagonallyItSlidesAlongIt)
{
    // The wall is met after 1.5 along x: 0.375 of the move, backed off.
    const float fLength = std::sqrt(32.0f);
    // The gap is taken along the diagonal, not along x: 0.375 of 5.657 less 0.005 is 2.116
    // travelled, which leaves 3.541.
    const float fFirst = 0.375f * fLength - 0.005f;
    const float fRest = fLength - fFirst;
    const Results r = Sweep({6, -1, 0}, {4, 0, 4});
    // The whole remaining length goes into the slide, not just its part along the wall: z is 1.496
    // + 3.541 = 5.037. The slide also leans off the wall by 0.01 per unit, so x falls from 7.496
    // to 7.461.
    EXPECT_NEAR(r.m_xEndPosition.x, 6.0f + fFirst * std::sqrt(0.5f) - 0.01f * fRest, 1e-3f);
    EXPECT_NEAR(r.m_xEndPosition.z, fFirst * std::sqrt(0.5f) + fRest, 2e-3f);
    EXPECT_LT(r.m_xEndPosition.x, 7.5f);
    EXPECT_NEAR(r.m_xEndPosition.y, -1.0f, 1e-5f);
    // The second sweep met nothing: the wall's normal stays.
    ExpectNear(r.m_xNormal, {-1, 0, 0}, 1e-4f);

    Options o;
    o.bStopAtFirst = true;
    const Results s = Sweep({6, -1, 0}, {4, 0, 4}, o);
    ExpectNear(s.m_xEndPosition, V(6, -1, 0) + V(1, 0, 1) * (fFirst * std::sqrt(0.5f)), 1e-3f);

    // Head on, the slid direction is too short to go on.
    const Results h = Sweep({6, -1, 0}, {4, 0, 0});
    ExpectNear(h.m_xEndPosition, {7.495f, -1, 0}, 1e-3f);

    // Without the environment the wall is not there.
    o = {};
    o.bEnvironment = false;
    ExpectNear(Sweep({6, -1, 0}, {4, 0, 4}, o).m_xEndPosition, {10, -1, 4}, 1e-4f);
}

TEST_F(MovementQuery, AWallFlaggedWalkableTurnsTheSlideUpward)
{
    PEW::World w = PEW::DemoWorld();
    // With this flag on the face the rest of the move climbs: from y -1 the box must rise by more
    // than 2.
    w.xSectors[1].xFaces[0].uFlags = 0x10;
    Load(w);
    const Results r = Sweep({6, -1, 0}, {4, 0, 4});
    EXPECT_LT(r.m_xEndPosition.y, -3.0f);
    EXPECT_LT(r.m_xEndPosition.x, 7.5f);
}

TEST_F(MovementQuery, StartingInsideAWallGoesNowhere)
{
    const Results r = Sweep({8, -1, 0}, {2, 0, 1});
    ExpectNear(r.m_xMoved, {0, 0, 0}, 0.0f);
    ExpectNear(r.m_xEndPosition, {8, -1, 0}, 0.0f);
    // A move of length zero has no direction; it must give back the start and a zero normal, not
    // NaN.
    const Results z = Sweep({0, -1, 0}, {0, 0, 0});
    ExpectNear(z.m_xEndPosition, {0, -1, 0}, 0.0f);
    ExpectNear(z.m_xNormal, {0, 0, 0}, 0.0f);
}

TEST_F(MovementQuery, BodiesAreMetUnlessIgnoredByHandleOrGroups)
{
    // The body's near face is at x 2.5, so the moving box touches it with its centre at 2.0 and
    // stops at 1.995. At y -1 it clears the floor.
    Orvan_Physics_Object* s = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    s->SetCollisionObject(&m_xUnitBox);
    s->TeleportTo({3, -1, 0});
    s->SetCollisionGroups(0x1);
    s->SetCollisionGroupsToCollideWith(0x1);
    struct Case
    {
        const char* pszName;
        bool bIgnore;
        u32 uGroups;
        bool bBodies;
        float fEndX;
    } const axCases[] = {
        {"met", false, 0x1, true, 1.995f},
        {"its handle ignored", true, 0x1, true, 5.0f},
        {"groups apart", false, 0x2, true, 5.0f},
        {"bodies not tested", false, 0x1, false, 5.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Options o;
        o.uGroups = c.uGroups;
        o.bBodies = c.bBodies;
        const Results r = Sweep({0, -1, 0}, {5, 0, 0}, o, c.bIgnore ? s->GetHandle() : -1);
        EXPECT_NEAR(r.m_xEndPosition.x, c.fEndX, 1e-3f);
        if (c.fEndX < 5.0f)
            ExpectNear(r.m_xNormal, {-1, 0, 0}, 1e-4f);
    }
}
