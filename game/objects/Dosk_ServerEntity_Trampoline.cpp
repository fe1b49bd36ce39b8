/*
 * Throws characters that touch the top of a trampoline, through messages sent to them rather than
 * by moving them here. Update walks the body's collision reports, picks the characters that are on
 * the top and not already rising, and hands each to Throw, which takes its speed from
 * LaunchVelocity and sends it with guaranteed delivery. The sound, bounce, target and flags in
 * m_xOwn come from the record and steer the throw. Up is smaller y throughout, so upward speeds
 * are negative.
 */
#include "game/objects/Dosk_ServerEntity_Trampoline.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <cmath>
#include <cstring>

// Objects of one source file are constructed in the order they are defined, so this one must stay
// above s_xList to exist before the list does.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Trampoline> Dosk_ServerEntity_Trampoline::s_xList(32);

namespace
{
constexpr u32 CHARACTER_TYPE_PIMM = 2;
constexpr float PIMM_GRAVITY_FACTOR = 3.0f;
constexpr u16 FIRST_PLAYER_CLASS = 0x8009;
constexpr u16 LAST_PLAYER_CLASS = 0x800D;
} // namespace

Dosk_ServerEntity_Trampoline::Dosk_ServerEntity_Trampoline(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicsObject(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Trampoline::~Dosk_ServerEntity_Trampoline() { s_xList.Remove(this); }

Dosk_ServerEntity_Trampoline* Dosk_ServerEntity_Trampoline::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_Trampoline* pxTrampoline = Orvan_EntityRecord::Create<Dosk_ServerEntity_Trampoline>(uGUID, rxRecord);
    // Update finds characters only through the body's collision reports, so reporting has to be on
    // for the trampoline to throw. Without a body there is nothing to set up, and Update skips its
    // search.
    if (pxTrampoline && pxTrampoline->m_pxPhysicsObject)
    {
        pxTrampoline->m_pxPhysicsObject->SetReportObjectCollisions(true);
        pxTrampoline->m_pxPhysicsObject->TeleportTo(pxTrampoline->GetPosition());
    }
    return pxTrampoline;
}

static void DescribeOwn(Orvan_RecordCodec& rxRecord, i32 iVersion, Dosk_ServerEntity_Trampoline::Own& o)
{
    rxRecord.U32(o.uBounceSound);
    // Version 0 holds a height alone, so x and z keep whatever the caller put in them.
    if (iVersion == 0)
        rxRecord.F32(o.xBounce.y);
    else
        rxRecord.Vector(o.xBounce);
    // A version 1 or 2 record ends before these; the target and flags then stay as passed in.
    if (iVersion >= 3)
        rxRecord.Vector(o.xTarget).U32(o.uFlags);
}

void Dosk_ServerEntity_Trampoline::DescribeTrampoline(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(rxRecord, r.xPhysicsObject);
    DescribeOwn(rxRecord, r.iVersion, r.xOwn);
}

void Dosk_ServerEntity_Trampoline::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicsObject::DescribeRecord(rxRecord);
    // Read into a copy, so a record that fails midway leaves m_xOwn unchanged.
    Own xOwn = m_xOwn;
    if (rxRecord.IsReading() && iVersion == 0)
        xOwn.xBounce = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    DescribeOwn(rxRecord, iVersion, xOwn);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_xOwn = xOwn;
    if (iVersion <= 1)
        SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, false);
}

Orvan_Vector_3 Dosk_ServerEntity_Trampoline::LaunchVelocity(const Own& o, const Orvan_Vector_3& P, float G)
{
    Orvan_Vector_3 v = o.xBounce;
    // Reaching height h under gravity G takes a speed of sqrt(2hG): a bounce of 5 under a G of 10
    // gives a v.y of -10. A product of zero or less gives no vertical speed instead of the root of
    // a negative number.
    const float fHeightTimesG = 2.0f * o.xBounce.y * G;
    v.y = fHeightTimesG > 0.0f ? -std::sqrt(fHeightTimesG) : 0.0f;
    // A body that does not fall cannot be aimed or timed: it keeps the bounce's distances.
    if (G == 0.0f)
        return v;
    if (o.uFlags & FLAG_AIM)
    {
        const Orvan_Vector_3& T = o.xTarget;
        // D is the square of the vertical speed at the target's height. With v.y -10 and G 10, a
        // target 5 higher gives 100 - 100 = 0, just reached at the peak. A target higher still
        // makes D negative, and x and z then stay the bare bounce values.
        const float D = v.y * v.y + 2.0f * G * (T.y - P.y);
        if (D >= 0.0f)
        {
            // The later crossing of the target's height, so the character comes down onto it: v.y
            // -10, G 10 and a level target give (10 + 10) / 10 = 2. With no launch speed and a
            // level target t is 0, which must not be divided by.
            const float t = (std::sqrt(D) - v.y) / G;
            if (t != 0.0f)
            {
                v.x = (T.x - P.x) / t;
                v.z = (T.z - P.z) / t;
            }
        }
    }
    else if (v.y != 0.0f)
    {
        // The time up and back down to the launch height: v.y -10 and G 10 give 2, so a bounce x
        // of 4 becomes a speed of 2.
        const float t = -2.0f * v.y / G;
        v.x = o.xBounce.x / t;
        v.z = o.xBounce.z / t;
    }
    return v;
}

void Dosk_ServerEntity_Trampoline::Update()
{
    const Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
    if (pxShape)
    {
        const Orvan_Vector_3 X = GetPosition();
        const Orvan_Matrix_3x3& M = GetOrientation();
        const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
        const Orvan_Vector_3 c = pxShape->GetBoxCentre();
        const Orvan_Vector_3 h(0.5f * (b.fMaxX - b.fMinX), 0.5f * (b.fMaxY - b.fMinY), 0.5f * (b.fMaxZ - b.fMinZ));
        const float fCentreY = X.y + M.m[3] * c.x + M.m[4] * c.y + M.m[5] * c.z;
        // The highest point of the rotated box: the orientation's y row, taken absolute, turns the
        // half sizes into a vertical reach, subtracted because up is smaller y.
        const float fTop = fCentreY - (std::fabs(M.m[3]) * h.x + std::fabs(M.m[4]) * h.y + std::fabs(M.m[5]) * h.z);
        for (const Orvan_Physics_ObjectCollisionReport* pxReport = pxBody->GetObjectCollisionReportList(); pxReport;
             pxReport = pxReport->GetNextReport())
        {
            const Dosk_ServerEntity_Actor* pxActor = Dosk_ServerEntity_Actor::s_xList.FindLive(pxReport->GetEntityGuid());
            // With the top at y 2.0, a character at 2.05 passes and one at 2.2, beside or under
            // the trampoline, does not. Written as a negated <= so that a NaN position is skipped
            // too.
            if (!pxActor || !(pxActor->GetPosition().y <= fTop + TOP_MARGIN))
                continue;
            const u32 uGUID = pxActor->GetGUID();
            const Dosk_ClientEntity_Player* pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(uGUID);
            // For a player the client entity's body is preferred; the server actor's body serves
            // when there is none.
            const Orvan_Physics_Object* pxMover =
                pxPlayer && pxPlayer->GetPhysicsObject() ? pxPlayer->GetPhysicsObject() : pxActor->GetPhysicsObject();
            // A character without a body to move is not thrown.
            if (!pxMover)
                continue;
            Orvan_Vector_3 xVelocity(0.0f, 0.0f, 0.0f), xAngular;
            if (pxMover->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR)
                pxMover->GetActorJumpVelocity(xVelocity);
            else
                pxMover->GetVelocities(xVelocity, xAngular);
            // A thrown character can still be touching on the next update; this keeps it from
            // being thrown again while it rises.
            if (xVelocity.y < 0.0f)
                continue;
            const Dosk_ServerEntity_Dorb* pxDorb = Dosk_ServerEntity_Dorb::s_xList.FindLive(uGUID);
            if (pxDorb && pxDorb->GetBallState() != DOSK_DORB_NORMAL)
                continue;
            Throw(*pxActor, *pxMover);
        }
    }
    Dosk_ServerEntity_PhysicsObject::Update();
}

void Dosk_ServerEntity_Trampoline::Throw(const Dosk_ServerEntity_Actor& rxActor, const Orvan_Physics_Object& rxBody)
{
    const u32 uTarget = rxActor.GetGUID();
    const bool bAim = (m_xOwn.uFlags & FLAG_AIM) != 0;
    SendMessagesForEvent(EVENT_BOUNCE);
    PlaySoundEventOnClients(m_xOwn.uBounceSound, nullptr);
    const float g = Orvan_Physics_System::GetGravityScalar();
    // The launch must use the gravity the character will fall with, or the height and the landing
    // point come out wrong.
    const float G = rxActor.GetCharacterType() == CHARACTER_TYPE_PIMM ? PIMM_GRAVITY_FACTOR * g
                                                                      : g * rxBody.GetGravityScale();
    const Orvan_Vector_3 v = LaunchVelocity(m_xOwn, rxActor.GetPosition(), G);
    if (Orvan_Message* pxImpulse = Orvan_Network::CreateMessage(MSG_IMPULSE, IMPULSE_BYTES, GetClassification(), nullptr))
    {
        u8* p = pxImpulse->GetData();
        Orvan_BE_WriteF32(p, v.x);
        Orvan_BE_WriteF32(p + 4, v.y);
        Orvan_BE_WriteF32(p + 8, v.z);
        Orvan_BE_WriteU32(p + 12, IMPULSE_ZERO_MOMENTUM | IMPULSE_LIMIT_LENGTH);
        pxImpulse->UseGuaranteedDelivery();
        Send(pxImpulse, uTarget);
    }
    if (!rxActor.IsDowned())
        if (Orvan_Message* pxStart =
                Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, FLUNG_BYTES, GetClassification(), nullptr))
        {
            u8* p = pxStart->GetData();
            // Bytes not written below go out as zero, including the target when the throw is not
            // aimed.
            std::memset(p, 0, FLUNG_BYTES);
            Orvan_BE_WriteU32(p + Dosk_Msg_Move_Start::OFFSET_HASH, MOVE_FLUNG);
            Orvan_BE_WriteU32(p + Dosk_Msg_Move_Start::OFFSET_START_FLAGS, Dosk_Msg_Move_Start::START_FLAG_FORCE);
            // The top bit tells whether the target at 40 to 51 counts; those three floats end
            // exactly at FLUNG_BYTES, 52.
            Orvan_BE_WriteU32(p + 36, (bAim ? 0x80000000u : 0u) | 0x40000000u);
            if (bAim)
            {
                Orvan_BE_WriteF32(p + 40, m_xOwn.xTarget.x);
                Orvan_BE_WriteF32(p + 44, m_xOwn.xTarget.y);
                Orvan_BE_WriteF32(p + 48, m_xOwn.xTarget.z);
            }
            pxStart->UseGuaranteedDelivery();
            Send(pxStart, uTarget);
        }
    const u16 uClass = rxActor.GetClassification();
    // Both ends of the range count; other characters are thrown without setting off the
    // interaction.
    if (uClass >= FIRST_PLAYER_CLASS && uClass <= LAST_PLAYER_CLASS)
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_TRAMPOLINE);
}
