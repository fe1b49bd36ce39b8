/*
 * Server half of a flying boss that shoots from markers on its model. The constructor sets up the
 * model and a body without gravity; after that its answers come from the brain, whose capability
 * flags decide between the ranged weapon's values and a default, and whose top behaviour supplies
 * the target. Damage is turned into the hash of a flinch move, or 0 for none.
 */
#include "game/npc/Dosk_ServerActor_Bevvy.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "ai/game/Rulk_Project_Behaviour_Bevvy.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/objects/Dosk_Damage_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 BEHAVIOUR_GAMESCENE = 5;
} // namespace

Dosk_ServerActor_Bevvy::Dosk_ServerActor_Bevvy(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_Boss(uGUID)
{
    SetClassification(CLASSIFICATION);
    SetSkinHash(MODEL);
    SetPhysicsObjectAxisConstraint(0);
    // The boss can exist without a physics object, so gravity is switched off only when there is
    // one.
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetFeelsGravity(false);
    SetNPCFlag(NPC_HOLD_WEAPON, true);
}

Dosk_ServerActor_Bevvy* Dosk_ServerActor_Bevvy::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_Bevvy>(uGUID, rxRecord);
}

// Without a brain this is false, so callers fall back to DEFAULT_DAMAGE.
bool Dosk_ServerActor_Bevvy::HasRangedWeapon() const
{
    return m_pxBrain != nullptr && (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_RANGED) != 0;
}

// The hashes returned must stay equal to those of the hover and fly damage moves, or no such move
// would match.
u32 Dosk_ServerActor_Bevvy::ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage)
{
    if (pxDamage == nullptr)
        return 0;
    if (pxDamage->uType == 11)
        return GetCurrentBehaviourType() == static_cast<int>(BEHAVIOUR_GAMESCENE) ? MOVE_FLY_MEDIUM : MOVE_HOVER_MEDIUM;
    return pxDamage->uType == 1 ? MOVE_HOVER_HEAVY : 0;
}

void Dosk_ServerActor_Bevvy::Fire(const Orvan_Vector_3& xTarget, u32 uMarkerHash)
{
    FireFromMarker(PROJECTILE_KIND, xTarget, uMarkerHash, PROJECTILE_SPEED,
                   HasRangedWeapon() ? m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage : DEFAULT_DAMAGE);
}

bool Dosk_ServerActor_Bevvy::IsTargettingAnActor() const
{
    // The cast gives null when another kind of behaviour is on top, which counts as having no
    // target.
    const auto* pxBehaviour =
        m_pxBrain != nullptr ? dynamic_cast<const Rulk_Project_Behaviour_Bevvy*>(m_pxBrain->GetTopBehaviour()) : nullptr;
    return pxBehaviour != nullptr && Dosk_ServerEntity_Actor::s_xList.FindLive(pxBehaviour->GetTargetGUID()) != nullptr;
}

float Dosk_ServerActor_Bevvy::GetFireDamageRate() const
{
    return HasRangedWeapon() ? m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fInterval : DEFAULT_DAMAGE;
}
