// The game's part of checkpoints: its upgrade and statistics chunks.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_LoadAndSave.h"
#include "game/core/Dosk_ChunkLoading_System.h"
#include "game/frontend/Dosk_GameStats.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The game adds nothing to the header, and that counts as success.
bool Orvan_LoadAndSave::Project_AddHeader(Orvan_ProtoSaveBlock&) { return true; }

bool Orvan_LoadAndSave::Project_SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock)
{
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    // The loader chooses by chunk id, so it does not rely on the upgrades being written before the
    // statistics.
    Dosk_Chunk_PlayerUpgrades().WriteToChunkStream(xStream);
    Dosk_Chunk_GameStats().WriteToChunkStream(xStream);
    return true;
}

// On false the position is left as it was, so the caller can still treat the chunk as another's.
// On true it has moved to the chunk's body.
bool Orvan_LoadAndSave::Project_LoadFromBuffer(const Orvan_Chunk_Header* pxHeader, const char*& rpcPosition,
                                               const char* pcEnd)
{
    if (!pxHeader)
        return false;
    const u32 uID = pxHeader->m_uID;
    if (uID != Dosk_ChunkLoading_System::CHUNK_PLAYER_UPGRADES && uID != Dosk_ChunkLoading_System::CHUNK_GAME_STATS)
        return false;
    // The body starts after the 16-byte header, of which the id is read.
    const char* pcBody = rpcPosition + (Orvan_Chunk_Header::BASE_LENGTH - 4);
    // With a 16-byte header the step is 16 - 4 = 12 bytes. If exactly 12 bytes remain, the body is
    // empty and accepted; with 11 the chunk is refused.
    if (pcBody > pcEnd)
        return false;
    rpcPosition = pcBody;
    Orvan_Chunk_ChunkBuffer_Stream xStream(rpcPosition, pcEnd);
    if (uID == Dosk_ChunkLoading_System::CHUNK_PLAYER_UPGRADES)
        Dosk_Chunk_PlayerUpgrades().ReadFromChunkStream(xStream);
    else
        Dosk_Chunk_GameStats().ReadFromChunkStream(xStream);
    return true;
}

void Orvan_LoadAndSave::Project_ResetBeforeLoad() {}
