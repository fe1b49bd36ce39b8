#pragma once
// The AI system. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Rulk_System
{
public:
    static void Update() {}
    static void PostLoadInitialise() {}
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "AXAT": gamescene animation templates. Until its reader is built the chunk is skipped.
class Rulk_Chunk_AnimTemplates : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
