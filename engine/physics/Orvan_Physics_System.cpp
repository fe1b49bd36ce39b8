#include "engine/physics/Orvan_Physics_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_System::Initialise() {}

void Orvan_Physics_System::Reset() {}

void Orvan_Physics_System::Shutdown() {}

int Orvan_Chunk_RagdollDescription::Process(int) const
{
    return 0;
}

int Orvan_Chunk_PhysicsEnvironment::Process(int) const
{
    return 0;
}
