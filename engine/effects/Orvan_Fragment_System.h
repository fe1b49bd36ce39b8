#pragma once
// Fragments. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Fragment_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "FRAG": fragments. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Fragment : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
