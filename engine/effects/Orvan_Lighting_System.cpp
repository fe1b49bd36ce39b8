#include "engine/effects/Orvan_Lighting_System.h"

#include "engine/effects/Orvan_Photon_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Lighting_System::Initialise() { Orvan_Photon_System::Initialise(); }

void Orvan_Lighting_System::Reset() { Orvan_Photon_System::Reset(); }

void Orvan_Lighting_System::Shutdown() { Orvan_Photon_System::Shutdown(); }

int Orvan_Chunk_Lights::Process(int) const
{
    return 0;
}

int Orvan_Chunk_LightVisibilities::Process(int) const
{
    return 0;
}
