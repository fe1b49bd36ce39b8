/*
 * Carries an actor's state from a server entity to a client entity as a fixed, big-endian block.
 * FillIn_Actor gathers the state and Write lays it out; on the other side Read restores the fields
 * and Extract_Actor applies them. Yes-or-no states travel as bits of uPacked, the others as fields
 * of their own. Write and Read must agree on every offset, and a bit set while filling in has an
 * effect only if Extract_Actor tests it.
 */
#include "game/actors/Dosk_Actor_Message.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The block is 140 bytes long, and p must have room for all of them. The physical object has the
// first 72 bytes, and the animation sequence has 24, from 96 to 119. Should either grow, the
// offsets after it must move here and in Read.
void Dosk_Message_Actor_ClientUpdate::Write(u8* p) const
{
    xPhysicalObject.Write(p);
    Orvan_BE_WriteU32(p + 72, uPacked);
    Orvan_BE_WriteU32(p + 76, uBlueprintHash);
    Orvan_BE_WriteU32(p + 80, uAnimRequests);
    Orvan_BE_WriteI32(p + 84, iDialogueNameIndex);
    Orvan_BE_WriteF32(p + 88, fInitialHealth);
    Orvan_BE_WriteU32(p + 92, uSkinHash);
    xAnimSequence.Write(p + 96);
    Orvan_BE_WriteU32(p + 120, uAllegiance);
    Orvan_BE_WriteU32(p + 124, uCharacterType);
    Orvan_BE_WriteU32(p + 128, uBBType);
    Orvan_BE_WriteU32(p + 132, uUseTargetGuid);
    Orvan_BE_WriteF32(p + 136, fDamageAccumulator);
}

// Mirrors Write offset for offset. No length is passed, so the caller must make sure that p has
// 140 readable bytes.
void Dosk_Message_Actor_ClientUpdate::Read(const u8* p)
{
    xPhysicalObject.Read(p);
    uPacked = Orvan_BE_ReadU32(p + 72);
    uBlueprintHash = Orvan_BE_ReadU32(p + 76);
    uAnimRequests = Orvan_BE_ReadU32(p + 80);
    iDialogueNameIndex = Orvan_BE_ReadI32(p + 84);
    fInitialHealth = Orvan_BE_ReadF32(p + 88);
    uSkinHash = Orvan_BE_ReadU32(p + 92);
    xAnimSequence.Read(p + 96);
    uAllegiance = Orvan_BE_ReadU32(p + 120);
    uCharacterType = Orvan_BE_ReadU32(p + 124);
    uBBType = Orvan_BE_ReadU32(p + 128);
    uUseTargetGuid = Orvan_BE_ReadU32(p + 132);
    fDamageAccumulator = Orvan_BE_ReadF32(p + 136);
}

void Dosk_Message_Actor_ClientUpdate::Extract_Actor(Dosk_ClientEntity_Actor* pxActor, float fTime) const
{
    if (pxActor == nullptr)
        return;
    typedef Dosk_ClientEntity_Actor A;
    xPhysicalObject.Extract_PhysicalObject(pxActor, fTime);
    // Each flag is passed on with its bit's value, set or not, so an update can turn a state off
    // as well as on.
    pxActor->SetActorFlags(A::FLAG_SERVER_REQUEST_31, (uPacked & BIT_REQUEST_31) != 0);
    pxActor->RequestPunch((uPacked & BIT_PUNCH) != 0);
    pxActor->SetActorFlags(A::FLAG_CAN_DIE, (uPacked & BIT_CAN_DIE) != 0);
    pxActor->SetActorFlags(A::FLAG_SERVER_REQUEST_29, (uPacked & BIT_REQUEST_29) != 0);
    pxActor->SetActorFlags(A::FLAG_IN_MOB, (uPacked & BIT_IN_MOB) != 0);
    pxActor->SetActorFlags(A::FLAG_MOBABLE, (uPacked & BIT_MOBABLE) != 0);
    pxActor->SetActorFlags(A::FLAG_DOWNED, (uPacked & BIT_DOWNED) != 0);
    pxActor->m_uCodeAnimFlags = uAnimRequests;
    pxActor->SetSkin(uSkinHash);
    // A hash of zero means no blueprint was sent. A hash equal to the actor's own is skipped, so
    // repeated updates don't initialise the actor again.
    if (uBlueprintHash != 0 && uBlueprintHash != pxActor->m_uBlueprintHash)
        pxActor->InitialiseFromBlueprint(uBlueprintHash);
    // Set after the blueprint step, so the health from the message stands whatever the
    // initialisation put there. The fields that follow depend on the same order.
    pxActor->m_fInitialHealth = fInitialHealth;
    pxActor->HandleGamesceneAnimSequenceData(xAnimSequence);
    pxActor->m_eAllegiance = uAllegiance;
    pxActor->m_eCharacterType = uCharacterType;
    pxActor->SetBBType(uBBType);
    pxActor->m_uUseTargetGuid = uUseTargetGuid;
    pxActor->m_fDamageAccumulator = fDamageAccumulator;
    pxActor->SetCurrentDialogueNameIndex(iDialogueNameIndex);
    pxActor->SetTargetable((uPacked & BIT_TARGETABLE) != 0);
}

// Overwrites the whole message from the actor, so one object can be filled again and again. With a
// null actor the fields keep their old values.
void Dosk_Message_Actor_ClientUpdate::FillIn_Actor(const Dosk_ServerEntity_Actor* pxActor)
{
    if (pxActor == nullptr)
        return;
    typedef Dosk_ServerEntity_Actor S;
    xPhysicalObject.FillIn_PhysicalObject(pxActor);
    const u32 uActor = pxActor->GetActorFlags();
    const u32 uState = pxActor->GetStateFlags();
    // Pairs each message bit with the actor or state flag it comes from. The two sides number
    // their flags separately, so the flag words can't simply be copied across.
    const struct
    {
        u32 uBit;
        bool bOn;
    } axBits[] = {
        {BIT_REQUEST_31, (uActor & S::ACTOR_REQUEST_31) != 0}, {BIT_PUNCH, (uActor & S::ACTOR_PUNCH) != 0},
        {BIT_CAN_DIE, (uState & S::STATE_CAN_DIE) != 0},      {BIT_REQUEST_29, (uActor & S::ACTOR_REQUEST_28) != 0},
        {BIT_IN_MOB, (uState & S::STATE_IN_MOB) != 0},        {BIT_MOBABLE, (uState & S::STATE_MOBABLE) != 0},
        {BIT_DOWNED, (uActor & S::ACTOR_DOWNED) != 0},        {BIT_ACTIVE, (uState & S::STATE_ACTIVE) != 0},
    };
    // The bits are only ever OR-ed in, so without this reset a refilled message would keep those
    // of the previous actor. The targetable bit, added further down, relies on it too.
    uPacked = 0;
    for (const auto& x : axBits)
        if (x.bOn)
            uPacked |= x.uBit;
    uBlueprintHash = pxActor->GetBlueprintHash();
    uAnimRequests = 0;
    fInitialHealth = pxActor->GetInitialHealth();
    uSkinHash = pxActor->GetSkinHash();
    xAnimSequence = pxActor->GetAnimSequence();
    uAllegiance = pxActor->GetAllegiance();
    uCharacterType = pxActor->GetCharacterType();
    uBBType = pxActor->m_eBBType;
    uUseTargetGuid = pxActor->GetUseTargetGuid();
    fDamageAccumulator = pxActor->GetDamageAccumulator();
    iDialogueNameIndex = pxActor->GetDialogueNameIndex();
    if (pxActor->GetIsTargetable())
        uPacked |= BIT_TARGETABLE;
    // The animation flags come from the brain; an actor without one sends the zero set above.
    if (const Rulk_Project_Brain* pxBrain = pxActor->GetBrain())
        uAnimRequests = pxBrain->GetCodeAnimFlags();
}
