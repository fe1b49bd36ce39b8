#pragma once
// Tiled textures. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_TiledTextureManagement
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "TTXT": a tiled texture. Until its reader is built the chunk is skipped.
class Orvan_Chunk_TiledTexture : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
