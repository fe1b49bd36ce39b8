#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_PhysicsObject> Dosk_ServerEntity_PhysicsObject::s_xList(32);

Dosk_ServerEntity_PhysicsObject::Dosk_ServerEntity_PhysicsObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Dosk_ServerEntity_PhysicalObject(uGUID),
      Orvan_ServerEntity_PhysicsObject(uGUID)
{
    m_xGame.uDamageImmunityMask |= DAMAGE_TYPE_3;
    s_xList.Insert(this);
}

Dosk_ServerEntity_PhysicsObject::~Dosk_ServerEntity_PhysicsObject() { s_xList.Remove(this); }

Dosk_ServerEntity_PhysicsObject* Dosk_ServerEntity_PhysicsObject::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_PhysicsObject>(uGUID, rxRecord);
}

void Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Orvan_ServerEntity_PhysicsObject::DescribePhysicsPart(rxRecord, r.xPhysics);
    Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(rxRecord, r.xObject);
    if (r.iVersion >= 2)
        rxRecord.F32(r.fAlpha);
    if (r.iVersion >= 3)
        rxRecord.U32(r.uPhysicsFlags);
}

void Dosk_ServerEntity_PhysicsObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Orvan_ServerEntity_PhysicsObject::DescribeRecord(rxRecord);
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    f32 fAlpha = m_fAlpha;
    u32 uFlags = m_uPhysicsFlags;
    if (iVersion >= 2)
        rxRecord.F32(fAlpha);
    if (iVersion >= 3)
        rxRecord.U32(uFlags);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_fAlpha = fAlpha;
    m_uPhysicsFlags = uFlags & ~RUN_TIME_PHYSICS_FLAGS;
}

bool Dosk_ServerEntity_PhysicsObject::HandleMessage(const Orvan_Message* pxMessage)
{
    return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_PhysicsObject::Update()
{
    Orvan_ServerEntity_PhysicsObject::Update();
    Orvan_ServerEntity_PhysicalObject::Update();
    if (!(m_xGame.uObjectFlags & FLAG_CAN_BE_PICKED_UP) || !m_pxPhysicsObject)
        return;
    // A dynamic body that has fallen asleep is fixed where it lies.
    if (m_pxPhysicsObject->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC || !m_pxPhysicsObject->IsAsleep())
        return;
    m_pxPhysicsObject->SetReportObjectCollisions(false);
    m_pxPhysicsObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    m_uPhysicsFlags &= ~FLAG_WATCHING_GROUND;
    m_xGame.uObjectFlags &= ~FLAG_IMPACT_SOUND_ENABLED;
    Settle();
}

void Dosk_ServerEntity_PhysicsObject::Settle()
{
    BlockLinks(false);
    InitialiseWaypointLinkBlockCalculations(MAX_LINKS);
    CalculateWaypointLinkBlocks(true);
    ShutdownWaypointLinkBlockCalculations();
    BlockLinks(true);
    m_uPhysicsFlags &= ~FLAG_JUST_DROPPED;
    const Orvan_Vector_3& p = GetPosition();
    Orvan_CommandConsole::Printf("Physics object %u settled at %.2f, %.2f, %.2f", m_uGUID, static_cast<double>(p.x),
                                 static_cast<double>(p.y), static_cast<double>(p.z));
}

void Dosk_ServerEntity_PhysicsObject::MakeClientUpdateMessage()
{
    typedef Dosk_Message_PhysicalObject_ClientUpdate Update;
    u8 a[UPDATE_SIZE] = {};
    Update xUpdate;
    xUpdate.FillIn_PhysicalObject(this);
    xUpdate.Write(a);
    Orvan_BE_WriteF32(a + Update::SIZE, m_fAlpha);
    u32 uFlags = m_uPhysicsFlags & FLAG_PROJECT_0x400;
    if (m_uPhysicsFlags & FLAG_LOS_FILTER)
        uFlags |= 0x40000000u;
    Orvan_BE_WriteU32(a + Update::SIZE + 4, uFlags);
    SendToClientHalves(MSG_CLIENT_UPDATE, a, UPDATE_SIZE);
    if ((m_uPhysicalFlags & FLAG_STATIC) && !Orvan_Network::IsExternalNetworkActive())
        SetNeverUpdateClient();
}
