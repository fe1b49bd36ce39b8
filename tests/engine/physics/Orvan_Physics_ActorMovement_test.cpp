#include "engine/core/Orvan_Maths.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_AVector3 V;
} // namespace

// The demo world: a floor at y 0 from -8 to 8, a wall at x 8 facing -x, a
// 30 degree slope rising towards -x over z -8 to 0 and a 60 degree one over
// z 0 to 8. Actors are unit boxes.
class ActorMovement : public PhysicsWorld
{
protected:
    Orvan_Physics_Object* Actor(const Orvan_Vector_3& xAt, bool bGravity)
    {
        Orvan_Physics_Object* o = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
        o->SetCollisionObject(&m_xUnitBox);
        o->TeleportTo(xAt);
        o->SetFeelsGravity(bGravity);
        o->WakeUp();
        return o;
    }
    static const Body& B(const Orvan_Physics_Object* o) { return *o->GetBody(); }

    // Another world in place of the demo world.
    void Load(const PEW::World& w)
    {
        m_xWorld.reset();
        m_xWorld.emplace(w);
    }

    std::optional<LoadedWorld> m_xWorld{std::in_place, PEW::DemoWorld()};
};

TEST_F(ActorMovement, IntoAWallAtFortyFiveDegreesItSlidesAlongIt)
{
    // 0.1 from the wall, 0.2 per step along x and z: the box reaches the
    // wall after half the move, less the skin, and turns the rest along it.
    const float fToWall = 0.1f / std::sqrt(0.5f) - 0.005f;
    const float fRest = std::sqrt(0.08f) - fToWall;
    struct Case
    {
        const char* pszName;
        bool bSuperSlidy;
        float fAlong; // the rest of the move kept along the wall
    } const axCases[] = {
        {"the rest shrinks with the cosine of the turn", false, fRest * 0.70714f},
        {"super-slidy keeps it whole", true, fRest},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Physics_Object* o = Actor({7.4f, -0.52f, 0.0f}, false);
        o->SetActorIsSuperSlidy(c.bSuperSlidy);
        o->SetLinVelocity({10, 0, 10});
        Steps(1);
        const V p = B(o).m_xCentreOfMass;
        EXPECT_NEAR(p.z, fToWall * std::sqrt(0.5f) + c.fAlong, 2e-3f);
        EXPECT_LT(p.x, 7.5f);
        EXPECT_GT(p.x, 7.48f);
        EXPECT_NEAR(p.y, -0.52f, 1e-5f);
        EXPECT_TRUE(B(o).m_bHitSomething);
        EXPECT_FALSE(B(o).m_bInContactWithFloor);
        // The request stands: the next step slides on along the wall.
        Steps(1);
        EXPECT_GT(B(o).m_xCentreOfMass.z, p.z + 0.1f);
        EXPECT_LT(B(o).m_xCentreOfMass.x, 7.5f);
        ExpectNear(B(o).GetForceEffect(), V(0.2f, 0, 0.2f), 1e-6f);
        Orvan_Physics_Object::Destroy(o);
    }
}

TEST_F(ActorMovement, StandsStillOnThirtyDegreesAndFindsTheFloor)
{
    Orvan_Physics_Object* o = Actor({-12.0f, -3.2f, -4.0f}, true);
    Steps(60);
    EXPECT_TRUE(B(o).m_bInContactWithFloor);
    EXPECT_TRUE(B(o).m_bSupported);
    const V xAt = B(o).m_xCentreOfMass;
    EXPECT_NEAR(xAt.x, -12.0f, 1e-4f);
    EXPECT_NEAR(xAt.z, -4.0f, 1e-4f);
    // Resting on its lowest corner, a skin above the slope at x -12.5.
    const float fSlope = -4.5f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(xAt.y + 0.5f, fSlope, 0.012f);
    Steps(50);
    ExpectNear(B(o).m_xCentreOfMass, xAt, 0.01f);
    EXPECT_NEAR(B(o).m_xCentreOfMass.x, -12.0f, 1e-4f);
}

TEST_F(ActorMovement, SteepSlopesCanBeTreatedAsWalls)
{
    // Walking -x at 5 per second from the floor into the 60 degree slope.
    struct Case
    {
        const char* pszName;
        bool bSteepAsVertical;
        bool bWalkable;
        bool bClimbs;
    } const axCases[] = {
        {"slides up the slope", false, false, true},
        {"the slope stops it like a wall", true, false, false},
        {"a slope flagged walkable is climbed", true, true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        if (c.bWalkable)
        {
            PEW::World w = PEW::DemoWorld();
            for (PEW::Face& f : w.xSectors[1].xFaces)
                f.uFlags = 0x10;
            Load(w);
        }
        Orvan_Physics_Object* o = Actor({-7.0f, -0.51f, 4.0f}, true);
        o->GetBody()->m_bActorShouldTreatSteepSlopesAsVertical = c.bSteepAsVertical;
        o->SetLinVelocity({-5, 0, 0});
        float fHighest = 0.0f, fFurthest = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            Steps(1);
            fHighest = Orvan_Maths::Min(fHighest, B(o).m_xCentreOfMass.y + 0.5f);
            fFurthest = Orvan_Maths::Min(fFurthest, B(o).m_xCentreOfMass.x);
        }
        if (c.bClimbs)
        {
            EXPECT_LT(fHighest, -0.1f);
            EXPECT_LT(fFurthest, -7.6f);
        }
        else
        {
            EXPECT_GT(fHighest, -0.03f);
            EXPECT_GT(fFurthest, -7.53f);
        }
        EXPECT_NEAR(B(o).m_xCentreOfMass.z, 4.0f, 1e-3f);
        Orvan_Physics_Object::Destroy(o);
    }
}

TEST_F(ActorMovement, AnOverlapIsPushedOutOnlyWhenShallow)
{
    struct Case
    {
        const char* pszName;
        float fOverlap;
        float fPushed;
    } const axCases[] = {
        {"0.002 in: pushed out by it", 0.002f, 0.002f},
        {"0.0005 in: pushed the least push", 0.0005f, 0.001f},
        {"0.05 in: left where it is", 0.05f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // Without rotation the contact settling before the sweep is skipped,
        // and the actor's own step alone is run: the sweep starts in the
        // floor.
        Orvan_Physics_Object* o = Actor({0.0f, -0.5f + c.fOverlap, 0.0f}, true);
        o->SetAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_NO_ROTATION);
        o->SetActorJumpVelocity({0, 3, 0});
        o->SetLinVelocity({1, 0, 0});
        o->GetBody()->MoveActor();
        const Body& b = B(o);
        EXPECT_NEAR(b.m_xCentreOfMass.y, -0.5f + c.fOverlap - c.fPushed, 1e-5f);
        EXPECT_EQ(b.m_xCentreOfMass.x, 0.0f);
        ExpectNear(b.m_xActorJumpVelocity, V(0, 0, 0), 0.0f);
        EXPECT_TRUE(b.m_bSupported);
        EXPECT_TRUE(b.m_bHitSomething);
        ExpectNear(b.m_xLinearVelocity, V(0, -c.fPushed, 0), 1e-5f);
        Orvan_Physics_Object::Destroy(o);
    }
}

TEST_F(ActorMovement, ATinyMoveOnlyRidesAndSweepsNothing)
{
    Orvan_Physics_Object* o = Actor({2.0f, -3.0f, 2.0f}, false);
    o->SetLinVelocity({0.0002f, 0, 0});
    const Orvan_Bounding_Box xBox = B(o).GetCollisionTestBox();
    Steps(1);
    const Body& b = B(o);
    EXPECT_EQ(b.m_xCentreOfMass.x, 2.0f);
    ExpectNear(b.m_xPreviousCentreOfMass, b.m_xCentreOfMass, 0.0f);
    ExpectNear(b.m_xLinearVelocity, V(0.000004f, 0, 0), 1e-9f);
    EXPECT_EQ(b.GetCollisionTestBox().fMinX, xBox.fMinX);
    EXPECT_EQ(b.GetCollisionTestBox().fMaxY, xBox.fMaxY);
}

TEST_F(ActorMovement, LandingOnABodyThatAsksForItSlidesItOff)
{
    Orvan_Physics_Object* s = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    s->SetCollisionObject(&m_xUnitBox);
    s->TeleportTo({0.0f, -0.5f, 0.0f});
    s->SetActorsShouldSlideOffMe(true);
    Orvan_Physics_Object* o = Actor({0.3f, -1.6f, 0.0f}, true);
    bool bLanded = false;
    for (int i = 0; i < 100; ++i)
    {
        Steps(1);
        const Body& b = B(o);
        if (b.m_xCentreOfMass.x > 0.3001f && b.m_xCentreOfMass.x < 1.0f)
        {
            // Pushed away from the body's centre, never standing on it.
            bLanded = true;
            EXPECT_FALSE(b.m_bSupported) << i;
            EXPECT_FALSE(b.m_bInContactWithFloor) << i;
        }
    }
    EXPECT_TRUE(bLanded);
    EXPECT_GT(B(o).m_xCentreOfMass.x, 1.0f);
    EXPECT_NEAR(B(o).m_xCentreOfMass.y, -0.5f, 0.012f);
    EXPECT_TRUE(B(o).m_bInContactWithFloor);
}

TEST_F(ActorMovement, AVehicleSettlesOnFlatGroundWithoutTilting)
{
    Orvan_Physics_Object* o = Actor({0.0f, -0.7f, 0.0f}, true);
    o->SetActorMoveAsVehicle(true);
    o->SetLinVelocity({2, 0, 0});
    Steps(50);
    const Body& b = B(o);
    EXPECT_NEAR(b.m_xCentreOfMass.y, -0.5f, 0.012f);
    EXPECT_GT(b.m_xCentreOfMass.x, 1.5f);
    EXPECT_NEAR(b.m_xOrientation.GetColumn2().y, 1.0f, 1e-3f);
    EXPECT_TRUE(b.m_bInContactWithFloor);
}
