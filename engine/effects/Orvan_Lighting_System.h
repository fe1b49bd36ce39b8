#pragma once
// Static and dynamic lights. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Lighting_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "LITE": static lights. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Lights : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "LVIS": light visibilities. Until its reader is built the chunk is skipped.
class Orvan_Chunk_LightVisibilities : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
