#include "engine/entity/Orvan_ServerEntity_Trigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// With the version word. Versions up to 2 skip 2 bytes after their four
// blocks; version 1 then carries the active flag.
constexpr u32 PART_BYTES = 16;
constexpr u32 VERSION_3_BYTES = 14;
constexpr u32 VERSION_2_BYTES = 14;
constexpr u32 VERSION_1_BYTES = 18;
} // namespace

Orvan_ServerEntity_Trigger::Orvan_ServerEntity_Trigger(unsigned int uGUID) : Orvan_ServerEntity_Activatable(uGUID) {}

Orvan_ServerEntity_Trigger::Orvan_ServerEntity_Trigger(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ServerEntity_Activatable(uGUID, rpcBuffer)
{
    bool bActive = m_bActive;
    if (m_bPartRead)
        m_bPartRead = ParseTriggerPart(rpcBuffer, m_xBlocks, &bActive, uGUID);
    if (m_bPartRead)
        SetActive(bActive);
}

bool Orvan_ServerEntity_Trigger::ParseTriggerPart(const char*& rpcBuffer, Blocks& rxBlocks, bool* pbActive, u32 uGUID)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "trigger part cut short");
        return false;
    }
    const i32 iVersion = Orvan_BE_ReadI32(rpcBuffer);
    const u32 uBytes = iVersion >= 4 ? PART_BYTES
                       : iVersion == 3 ? VERSION_3_BYTES
                       : iVersion == 1 ? VERSION_1_BYTES
                                       : VERSION_2_BYTES;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, uBytes))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "trigger part cut short");
        return false;
    }
    const char* p = rpcBuffer + 4;
    rxBlocks.uActivation = Orvan_BE_ReadU16(p);
    rxBlocks.uDeactivation = Orvan_BE_ReadU16(p + 2);
    rxBlocks.uTrigger = Orvan_BE_ReadU16(p + 4);
    rxBlocks.uDestruction = Orvan_BE_ReadU16(p + 6);
    rxBlocks.uUnTrigger = iVersion >= 3 ? Orvan_BE_ReadU16(p + 8) : NO_BLOCK;
    if (iVersion == 1 && pbActive)
        *pbActive = Orvan_BE_ReadU32(p + 10) != 0;
    rpcBuffer += uBytes;
    return true;
}

unsigned int Orvan_ServerEntity_Trigger::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Activatable::GetChunkBufferSize() + PART_BYTES;
}

void Orvan_ServerEntity_Trigger::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Activatable::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteU16(rpcBuffer + 4, m_xBlocks.uActivation);
    Orvan_BE_WriteU16(rpcBuffer + 6, m_xBlocks.uDeactivation);
    Orvan_BE_WriteU16(rpcBuffer + 8, m_xBlocks.uTrigger);
    Orvan_BE_WriteU16(rpcBuffer + 10, m_xBlocks.uDestruction);
    Orvan_BE_WriteU16(rpcBuffer + 12, m_xBlocks.uUnTrigger);
    Orvan_BE_WriteU16(rpcBuffer + 14, 0);
    rpcBuffer += PART_BYTES;
}

void Orvan_ServerEntity_Trigger::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ServerEntity_Activatable::WriteToChunkStream(rxStream);
    rxStream << static_cast<int>(CHUNK_VERSION) << m_xBlocks.uActivation << m_xBlocks.uDeactivation
             << m_xBlocks.uTrigger << m_xBlocks.uDestruction << m_xBlocks.uUnTrigger;
    rxStream.WritePadding(2, Orvan_Chunk_Stream::s_ucPaddingValue);
}

void Orvan_ServerEntity_Trigger::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_ServerEntity_Activatable::ReadFromChunkStream(rxStream);
    int iVersion = 0;
    rxStream >> iVersion >> m_xBlocks.uActivation >> m_xBlocks.uDeactivation >> m_xBlocks.uTrigger >>
        m_xBlocks.uDestruction >> m_xBlocks.uUnTrigger;
    rxStream.SkipPadding(2);
}

void Orvan_ServerEntity_Trigger::Update() { Orvan_Trigger_Update(*this); }

void Orvan_ServerEntity_Trigger::SendBlock(u16 uBlock) const
{
    if (uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
}

void Orvan_ServerEntity_Trigger::OnActivation()
{
    Orvan_ServerEntity_Activatable::OnActivation();
    SendBlock(m_xBlocks.uActivation);
    Reset();
}

void Orvan_ServerEntity_Trigger::OnDeactivation()
{
    Orvan_ServerEntity_Activatable::OnDeactivation();
    SendBlock(m_xBlocks.uDeactivation);
}

void Orvan_ServerEntity_Trigger::OnTrigger() { SendBlock(m_xBlocks.uTrigger); }

void Orvan_ServerEntity_Trigger::OnUnTrigger() { SendBlock(m_xBlocks.uUnTrigger); }

void Orvan_ServerEntity_Trigger::OnDestruction()
{
    SendBlock(m_xBlocks.uDestruction);
    Orvan_ServerEntity_Activatable::OnDestruction();
}
