#include "engine/files/Orvan_LevelChunks.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

int Orvan_Chunk_Navigation::Process(int) const
{
    return 0;
}

int Orvan_Chunk_ResourceFile::Process(int)
{
    return 0;
}

int Orvan_Chunk_ResourceFileList::Process(int) const
{
    return 0;
}

int Orvan_Chunk_FileInfo::Process(int) const
{
    return 0;
}

int Orvan_Chunk_StartPosition::Process(int) const
{
    return 0;
}
