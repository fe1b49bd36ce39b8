/*
 * Runs a boss whose three flaps have to be opened and destroyed in turn. A hit passed on by a flap
 * marks it as just opened; the update then moves a shared switch to it, and a player using and
 * leaving that switch destroys the flap, while running out of time closes it again. A timer then
 * makes the next flap targetable. Head, body and flap boxes follow markers or bones of the client
 * half, and are made once loading is done. The rest fires lasers, shoves what the boss touches and
 * tells its behaviour when animations and moves are over.
 */
#include "game/npc/Dosk_ServerActor_Gorgan.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/objects/Dosk_ClientEntity_GorganFlap.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_GorganFlap.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Row i serves flap i, the same index as in m_axFlaps, TILTS and the line and event arrays. The
// order matters, as flaps are opened and made targetable from the lowest index up.
const Dosk_ServerActor_Gorgan::FlapRow Dosk_ServerActor_Gorgan::s_xGorganFlapTable[NUM_FLAPS] = {
    {0x13FE72AC, 0x6E2937FD, 0xA9BD5643, {0.0f, -0.21f, 0.75f}},
    {0x13F752AA, 0xE352A6BF, 0xA9B63641, {0.0f, -0.21f, 0.25f}},
    {0x13F9E6E8, 0x8B990941, 0xA9B8CA7F, {0.0f, 0.0f, 0.5f}},
};
// Parking place for the switch and for destroyed flaps, which are moved here rather than deleted.
const Orvan_Vector_3 Dosk_ServerActor_Gorgan::xOutOfTheWay(0.0f, 1000.0f, 0.0f);
u32 Dosk_ServerActor_Gorgan::s_uEye = 0;

namespace
{
constexpr float TILTS[] = {1.2f, 2.25f, 1.5f};
constexpr float PI = 3.14159265358979323846f;
// Switch animations the client half plays.
constexpr u32 SWITCH_ANIMS[] = {0x105DE27C, 0x6FD85198};
constexpr u32 DAMAGE_FROM_FLAP = 9;
constexpr int HINT_CANT_DAMAGE = 22;
// Lines of the flap cycle: the buddies', then the announcer's by flap.
constexpr int LINE_HATCH_BUDDY = 14;
constexpr int LINE_WIRE_RIP = 84;
constexpr int LINE_OPEN[] = {17, 20, 21};
constexpr int LINE_CLOSE[] = {15, 18, -1};
constexpr int LINE_FIRST_DESTROYED_BY_SLINGSHOT = 16;
constexpr int LINE_SECOND_DESTROYED = 19;
constexpr int EVENT_DESTROYED[] = {10121, 10122, 10123};
const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

// Sends a message carrying the payload from the sender to the destination.
void SendPayload(u16 uType, const u8* pucPayload, u32 uBytes, u32 uDestination, u32 uSender)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uBytes, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    for (u32 i = 0; i < uBytes; ++i)
        pxMessage->GetData()[i] = pucPayload[i];
    pxMessage->uDestination = uDestination;
    pxMessage->uSender = uSender;
    Orvan_Network::Send(pxMessage, true, true);
}

// Unlike SendPayload, this hands the message straight to the receiver, so it has been handled when
// the call returns. The message is destroyed right after, so a handler must not keep the pointer.
void SendEmpty(Orvan_Entity_Server& rxTo, u16 uType, u32 uSender)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    pxMessage->uSender = uSender;
    pxMessage->uDestination = rxTo.GetGUID();
    rxTo.HandleMessage(pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
}

// Fills 16 bytes in big-endian order: x at 0, y at 4, z at 8 and the flags at 12. The buffer at p
// must have room for them.
void Impulse(const Orvan_Vector_3& v, u32 uFlags, u8* p)
{
    Orvan_BE_WriteF32(p, v.x);
    Orvan_BE_WriteF32(p + 4, v.y);
    Orvan_BE_WriteF32(p + 8, v.z);
    Orvan_BE_WriteU32(p + 12, uFlags);
}

void SetObjectIgnore(Orvan_Physics_Object* pxObject, bool bIgnore)
{
    if (pxObject != nullptr)
        pxObject->SetIgnore(bIgnore);
}
} // namespace

Dosk_ServerActor_Gorgan::Dosk_ServerActor_Gorgan(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
{
    SetClassification(CLASSIFICATION);
    SetCollisionShape(SHAPE);
    SetNPCFlag(NPC_HOLD_WEAPON, true);
}

Dosk_ServerActor_Gorgan::~Dosk_ServerActor_Gorgan()
{
    // The physics objects were given pointers to the boxes, so they go before the boxes are
    // deleted.
    Orvan_Physics_Object::Destroy(m_pxHeadObject);
    Orvan_Physics_Object::Destroy(m_pxBodyObject);
    ReleaseFlapRecords();
    delete m_pxHeadBox;
    delete m_pxBodyBox;
}

Dosk_ServerActor_Gorgan* Dosk_ServerActor_Gorgan::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_Gorgan>(uGUID, rxRecord);
}

void Dosk_ServerActor_Gorgan::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    u32 uVersion = SAVE_VERSION;
    if (rxRecord.IsReading())
    {
        // A first word below 1000 marks a record with no version of its own. It is only peeked at,
        // so the NPC part still finds it in place; nothing of the flaps, switch or attached object
        // is read then.
        uVersion = rxRecord.PeekU32();
        if (!rxRecord.Ok())
            return;
        if (uVersion < 1000)
        {
            Dosk_ServerActor_NPC::DescribeRecord(rxRecord);
            return;
        }
    }
    rxRecord.U32(uVersion);
    Dosk_ServerActor_NPC::DescribeRecord(rxRecord);
    // The three GUIDs pass through a local array because writing takes them from the live flap
    // records, while reading puts them in m_auLevelFlaps. PostLoadInitialise builds the records
    // from there, and a record that failed to read leaves the old level GUIDs in place.
    u32 auFlaps[NUM_FLAPS];
    for (u32 i = 0; i < NUM_FLAPS; ++i)
        auFlaps[i] = m_axFlaps[i].uGUID;
    for (u32& u : auFlaps)
        rxRecord.U32(u);
    rxRecord.U32(m_uSwitchGuid).U32(m_uAttachedGuid);
    // Eight bytes nobody reads; written too, so that a record reads back.
    if (uVersion >= 1001)
        rxRecord.Pad(8);
    if (rxRecord.IsReading() && rxRecord.Ok())
        for (u32 i = 0; i < NUM_FLAPS; ++i)
            m_auLevelFlaps[i] = auFlaps[i];
}

bool Dosk_ServerActor_Gorgan::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    if (pxMessage->uType == MSG_BILLBOARD)
    {
        if (pxMessage->HasData(4))
            m_uBillboardGuid = Orvan_BE_ReadU32(pxMessage->GetData());
        return true;
    }
    if (pxMessage->uType != Dosk_Msg_Damage::TYPE)
        return Dosk_ServerActor_NPC::HandleMessage(pxMessage);
    if (!pxMessage->HasData(Dosk_Msg_Damage::SIZE))
        return false;
    Dosk_Msg_Damage xDamage;
    xDamage.Read(pxMessage->GetData());
    if (xDamage.uType == DAMAGE_FROM_FLAP)
    {
        // With flap 0 destroyed and flaps 1 and 2 closed, a hit from flap 2 stops at flap 1 and
        // does nothing, while a hit from flap 1 opens it. UpdateFlap does the rest of the opening
        // at its next run. Flap hits end here and are not passed to the NPC handler.
        for (u32 i = 0; i < NUM_FLAPS; ++i)
        {
            if (m_axFlaps[i].iState != FLAP_CLOSED)
                continue;
            // Only the first closed flap opens, and only by its own hand.
            if (pxMessage->uSender == m_axFlaps[i].uGUID)
                if (Dosk_ServerEntity_GorganFlap* pxFlap = Dosk_ServerEntity_GorganFlap::FindEntity(m_axFlaps[i].uGUID))
                {
                    pxFlap->ChangeAnim(s_xGorganFlapTable[i].uOpenAnim, 0, 2, 2.0f, 0.0f, 1.0f);
                    m_axFlaps[i].iState = FLAP_JUST_OPENED;
                }
            break;
        }
        return true;
    }
    if (xDamage.uType == 0 || xDamage.uType == 1)
        if (const Dosk_ServerEntity_Player* pxBall = Dosk_ServerEntity_Player::s_xList.FindLive(xDamage.uAttacker);
            pxBall != nullptr && pxBall->GetClassification() == Dosk_ServerEntity_Player::CLASS_DORB && pxBall->IsActive())
            pxBall->PlayDialogueEvent(HINT_CANT_DAMAGE);
    return Dosk_ServerActor_NPC::HandleMessage(pxMessage);
}

// ---------------------------------------------------------------------------
// Set-up after loading

Orvan_Physics_Object* Dosk_ServerActor_Gorgan::MakeBoxObject(Orvan_Collision_Box* pxBox, u32 uEntity, u32 uProxy) const
{
    // A null box gives a null object, so a failed allocation can be passed straight in. The caller
    // keeps ownership of the box in either case.
    Orvan_Physics_Object* pxObject =
        pxBox != nullptr ? Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED) : nullptr;
    if (pxObject == nullptr)
        return nullptr;
    pxObject->SetAssociatedEntityGuid(uEntity);
    pxObject->SetCollisionObject(pxBox);
    pxObject->SetCollisionProxy(static_cast<Orvan_Physics_Object::COLLISION_PROXY>(uProxy));
    // Keeps the box from colliding with the boss's own physics object; -1 is passed when there is
    // none, so the main object has to exist first for this to work.
    pxObject->SetHandleToIgnore(m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetHandle() : -1);
    pxObject->SetCollisionGroups(COLLISION_GROUP);
    return pxObject;
}

void Dosk_ServerActor_Gorgan::CreateHeadAndBodyCollisionObjects()
{
    Orvan_Physics_Object::Destroy(m_pxHeadObject);
    Orvan_Physics_Object::Destroy(m_pxBodyObject);
    delete m_pxHeadBox;
    delete m_pxBodyBox;
    m_pxHeadBox = new (std::nothrow) Orvan_Collision_Box(-2.1f, 2.1f, -2.1f, 2.1f, -2.1f, 2.1f);
    m_pxBodyBox = new (std::nothrow) Orvan_Collision_Box(-1.6f, 1.6f, -1.6f, 1.6f, -1.6f, 1.6f);
    m_pxHeadObject = MakeBoxObject(m_pxHeadBox, GetGUID(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
    m_pxBodyObject = MakeBoxObject(m_pxBodyBox, GetGUID(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
}

bool Dosk_ServerActor_Gorgan::CreateCollisionObjectForFlap(u32 uGUID, u32 i)
{
    // The flap entity has to exist already. On failure nothing is stored in the record, which lets
    // PostLoadInitialise fall back to making a new set.
    if (Dosk_ServerEntity_GorganFlap::FindEntity(uGUID) == nullptr)
        return false;
    Orvan_Collision_Box* pxBox = new (std::nothrow) Orvan_Collision_Box(-1.0f, 1.0f, -0.2f, 0.1f, 0.0f, 1.4f);
    Orvan_Physics_Object* pxObject = MakeBoxObject(pxBox, uGUID, Orvan_Physics_Object::COLLISION_PROXY_BOX);
    if (pxObject == nullptr)
    {
        delete pxBox;
        return false;
    }
    // The box stays out of collisions until its flap's turn comes: PostLoadInitialise clears this
    // for flap 0 and SetNextFlapAsTargetable for the later ones.
    pxObject->SetIgnore(true);
    m_apxFlapBoxes[i] = pxBox;
    m_axFlaps[i] = {uGUID, pxObject, TILTS[i], FLAP_CLOSED, 0.0f};
    return true;
}

void Dosk_ServerActor_Gorgan::ReleaseFlapRecords()
{
    for (u32 i = 0; i < NUM_FLAPS; ++i)
    {
        Orvan_Physics_Object::Destroy(m_axFlaps[i].pxObject);
        delete m_apxFlapBoxes[i];
        m_apxFlapBoxes[i] = nullptr;
        m_axFlaps[i] = FlapRecord();
    }
}

void Dosk_ServerActor_Gorgan::CreateFlapsAndCollisionObjects()
{
    // A set that failed part way leaves nothing behind it.
    ReleaseFlapRecords();
    for (u32 i = 0; i < NUM_FLAPS; ++i)
    {
        Dosk_ServerEntity_GorganFlap* pxFlap = Dosk_ServerEntity_GorganFlap::Create();
        if (pxFlap == nullptr)
            continue;
        pxFlap->SetSkinHash(s_xGorganFlapTable[i].uShape);
        pxFlap->SetPhysicalObjectFlags(pxFlap->GetPhysicalObjectFlags());
        pxFlap->ResetCollisionObject();
        pxFlap->LinkToParent(GetGUID(), s_xGorganFlapTable[i].uMarker, true);
        if (Orvan_Physics_Object* pxOwn = pxFlap->GetPhysicsObject())
            pxOwn->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_BOX);
        pxFlap->SetNoCollisionsFlag(true);
        CreateCollisionObjectForFlap(pxFlap->GetGUID(), i);
        m_auLevelFlaps[i] = pxFlap->GetGUID();
    }
}

void Dosk_ServerActor_Gorgan::SetUpSwitch()
{
    Dosk_ServerEntity_Interactive* pxSwitch = Dosk_ServerEntity_Interactive::FindEntity(m_uSwitchGuid);
    if (pxSwitch == nullptr)
    {
        pxSwitch = Dosk_ServerEntity_Interactive::Create();
        if (pxSwitch == nullptr)
            return;
        m_uSwitchGuid = pxSwitch->GetGUID();
    }
    pxSwitch->SetSkinHash(SWITCH_SHAPE);
    pxSwitch->SetPhysicalObjectFlags(pxSwitch->GetPhysicalObjectFlags());
    pxSwitch->ResetCollisionObject();
    // Parked and without collisions until a flap opens; UpdateFlap brings it to the flap and
    // activates it.
    pxSwitch->TeleportTo(xOutOfTheWay, pxSwitch->GetOrientation(), true);
    pxSwitch->SetNoCollisionsFlag(true);
    pxSwitch->SetPhysicalObjectFlags(pxSwitch->GetPhysicalObjectFlags() | 0x40);
    Dosk_ServerEntity_Interactive::InteractivePart& rxPart = pxSwitch->GetInteractivePart();
    rxPart.uTriggerSound = SWITCH_ANIMS[0];
    rxPart.uFinishSound = SWITCH_ANIMS[1];
}

void Dosk_ServerActor_Gorgan::PostLoadInitialise()
{
    Dosk_ServerActor_NPC::PostLoadInitialise();

    // An object that is found live and still has a parent is left as it is. A new one, or one that
    // has lost its parent, is dressed and linked to the boss again.
    Dosk_ServerEntity_PhysicsObject* pxAttached = Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uAttachedGuid);
    const bool bNew = pxAttached == nullptr;
    if (bNew)
    {
        pxAttached = Dosk_ServerEntity_PhysicsObject::Create();
        m_uAttachedGuid = pxAttached != nullptr ? pxAttached->GetGUID() : 999;
    }
    if (pxAttached != nullptr && (bNew || pxAttached->GetParentGUID() == NO_PARENT))
    {
        pxAttached->SetSkinHash(ATTACHED_SHAPE);
        pxAttached->SetPhysicalObjectFlags(pxAttached->GetPhysicalObjectFlags());
        pxAttached->ResetCollisionObject();
        pxAttached->LinkToParent(GetGUID(), ATTACHED_MARKER, true);
        if (Orvan_Physics_Object* pxBody = pxAttached->GetPhysicsObject())
            pxBody->SetCollisionGroups(COLLISION_GROUP);
    }

    CreateHeadAndBodyCollisionObjects();

    // All or nothing: with level GUIDs of 500, 999 and 502, flap 0 gets its box, the 999 ends the
    // loop, and CreateFlapsAndCollisionObjects releases that box and makes three new flaps.
    bool bFromLevel = true;
    for (u32 i = 0; i < NUM_FLAPS && bFromLevel; ++i)
        bFromLevel = m_auLevelFlaps[i] != 999 && CreateCollisionObjectForFlap(m_auLevelFlaps[i], i);
    if (!bFromLevel)
        CreateFlapsAndCollisionObjects();

    // Flap 0 is targetable from the start; the others wait for the retarget timer.
    if (Dosk_ServerEntity_GorganFlap* pxFirst = Dosk_ServerEntity_GorganFlap::FindEntity(m_axFlaps[0].uGUID))
    {
        pxFirst->MakeClientUpdateMessage();
        SendEmpty(*pxFirst, MSG_ACTIVATE, GetGUID());
        SetObjectIgnore(m_axFlaps[0].pxObject, false);
    }

    SetUpSwitch();

    SetPhysicsObjectAxisConstraint(1);
    if (m_pxPhysicsObject != nullptr)
    {
        m_pxPhysicsObject->SetActorDontPushActors(false);
        m_pxPhysicsObject->SetReportObjectCollisions(true);
        m_pxPhysicsObject->SetInvMass(0.01f);
        m_pxPhysicsObject->SetCollisionGroups(COLLISION_GROUP);
    }
}

// ---------------------------------------------------------------------------
// The flap cycle

int Dosk_ServerActor_Gorgan::GetKilledFlapCount() const
{
    int iCount = 0;
    for (const FlapRecord& x : m_axFlaps)
        iCount += x.iState == FLAP_DESTROYED ? 1 : 0;
    return iCount;
}

void Dosk_ServerActor_Gorgan::SetNextFlapAsTargetable()
{
    // Activates just the first flap that is not destroyed and stops the timer with -1, as Update
    // counts up from any value of zero or more and would otherwise call this each frame.
    for (u32 i = 0; i < NUM_FLAPS; ++i)
    {
        if (m_axFlaps[i].iState == FLAP_DESTROYED)
            continue;
        if (Dosk_ServerEntity_GorganFlap* pxFlap = Dosk_ServerEntity_GorganFlap::FindEntity(m_axFlaps[i].uGUID))
            SendEmpty(*pxFlap, MSG_ACTIVATE, GetGUID());
        SetObjectIgnore(m_axFlaps[i].pxObject, false);
        m_fRetargetTimer = -1.0f;
        return;
    }
}

void Dosk_ServerActor_Gorgan::MoveSwitchIntoPosition(Dosk_ServerEntity_Interactive* pxSwitch, u32 i) const
{
    Orvan_Vector_3 xAt;
    Orvan_Matrix_3x3 xOrientation;
    // Called on each update while a flap is open, since the marker moves with the boss. When the
    // marker cannot be found, the switch stays where it was last put.
    if (pxSwitch == nullptr || !GetClientMarker(s_xGorganFlapTable[i].uMarker, xAt, &xOrientation))
        return;
    pxSwitch->TeleportTo(xAt, xOrientation, true);
    Dosk_ServerEntity_Interactive::InteractivePart& rxPart = pxSwitch->GetInteractivePart();
    rxPart.xUseOffset = s_xGorganFlapTable[i].xUseOffset;
    rxPart.fHeadingOffset = PI;
    rxPart.fUseRadius = 1.0f;
    rxPart.fHeadingTolerance = 0.7853982f;
}

void Dosk_ServerActor_Gorgan::ForcePlayerAwayFromFlap(u32 i) const
{
    const Dosk_ClientEntity_GorganFlap* pxFlap = Dosk_ClientEntity_GorganFlap::FindEntity(m_axFlaps[i].uGUID);
    if (pxFlap == nullptr)
        return;
    const Orvan_Vector_3 xFlap = pxFlap->GetCurrentPosition();
    const Orvan_Matrix_3x3 m = GetOrientation();
    u8 aucImpulse[IMPULSE_BYTES];
    // Elements 2 and 8 are the x and z of the boss's forward direction, so the push is towards its
    // rear. Facing along z, with those at 0 and 1, it comes to (0, -8, -5).
    Impulse(Orvan_Vector_3(-5.0f * m.m[2], -8.0f, -5.0f * m.m[8]), IMPULSE_ZERO_MOMENTUM, aucImpulse);
    Dosk_ServerEntity_Player::s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
        const Orvan_Vector_3 d = p->GetPosition() - xFlap;
        // Offsets are taken from the flap: (1, -1, 1) is about 1.73 long and gets the push, while
        // (0, 0.5, 0) is near enough but outside the height band.
        if (d.y >= -1.5f && d.y <= 0.25f && d.Length() <= 2.5f)
            SendPayload(MSG_IMPULSE, aucImpulse, IMPULSE_BYTES, p->GetGUID(), p->GetGUID());
    });
}

void Dosk_ServerActor_Gorgan::FlapDestroyed(u32 i)
{
    SendMessagesForEvent(EVENT_DESTROYED[i]);
    if (i == 1)
        PlayAnnouncedDialogueEvent(static_cast<u32>(LINE_SECOND_DESTROYED));
    if (i != 0)
        return;
    const Dosk_ServerEntity_Player* pxSlingshot = nullptr;
    const Dosk_ServerEntity_Player* pxBall = nullptr;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
        if (!p->IsActive())
            return;
        if (p->GetClassification() == Dosk_ServerEntity_Player::CLASS_PIMM && pxSlingshot == nullptr)
            pxSlingshot = p;
        else if (p->GetClassification() == Dosk_ServerEntity_Player::CLASS_DORB && pxBall == nullptr)
            pxBall = p;
    });
    // The line is played when the CLASS_PIMM player is strictly nearer to the switch than the
    // CLASS_DORB one, or when there is no active CLASS_DORB player. Distance is what decides, as
    // GetUser had already gone back to 999 when the release was seen.
    if (pxSlingshot != nullptr)
    {
        const Dosk_ServerEntity_Interactive* pxSwitch = Dosk_ServerEntity_Interactive::FindEntity(m_uSwitchGuid);
        const Orvan_Vector_3 xSwitch = pxSwitch != nullptr ? pxSwitch->GetPosition() : GetPosition();
        if (pxBall == nullptr || (pxSlingshot->GetPosition() - xSwitch).LengthSquared() <
                                     (pxBall->GetPosition() - xSwitch).LengthSquared())
            PlayAnnouncedDialogueEvent(static_cast<u32>(LINE_FIRST_DESTROYED_BY_SLINGSHOT));
    }
    s_xBuddies.ForEach([](Dosk_ServerActor_NPC* p) {
        if (p->IsActive())
            p->PlayDialogueEvent(LINE_WIRE_RIP);
    });
}

void Dosk_ServerActor_Gorgan::UpdateFlap(u32 i, float fDt)
{
    FlapRecord& rxFlap = m_axFlaps[i];
    // The box follows bone 0 of the client flap with the flap's fixed tilt added. If any link of
    // this chain is missing, it keeps its last place and the state machine below still runs.
    if (rxFlap.pxObject != nullptr)
        if (const Dosk_ClientEntity_GorganFlap* pxClient = Dosk_ClientEntity_GorganFlap::FindEntity(rxFlap.uGUID))
            if (const Orvan_Animation* pxModel = pxClient->GetShapeInstance().GetAnimation())
            {
                Orvan_Vector_3 xBone;
                Orvan_Matrix_3x3 xBoneOrientation;
                if (pxModel->GetBoneLocation(0, &xBone, &xBoneOrientation, true))
                {
                    Orvan_Matrix_3x3 xTilt;
                    Orvan_Euler_3(rxFlap.fTilt, 0.0f, 0.0f).ToMatrix(xTilt);
                    rxFlap.pxObject->TeleportTo(xBone);
                    rxFlap.pxObject->SetOrientation(xBoneOrientation * xTilt);
                }
            }
    Dosk_ServerEntity_Interactive* pxSwitch = Dosk_ServerEntity_Interactive::FindEntity(m_uSwitchGuid);
    Dosk_ServerEntity_GorganFlap* pxServerFlap = Dosk_ServerEntity_GorganFlap::FindEntity(rxFlap.uGUID);
    switch (rxFlap.iState)
    {
    // Lasts a single update: HandleMessage sets this state, and the timer, switch and lines are
    // set up here once. m_iFlapOpenState is 1 while open, 0 after closing, 2 after a loss with
    // flaps left and 3 after the last.
    case FLAP_JUST_OPENED:
        m_iFlapOpenState = 1;
        m_iSwitchUseState = SWITCH_WAITING;
        rxFlap.fTimer = FLAP_OPEN_TIME;
        rxFlap.iState = FLAP_OPEN;
        if (pxSwitch != nullptr)
        {
            MoveSwitchIntoPosition(pxSwitch, i);
            pxSwitch->SetActive(true);
        }
        // The flag is set only when an active buddy has spoken, so with none around the line is
        // kept for the next time flap 0 opens.
        if (i == 0 && !m_bHatchLinePlayed)
            s_xBuddies.ForEach([this](Dosk_ServerActor_NPC* p) {
                if (!p->IsActive())
                    return;
                p->PlayDialogueEvent(LINE_HATCH_BUDDY);
                m_bHatchLinePlayed = true;
            });
        PlayAnnouncedDialogueEvent(static_cast<u32>(LINE_OPEN[i]));
        break;
    case FLAP_OPEN:
    {
        rxFlap.fTimer -= fDt;
        bool bDestroyed = false;
        if (pxSwitch != nullptr)
        {
            MoveSwitchIntoPosition(pxSwitch, i);
            // Destruction takes three steps over separate updates: a user appears, the user is
            // gone, and the update after that destroys the flap. The timer is refilled when a user
            // appears and on each update of use, so the flap cannot time out under someone's
            // hands.
            switch (m_iSwitchUseState)
            {
            case SWITCH_WAITING:
                if (pxSwitch->GetUser() != 999)
                {
                    m_iSwitchUseState = SWITCH_IN_USE;
                    rxFlap.fTimer = FLAP_OPEN_TIME;
                }
                break;
            case SWITCH_IN_USE:
                rxFlap.fTimer = FLAP_OPEN_TIME;
                if (pxSwitch->GetUser() == 999)
                    m_iSwitchUseState = SWITCH_RELEASED;
                break;
            default:
                m_iSwitchUseState = SWITCH_WAITING;
                bDestroyed = true;
                // Below zero, so that the test after the switch falls through to the closing steps
                // in this same update.
                rxFlap.fTimer = -1.0f;
                FlapDestroyed(i);
                break;
            }
        }
        if (rxFlap.fTimer > 0.0f)
            break;
        rxFlap.fTimer = 0.0f;
        if (pxServerFlap != nullptr)
            pxServerFlap->ChangeAnim(0, 0, 2, 2.0f, 0.0f, 1.0f);
        // Closed to collisions while the flap swings shut; FLAP_CLOSING opens it to them again at
        // the end.
        SetObjectIgnore(rxFlap.pxObject, true);
        if (pxSwitch != nullptr)
        {
            pxSwitch->TeleportTo(xOutOfTheWay, pxSwitch->GetOrientation(), true);
            pxSwitch->SetActive(false);
        }
        // Timed out: the flap goes through FLAP_CLOSING back to FLAP_CLOSED, where HandleMessage
        // accepts a hit again.
        if (!bDestroyed)
        {
            rxFlap.iState = FLAP_CLOSING;
            rxFlap.fTimer = FLAP_CLOSING_TIME;
            ForcePlayerAwayFromFlap(i);
            if (Dosk_ClientEntity_GorganFlap* pxClient = Dosk_ClientEntity_GorganFlap::FindEntity(rxFlap.uGUID))
                pxClient->SetTargetable(false);
            break;
        }
        if (pxServerFlap != nullptr)
        {
            pxServerFlap->UnlinkFromParent();
            pxServerFlap->TeleportTo(xOutOfTheWay, pxServerFlap->GetOrientation(), true);
            SendEmpty(*pxServerFlap, MSG_DEACTIVATE, GetGUID());
        }
        SetObjectIgnore(rxFlap.pxObject, true);
        // Zero starts the timer that leads to SetNextFlapAsTargetable. After flap 2 none is left,
        // so the timer stays at rest.
        if (i < NUM_FLAPS - 1)
        {
            m_iFlapOpenState = 2;
            m_fRetargetTimer = 0.0f;
        }
        else
            m_iFlapOpenState = 3;
        rxFlap.iState = FLAP_DESTROYED;
        Orvan_Vector_3 xAt;
        Orvan_Matrix_3x3 xOrientation;
        if (GetClientMarker(s_xGorganFlapTable[i].uMarker, xAt, &xOrientation))
            Orvan_PFX_Entity_Effect::Create(xAt, xOrientation, FLAP_DESTROYED_EFFECT, nullptr, 15);
        break;
    }
    case FLAP_CLOSING:
        // m_iFlapOpenState serves as a latch here: the first closing update finds 1, sets 0 and
        // plays the line, and the later ones skip it.
        if (m_iFlapOpenState != 0)
        {
            m_iFlapOpenState = 0;
            if (LINE_CLOSE[i] >= 0)
                PlayAnnouncedDialogueEvent(static_cast<u32>(LINE_CLOSE[i]));
        }
        rxFlap.fTimer -= fDt;
        if (rxFlap.fTimer <= 0.0f)
        {
            rxFlap.fTimer = 0.0f;
            rxFlap.iState = FLAP_CLOSED;
            SetObjectIgnore(rxFlap.pxObject, false);
        }
        break;
    default:
        break;
    }
}

void Dosk_ServerActor_Gorgan::Update()
{
    const float fDt = Orvan_Timers::s_fGameTime;
    if (m_fRetargetTimer >= 0.0f)
    {
        m_fRetargetTimer += fDt;
        if (m_fRetargetTimer >= RETARGET_TIME)
            SetNextFlapAsTargetable();
    }
    Orvan_Vector_3 xAt;
    if (m_pxHeadObject != nullptr && GetClientMarker(HEAD_MARKER, xAt))
        m_pxHeadObject->TeleportTo(xAt);
    if (m_pxBodyObject != nullptr && GetClientMarker(BODY_MARKER, xAt))
        m_pxBodyObject->TeleportTo(xAt);
    // Contacts are dealt with once per period rather than each frame, so a lasting contact brings
    // one shove per period.
    m_fCollisionReportCountdown -= fDt;
    if (m_fCollisionReportCountdown <= 0.0f)
    {
        m_fCollisionReportCountdown = COLLISION_REPORT_PERIOD;
        CheckCollisiontReport();
    }
    for (u32 i = 0; i < NUM_FLAPS; ++i)
        UpdateFlap(i, fDt);
    Dosk_ServerActor_NPC::Update();
}

// ---------------------------------------------------------------------------
// Attacks

void Dosk_ServerActor_Gorgan::FireLaser(const Orvan_Vector_3& xTarget)
{
    // The counter moves before the marker test, so an eye with no marker costs one shot and the
    // next call tries the other.
    ++s_uEye;
    Orvan_Vector_3 xEye;
    if (!GetClientMarker(EYE_MARKERS[s_uEye & 1u], xEye))
        return;
    const float u1 = Orvan_Random::s_xSharedGenerator.GetFloat01();
    const float u2 = Orvan_Random::s_xSharedGenerator.GetFloat01();
    // Scatters the aim up to 2 units either way in x and z: a random 0 gives -2, 0.5 gives 0 and 1
    // gives +2.
    const Orvan_Vector_3 xAim = xTarget + Orvan_Vector_3(-2.0f + 4.0f * u2, 0.0f, -2.0f + 4.0f * u1);
    Orvan_Vector_3 xDirection = xAim - xEye;
    // Taken off before normalising, so the tilt fades with range: about 1.7 degrees at 10 units
    // level distance and half that at 20.
    xDirection.y -= 0.3f;
    const float fLength = xDirection.Length();
    if (fLength > 0.0f)
        xDirection = xDirection * (1.0f / fLength);
    if (SendProjectileRequest(LASER_KIND, xEye, xDirection, LASER_SPEED,
                              m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage))
        PlaySoundEventOnClients(LASER_SOUND, &xEye);
}

void Dosk_ServerActor_Gorgan::CheckCollisiontReport() const
{
    if (m_pxPhysicsObject == nullptr)
        return;
    const Orvan_Matrix_3x3 m = GetOrientation();
    const Orvan_Vector_3 xHere = GetPosition();
    for (const Orvan_Physics_ObjectCollisionReport* pxReport = m_pxPhysicsObject->GetObjectCollisionReportList();
         pxReport != nullptr; pxReport = pxReport->GetNextReport())
    {
        const u32 uOther = pxReport->GetEntityGuid();
        // Destructibles get the request whether or not m_bShoversOn is set; that flag only governs
        // actors.
        if (Dosk_ServerEntity_DestructibleObject::s_xList.FindLive(uOther) != nullptr)
        {
            u8 aucRequest[DAMAGE_REQUEST_BYTES];
            Orvan_BE_WriteF32(aucRequest, 999.0f);
            Orvan_BE_WriteU32(aucRequest + 4, 10);
            Orvan_BE_WriteU32(aucRequest + 8, 0);
            SendPayload(MSG_DAMAGE_REQUEST, aucRequest, DAMAGE_REQUEST_BYTES, uOther, GetGUID());
            continue;
        }
        const Dosk_ServerEntity_Actor* pxActor = m_bShoversOn ? Dosk_ServerEntity_Actor::s_xList.FindLive(uOther) : nullptr;
        if (pxActor == nullptr)
            continue;
        Orvan_Vector_3 xForward(m.m[2], 0.0f, m.m[8]);
        if (const float f = xForward.Length(); f > 0.0f)
            xForward = xForward * (1.0f / f);
        Orvan_Vector_3 xTo = pxActor->GetPosition() - xHere;
        xTo.y = 0.0f;
        if (const float f = xTo.Length(); f > 0.0f)
            xTo = xTo * (1.0f / f);
        // The push follows the boss's heading, turned by half a turn for an actor behind it.
        // Facing along z the heading is 0: an actor ahead gets (0, -6, 15), one behind gets about
        // (0, -6, -15).
        float fHeading = (m.m[2] == 0.0f && m.m[8] == 0.0f) ? 0.0f : std::atan2(m.m[2], m.m[8]);
        if (xTo.Dot(xForward) < 0.0f)
            fHeading += PI;
        const Orvan_Vector_3 v(15.0f * std::sin(fHeading), -6.0f, 15.0f * std::cos(fHeading));
        u8 aucImpulse[IMPULSE_BYTES];
        // The impulse is scaled by frame time while the move below gets the full vector: at 0.02
        // seconds the 15 becomes 0.3.
        Impulse(v * Orvan_Timers::s_fGameTime, 0, aucImpulse);
        SendPayload(MSG_IMPULSE, aucImpulse, IMPULSE_BYTES, uOther, GetGUID());
        u8 aucStart[36] = {};
        Dosk_Msg_Move_Start::Write(aucStart, MOVE_HEAVY_FLINCH, false, true, &v);
        SendPayload(MSG_MOVE_START, aucStart, sizeof(aucStart), uOther, GetGUID());
    }
}

// ---------------------------------------------------------------------------
// What the behaviour asks of the client half

bool Dosk_ServerActor_Gorgan::HasAnimationFinished(u32 uHash) const
{
    const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    const Orvan_Animation* pxModel = pxClient != nullptr ? pxClient->GetAnimation() : nullptr;
    const Orvan_AnimationController_Animation* pxController =
        pxModel != nullptr ? pxModel->GetControllerAnimationFromHash(uHash) : nullptr;
    // Not found counts as finished, so that a behaviour waiting on it cannot be held up by a
    // missing client half or animation.
    return pxController == nullptr || pxController->IsFinished();
}

bool Dosk_ServerActor_Gorgan::HasUseAnimMoveFinished() const
{
    const Dosk_Movement_System* pxMoves = GetMovementSystem();
    const Dosk_Move* pxMove = pxMoves != nullptr ? pxMoves->GetCurrentMove() : nullptr;
    // Having no current move also counts as finished, for the same reason as above.
    return pxMove == nullptr || pxMove->HasFinished();
}
