/*
 * Finds the characters that overlap a turned box and pushes them. While the active flag is set,
 * Update works out one push vector from the shover's heading, filters the actor list by exemption,
 * distance and box overlap, and hands each actor that is left to Shove. Shove sends an impulse,
 * raises an event and then may start a hit reaction, giving up at the first condition that rules
 * one out. The settings sit in m_xOwn, which records load and switch messages alter.
 */
#include "game/objects/Dosk_ServerEntity_Shover.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

#include <cmath>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Shover> Dosk_ServerEntity_Shover::s_xList(4);

namespace
{
// Half the length of the box's diagonal.
float Radius(const Orvan_Bounding_Box& b)
{
    // The default box, 1 on each side, gives 0.5 * sqrt(3), about 0.87.
    const float x = b.fMaxX - b.fMinX, y = b.fMaxY - b.fMinY, z = b.fMaxZ - b.fMinZ;
    return 0.5f * std::sqrt(x * x + y * y + z * z);
}

// A running move that no push may interrupt.
bool KeepsRunningMove(u32 uHash, bool bFlungToo)
{
    // bFlungToo is set for the light push, so a character already being flung does not start the
    // flung move again, while a heavy flinch may still cut into it.
    return uHash == Dosk_ClientEntity_Actor::MOVE_KNOCKDOWN_LAND ||
           uHash == Dosk_ClientEntity_Actor::MOVE_KNOCKDOWN_DAZED ||
           uHash == Dosk_ServerEntity_Shover::MOVE_KNOCKDOWN_GET_UP ||
           uHash == Dosk_ClientEntity_Actor::MOVE_HEAVY_FLINCH || (bFlungToo && uHash == Dosk_ServerEntity_Shover::MOVE_FLUNG);
}
} // namespace

Dosk_ServerEntity_Shover::Dosk_ServerEntity_Shover(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
{
    // The body is ignored by collision because Update makes its own overlap test against the
    // actors.
    SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC));
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetIgnore(true);
    SetNeverUpdateClient();
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Shover::~Dosk_ServerEntity_Shover() { s_xList.Remove(this); }

Dosk_ServerEntity_Shover* Dosk_ServerEntity_Shover::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_Shover>(uGUID, rxRecord);
}

static void DescribeOwn(Orvan_RecordCodec& rxRecord, i32 iVersion, Dosk_ServerEntity_Shover::Own& o)
{
    // With any other version nothing is read or written here, so o keeps what the caller put in
    // it.
    if (iVersion != 0 && iVersion != 1)
        return;
    rxRecord.U32(o.uFlags).Box(o.xVolume).F32(o.fPushSpeed).F32(o.fLiftSpeed).F32(o.fPushAngle);
    if (iVersion >= 1)
        rxRecord.U32(o.uExemptGUID);
}

void Dosk_ServerEntity_Shover::DescribeShover(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(rxRecord, r.xObject);
    DescribeOwn(rxRecord, r.iVersion, r.xOwn);
}

void Dosk_ServerEntity_Shover::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    // Working on a copy keeps the current settings when the read fails, and keeps the current
    // exempt GUID when a version 0 record does not carry one.
    Own xOwn = m_xOwn;
    DescribeOwn(rxRecord, iVersion, xOwn);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_xOwn = xOwn;
}

bool Dosk_ServerEntity_Shover::HandleMessage(const Orvan_Message* pxMessage)
{
    // The switch messages change FLAG_ACTIVE directly in the flag word, which Update tests on its
    // next run.
    if (HandleSwitchMessage(pxMessage, m_xOwn.uFlags, FLAG_ACTIVE))
        return true;
    return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_Shover::Update()
{
    if (IsActive())
    {
        const float fRadius = Radius(m_xOwn.xVolume);
        // Squared, so that the distance test needs no root. The reach is the box's full diagonal:
        // for the default box 1.73, giving a limit of 3.
        const float fCoarse = (2.0f * fRadius) * (2.0f * fRadius);
        const Orvan_Vector_3 xPosition = GetPosition();
        const Orvan_Matrix_3x3& xOrientation = GetOrientation();
        const Orvan_OBB xBox(m_xOwn.xVolume, Orvan_AVector3(xPosition), Orvan_AMatrix3x3(xOrientation));
        const float a = xOrientation.Heading() + m_xOwn.fPushAngle;
        // Sine goes to x and cosine to z, so heading 0 with the default settings gives (0, -5,
        // 10). Negative y is up.
        const Orvan_Vector_3 xPush(m_xOwn.fPushSpeed * std::sin(a), -m_xOwn.fLiftSpeed, m_xOwn.fPushSpeed * std::cos(a));
        for (Orvan_Hashed_List_It<Dosk_ServerEntity_Actor> it(&Dosk_ServerEntity_Actor::s_xList); !it.Done(); it.Next())
        {
            Dosk_ServerEntity_Actor* pxActor = it.GetCurrent();
            if (pxActor->GetGUID() == m_xOwn.uExemptGUID)
                continue;
            const Orvan_Vector_3 xActor = pxActor->GetPosition();
            const Orvan_Vector_3 d = xActor - xPosition;
            // Written as a negated "less than" so that a NaN distance is skipped as well.
            if (!(d.x * d.x + d.y * d.y + d.z * d.z < fCoarse))
                continue;
            const Orvan_Physics_Object* pxBody = pxActor->GetPhysicsObject();
            const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
            // An actor without a body or collision shape is tested as a single point at its
            // position.
            const Orvan_Bounding_Box xActorBox =
                pxShape ? pxShape->GetBoundingBox() : Orvan_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            // The actor's box is placed at its position but given no orientation; only the
            // shover's box is turned.
            if (!xBox.Intersects(Orvan_OBB(xActorBox, Orvan_AVector3(xActor))))
                continue;
            Shove(*pxActor, xPush);
        }
    }
    // Runs whether or not the shover is active.
    Dosk_ServerEntity_PhysicalObject::Update();
}

void Dosk_ServerEntity_Shover::Shove(Dosk_ServerEntity_Actor& rxActor, const Orvan_Vector_3& xPush)
{
    const u32 uTarget = rxActor.GetGUID();
    const bool bContinuous = (m_xOwn.uFlags & FLAG_CONTINUOUS) != 0;
    Orvan_Vector_3 v = xPush;
    if (Orvan_Message* pxImpulse = Orvan_Network::CreateMessage(MSG_IMPULSE, IMPULSE_BYTES, GetClassification(), nullptr))
    {
        // A continuous push is spread over time: speed 10 with a time slice of 0.02 sends 0.2 per
        // update, adding up to 10 over a second. Otherwise the whole push goes out on every update
        // in which the boxes meet.
        const Orvan_Vector_3 w = bContinuous ? v * Orvan_Timers::GetGameTimeSlice() : v;
        u8* p = pxImpulse->GetData();
        Orvan_BE_WriteF32(p, w.x);
        Orvan_BE_WriteF32(p + 4, w.y);
        Orvan_BE_WriteF32(p + 8, w.z);
        // Only the push that is not continuous carries the zero momentum flag.
        Orvan_BE_WriteU32(p + 12, bContinuous ? 0u : IMPULSE_ZERO_MOMENTUM);
        Send(pxImpulse, uTarget);
    }
    else
        v = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    // Comes before the checks below, so the event is raised even for a character that is down or
    // gets no reaction.
    SendMessagesForEvent(EVENT_SHOVED);
    if (rxActor.IsDowned())
        return;
    const bool bHeavy = (m_xOwn.uFlags & FLAG_HEAVY_FLINCH) != 0;
    // If any link in this chain is missing, no running move is known and the reaction goes ahead.
    const Dosk_ClientEntity_Actor* pxClient = rxActor.GetClientActor();
    const Dosk_Movement_System* pxMovement = pxClient ? pxClient->GetMovementSystem() : nullptr;
    const Dosk_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    if (pxMove && KeepsRunningMove(pxMove->GetHash(), !bHeavy))
        return;
    const u32 uBytes = bHeavy ? Dosk_Msg_Move_Start::SIZE : FLUNG_BYTES;
    Orvan_Message* pxStart = Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, uBytes, GetClassification(), nullptr);
    if (!pxStart)
        return;
    u8* p = pxStart->GetData();
    // Clears the whole payload, since only some of its fields are filled in below.
    std::memset(p, 0, uBytes);
    Orvan_BE_WriteU32(p + Dosk_Msg_Move_Start::OFFSET_START_FLAGS, Dosk_Msg_Move_Start::START_FLAG_FORCE);
    if (bHeavy)
    {
        Orvan_BE_WriteU32(p + Dosk_Msg_Move_Start::OFFSET_HASH, Dosk_ClientEntity_Actor::MOVE_HEAVY_FLINCH);
        // This is the full push v, not the time-scaled w that the impulse carried.
        Orvan_BE_WriteF32(p + 12, v.x);
        Orvan_BE_WriteF32(p + 16, v.y);
        Orvan_BE_WriteF32(p + 20, v.z);
    }
    else
        Orvan_BE_WriteU32(p + Dosk_Msg_Move_Start::OFFSET_HASH, MOVE_FLUNG);
    // Unlike the impulse, the move start asks for guaranteed delivery.
    pxStart->UseGuaranteedDelivery();
    Send(pxStart, uTarget);
}
