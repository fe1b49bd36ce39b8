#pragma once
// Crates as the first level makes them (game physics objects: unit boxes,
// friction 0.6, elasticity 0.2), and frames of play that step the physics
// once each, in the game's order: the entities, then the physics.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <gtest/gtest.h>

namespace CrateTest
{
inline const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

// The crate's body, awake at xAt; null (and a failure) when it was refused.
inline Orvan_Physics_Object* LoadCrate(u32 uGUID, const Orvan_Vector_3& xAt)
{
    ObjectChunkWriter::GamePhysicsObject x;
    x.xObject.xPosition = xAt;
    x.xObject.fHealth = 10.0f;
    x.fMaxHealth = 10.0f;
    x.xPhysics.uType = ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC;
    x.xPhysics.fElasticity = 0.2f;
    x.xPhysics.fFriction = 0.6f;
    LevelTest::ProcessEntity(0, uGUID, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(x));
    const Orvan_ServerEntity_PhysicalObject* pxCrate = Orvan_ServerEntity_PhysicalObject::FindEntity(uGUID);
    Orvan_Physics_Object* pxBody = pxCrate ? pxCrate->GetPhysicsObject() : nullptr;
    EXPECT_NE(pxBody, nullptr) << "crate " << uGUID;
    if (pxBody)
    {
        pxBody->SetCollisionObject(&UNIT_BOX);
        pxBody->WakeUp();
    }
    return pxBody;
}

// The entity tests' frame of play.
struct Entities : EntityTest::Fixture
{
    using EntityTest::Fixture::Frame;
};

// Frames of one physics step each; after each, rxAfter().
template <class F> void Play(int iFrames, F&& rxAfter)
{
    for (int i = 0; i < iFrames; ++i)
    {
        Orvan_Timers::s_fGameTime = 0.02f;
        Entities::Frame();
        Orvan_Physics_System::Update();
        rxAfter();
    }
}
inline void Play(int iFrames)
{
    Play(iFrames, [] {});
}
} // namespace CrateTest
