// The game's factories of level entities, asked before the engine's table:
// game classes, and the game's subclasses in place of some engine classes.
#include "engine/entity/Orvan_Chunk_Entity.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ClientEntity_PimmRing.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshanPort.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"
#include "game/characters/Dosk_ServerEntity_PimmRing.h"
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

// Creates the server entity for one level record: the class id picks the factory, which gets the
// GUID and the codec. A result of 1 means the id was taken here; what the factory did is not
// looked at. A result of 0 means that no factory ran and B was not used, so the record can still
// be offered to the engine's table.
int Orvan_Chunk_Entity::Project_Process(Orvan_RecordCodec& B) const
{
    const u32 uGUID = GetGUID();
    switch (GetClassId())
    {
    // The ids below 0x8000 in this switch are engine classes that the game replaces. A record of
    // class 7 becomes a Dosk_ServerEntity_PhysicsObject, and the 1 returned tells the caller that
    // the engine need not create its own.
    case 7:
        Dosk_ServerEntity_PhysicsObject::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 9:
        Dosk_ServerEntity_DestructibleLight::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 17:
        Dosk_ServerEntity_AdvancedLight::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 20:
        Dosk_ServerEntity_AdvancedVolumeTrigger::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 21:
        Dosk_ServerEntity_Lift::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 22:
        Dosk_ServerEntity_DamageVolume::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // Class 51 also has a case in Project_ProcessClientEntities, so this one id stands for a
    // server half and a client half. A change of id has to be made in both switches.
    case 51:
        Dosk_ServerEntity_CameraVolume::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // An engine id and a game id lead to the same class. The call passes only the GUID and the
    // codec, so it does not tell the factory which of the two ids the record had.
    case 54:
    case 0x801D:
        Dosk_ServerNode_OrientedNode::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // Paired in the same way as 54 and 0x801D: either id gives a guard zone node, and the id is
    // not passed on.
    case 57:
    case 0x801E:
        Dosk_ServerNode_GuardZone::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // From here on the ids are the game's own and have bit 0x8000 set, which keeps them apart from
    // the small engine ids: 0x8007 is a start point here, while plain 7 is the physics object
    // above.
    case 0x8001:
        Dosk_ServerEntity_Actor::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8003:
        Dosk_ServerActor_NPC::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8004:
        Dosk_ServerEntity_UsableObject::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8005:
        Dosk_ServerEntity_PickupObject::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8006:
        Dosk_ServerEntity_DestructibleObject::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8007:
        Dosk_ServerEntity_StartPoint::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // Four ids share the player class, so this call alone in the switch passes the class id as
    // well; without it the factory could not tell 0x8009 from 0x800D by its arguments. The ids are
    // listed one by one because 0x800C lies between them and is not a player.
    case 0x8009:
    case 0x800A:
    case 0x800B:
    case 0x800D:
        Dosk_ServerEntity_Player::CreateFromChunkBuffer(uGUID, GetClassId(), B);
        return 1;
    case 0x800E:
        Dosk_ServerEntity_Shover::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8010:
        Dosk_ServerEntity_Updraft::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8011:
        Dosk_ServerActor_Bunny::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8012:
        Dosk_ServerEntity_Trampoline::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8013:
        Dosk_ServerEntity_Interactive::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8014:
        Dosk_ServerEntity_HandOfOshan::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8015:
        Dosk_ServerEntity_Respawn::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8016:
        Dosk_ServerEntity_DeathVolume::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8017:
        Dosk_ServerEntity_NPCSpawner::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8018:
        Dosk_ServerEntity_HandOfOshanPort::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8019:
        Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x801A:
        Dosk_ServerEntity_InteractionTrigger::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x801B:
        Dosk_ServerEntity_SeeSaw::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x801F:
        Dosk_ServerEntity_DamagerObject::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8020:
        Dosk_ServerActor_StubbornApe::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8021:
        Dosk_ServerActor_Gorgan::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // The client half of this class is made under the same id in Project_ProcessClientEntities.
    case 0x8022:
        Dosk_ServerEntity_Objective::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8023:
        Dosk_ServerActor_Bevvy::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8024:
        Dosk_ServerEntity_TransitionTrigger::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8025:
        Dosk_ServerActor_Hollack::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8026:
        Dosk_ServerActor_Quillon::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // This class has a client half too, made under the same id in the client switch below.
    case 0x8027:
        Dosk_ServerEntity_PimmRing::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8028:
        Dosk_ServerEntity_GorganFlap::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8029:
        Dosk_ServerEntity_StateTrigger::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x802A:
        Dosk_ServerActor_Parachute::CreateFromChunkBuffer(uGUID, B);
        return 1;
    // Adding a case for an engine id takes that class away from the engine, and removing one, such
    // as 7, hands it back. A new game class needs its case above, or its records end here with
    // nothing created.
    default:
        // 0x8002, 0x8008, 0x800C, 0x800F, 0x801C and ids above 0x802A name
        // nothing; other engine ids are the engine's.
        return 0;
    }
}

// The client counterpart of Project_Process, with the same meaning of 1 and 0. It takes four ids
// only, so 0 does not mean that the id is unknown to the game: 0x8003 is created by the server
// switch and still gives 0 here.
int Orvan_Chunk_Entity::Project_ProcessClientEntities(Orvan_RecordCodec& B) const
{
    const u32 uGUID = GetGUID();
    switch (GetClassId())
    {
    // Class 33 has no case in the server switch, so the game replaces its client half alone. It
    // goes through CreatePending where class 51 below uses Create; the two are separate paths of
    // Orvan_EntityRecord and should not be swapped for the sake of uniformity.
    case 33:
        Orvan_EntityRecord::CreatePending<Dosk_ClientEntity_PFX_Effect>(uGUID, B);
        return 1;
    case 51:
        Orvan_EntityRecord::Create<Dosk_ClientEntity_CameraVolume>(uGUID, B);
        return 1;
    // This id and 0x8027 use the class's own factory instead of the record templates above, as the
    // server cases do.
    case 0x8022:
        Dosk_ClientEntity_Objective::CreateFromChunkBuffer(uGUID, B);
        return 1;
    case 0x8027:
        Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(uGUID, B);
        return 1;
    default:
        return 0;
    }
}
