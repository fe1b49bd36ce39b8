/*
 * Creates entities from ENTI chunks and writes live server entities back as such chunks. Loading
 * fetches the body into temporary memory, then decides separately for the server and the client
 * half whether to run the factory registered for the class id. Both halves read the same body,
 * each through a record reader of its own. Saving writes the same 24-byte header, either by hand
 * in front of a buffer the entity fills or through a chunk stream the entity writes to.
 */
#include "engine/entity/Orvan_Chunk_Entity.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactories.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/files/Orvan_SaveBlock.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// A live half of the GUID on that side blocks the chunk's half, unless it
// allows overwriting and is of the same class.
template <class T> bool BlockedByLiveHalf(const T& rxList, u32 uGUID, u16 uClassId)
{
    // Entities without a GUID cannot be matched to a live one, so they are not blocked.
    if (uGUID == Orvan_Entity::NO_GUID)
        return false;
    const Orvan_Entity* pxLive = rxList.FindLive(uGUID);
    if (!pxLive)
        return false;
    return !(pxLive->AllowOverwriteOnLoad() && pxLive->GetClassification() == uClassId);
}
} // namespace

int Orvan_Chunk_Entity::Process(int iFile) const
{
    // Must precede the subtraction below, which would wrap for a smaller size.
    if (m_uSize < HEADER_LENGTH)
        return 0;
    const u32 uBody = m_uSize - HEADER_LENGTH;
    char* pcBody = nullptr;
    if (uBody)
    {
        pcBody = Orvan_ChunkLoading_System::ReadChunkBody(iFile, uBody);
        if (!pcBody)
        {
            Orvan_FileAccess::ReportBadFile(iFile, "ENTI chunk cannot be read whole");
            return 0;
        }
    }
    // A chunk of exactly 24 bytes has no body but still creates its halves. It needs a non-null
    // pointer, because the overload refuses null.
    Process(pcBody ? pcBody : "");
    // Returned only after both factories have run, since their readers work on this buffer.
    if (pcBody)
        Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(pcBody);
    return 1;
}

int Orvan_Chunk_Entity::Process(const char* pcBody) const
{
    // A size below the header's own would make the body's length wrap.
    if (m_uSize < HEADER_LENGTH || !pcBody)
    {
        Orvan_CommandConsole::Printf("ENTI chunk of %u bytes is smaller than its header", m_uSize);
        return 0;
    }
    const u32 uGUID = GetGUID();
    // Done before the halves are considered, so the GUID is registered even if neither is created.
    if (uGUID >= Orvan_Entity_System::FIRST_RUN_TIME_GUID)
        Orvan_Entity_System::RegisterGameCreatedGuid(uGUID);

    const char* pcEnd = pcBody + (m_uSize - HEADER_LENGTH);
    // The two sides are tested independently: a chunk may create both halves, one or none.
    if (Orvan_Network::IsServer() && !(m_uFlags & FLAG_NO_SERVER_HALF) &&
        !BlockedByLiveHalf(Orvan_Entity_Server::s_xList, uGUID, GetClassId()))
    {
        Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(pcBody, pcEnd);
        CreateHalf(Orvan_EntityFactories::SERVER, xRecord);
    }
    // The client half reads the same buffer from its start.
    if (Orvan_Network::HasClientHandler() && !(m_uFlags & FLAG_NO_CLIENT_HALF) &&
        !BlockedByLiveHalf(Orvan_Entity_Client::s_xList, uGUID, GetClassId()))
    {
        Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(pcBody, pcEnd);
        CreateHalf(Orvan_EntityFactories::CLIENT, xRecord);
    }
    return 1;
}

void Orvan_Chunk_Entity::CreateHalf(int iSide, Orvan_RecordCodec& rxRecord) const
{
    const auto eSide = static_cast<Orvan_EntityFactories::Side>(iSide);
    // A class id without a factory on this side creates nothing and reports nothing.
    if (Orvan_EntityFactories::Factory pfnCreate = Orvan_EntityFactories::Find(eSide, GetClassId()))
        pfnCreate(GetGUID(), GetClassId(), rxRecord);
}

// An entity filled from a chunk buffer knows its size beforehand, so header and body go into one
// reserved block. Others write through a stream that is closed after the body.
int Orvan_Chunk_Entity::Create(Orvan_Entity_Server* pxEntity, Orvan_ProtoSaveBlock& rxBlock)
{
    if (!pxEntity || !pxEntity->CanBeSavedToChunk())
        return 0;
    const u32 uFlags = pxEntity->IsChunkBufferServerOnly() ? FLAG_NO_CLIENT_HALF : 0;
    if (pxEntity->IsFilledFromChunkBuffer())
    {
        const u32 uSize = pxEntity->GetChunkBufferSize();
        // The total is passed on as an int, so the body may have at most 0x7FFFFFFF - 24 =
        // 2147483623 bytes.
        if (uSize == 0 || uSize > 0x7FFFFFFFu - HEADER_LENGTH)
            return 0;
        u8* pucChunk = rxBlock.GetAccessPointer(static_cast<int>(uSize + HEADER_LENGTH));
        if (!pucChunk)
            return 0;
        // Also zeroes the header bytes not written below: the word at offset 8 and the two bytes
        // after the class id.
        std::memset(pucChunk, 0, uSize + HEADER_LENGTH);
        Orvan_BE_WriteU32(pucChunk, ID);
        Orvan_BE_WriteU32(pucChunk + 4, uSize + HEADER_LENGTH);
        Orvan_BE_WriteU32(pucChunk + 12, uFlags);
        Orvan_BE_WriteU32(pucChunk + 16, pxEntity->GetGUID());
        // Offset 20 is the upper half of the second extra word, which is where GetClassId takes
        // the id from.
        Orvan_BE_WriteU16(pucChunk + 20, pxEntity->GetClassification());
        char* pcBody = reinterpret_cast<char*>(pucChunk + HEADER_LENGTH);
        pxEntity->FillInChunkBuffer(pcBody);
        return 1;
    }
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    xStream.WriteChunk_Start(static_cast<int>(ID), 0, static_cast<int>(uFlags));
    xStream << pxEntity->GetGUID() << pxEntity->GetClassification();
    // Fills the rest of the class id's word, so that the body starts on a word boundary.
    xStream.WritePadding(2, Orvan_Chunk_Stream::s_ucPaddingValue);
    pxEntity->WriteToChunkStream(xStream);
    xStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_Entity_ToolsData::Process(int) const { return 0; }
