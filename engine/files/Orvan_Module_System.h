#pragma once
// The level's modules and their visibility. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Module_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "MLIN": module links. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ModuleLinking : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
