#include "engine/effects/Orvan_Fragment_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Fragment_System::Initialise() {}

void Orvan_Fragment_System::Reset() {}

void Orvan_Fragment_System::Shutdown() {}

int Orvan_Chunk_Fragment::Process(int) const
{
    return 0;
}
