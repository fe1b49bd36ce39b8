#pragma once
// Shapes: rigid object templates loaded with a level (their collision meshes,
// an optional collision box and the fragment type they break into), kept in
// one store by name hash. On this console no triangles are drawn for a
// shape: its instances are culled per camera and handed on, and the mesh
// store of the console's renderer stays empty.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Bounding_Box;
class Orvan_Collision_Box;
class Orvan_CollisionMesh;
class Orvan_Shape_Instance;

class Orvan_Shape
{
public:
    static constexpr u32 FLAG_HAS_BOX = 0x1;
    static constexpr u32 FLAG_NO_COLLISION = 0x2;
    static constexpr u32 FLAG_NOT_DRAWN = 0x4;
    // Content flags of a SHAP chunk.
    static constexpr u32 CONTENT_MESH = 0x1;
    static constexpr u32 CONTENT_RENDER_DATA = 0x2;
    static constexpr u32 CONTENT_FRAGMENT = 0x4;
    static constexpr u32 CONTENT_SECOND_MESH = 0x8;
    static constexpr u32 RENDER_DATA_BYTES = 260;

    Orvan_Shape() = default;
    virtual ~Orvan_Shape();
    Orvan_Shape(const Orvan_Shape&) = delete;
    Orvan_Shape& operator=(const Orvan_Shape&) = delete;

    // Reads the content flags and the parts they name from [rpcCursor,
    // pcEnd); false, keeping nothing, when a part does not fit or a mesh is
    // refused.
    bool Read(unsigned int uHash, const char*& rpcCursor, const char* pcEnd);
    // The SHPD data: the flags, and with a box the collision box made or moved.
    void SetShapeData(unsigned int uFlags, const Orvan_Bounding_Box* pxBox);

    bool HasNoCollision() const { return (m_uFlags & FLAG_NO_COLLISION) != 0; }
    bool IsNotDrawn() const { return (m_uFlags & FLAG_NOT_DRAWN) != 0; }
    // The material of the shape's mesh: none while the console's renderer
    // keeps no meshes.
    int Platform_GetMaterialIdx() const { return -1; }
    // False when its material is transparent or marks shapes not opaque.
    bool Platform_IsOpaque() const;
    // The console's drawing of an instance for the cameras of the mask.
    void Project_Render(const Orvan_Shape_Instance* pxInstance, unsigned int uColour, unsigned int uCameraMask) const;
    void Platform_Render(const Orvan_Shape_Instance* pxInstance, unsigned int uColour, unsigned int uCameraMask) const;

    u32 m_uFlags = 0;
    u32 m_uHash = 0;
    u32 m_uFragmentHash = 0;
    Orvan_CollisionMesh* m_pxMesh = nullptr;
    Orvan_CollisionMesh* m_pxSecondMesh = nullptr;
    Orvan_Collision_Box* m_pxCollisionBox = nullptr;

private:
    void Free();
};

class Orvan_Shape_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // A new shape of that hash read from the block; null when the store is
    // locked, the hash is taken or the block is refused.
    static Orvan_Shape* NewShape(unsigned int uHash, const char* pcData, const char* pcEnd);
    // The SHPD data of a loaded shape; nothing for an unknown hash.
    static void SetShapeData(unsigned int uHash, unsigned int uFlags, const Orvan_Bounding_Box* pxBox);
    // The shape of that name hash, searched through the chained stores;
    // null for 0 or when none is loaded.
    static const Orvan_Shape* FindShape(unsigned int uHash);

    static Orvan_TemplateHashTree<Orvan_Shape> s_xHandler;
};

// Chunk "SHPD": flags and a box for a shape already loaded.
class Orvan_Chunk_ShapeData : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SHAP": a shape.
class Orvan_Chunk_Shape : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
