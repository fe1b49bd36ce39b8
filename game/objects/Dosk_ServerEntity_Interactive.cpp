/*
 * Runs an object that a player character can use from a set spot and heading. CanUse decides
 * whether an actor qualifies. Use then sends that actor a move message, remembers it as the user
 * and asks the object to deactivate. Later trigger and finish messages lead to OnTrigger and
 * OnFinished, which send level events chosen by the remembered user's character. Both also leave a
 * flag that the next client update turns into a sound and clears.
 */
#include "game/objects/Dosk_ServerEntity_Interactive.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Interactive> Dosk_ServerEntity_Interactive::s_xList(32);

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr float MIN_USER_HEALTH = 0.01f;
constexpr unsigned int RUN_TIME_GROUPS = 1;
constexpr unsigned int RUN_TIME_COLLIDES_WITH = 31;
} // namespace

// fmod leaves a value between -TWO_PI and TWO_PI, so one correction is enough to land between -PI
// and PI. For example 4.0 becomes 4.0 - 6.283 = -2.283, and PI itself becomes -PI.
float Dosk_ServerEntity_Interactive::Wrap(float a)
{
    a = std::fmod(a, TWO_PI);
    if (a < -PI)
        a += TWO_PI;
    else if (a >= PI)
        a -= TWO_PI;
    return a;
}

Dosk_ServerEntity_Interactive::Dosk_ServerEntity_Interactive(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_UsableObject(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Interactive::~Dosk_ServerEntity_Interactive() { s_xList.Remove(this); }

Dosk_ServerEntity_Interactive* Dosk_ServerEntity_Interactive::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_Interactive>(uGUID, rxRecord);
}

Dosk_ServerEntity_Interactive* Dosk_ServerEntity_Interactive::Create()
{
    Dosk_ServerEntity_Interactive* pxObject = new (std::nothrow) Dosk_ServerEntity_Interactive(NO_PARENT);
    if (!pxObject)
        return nullptr;
    Orvan_Physics_Object* pxBody = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // Without a body the object is still returned, just with no physics attached. The groups are
    // set before the body is handed over and the collision object reset.
    if (pxBody)
    {
        pxBody->SetCollisionGroups(RUN_TIME_GROUPS);
        pxBody->SetCollisionGroupsToCollideWith(RUN_TIME_COLLIDES_WITH);
        pxObject->SetPhysicsObject(pxBody);
        pxObject->ResetCollisionObject();
    }
    pxObject->MakeClientUpdateMessage();
    return pxObject;
}

Dosk_ServerEntity_Interactive* Dosk_ServerEntity_Interactive::FindEntity(unsigned int uGUID)
{
    return uGUID == NO_PARENT ? nullptr : s_xList.FindLive(uGUID);
}

void Dosk_ServerEntity_Interactive::DescribeInteractivePart(Orvan_RecordCodec& c, i32 iVersion, InteractivePart& r)
{
    c.U32(r.uTriggerSound).U32(r.uFinishSound);
    // Records before version 1 end after the two sounds, so the other fields keep the values they
    // came in with.
    if (iVersion < 1)
        return;
    c.U32(r.uAllowed);
    for (u32 i = 0; i < NUM_CHARACTERS; ++i)
    {
        // Version 1 records hold this word too, but its value is dropped. It still has to be read
        // through a local, or the trigger animation and the fields after it would be taken from
        // the wrong place.
        u32 uInteraction = r.auInteractionAnims[i];
        c.U32(uInteraction).U32(r.auTriggerAnims[i]);
        if (!c.IsReading() || iVersion >= 2)
            r.auInteractionAnims[i] = uInteraction;
    }
    c.U32(r.uActivationAnim).U32(r.uUser).U32(r.uFlags);
    c.Vector(r.xUseOffset);
    c.F32(r.fHeadingOffset).F32(r.fUseRadius).F32(r.fHeadingTolerance);
}

void Dosk_ServerEntity_Interactive::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Dosk_ServerEntity_UsableObject::DescribeRecord(c);
    // Works on a copy so that a read that fails partway leaves the current part untouched. Writing
    // uses the same path and stops before the copy is stored back.
    InteractivePart x = m_xPart;
    DescribeInteractivePart(c, iVersion, x);
    if (!c.IsReading() || !c.Ok())
        return;
    m_xPart = x;
    // An object with no skin has nothing to show, so its body, if it has one, is set to be
    // ignored.
    if (GetSkinHash() == 0 && m_pxPhysicsObject)
        m_pxPhysicsObject->SetIgnore(true);
}

bool Dosk_ServerEntity_Interactive::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == MSG_USE_FINISHED)
    {
        OnFinished();
        return true;
    }
    // The trigger message is consumed here. The usable object's share of the work still happens,
    // because OnTrigger calls the base version.
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_Activatable::MSG_TRIGGER)
    {
        OnTrigger();
        return true;
    }
    return Dosk_ServerEntity_UsableObject::HandleMessage(pxMessage);
}

Orvan_Vector_3 Dosk_ServerEntity_Interactive::GetUsePoint() const
{
    // The offset is in the object's own frame, so the use point turns and moves with the object.
    return GetOrientation() * m_xPart.xUseOffset + GetPosition();
}

float Dosk_ServerEntity_Interactive::GetUseHeading() const
{
    return Wrap(GetOrientation().Heading() + m_xPart.fHeadingOffset);
}

// Three tests must pass: the actor is within the radius of the use point, faces the use heading,
// and has the object's position lying in that direction. The last is skipped with
// FLAG_NO_DIRECTION_TEST. Values exactly on a limit pass.
bool Dosk_ServerEntity_Interactive::IsInUseArea(const Dosk_ServerEntity_Actor* pxActor) const
{
    if (!pxActor)
        return false;
    const Orvan_Vector_3& xActor = pxActor->GetPosition();
    if ((GetUsePoint() - xActor).LengthSquared() > m_xPart.fUseRadius * m_xPart.fUseRadius)
        return false;
    const float fTarget = GetUseHeading();
    // The difference is wrapped because headings jump at PI. A target of 3.0 and an actor at -3.0
    // differ by 6.0, which wraps to -0.283, so a tolerance of 0.3 accepts them.
    if (std::fabs(Wrap(fTarget - pxActor->GetOrientation().Heading())) > m_xPart.fHeadingTolerance)
        return false;
    if (m_xPart.uFlags & FLAG_NO_DIRECTION_TEST)
        return true;
    const Orvan_Vector_3 d = GetPosition() - xActor;
    // An actor exactly at the object's position has no direction to it, so there is nothing to
    // test.
    if (d.LengthSquared() <= 0.0f)
        return true;
    // atan2(x, z) measures from the z axis towards x: an object straight along +x gives PI / 2.
    return std::fabs(Wrap(fTarget - std::atan2(d.x, d.z))) <= m_xPart.fHeadingTolerance;
}

// The hint is written only when the character is the reason for refusal, so the caller has to give
// it a starting value. Earlier refusals, such as an inactive object or an actor out of place,
// leave it alone.
bool Dosk_ServerEntity_Interactive::CanUse(const Dosk_ServerEntity_Actor* pxActor, unsigned int* puHint) const
{
    if (!IsActive() || !pxActor || !IsInUseArea(pxActor))
        return false;
    if (GetUsableObjectType() == 1 && !(Dosk_PlayerUpgrades::GetAllFlags() & UPGRADE_TYPE_1))
        return false;
    const u16 uClass = pxActor->GetClassification();
    if (uClass < FIRST_CHARACTER_CLASS || uClass >= FIRST_CHARACTER_CLASS + NUM_CHARACTERS)
        return false;
    if (!(m_xPart.uAllowed & (1u << (uClass - FIRST_CHARACTER_CLASS))))
    {
        // The hint is the lowest allowed character, counted from 1. With uAllowed = 6, bits 1 and
        // 2 are set and the hint becomes 2.
        if (puHint)
            for (u32 i = 0; i < NUM_CHARACTERS; ++i)
                if (m_xPart.uAllowed & (1u << i))
                {
                    *puHint = i + 1;
                    break;
                }
        return false;
    }
    const Dosk_ClientEntity_Player* pxClient = Dosk_ClientEntity_Player::s_xList.FindLive(pxActor->GetGUID());
    // The remaining tests read the client half of the player. Without one they are skipped and the
    // use is allowed.
    if (!pxClient)
        return true;
    if (const auto* pxPhysical = dynamic_cast<const Orvan_ClientEntity_PhysicalObject*>(pxClient))
        if (!(pxPhysical->GetHealth() >= MIN_USER_HEALTH))
            return false;
    // CLASS_WIBB is exempt from the test for being able to use moves; the health and ground tests
    // still apply to it.
    if (uClass != CLASS_WIBB)
        if (const auto* pxClientActor = dynamic_cast<const Dosk_ClientEntity_Actor*>(pxClient))
            if (!pxClientActor->CanCurrentlyUseMoves())
                return false;
    if (m_xPart.uFlags & FLAG_ON_GROUND)
    {
        const Orvan_Physics_Object* pxBody = pxClient->GetPhysicsObject();
        if (!pxBody || !pxBody->IsSupported())
            return false;
    }
    return true;
}

void Dosk_ServerEntity_Interactive::Use(Dosk_ServerEntity_Actor* pxActor)
{
    if (!pxActor)
        return;
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_MOVE_START, MOVE_START_BYTES, GetClassification(), nullptr))
    {
        if (pxMessage->HasData(MOVE_START_BYTES))
        {
            u8* p = pxMessage->GetData();
            Orvan_BE_WriteU32(p + 4, MOVE_USE);
            Orvan_BE_WriteU32(p + 8, 0x80000000u);
            Orvan_BE_WriteU32(p + 36, m_uGUID);
            Orvan_BE_WriteU32(p + 40, (m_xPart.uFlags & FLAG_ABORT_FINISHES) ? 1 : 0);
            pxMessage->uDestination = pxActor->GetGUID();
            pxMessage->uSender = m_uGUID;
            pxMessage->UseGuaranteedDelivery();
            Orvan_Network::Send(pxMessage, true, true);
        }
        else
            Orvan_Network::DestroyMessage(pxMessage);
    }
    // OnTrigger and OnFinished look the character up from this GUID, so it has to stay set until
    // the use has finished.
    m_xPart.uUser = pxActor->GetGUID();
    // CanUse refuses an inactive object, so deactivating keeps further users away.
    SendToSelf(Orvan_ServerEntity_Activatable::MSG_DEACTIVATE);
}

// Callers check for a zero hash first, as zero stands for no animation in the part's fields.
void Dosk_ServerEntity_Interactive::RequestAnimation(u32 uHash)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_ANIMATION, ANIMATION_BYTES, GetClassification(), nullptr);
    if (!pxMessage)
        return;
    if (!pxMessage->HasData(ANIMATION_BYTES))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uHash);
    Orvan_BE_WriteU32(p + 4, 0);
    Orvan_BE_WriteU32(p + 8, 2);
    Orvan_BE_WriteF32(p + 12, 0.2f);
    Orvan_BE_WriteF32(p + 16, 0.0f);
    Orvan_BE_WriteF32(p + 20, 1.0f);
    Send(pxMessage, m_uGUID);
}

// Gives the user's character counted from 0, or -1 when there is no user, the player is no longer
// live, or its class is outside the character range.
int Dosk_ServerEntity_Interactive::UserCharacter() const
{
    const Dosk_ServerEntity_Player* pxUser = Dosk_ServerEntity_Player::s_xList.FindLive(m_xPart.uUser);
    if (!pxUser || m_xPart.uUser == NO_PARENT)
        return -1;
    const u16 uClass = pxUser->GetClassification();
    if (uClass < FIRST_CHARACTER_CLASS || uClass >= FIRST_CHARACTER_CLASS + NUM_CHARACTERS)
        return -1;
    return uClass - FIRST_CHARACTER_CLASS;
}

void Dosk_ServerEntity_Interactive::OnActivation()
{
    Dosk_ServerEntity_UsableObject::OnActivation();
    if (m_xPart.uActivationAnim)
        RequestAnimation(m_xPart.uActivationAnim);
}

void Dosk_ServerEntity_Interactive::OnTrigger()
{
    m_xPart.uFlags |= FLAG_TRIGGERED;
    Dosk_ServerEntity_UsableObject::OnTrigger();
    const int iCharacter = UserCharacter();
    if (iCharacter < 0)
        return;
    // Events for neighbouring characters are two apart, so character 2 sends EVENT_TRIGGERED_BY +
    // 4. A trigger without a known user stops before this and sends no character event.
    SendMessagesForEvent(EVENT_TRIGGERED_BY + 2 * iCharacter);
    if (m_xPart.auTriggerAnims[iCharacter])
        RequestAnimation(m_xPart.auTriggerAnims[iCharacter]);
}

void Dosk_ServerEntity_Interactive::OnFinished()
{
    m_xPart.uFlags |= FLAG_FINISHED;
    SendMessagesForEvent(EVENT_FINISHED);
    const int iCharacter = UserCharacter();
    if (iCharacter >= 0)
        SendMessagesForEvent(EVENT_FINISHED_BY + 2 * iCharacter);
    // Cleared last, because UserCharacter above still needs the GUID to pick the character's
    // event.
    m_xPart.uUser = NO_PARENT;
}

void Dosk_ServerEntity_Interactive::MakeClientUpdateMessage()
{
    u8 a[UPDATE_SIZE] = {};
    FillUsableUpdate(a);
    Orvan_BE_WriteU32(a + 84, (m_xPart.uFlags & FLAG_TRIGGERED) ? m_xPart.uTriggerSound : 0);
    Orvan_BE_WriteU32(a + 88, (m_xPart.uFlags & FLAG_FINISHED) ? m_xPart.uFinishSound : 0);
    // Each character takes four bytes from offset 92, and the use point starts at 112. That leaves
    // room for (112 - 92) / 4 = 5 characters; more would be overwritten by the position.
    for (u32 i = 0; i < NUM_CHARACTERS; ++i)
        Orvan_BE_WriteU32(a + 92 + 4 * i, m_xPart.auInteractionAnims[i]);
    const Orvan_Vector_3 xUse = GetUsePoint();
    Orvan_BE_WriteF32(a + 112, xUse.x);
    Orvan_BE_WriteF32(a + 116, xUse.y);
    Orvan_BE_WriteF32(a + 120, xUse.z);
    Orvan_BE_WriteF32(a + 124, GetUseHeading());
    // Clearing after the sounds are written puts each sound in one update only; later updates
    // carry 0 until the flag is set again. The other flags are kept.
    m_xPart.uFlags &= ~(FLAG_TRIGGERED | FLAG_FINISHED);
    SendPhysicsUpdate(a, UPDATE_SIZE);
}
