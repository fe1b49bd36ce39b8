/*
 * Joins the engine's lift with the game's physical object and adds an opacity. Reading a record,
 * handling a message and updating each run the lift's part first, then the physical object's. The
 * update finds a halt by comparing the lift's moving flag before and after the motion. The client
 * update carries the physical object's fields with the opacity behind them.
 */
#include "game/objects/Dosk_ServerEntity_Lift.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"

// Defined above s_xList: objects of one file are constructed in the order of their definitions and
// destroyed in reverse, so this one exists before the list and outlives it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Lift> Dosk_ServerEntity_Lift::s_xList(32);

// The virtual bases are initialised here, by the most derived class, and the initialisers
// Dosk_ServerEntity_PhysicalObject gives for them are skipped. Its constructor has already entered
// the object in its own list, so a lift stands in both.
Dosk_ServerEntity_Lift::Dosk_ServerEntity_Lift(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Orvan_ServerEntity_Lift(uGUID),
      Dosk_ServerEntity_PhysicalObject(uGUID)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_Lift::~Dosk_ServerEntity_Lift() { s_xList.Remove(this); }

Dosk_ServerEntity_Lift* Dosk_ServerEntity_Lift::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_Lift>(uGUID, rxRecord);
}

void Dosk_ServerEntity_Lift::DescribeGameLift(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Orvan_ServerEntity_Lift::DescribeLiftPart(rxRecord, r.xLift);
    Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(rxRecord, r.xObject);
    if (r.iVersion >= 1)
        rxRecord.F32(r.fOpacity);
}

void Dosk_ServerEntity_Lift::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Lift::DescribeRecord(rxRecord);
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    // Read through a local, so a refused record leaves the opacity alone; a version 0 record holds
    // none and keeps the present value.
    f32 fOpacity = m_fOpacity;
    if (iVersion >= 1)
        rxRecord.F32(fOpacity);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_fOpacity = fOpacity;
}

bool Dosk_ServerEntity_Lift::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_ServerEntity_Lift::HandleMessage(pxMessage) || Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_Lift::Update()
{
    // Taken before the motion, since afterwards a lift that has just halted looks like one that
    // was standing.
    const bool bWasMoving = (GetLiftFlags() & FLAG_MOVING) != 0;
    Orvan_ServerEntity_Lift::Update();
    Orvan_ServerEntity_PhysicalObject::Update();
    if (bWasMoving && !(GetLiftFlags() & FLAG_MOVING))
        ReportStop();
}

void Dosk_ServerEntity_Lift::MakeClientUpdateMessage()
{
    typedef Dosk_Message_PhysicalObject_ClientUpdate Update;
    u8 a[Update::SIZE + 4] = {};
    Update xUpdate;
    xUpdate.FillIn_PhysicalObject(this);
    xUpdate.Write(a);
    // The opacity starts at offset SIZE, so the fields of the plain update keep their places.
    Orvan_BE_WriteF32(a + Update::SIZE, m_fOpacity);
    SendToClientHalves(MSG_CLIENT_UPDATE, a, sizeof(a));
    SendPendingSounds();
}

void Dosk_ServerEntity_Lift::ReportStop() const
{
    // A line of the verbose output.
    if (!Orvan_CommandConsole::IsVerbose())
        return;
    const Orvan_ServerNode_LiftSpline* pxSpline =
        m_uSpline == NO_GUID ? nullptr : Orvan_ServerNode_LiftSpline::s_xLiftSplineList.FindLive(m_uSpline);
    // Progress of 1 or more means the end node, 0 or less the start node. A halt at 0.4, or a lift
    // without a live spline, is reported by its position instead.
    const u32 uNode = !pxSpline ? NO_GUID
                      : m_fProgress >= 1.0f ? pxSpline->GetEndNode()
                      : m_fProgress <= 0.0f ? pxSpline->GetStartNode()
                                            : NO_GUID;
    if (uNode != NO_GUID)
        Orvan_CommandConsole::Printf("Lift %u stopped at lift node %u", m_uGUID, uNode);
    else
    {
        const Orvan_Vector_3& p = GetPosition();
        Orvan_CommandConsole::Printf("Lift %u stopped at %.2f, %.2f, %.2f", m_uGUID, static_cast<double>(p.x),
                                     static_cast<double>(p.y), static_cast<double>(p.z));
    }
}
