/*
 * Builds an NPC that collides as a sphere and feels no gravity, and gives it a death of its own,
 * with the orb drop done here.
 */
#include "game/npc/Dosk_ServerActor_Hollack.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/physics/Orvan_Physics_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerActor_Hollack::Dosk_ServerActor_Hollack(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
{
    SetClassification(CLASSIFICATION);
    if (m_pxPhysicsObject != nullptr)
    {
        m_pxPhysicsObject->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
        m_pxPhysicsObject->SetFeelsGravity(false);
    }
}

Dosk_ServerActor_Hollack* Dosk_ServerActor_Hollack::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_Hollack>(uGUID, rxRecord);
}

// Naming the physical object's version skips whatever the actor and NPC deaths add, including the
// NPC's own orb drop, so DropPowerOrb is called here; it drops nothing when the orb kind is 0.
void Dosk_ServerActor_Hollack::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_PhysicalObject::MakeDeadByMessage(pxDamage);
    // The blueprint's death flag marks a Hollack that leaves a power orb.
    if (CanDie())
        DropPowerOrb();
}
