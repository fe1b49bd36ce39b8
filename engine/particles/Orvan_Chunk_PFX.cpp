#include "engine/particles/Orvan_Chunk_PFX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

int Orvan_Chunk_PFX_EffectTemp::Process(int) const
{
    return 0;
}

int Orvan_Chunk_PFX_ParticleTemp::Process(int) const
{
    return 0;
}

int Orvan_Chunk_PFX_SourceTemp::Process(int) const
{
    return 0;
}
