#include "engine/files/Orvan_ChunkLoading_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_ChunkLoading_System::LoadOrvanFile(const char*, unsigned char*)
{
    return false;
}
