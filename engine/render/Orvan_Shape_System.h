#pragma once
// Shapes. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Shape_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "SHPD": shape data. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ShapeData : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SHAP": a shape. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Shape : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
