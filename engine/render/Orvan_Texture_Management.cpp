#include "engine/render/Orvan_Texture_Management.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Texture_Management::Initialise() {}

void Orvan_Texture_Management::Reset() {}

void Orvan_Texture_Management::Shutdown() {}

void Orvan_Texture_Management::LoadOrvanFileUsingResetGroup(const char*, unsigned int) {}

int Orvan_Chunk_TextureFlags::Process(int) const
{
    return 0;
}

int Orvan_Chunk_TextureNames::Process(int) const
{
    return 0;
}
