/*
 * Connects numeric class ids with the functions that build the game's entities. Register hands the
 * engine two tables, one for server entities and one for client entities, whose rows pair an id
 * with a function that takes the GUID, the class id and the record being read. The player ids
 * share one common function, and MakeCharacter chooses the concrete character type for a class id.
 * Register has to run before the first of these entities is created from a record, since it is
 * what makes the tables known to the engine.
 */
#include "game/core/Dosk_EntityFactories.h"

#include <new>

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactories.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ClientEntity_PimmRing.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshanPort.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/characters/Dosk_ServerEntity_PimmRing.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/characters/Dosk_ServerEntity_Wibb.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_ServerEntity_CameraVolume.h"
#include "game/npc/Dosk_ServerActor_Bevvy.h"
#include "game/npc/Dosk_ServerActor_Bunny.h"
#include "game/npc/Dosk_ServerActor_Gorgan.h"
#include "game/npc/Dosk_ServerActor_Hollack.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/npc/Dosk_ServerActor_Parachute.h"
#include "game/npc/Dosk_ServerActor_Quillon.h"
#include "game/npc/Dosk_ServerActor_StubbornApe.h"
#include "game/npc/Dosk_ServerEntity_NPCSpawner.h"
#include "game/objects/Dosk_ClientEntity_Objective.h"
#include "game/objects/Dosk_ServerEntity_AdvancedLight.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "game/objects/Dosk_ServerEntity_DamageVolume.h"
#include "game/objects/Dosk_ServerEntity_DamagerObject.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"
#include "game/objects/Dosk_ServerEntity_DestructibleLight.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_GorganFlap.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"
#include "game/objects/Dosk_ServerEntity_Lift.h"
#include "game/objects/Dosk_ServerEntity_Objective.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"
#include "game/objects/Dosk_ServerEntity_SeeSaw.h"
#include "game/objects/Dosk_ServerEntity_Shover.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"
#include "game/objects/Dosk_ServerEntity_StateTrigger.h"
#include "game/objects/Dosk_ServerEntity_Trampoline.h"
#include "game/objects/Dosk_ServerEntity_TransitionTrigger.h"
#include "game/objects/Dosk_ServerEntity_Updraft.h"
#include "game/objects/Dosk_ServerEntity_UsableObject.h"
#include "game/objects/Dosk_ServerNode_GuardZone.h"
#include "game/objects/Dosk_ServerNode_OrientedNode.h"
#include "game/render/Dosk_ClientEntity_PFX_Effect.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using Row = Orvan_EntityFactories::Row;

// 0x8002, 0x8008, 0x800C, 0x800F, 0x801C and ids above 0x802A name nothing.
const Row s_axServer[] = {
    {7, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_PhysicsObject::CreateFromChunkBuffer>},
    {9, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_DestructibleLight::CreateFromChunkBuffer>},
    {17, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_AdvancedLight::CreateFromChunkBuffer>},
    {20, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_AdvancedVolumeTrigger::CreateFromChunkBuffer>},
    {21, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Lift::CreateFromChunkBuffer>},
    {22, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_DamageVolume::CreateFromChunkBuffer>},
    {51, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_CameraVolume::CreateFromChunkBuffer>},
    {54, &Orvan_EntityFactories::Call<&Dosk_ServerNode_OrientedNode::CreateFromChunkBuffer>},
    {0x801D, &Orvan_EntityFactories::Call<&Dosk_ServerNode_OrientedNode::CreateFromChunkBuffer>},
    {57, &Orvan_EntityFactories::Call<&Dosk_ServerNode_GuardZone::CreateFromChunkBuffer>},
    {0x801E, &Orvan_EntityFactories::Call<&Dosk_ServerNode_GuardZone::CreateFromChunkBuffer>},
    {0x8001, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Actor::CreateFromChunkBuffer>},
    {0x8003, &Orvan_EntityFactories::Call<&Dosk_ServerActor_NPC::CreateFromChunkBuffer>},
    {0x8004, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_UsableObject::CreateFromChunkBuffer>},
    {0x8005, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_PickupObject::CreateFromChunkBuffer>},
    {0x8006, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_DestructibleObject::CreateFromChunkBuffer>},
    {0x8007, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_StartPoint::CreateFromChunkBuffer>},
    {0x8009, [](u32 uGUID, u16 uClassId, Orvan_RecordCodec& r) { Dosk_ServerEntity_Player::CreateFromChunkBuffer(uGUID, uClassId, r); }},
    {0x800A, [](u32 uGUID, u16 uClassId, Orvan_RecordCodec& r) { Dosk_ServerEntity_Player::CreateFromChunkBuffer(uGUID, uClassId, r); }},
    {0x800B, [](u32 uGUID, u16 uClassId, Orvan_RecordCodec& r) { Dosk_ServerEntity_Player::CreateFromChunkBuffer(uGUID, uClassId, r); }},
    {0x800D, [](u32 uGUID, u16 uClassId, Orvan_RecordCodec& r) { Dosk_ServerEntity_Player::CreateFromChunkBuffer(uGUID, uClassId, r); }},
    {0x800E, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Shover::CreateFromChunkBuffer>},
    {0x8010, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Updraft::CreateFromChunkBuffer>},
    {0x8011, &Orvan_EntityFactories::Call<&Dosk_ServerActor_Bunny::CreateFromChunkBuffer>},
    {0x8012, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Trampoline::CreateFromChunkBuffer>},
    {0x8013, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Interactive::CreateFromChunkBuffer>},
    {0x8014, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_HandOfOshan::CreateFromChunkBuffer>},
    {0x8015, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Respawn::CreateFromChunkBuffer>},
    {0x8016, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_DeathVolume::CreateFromChunkBuffer>},
    {0x8017, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_NPCSpawner::CreateFromChunkBuffer>},
    {0x8018, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_HandOfOshanPort::CreateFromChunkBuffer>},
    {0x8019, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer>},
    {0x801A, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_InteractionTrigger::CreateFromChunkBuffer>},
    {0x801B, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_SeeSaw::CreateFromChunkBuffer>},
    {0x801F, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_DamagerObject::CreateFromChunkBuffer>},
    {0x8020, &Orvan_EntityFactories::Call<&Dosk_ServerActor_StubbornApe::CreateFromChunkBuffer>},
    {0x8021, &Orvan_EntityFactories::Call<&Dosk_ServerActor_Gorgan::CreateFromChunkBuffer>},
    {0x8022, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_Objective::CreateFromChunkBuffer>},
    {0x8023, &Orvan_EntityFactories::Call<&Dosk_ServerActor_Bevvy::CreateFromChunkBuffer>},
    {0x8024, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_TransitionTrigger::CreateFromChunkBuffer>},
    {0x8025, &Orvan_EntityFactories::Call<&Dosk_ServerActor_Hollack::CreateFromChunkBuffer>},
    {0x8026, &Orvan_EntityFactories::Call<&Dosk_ServerActor_Quillon::CreateFromChunkBuffer>},
    {0x8027, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_PimmRing::CreateFromChunkBuffer>},
    {0x8028, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_GorganFlap::CreateFromChunkBuffer>},
    {0x8029, &Orvan_EntityFactories::Call<&Dosk_ServerEntity_StateTrigger::CreateFromChunkBuffer>},
    {0x802A, &Orvan_EntityFactories::Call<&Dosk_ServerActor_Parachute::CreateFromChunkBuffer>},
};

// The client side has its own table, so an id can appear in both: 0x8027 stands for
// Dosk_ServerEntity_PimmRing in the server table and for Dosk_ClientEntity_PimmRing here, and 51
// and 0x8022 are paired in the same way. Id 33 has a row only here. The first two rows name the
// class itself as the template argument, while the last two name its CreateFromChunkBuffer, so the
// form of a new row depends on whether the class brings its own creation function.
const Row s_axClient[] = {
    {33, &Orvan_EntityFactories::CreatePending<Dosk_ClientEntity_PFX_Effect>},
    {51, &Orvan_EntityFactories::Create<Dosk_ClientEntity_CameraVolume>},
    {0x8022, &Orvan_EntityFactories::Call<&Dosk_ClientEntity_Objective::CreateFromChunkBuffer>},
    {0x8027, &Orvan_EntityFactories::Call<&Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer>},
};

// The characters whose server halves are built.
Dosk_ServerEntity_Player* MakeCharacter(unsigned int uGUID, unsigned short uClassId)
{
    // The choice rests on the class id alone, and only the GUID reaches the constructor, so the
    // type built here is what carries the id's meaning. Case values have to differ, so giving two
    // characters the same id stops the build. The new object is returned as a plain pointer and
    // nothing here keeps it, so it is the caller's to look after.
    switch (uClassId)
    {
    case Dosk_ServerEntity_Player::CLASS_PIMM:
        // The nothrow form gives null when memory runs out instead of throwing, here and in the
        // cases below, so a null result can mean a failed allocation as well as an unknown id.
        return new (std::nothrow) Dosk_ServerEntity_Pimm(uGUID);
    case Dosk_ServerEntity_Player::CLASS_DORB:
        return new (std::nothrow) Dosk_ServerEntity_Dorb(uGUID);
    case Dosk_ServerEntity_Player::CLASS_TRUNE:
        return new (std::nothrow) Dosk_ServerEntity_Trune(uGUID);
    case Dosk_ServerEntity_Player::CLASS_YELA:
        return new (std::nothrow) Dosk_ServerEntity_Yela(uGUID);
    // This id comes from the character's own class, while the four above are constants of
    // Dosk_ServerEntity_Player, so a search for the character ids has to look in both places.
    case Dosk_ServerEntity_Wibb::CLASS_ID:
        return new (std::nothrow) Dosk_ServerEntity_Wibb(uGUID);
    default:
        // An id without a case builds no plain Dosk_ServerEntity_Player in its place, so a new
        // character needs its own case above.
        return nullptr;
    }
}
} // namespace

void Dosk_EntityFactories::Register()
{
    // The hook is set before the tables are registered, so the player rows cannot be reached
    // through them while the pointer is still unset. MakeCharacter is local to this file, and this
    // pointer lets other code call it without including the character classes.
    Dosk_ServerEntity_Player::s_pfnMakeCharacter = &MakeCharacter;
    // The count comes from the array itself, so adding or removing a row needs no other change
    // here. The table is a static array and lasts for the whole program, so its address stays
    // valid after this call returns.
    Orvan_EntityFactories::Register(Orvan_EntityFactories::GAME, Orvan_EntityFactories::SERVER, s_axServer,
                                    std::size(s_axServer));
    // The CLIENT argument is what tells these rows from server rows with the same id, so side and
    // table belong together: this table under SERVER would offer client classes for server ids.
    Orvan_EntityFactories::Register(Orvan_EntityFactories::GAME, Orvan_EntityFactories::CLIENT, s_axClient,
                                    std::size(s_axClient));
}
