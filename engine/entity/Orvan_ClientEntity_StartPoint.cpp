/*
 * Holds a start point's pose and flags, filled through the server half's record description so
 * that both halves share one layout. Construction joins the static list and destruction leaves it.
 * After loading, the enable and disable messages switch the flag.
 */
#include "engine/entity/Orvan_ClientEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_StartPoint> Orvan_ClientEntity_StartPoint::s_xList(4);

Orvan_ClientEntity_StartPoint::Orvan_ClientEntity_StartPoint(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Orvan_ClientEntity_StartPoint::~Orvan_ClientEntity_StartPoint() { s_xList.Remove(this); }

Orvan_ClientEntity_StartPoint* Orvan_ClientEntity_StartPoint::Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ClientEntity_StartPoint>(uGUID, rxRecord);
}

void Orvan_ClientEntity_StartPoint::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_StartPoint::Record xPoint;
    // The record starts from the current values because the same describe call also serves
    // writing.
    xPoint.xPosition = m_xPosition;
    xPoint.xOrientation = m_xOrientation;
    xPoint.uFlags = m_uStartFlags;
    Orvan_ServerEntity_StartPoint::DescribeStartPoint(rxRecord, xPoint);
    // After a write, a failed read or a version above 1 the members keep their old values.
    if (!rxRecord.IsReading() || !rxRecord.Ok() || xPoint.iVersion > 1)
        return;
    m_xPosition = xPoint.xPosition;
    m_xOrientation = xPoint.xOrientation;
    m_uStartFlags = xPoint.uFlags;
}

bool Orvan_ClientEntity_StartPoint::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // Just the top bit changes, so the record's other flags survive: 0x80000005 becomes 0x00000005
    // on disable.
    if (pxMessage->uType == Orvan_ServerEntity_StartPoint::MSG_ENABLE)
        m_uStartFlags |= FLAG_ENABLED;
    else if (pxMessage->uType == Orvan_ServerEntity_StartPoint::MSG_DISABLE)
        m_uStartFlags &= ~FLAG_ENABLED;
    else
        return false;
    return true;
}
