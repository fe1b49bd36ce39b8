#include "engine/entity/Orvan_EntityFactoryLog.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static Orvan_EntityFactoryLog::Call g_axCalls[Orvan_EntityFactoryLog::CAPACITY];
static u32 g_uFirst = 0;
static u32 g_uCount = 0;

void Orvan_EntityFactoryLog::Record(const char* pszFactory, u32 uGUID, u32 uClassId)
{
    if (g_uCount == CAPACITY)
    {
        g_uFirst = (g_uFirst + 1) % CAPACITY;
        --g_uCount;
    }
    g_axCalls[(g_uFirst + g_uCount) % CAPACITY] = {pszFactory, uGUID, uClassId};
    ++g_uCount;
}

void Orvan_EntityFactoryLog::RecordAndSkip(const char* pszFactory, u32 uGUID, const char*& rpcBuffer, u32 uClassId)
{
    Record(pszFactory, uGUID, uClassId);
    const char* pcEnd = Orvan_Entity_Server::s_pcChunkBufferEnd;
    if (pcEnd && rpcBuffer && rpcBuffer < pcEnd)
        rpcBuffer = pcEnd;
}

void Orvan_EntityFactoryLog::RecordAndSkip(const char* pszFactory, u32 uGUID, Orvan_Chunk_Stream& rxStream,
                                           u32 uClassId)
{
    Record(pszFactory, uGUID, uClassId);
    u8 aucBytes[4];
    while (rxStream.Read(4, aucBytes) == 4)
    {
    }
    while (rxStream.Read(1, aucBytes) == 1)
    {
    }
}

u32 Orvan_EntityFactoryLog::GetCount() { return g_uCount; }

const Orvan_EntityFactoryLog::Call& Orvan_EntityFactoryLog::GetCall(u32 i)
{
    return g_axCalls[(g_uFirst + i) % CAPACITY];
}

void Orvan_EntityFactoryLog::Clear()
{
    g_uFirst = 0;
    g_uCount = 0;
}
