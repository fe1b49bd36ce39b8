#include "engine/entity/Orvan_Blueprint_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Blueprint_System::Initialise() {}

void Orvan_Blueprint_System::Shutdown() {}

int Orvan_Chunk_Blueprints::Process(int) const
{
    return 0;
}
