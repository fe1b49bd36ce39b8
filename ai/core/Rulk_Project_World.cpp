/*
 * Holds the one pointer through which the AI reaches the game, and falls back to a default world
 * so that callers of Get need no null test. In that default all three ray tests run the same
 * static environment test, until a derived world overrides them. The actor's getters at the end
 * forward to its body.
 */
#include "ai/core/Rulk_Project_World.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_LOS.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Rulk_Project_World* Rulk_Project_World::s_pxInstalled = nullptr;

namespace
{
Rulk_Project_World s_xEmptyWorld;
} // namespace

// The pointer is read afresh at each call, so a reference kept across Install still names the
// earlier world.
Rulk_Project_World& Rulk_Project_World::Get() { return s_pxInstalled ? *s_pxInstalled : s_xEmptyWorld; }

// Takes no ownership: the world must stay alive while it is installed.
void Rulk_Project_World::Install(Rulk_Project_World* pxWorld) { s_pxInstalled = pxWorld; }

bool Rulk_Project_World::IsPlayerCharacter(u32 uCharacterType)
{
    // Type 5 falls between the two tests, so it is no player; nor is 0.
    return (uCharacterType >= 1 && uCharacterType <= 4) || uCharacterType == 6;
}

Orvan_LOS_OutputData* Rulk_Project_World::TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput) const
{
    return Orvan_LOS::TestAgainstEnvironment(pxInput);
}

Orvan_LOS_OutputData* Rulk_Project_World::TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput) const
{
    return Orvan_LOS::TestAgainstEnvironment(pxInput);
}

Orvan_LOS_OutputData* Rulk_Project_World::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(
    const Orvan_LOS_InputData* pxInput) const
{
    return Orvan_LOS::TestAgainstEnvironment(pxInput);
}

// The actor's conveniences.

u32 Rulk_Project_Actor::GetGUID() const { return GetBody().GetGUID(); }
u16 Rulk_Project_Actor::GetClassification() const { return GetBody().GetClassification(); }
Orvan_Vector_3 Rulk_Project_Actor::GetPosition() const { return GetBody().GetPosition(); }
Orvan_Matrix_3x3 Rulk_Project_Actor::GetOrientation() const { return GetBody().GetOrientation(); }
Orvan_Vector_3 Rulk_Project_Actor::GetVelocity() const { return GetBody().GetVelocity(); }
f32 Rulk_Project_Actor::GetHealth() const { return GetBody().GetHealth(); }
