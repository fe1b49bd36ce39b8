/*
 * Reads the four chunk kinds that belong to the game. ParseChunk claims a chunk by its id, reads
 * its header and hands the stream to the matching reader, which takes its size or header from what
 * was just read.
 */
#include "game/core/Dosk_ChunkLoading_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "game/frontend/Dosk_GameStats.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_ChunkLoading_System::ParseChunk(Orvan_Chunk_Header* pxHeader, Orvan_Chunk_File_Stream& rxStream)
{
    if (!pxHeader)
        return false;
    // Kept apart, so the choice of reader does not depend on what the header read below puts into
    // pxHeader.
    const u32 uID = pxHeader->m_uID;
    if (uID != CHUNK_IGNORED && uID != CHUNK_PLAYER_UPGRADES && uID != CHUNK_PLAYER_PROFILE && uID != CHUNK_GAME_STATS)
        return false;
    if (!rxStream.ReadChunk_GetNextHeader(pxHeader, Orvan_Chunk_Header::BASE_LENGTH))
        return true;
    // The readers' refusals are the save flow's to report; the chunk counts
    // as handled either way.
    switch (uID)
    {
    case CHUNK_IGNORED: Dosk_Chunk_Ignored(pxHeader->m_uSize).ReadFromChunkStream(rxStream); break;
    case CHUNK_PLAYER_UPGRADES: Dosk_Chunk_PlayerUpgrades(*pxHeader).ReadFromChunkStream(rxStream); break;
    case CHUNK_PLAYER_PROFILE: Dosk_Chunk_PlayerProfile(*pxHeader).ReadFromChunkStream(rxStream); break;
    default: Dosk_Chunk_GameStats(*pxHeader).ReadFromChunkStream(rxStream); break;
    }
    return true;
}

bool Dosk_Chunk_Ignored::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    // The size includes the header. A smaller one would wrap the unsigned subtraction into a skip
    // of nearly 4 GB.
    if (m_uSize < Orvan_Chunk_Header::BASE_LENGTH)
        return false;
    const u32 uBody = m_uSize - Orvan_Chunk_Header::BASE_LENGTH;
    return rxStream.Skip(uBody) == uBody;
}
