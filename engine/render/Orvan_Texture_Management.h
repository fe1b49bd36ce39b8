#pragma once
// The texture table. Lifecycle entry points only, so far.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Texture_Management
{
public:
    enum
    {
        MAX_TEXTURES = 350
    };
    // The slot of the named texture, found or added in the reset group
    // (*pbAdded tells which); negative for no name or a full table. The table
    // does not exist yet: every request is refused.
    static int AddTextureWithResetGroup(const char* szName, unsigned int uResetGroup, bool* pbAdded);
    // Loads the files of added textures that are not loaded yet.
    static void LoadTextures();
    static void DestroyTexture(int iHandle);
    // The slot of the texture whose name (without its extension) has the
    // hash; -1 when there is none, as always until the table exists.
    static int GetIndexFromHashID(unsigned int uHash);
    // Per slot: the reset group it was loaded in, 0 when not loaded.
    static u32 Loaded[MAX_TEXTURES];
    // Per slot: the texture's flags.
    static u32 s_auTextureFlags[MAX_TEXTURES];
    // Reads a texture's data of uBytes from the open file into the slot.
    // Textures are not read yet: the data is skipped.
    static bool Platform_LoadTextureFromResource(int iFile, unsigned int uBytes, int iSlot, unsigned int uFlags);
    static u32 s_uCurResetGroup;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Loads an asset file with its textures put into the given reset group.
    static void LoadOrvanFileUsingResetGroup(const char* szName, unsigned int uResetGroup);
};

// Chunk "TXFL": texture flags. Until its reader is built the chunk is skipped.
class Orvan_Chunk_TextureFlags : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "TEXT": texture names. Until its reader is built the chunk is skipped.
class Orvan_Chunk_TextureNames : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
