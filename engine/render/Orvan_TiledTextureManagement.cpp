#include "engine/render/Orvan_TiledTextureManagement.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_TiledTextureManagement::Initialise() {}

void Orvan_TiledTextureManagement::Reset() {}

void Orvan_TiledTextureManagement::Shutdown() {}

int Orvan_Chunk_TiledTexture::Process(int) const
{
    return 0;
}
