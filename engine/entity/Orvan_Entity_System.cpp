#include "engine/entity/Orvan_Entity_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Entity_System::Initialise() {}

void Orvan_Entity_System::Reset() {}

void Orvan_Entity_System::Shutdown() {}

int Orvan_Chunk_Entity::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Entity_ToolsData::Process(int) const
{
    return 0;
}
