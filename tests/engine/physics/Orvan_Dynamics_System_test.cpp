/*
 * Checks how particles move against a loaded world and how cached faces become collision polygons.
 * The fixture loads a demo world and starts the dynamics system on top of the physics world, and
 * the first test moves single particles against its floor. The second test replaces that world
 * with a crowded one, fills a cache from it and writes the cache twice into the system's shared
 * polygon array, whose write pointer and count it first resets together.
 */
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_Dynamics_System.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace PEW = PhysicsEnvironmentWriter;

class Particles : public PhysicsWorld
{
protected:
    // The base sets up first and tears down last, so the dynamics system lives entirely within the
    // physics world's lifetime.
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        Orvan_Dynamics_System::Initialise();
        Orvan_Timers::s_fGameTime = 0.1f;
    }
    void TearDown() override
    {
        Orvan_Dynamics_System::Shutdown();
        PhysicsWorld::TearDown();
    }
    // Held in an optional so that a test can unload the demo world and load its own.
    std::optional<LoadedWorld> m_xWorld{std::in_place, PEW::DemoWorld()};
};

// The demo floor at y 0 faces up (-y); a frame of 0.1 s.
TEST_F(Particles, ParticlesBounceOffFacesTheyMeetFromTheFront)
{
    // Slanted case traced: velocity (10, 20, 0) over 0.1 s is a move of (1, 2, 0). 0.49 of it
    // leads to (1.49, -0.02, 1); the turned move then adds 1 in x and -0.02 in y, giving (2.49,
    // -0.04, 1). The restitution of 0.5 turns the y velocity from 20 to -10 and leaves x alone.
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xAt, xVelocity;
        float fRestitution;
        bool bHit;
        Orvan_Vector_3 xAtAfter, xVelocityAfter;
    } const axCases[] = {
        // Met at half the move: 0.49 of it, then the move turned along the
        // floor (and 1% away from it) from there.
        {"restitution 0", {1, -1, 1}, {0, 20, 0}, 0.0f, true, {1, -0.04f, 1}, {0, 0, 0}},
        {"restitution 1", {1, -1, 1}, {0, 20, 0}, 1.0f, true, {1, -0.04f, 1}, {0, -20, 0}},
        {"slanted, restitution 0.5", {1, -1, 1}, {10, 20, 0}, 0.5f, true, {2.49f, -0.04f, 1}, {10, -10, 0}},
        {"from below: through", {1, 1, 1}, {0, -20, 0}, 0.5f, false, {1, -1, 1}, {0, -20, 0}},
        {"short of the floor", {1, -3, 1}, {0, 20, 0}, 0.5f, false, {1, -1, 1}, {0, 20, 0}},
        {"still", {1, -1, 1}, {0, 0, 0}, 0.5f, false, {1, -1, 1}, {0, 0, 0}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // MoveParticle updates both position and velocity in place, hence the copies.
        Orvan_Vector_3 p = c.xAt, v = c.xVelocity;
        EXPECT_EQ(Orvan_Dynamics_System::MoveParticle(p, v, c.fRestitution), c.bHit);
        ExpectNear(Orvan_AVector3(p), Orvan_AVector3(c.xAtAfter), 1e-4f);
        ExpectNear(Orvan_AVector3(v), Orvan_AVector3(c.xVelocityAfter), 1e-4f);
        if (c.bHit)
            ExpectNear(Orvan_AVector3(Orvan_Dynamics_System::s_xParticlesLastObstacleNormal), {0, -1, 0}, 1e-5f);
    }
}

TEST_F(Particles, TwoSidedFacesAreListedTwiceAndTheArrayStopsWhenFull)
{
    PEW::World w;
    PEW::Sector s;
    for (int i = 0; i < 1200; ++i)
    {
        // The faces start on a grid of 40 by 30 points, 0.01 apart, which keeps them all within
        // the box that the cache is updated for below.
        s.xFaces.push_back(PEW::FloorQuad(s, {0.01f * static_cast<float>(i % 40), 0, 0.01f * static_cast<float>(i / 40)},
                                          0.5f));
        // Flag 0x1 makes a face two-sided. Three such faces add one turned copy each, so 1200
        // faces give 1203 triangles.
        s.xFaces.back().uFlags = i < 3 ? 0x1 : 0;
        s.xFaces.back().c[3] = PEW::NO_CORNER;
    }
    w.xSectors = {s};
    m_xWorld.reset();
    m_xWorld.emplace(w);
    Orvan_Physics_EnvironmentCache xCache;
    xCache.Reset();
    xCache.Update({-1, 1, -1, 1, -1, 1}, 0.0f);
    Orvan_Dynamics_System::s_pxCollisionPolysPtr = Orvan_Dynamics_System::s_pxCollisionPolysArray;
    Orvan_Dynamics_System::s_iNumberOfCollisionPolys = 0;
    Orvan_Dynamics_System::OutputCacheContentsToCollisionPolys(xCache, false);
    // 1,203 triangles listed, but no more than the array holds.
    EXPECT_EQ(Orvan_Dynamics_System::s_iNumberOfCollisionPolys, 1203);
    int iTurned = 0;
    // Floor faces point to -y, so a positive y normal identifies a turned copy.
    for (int i = 0; i < Orvan_Dynamics_System::s_iNumberOfCollisionPolys; ++i)
        iTurned += Orvan_Dynamics_System::s_pxCollisionPolysArray[i].xNormal.y > 0.0f;
    EXPECT_EQ(iTurned, 3);
    // Neither pointer nor count is reset here, so the second output appends. 2406 triangles would
    // be needed in total, and the count must stop at the array's limit.
    Orvan_Dynamics_System::OutputCacheContentsToCollisionPolys(xCache, false);
    EXPECT_EQ(Orvan_Dynamics_System::s_iNumberOfCollisionPolys, Orvan_Dynamics_System::MAX_COLLISION_POLYS);
    xCache.Reset();
}
