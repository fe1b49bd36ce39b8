#pragma once
// The game's chunk parser, offered every chunk id the engine does not read.
// Until the game's chunks exist it takes none: the engine skips them.

class Orvan_Chunk_Header;
class Orvan_Chunk_File_Stream;

class Dosk_ChunkLoading_System
{
public:
    static bool ParseChunk(Orvan_Chunk_Header* pxHeader, Orvan_Chunk_File_Stream& rxStream);
};
