#pragma once
// The level environment. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Environment_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "FOG ": fog settings. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Fog : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "REND": render settings. Until its reader is built the chunk is skipped.
class Orvan_Chunk_RenderSettings : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "EMOD": the environment's module list. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Environment_ModuleList : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};
