#pragma once
// Texture animation. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_TextureAnimation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "TXAN": texture animations. Until its reader is built the chunk is skipped.
class Orvan_Chunk_TextureAnimation : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
