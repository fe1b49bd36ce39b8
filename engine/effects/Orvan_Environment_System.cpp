#include "engine/effects/Orvan_Environment_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Environment_System::Initialise() {}

void Orvan_Environment_System::Reset() {}

void Orvan_Environment_System::Shutdown() {}

int Orvan_Chunk_Fog::Process(int) const
{
    return 0;
}

int Orvan_Chunk_RenderSettings::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Environment_ModuleList::Process(int)
{
    return 0;
}
