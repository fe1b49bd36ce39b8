#pragma once
// Static coronas. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_StaticCorona_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "CRNA": static coronas. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Corona : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
