#pragma once
// The game's chunk parser, offered every chunk id the engine does not read:
// the three chunks of the game's save data and one that is thrown away.
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Header;
class Orvan_Chunk_File_Stream;
class Orvan_Chunk_Stream;

class Dosk_ChunkLoading_System
{
public:
    static constexpr u32 CHUNK_IGNORED = 0x726E6769;         // "rngi"
    static constexpr u32 CHUNK_PLAYER_UPGRADES = 0x67756C70; // "gulp"
    static constexpr u32 CHUNK_PLAYER_PROFILE = 0x72706C70;  // "rplp"
    static constexpr u32 CHUNK_GAME_STATS = 0x74617473;      // "tats"

    // True when the id is the game's: its header is read and its reader run,
    // even when the reader refuses (the engine then skips to the chunk's end).
    // False for any other id, with nothing read.
    static bool ParseChunk(Orvan_Chunk_Header* pxHeader, Orvan_Chunk_File_Stream& rxStream);
};

// A chunk that is read and thrown away.
class Dosk_Chunk_Ignored
{
public:
    explicit Dosk_Chunk_Ignored(u32 uSize) : m_uSize(uSize) {}
    // Skips the body; false when the stream ends first.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const;

private:
    u32 m_uSize;
};
