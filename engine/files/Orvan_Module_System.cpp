#include "engine/files/Orvan_Module_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Module_System::Initialise() {}

void Orvan_Module_System::Reset() {}

void Orvan_Module_System::Shutdown() {}

int Orvan_Chunk_ModuleLinking::Process(int) const
{
    return 0;
}
