#pragma once
// Attractors. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Attractor_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The one instance; null until the system makes it.
    static Orvan_Attractor_System* s_pxInstance;
};

// Chunk "ATRT": attractors. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Attractors : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
