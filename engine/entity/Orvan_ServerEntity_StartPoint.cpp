/*
 * Keeps a place and an enabled switch on the server, and stays listed in s_xList from construction
 * to destruction. Records are read and written through a temporary Record, so the versioned layout
 * is handled apart from the entity's own fields. Enable and disable messages change one bit of the
 * flag word and then go on to the client.
 */
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"

// Defined before s_xList because statics of one file are constructed in order and destroyed in
// reverse, so this object outlives the list.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_StartPoint> Orvan_ServerEntity_StartPoint::s_xList(4);

Orvan_ServerEntity_StartPoint::Orvan_ServerEntity_StartPoint(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASSIFICATION);
    SetNeverUpdateClient();
    SetNeverUpdates(true);
    s_xList.Insert(this);
}

Orvan_ServerEntity_StartPoint::~Orvan_ServerEntity_StartPoint() { s_xList.Remove(this); }

Orvan_ServerEntity_StartPoint* Orvan_ServerEntity_StartPoint::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerEntity_StartPoint>(uGUID, rxRecord);
}

bool Orvan_ServerEntity_StartPoint::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || (pxMessage->uType != MSG_ENABLE && pxMessage->uType != MSG_DISABLE))
        return false;
    if (pxMessage->uType == MSG_ENABLE)
        m_uStartFlags |= FLAG_ENABLED;
    else
        m_uStartFlags &= ~FLAG_ENABLED;
    Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, false);
    return true;
}

void Orvan_ServerEntity_StartPoint::DescribeStartPoint(Orvan_RecordCodec& rxRecord, Record& rxPoint)
{
    rxPoint.iVersion = rxRecord.Version(rxPoint.iVersion);
    if (rxPoint.iVersion >= 1)
        DescribeServerPart(rxRecord, rxPoint.axEvents);
    // Version 0 holds the pose alone, version 1 the server part and the pose; from version 2 on
    // the pose in rxPoint stays as the caller set it.
    if (rxPoint.iVersion < 2)
        rxRecord.Vector(rxPoint.xPosition).Matrix(rxPoint.xOrientation).U32(rxPoint.uFlags);
}

void Orvan_ServerEntity_StartPoint::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record xPoint;
    // The events are lent to the record, not copied. They must be swapped back before the early
    // return below, or writing would strip the entity of them.
    xPoint.axEvents.Swap(m_axEvents);
    xPoint.xPosition = m_xPosition;
    xPoint.xOrientation = m_xOrientation;
    xPoint.uFlags = rxRecord.IsStreamForm() ? m_uStartFlags : m_uStartFlags & FLAG_ENABLED;
    DescribeStartPoint(rxRecord, xPoint);
    m_axEvents.Swap(xPoint.axEvents);
    if (!rxRecord.IsReading() || !rxRecord.Ok() || xPoint.iVersion >= 2)
        return;
    m_xPosition = xPoint.xPosition;
    m_xOrientation = xPoint.xOrientation;
    // Own flags 0x00000005 and read flags 0x80000003 give 0x80000005: the other bits stay the
    // entity's.
    m_uStartFlags = (m_uStartFlags & ~FLAG_ENABLED) | (xPoint.uFlags & FLAG_ENABLED);
}
