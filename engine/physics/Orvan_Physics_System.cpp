#include "engine/physics/Orvan_Physics_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_System::Initialise()
{
    Orvan_Physics_Environment::Initialise();
}

void Orvan_Physics_System::Reset()
{
    Orvan_Physics_Environment::Reset();
}

void Orvan_Physics_System::Shutdown()
{
    Orvan_Physics_Environment::Shutdown();
}

int Orvan_Chunk_RagdollDescription::Process(int) const
{
    return 0;
}
