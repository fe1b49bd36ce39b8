#pragma once
// Module reverb. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Vector_3;

class Orvan_ModuleReverb_System
{
public:
    // The reverb type that applies at a position; null for a null position.
    static const i32* GetReverbSettings(const Orvan_Vector_3* pxPosition);
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "MRVB": module reverb. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ModuleReverb : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
