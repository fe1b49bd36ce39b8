#pragma once
// Shapes: rigid models loaded with a level, kept in one store by name hash.
// Only the store and the flags the entities read exist so far; the shape
// chunks are skipped, so the store stays empty.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Shape
{
public:
    static constexpr u32 FLAG_NO_COLLISION = 0x2;
    static constexpr u32 FLAG_NOT_DRAWN = 0x4;

    bool HasNoCollision() const { return (m_uFlags & FLAG_NO_COLLISION) != 0; }
    bool IsNotDrawn() const { return (m_uFlags & FLAG_NOT_DRAWN) != 0; }
    // The material of the shape's mesh: none while shapes keep no meshes.
    int Platform_GetMaterialIdx() const { return -1; }
    // False when its material is transparent or marks shapes not opaque.
    bool Platform_IsOpaque() const;

    u32 m_uFlags = 0;
};

class Orvan_Shape_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The shape of that name hash, searched through the chained stores;
    // null for 0 or when none is loaded.
    static const Orvan_Shape* FindShape(unsigned int uHash);

    static Orvan_TemplateHashTree<Orvan_Shape> s_xHandler;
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
