#pragma once
// The game statistics. Only their save chunk so far.

class Orvan_Chunk_Stream;

// Its reader is not built yet: it refuses, and the chunk is skipped.
class Dosk_Chunk_GameStats
{
public:
    bool ReadFromChunkStream(Orvan_Chunk_Stream&) const { return false; }
};
