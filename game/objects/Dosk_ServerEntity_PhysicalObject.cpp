#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_PhysicalObject> Dosk_ServerEntity_PhysicalObject::s_xList(32);

Dosk_ServerEntity_PhysicalObject::Dosk_ServerEntity_PhysicalObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
      m_fLastImpactSoundTime(Orvan_Timers::GetLocalScaledTime())
{
    m_xGame.fMaxHealth = m_fHealth;
    s_xList.Insert(this);
}

Dosk_ServerEntity_PhysicalObject::~Dosk_ServerEntity_PhysicalObject() { s_xList.Remove(this); }

void Dosk_ServerEntity_PhysicalObject::DescribeGamePart(Orvan_RecordCodec& rxRecord, i32 iVersion, GamePart& p,
                                                        f32 fHealthRead)
{
    rxRecord.U32(p.uObjectFlags);
    if (iVersion >= 1)
        rxRecord.U32(p.uDamageImmunityMask);
    if (iVersion >= 17)
        rxRecord.F32(p.fMaxHealth);
    else if (rxRecord.IsReading())
        p.fMaxHealth = fHealthRead;
    if (iVersion >= 18)
        rxRecord.U32(p.uImpactSoundEvent);
    if (iVersion >= 19)
        rxRecord.U32(p.uParentGUID).U32(p.uParentAttachID).U32(p.uSavedPhysicsType);
}

void Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Orvan_ServerEntity_PhysicalObject::DescribePhysicalObject(rxRecord, r.xEngine);
    DescribeGamePart(rxRecord, r.iVersion, r.xGame, r.xEngine.fHealth);
}

void Dosk_ServerEntity_PhysicalObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Orvan_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    GamePart xPart = m_xGame;
    // The link written is the engine's own.
    xPart.uParentGUID = m_uParentGUID;
    xPart.uParentAttachID = m_uParentAttachID;
    xPart.uSavedPhysicsType = m_uSavedPhysicsType;
    DescribeGamePart(rxRecord, iVersion, xPart, m_fHealth);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_xGame = xPart;
    if (m_pxPhysicsObject && m_xGame.uParentGUID != NO_PARENT &&
        m_xGame.uSavedPhysicsType <= ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        m_pxPhysicsObject->ChangeType(static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(m_xGame.uSavedPhysicsType));
    SetAttachedWithPhysicsFlag(false);
    if (m_pxPhysicsObject)
    {
        const u16 uPolyFlags = static_cast<u16>(m_pxPhysicsObject->GetFlagsOfPolysToIgnore() & ~POLY_FLAG_0x8000);
        m_pxPhysicsObject->SetFlagsOfPolysToIgnore(
            (m_xGame.uObjectFlags & FLAG_IGNORES_POLY_0x8000) ? (uPolyFlags | POLY_FLAG_0x8000) : uPolyFlags);
    }
}

bool Dosk_ServerEntity_PhysicalObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_IMPULSE)
        return Orvan_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    if (!pxMessage->HasData(IMPULSE_BYTES))
        return false;
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody || (pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_ACTOR &&
                    pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC))
        return true;
    const u8* p = pxMessage->GetData();
    const u32 uFlags = Orvan_BE_ReadU32(p + 12);
    if (uFlags & IMPULSE_ZERO_MOMENTUM)
        pxBody->ZeroMomentum();
    Orvan_Vector_3 v(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
    if (uFlags & IMPULSE_SCALE_BY_INVERSE_MASS)
        v *= pxBody->GetInvMass(true);
    if (v.LengthSquared() > 10000.0f && (uFlags & IMPULSE_LIMIT_LENGTH))
        v *= 100.0f / v.Length();
    pxBody->ApplyImpulse(v, true);
    return true;
}
