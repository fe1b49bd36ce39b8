#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"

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

void Orvan_ServerEntity_StartPoint::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    if (iVersion >= 1)
        DescribeServerPart(rxRecord);
    if (iVersion >= 2)
        return;
    u32 uFlags = rxRecord.IsStreamForm() ? m_uStartFlags : m_uStartFlags & FLAG_ENABLED;
    rxRecord.Vector(m_xPosition).Matrix(m_xOrientation).U32(uFlags);
    if (rxRecord.IsReading())
        m_uStartFlags = (m_uStartFlags & ~FLAG_ENABLED) | (uFlags & FLAG_ENABLED);
}
