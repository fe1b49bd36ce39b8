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
    const i32 iVersion = rxRecord.Version(Orvan_ServerEntity_StartPoint::CHUNK_VERSION);
    if (iVersion >= 1)
        Orvan_Entity_Server::DescribeAbsentServerPart(rxRecord);
    if (iVersion > 1)
        return;
    Orvan_Vector_3 xPosition = m_xPosition;
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    u32 uFlags = m_uStartFlags;
    rxRecord.Vector(xPosition).Matrix(xOrientation).U32(uFlags);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_uStartFlags = uFlags;
}

bool Orvan_ClientEntity_StartPoint::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (pxMessage->uType == Orvan_ServerEntity_StartPoint::MSG_ENABLE)
        m_uStartFlags |= FLAG_ENABLED;
    else if (pxMessage->uType == Orvan_ServerEntity_StartPoint::MSG_DISABLE)
        m_uStartFlags &= ~FLAG_ENABLED;
    else
        return false;
    return true;
}
