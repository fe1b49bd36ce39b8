#pragma once
// The game statistics. Only their save chunk so far.

class Orvan_Chunk_Stream;

// Its reader and writer are not built yet: the reader refuses (the chunk is
// skipped) and the writer writes nothing.
class Dosk_Chunk_GameStats
{
public:
    void WriteToChunkStream(Orvan_Chunk_Stream&) {}
    bool ReadFromChunkStream(Orvan_Chunk_Stream&) const { return false; }
};
