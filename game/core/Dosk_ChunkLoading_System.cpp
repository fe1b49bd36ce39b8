#include "game/core/Dosk_ChunkLoading_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_ChunkLoading_System::ParseChunk(Orvan_Chunk_Header*, Orvan_Chunk_File_Stream&) { return false; }
