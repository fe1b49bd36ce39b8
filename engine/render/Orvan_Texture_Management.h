#pragma once
// The texture table. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Texture_Management
{
public:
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
