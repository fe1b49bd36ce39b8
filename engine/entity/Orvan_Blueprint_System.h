#pragma once
// Blueprints. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Blueprint_System
{
public:
    static void Initialise();
    static void Shutdown();
};

// Chunk "BLUE": blueprints. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Blueprints : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
