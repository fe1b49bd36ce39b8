#pragma once
// A physics world brought up and torn down around each test, with helpers
// that run whole steps and make bodies.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <gtest/gtest.h>

inline void ExpectNear(const Orvan_AVector3& v, const Orvan_AVector3& e, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, fTolerance);
    EXPECT_NEAR(v.y, e.y, fTolerance);
    EXPECT_NEAR(v.z, e.z, fTolerance);
}

class PhysicsWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_Object::SetDefaultFlagsOfPolysToIgnoreCallback(nullptr);
        Orvan_Physics_System::Initialise();
    }
    void TearDown() override
    {
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
        Orvan_Timers::s_fGameTime = 0.0f;
    }

    // Frames of exactly one slice: one step each.
    static void Steps(int iCount)
    {
        Orvan_Timers::s_fGameTime = 0.02f;
        for (int i = 0; i < iCount; ++i)
            Orvan_Physics_System::Update();
    }

    // Steps until the body set at xStart on a slope sleeps (300 at most),
    // then expects it held there (asleep, moved less than fHeld) or slid
    // (moved more than half a unit).
    static void ExpectHeldOrSlid(const Orvan_Physics_Object* o, const Orvan_AVector3& xStart, bool bHolds, float fHeld)
    {
        int iSteps = 0;
        for (; iSteps < 300 && !o->IsAsleep(); ++iSteps)
            Steps(1);
        const float fMoved = (o->GetBody()->m_xCentreOfMass - xStart).Magnitude();
        if (bHolds)
        {
            EXPECT_TRUE(o->IsAsleep()) << iSteps << " steps, moved " << fMoved;
            EXPECT_LT(fMoved, fHeld) << iSteps << " steps";
        }
        else
        {
            EXPECT_GT(fMoved, 0.5f) << iSteps << " steps";
        }
    }

    // A dynamic object with the unit box, woken.
    Orvan_Physics_Object* AwakeBox()
    {
        Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        pxObject->SetCollisionObject(&m_xUnitBox);
        pxObject->WakeUp();
        return pxObject;
    }

    Orvan_Collision_Box m_xUnitBox{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
};

// A static world loaded from the writer's description for the life of the
// object.
#include "engine/physics/Orvan_Physics_Environment.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <vector>

class LoadedWorld
{
public:
    explicit LoadedWorld(const PhysicsEnvironmentWriter::World& w)
    {
        const PhysicsEnvironmentWriter::Layout L = PhysicsEnvironmentWriter::Build(w);
        const std::vector<u8> xBody = PhysicsEnvironmentWriter::Body(L);
        EXPECT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                             PhysicsEnvironmentWriter::Header(L, xBody.size())),
                  1);
    }
    ~LoadedWorld() { Orvan_Physics_Environment::Reset(); }
    LoadedWorld(const LoadedWorld&) = delete;
    LoadedWorld& operator=(const LoadedWorld&) = delete;
};
