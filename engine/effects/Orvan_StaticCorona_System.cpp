#include "engine/effects/Orvan_StaticCorona_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_StaticCorona_System::Initialise() {}

void Orvan_StaticCorona_System::Reset() {}

void Orvan_StaticCorona_System::Shutdown() {}

int Orvan_Chunk_Corona::Process(int) const
{
    return 0;
}
