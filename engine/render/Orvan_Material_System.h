#pragma once
// The material table. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Material_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "MTRL": a material. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Material : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "MTNM": material names. Until its reader is built the chunk is skipped.
class Orvan_Chunk_MaterialNames : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
