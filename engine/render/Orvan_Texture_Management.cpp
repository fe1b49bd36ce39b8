#include "engine/render/Orvan_Texture_Management.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Texture_Management::Loaded[Orvan_Texture_Management::MAX_TEXTURES] = {};
u32 Orvan_Texture_Management::s_uCurResetGroup = 0;
u32 Orvan_Texture_Management::s_auTextureFlags[Orvan_Texture_Management::MAX_TEXTURES] = {};

bool Orvan_Texture_Management::Platform_LoadTextureFromResource(int iFile, unsigned int uBytes, int, unsigned int)
{
    return uBytes <= 0x7FFFFFFFu && Orvan_FileAccess::SkipData(iFile, static_cast<int>(uBytes));
}

int Orvan_Texture_Management::AddTextureWithResetGroup(const char*, unsigned int, bool* pbAdded)
{
    if (pbAdded != nullptr)
        *pbAdded = false;
    return -1;
}

void Orvan_Texture_Management::LoadTextures() {}

void Orvan_Texture_Management::DestroyTexture(int) {}

int Orvan_Texture_Management::GetIndexFromHashID(unsigned int) { return -1; }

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
