#include "ai/core/Rulk_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Rulk_System::Initialise() {}

void Rulk_System::Reset() {}

void Rulk_System::Shutdown() {}

int Rulk_Chunk_AnimTemplates::Process(int) const
{
    return 0;
}
