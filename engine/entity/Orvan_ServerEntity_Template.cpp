#include "engine/entity/Orvan_ServerEntity_Template.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_Template> Orvan_ServerEntity_Template::s_xList(32);

namespace
{
constexpr u32 RECORD_BYTES = 8;

// One table at the cursor: count, then records. False when refused.
bool ReadTable(const char*& rpcAt, i32& riCount, Orvan_ServerEntity_Template::Record*& rpxTable)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcAt, 4))
        return false;
    const i32 iCount = Orvan_BE_ReadI32(rpcAt);
    const u64 uBytes = static_cast<u64>(iCount < 0 ? 0 : iCount) * RECORD_BYTES;
    if (iCount < 0 || uBytes > 0xFFFFFFFFu || !Orvan_Chunk_Entity::HasBytes(rpcAt + 4, static_cast<u32>(uBytes)))
        return false;
    Orvan_ServerEntity_Template::Record* pxTable =
        iCount ? new (std::nothrow) Orvan_ServerEntity_Template::Record[iCount] : nullptr;
    if (iCount && !pxTable)
        return false;
    const char* p = rpcAt + 4;
    for (i32 i = 0; i < iCount; ++i, p += RECORD_BYTES)
        pxTable[i] = {Orvan_BE_ReadU32(p), Orvan_BE_ReadU16(p + 4)};
    riCount = iCount;
    rpxTable = pxTable;
    rpcAt = p;
    return true;
}
} // namespace

Orvan_ServerEntity_Template::Orvan_ServerEntity_Template(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_Entity_Server(uGUID)
{
    s_xList.Insert(this);
    SetClassification(CLASS_ID);
    SetNeverUpdates(true);
    SetNeverUpdateClient();
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 8))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "template part cut short");
        return;
    }
    const u32 uVersion = Orvan_BE_ReadU32(rpcBuffer);
    const char* p = rpcBuffer + 8;
    if (!ReadTable(p, m_aiCount[0], m_apxTable[0]) || !ReadTable(p, m_aiCount[1], m_apxTable[1]) ||
        !Orvan_Chunk_Entity::HasBytes(p, 4) || !Orvan_Chunk_Entity::HasBytes(p + 4, Orvan_BE_ReadU32(p)))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "template tables overrun their record");
        return;
    }
    m_bFlag = Orvan_BE_ReadU32(rpcBuffer + 4) != 0;
    p += 4 + Orvan_BE_ReadU32(p);
    if (uVersion >= 6)
    {
        const char* pcServerPart = p;
        Orvan_Entity_Server::InitialiseFromChunkBuffer(p);
        if (p == pcServerPart)
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "event table overruns its record");
            return;
        }
    }
    rpcBuffer = p;
}

Orvan_ServerEntity_Template::~Orvan_ServerEntity_Template()
{
    s_xList.Remove(this);
    delete[] m_apxTable[0];
    delete[] m_apxTable[1];
}

unsigned int Orvan_ServerEntity_Template::GetChunkBufferSize()
{
    return 20 + RECORD_BYTES * static_cast<u32>(m_aiCount[0] + m_aiCount[1]) + Orvan_Entity_Server::GetChunkBufferSize();
}

void Orvan_ServerEntity_Template::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteU32(rpcBuffer + 4, m_bFlag ? 1 : 0);
    char* p = rpcBuffer + 8;
    for (int t = 0; t < 2; ++t)
    {
        Orvan_BE_WriteI32(p, m_aiCount[t]);
        p += 4;
        for (i32 i = 0; i < m_aiCount[t]; ++i, p += RECORD_BYTES)
        {
            Orvan_BE_WriteU32(p, m_apxTable[t][i].uKey);
            Orvan_BE_WriteU16(p + 4, m_apxTable[t][i].uBlock);
            Orvan_BE_WriteU16(p + 6, 0);
        }
    }
    Orvan_BE_WriteU32(p, 0);
    rpcBuffer = p + 4;
    Orvan_Entity_Server::FillInChunkBuffer(rpcBuffer);
}

bool Orvan_ServerEntity_Template::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    if (pxMessage->uType != MSG_FIRST_TABLE && pxMessage->uType != MSG_SECOND_TABLE)
        return false;
    if (!pxMessage->HasData(4))
        return true;
    const int t = pxMessage->uType == MSG_FIRST_TABLE ? 0 : 1;
    const u32 uKey = Orvan_BE_ReadU32(pxMessage->GetData());
    for (i32 i = 0; i < m_aiCount[t]; ++i)
    {
        if (m_apxTable[t][i].uKey != uKey)
            continue;
        if (m_apxTable[t][i].uBlock != NO_BLOCK)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(m_apxTable[t][i].uBlock, m_uGUID, 0.0f);
        break;
    }
    return true;
}
