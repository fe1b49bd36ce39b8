/*
 * A boss that adds only its classification and its ranged attack; Fire hands a fixed projectile
 * kind and speed to the shared marker-firing code.
 */
#include "game/npc/Dosk_ServerActor_Quillon.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerActor_Quillon::Dosk_ServerActor_Quillon(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_Boss(uGUID)
{
    SetClassification(CLASSIFICATION);
}

Dosk_ServerActor_Quillon* Dosk_ServerActor_Quillon::CreateFromChunkBuffer(unsigned int uGUID,
                                                                          Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_Quillon>(uGUID, rxRecord);
}

void Dosk_ServerActor_Quillon::Fire(const Orvan_Vector_3& xTarget, u32 uMarkerHash)
{
    // The damage is read from the NPC state's ranged weapon slot at the moment of firing, so a
    // change to that slot affects the next quill.
    FireFromMarker(PROJECTILE_KIND, xTarget, uMarkerHash, PROJECTILE_SPEED,
                   m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage);
}
