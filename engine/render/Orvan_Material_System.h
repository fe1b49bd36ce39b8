#pragma once
// The material table. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Material_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The runtime id of a file's material index; -1 for an index it does
    // not know. No materials are loaded yet, so every index is unknown.
    static int ConvertIndex(int iFileIndex);
    // The flag word of a runtime material (an animated one's current
    // flags); 0 for -1 or an id that names no loaded material.
    static unsigned int GetMaterialFlags(int iMaterial);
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
