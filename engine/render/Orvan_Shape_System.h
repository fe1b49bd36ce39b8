#pragma once
// Shapes. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

// A rigid object template. Only its flags and what sorted rendering asks
// of it exist so far.
class Orvan_Shape
{
public:
    virtual ~Orvan_Shape() = default;
    // The material of the shape's mesh: none while the console keeps no meshes.
    int Platform_GetMaterialIdx() const { return -1; }
    // False when its material is transparent or marks shapes not opaque.
    bool Platform_IsOpaque() const;

    u32 m_uFlags = 0;
    u32 m_uHash = 0;
};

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
