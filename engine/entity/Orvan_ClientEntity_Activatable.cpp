#include "engine/entity/Orvan_ClientEntity_Activatable.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_Activatable::Orvan_ClientEntity_Activatable(unsigned int uGUID) : Orvan_Entity_Client(uGUID) {}

Orvan_ClientEntity_Activatable::Orvan_ClientEntity_Activatable(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_Entity_Client(uGUID)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "activatable part cut short");
        m_bPartRead = false;
        return;
    }
    const i32 iVersion = Orvan_BE_ReadI32(rpcBuffer);
    const char* pcAt = rpcBuffer + 4;
    if (iVersion >= 3)
    {
        const char* pcServerPart = pcAt;
        Orvan_Entity_Server::SkipDataInChunkBuffer(pcAt);
        if (pcAt == pcServerPart)
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "event table overruns its record");
            m_bPartRead = false;
            return;
        }
    }
    if (!Orvan_Chunk_Entity::HasBytes(pcAt, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "activatable part cut short");
        m_bPartRead = false;
        return;
    }
    m_bActive = Orvan_BE_ReadU32(pcAt) != 0;
    rpcBuffer = pcAt + 4;
}

void Orvan_ClientEntity_Activatable::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    int iVersion = 0;
    unsigned int uActive = m_bActive ? 1 : 0;
    rxStream >> iVersion;
    if (iVersion >= 3)
        Orvan_Entity_Server::SkipDataInChunkStream(rxStream);
    rxStream >> uActive;
    m_bActive = uActive != 0;
}

bool Orvan_ClientEntity_Activatable::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_Activatable_HandleControlMessage(*this, pxMessage, [this](bool bActive) { m_bActive = bActive; });
}
