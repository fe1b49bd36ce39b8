#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <new>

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
                                                                                    const char*& rpcBuffer)
{
    Orvan_ServerEntity_StartPoint* pxPoint = new (std::nothrow) Orvan_ServerEntity_StartPoint(uGUID);
    if (pxPoint)
        pxPoint->InitialiseFromChunkBuffer(rpcBuffer);
    return pxPoint;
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

void Orvan_ServerEntity_StartPoint::InitialiseFromChunkBuffer(const char*& rpcBuffer)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "start point record cut short");
        return;
    }
    const i32 iVersion = Orvan_BE_ReadI32(rpcBuffer);
    const char* pcAt = rpcBuffer + 4;
    if (iVersion >= 1)
    {
        const char* pcServerPart = pcAt;
        Orvan_Entity_Server::InitialiseFromChunkBuffer(pcAt);
        // The server part is never empty: a cursor that stayed did not fit.
        if (pcAt == pcServerPart)
        {
            Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "start point server part overruns its record");
            return;
        }
    }
    if (iVersion < 2)
    {
        if (!Orvan_Chunk_Entity::HasBytes(pcAt, POSE_BYTES))
        {
            Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "start point record cut short");
            return;
        }
        m_xPosition = {Orvan_BE_ReadF32(pcAt), Orvan_BE_ReadF32(pcAt + 4), Orvan_BE_ReadF32(pcAt + 8)};
        for (int i = 0; i < 9; ++i)
            m_xOrientation[i] = Orvan_BE_ReadF32(pcAt + 12 + 4 * i);
        const u32 uFlags = Orvan_BE_ReadU32(pcAt + 48);
        m_uStartFlags = (m_uStartFlags & ~FLAG_ENABLED) | (uFlags & FLAG_ENABLED);
        pcAt += POSE_BYTES;
    }
    rpcBuffer = pcAt;
}

unsigned int Orvan_ServerEntity_StartPoint::GetChunkBufferSize()
{
    return Orvan_Entity_Server::GetChunkBufferSize() + 4 + POSE_BYTES;
}

void Orvan_ServerEntity_StartPoint::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_BE_WriteI32(rpcBuffer, CHUNK_VERSION);
    rpcBuffer += 4;
    Orvan_Entity_Server::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteF32(rpcBuffer, m_xPosition.x);
    Orvan_BE_WriteF32(rpcBuffer + 4, m_xPosition.y);
    Orvan_BE_WriteF32(rpcBuffer + 8, m_xPosition.z);
    for (int i = 0; i < 9; ++i)
        Orvan_BE_WriteF32(rpcBuffer + 12 + 4 * i, m_xOrientation[i]);
    Orvan_BE_WriteU32(rpcBuffer + 48, m_uStartFlags & FLAG_ENABLED);
    rpcBuffer += POSE_BYTES;
}

void Orvan_ServerEntity_StartPoint::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_Entity_Server::WriteToChunkStream(rxStream);
    rxStream << m_xPosition << m_xOrientation << static_cast<unsigned int>(m_uStartFlags);
}
