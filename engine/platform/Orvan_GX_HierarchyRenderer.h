#pragma once
// Rigid hierarchies: models made of one rigid strip per bone, each drawn
// with its bone's world matrix under the camera's view.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/platform/Orvan_GX_DisplayList.h"

class Orvan_Chunk_Stream;

class Orvan_GX_Hierarchy_Strip
{
public:
    i32 m_iMaterial = -1;
    u32 m_uEndIndex = 0;
    u32 m_uTriangleCount = 0;
    u32 m_uDisplayListPartSize = 0;
    const u8* m_pucDisplayListPart = nullptr; // null: index mode
};

class Orvan_GX_Hierarchy
{
public:
    // Strip i belongs to bone i: no more strips than bones a pose holds.
    static constexpr u32 MAX_STRIPS = 45;
    enum : u32
    {
        VERTEX_NORMALS = 0x1,
        VERTEX_COLOURS = 0x2,
        VERTEX_TEXCOORDS = 0x4,
        VERTEX_DISPLAY_LISTS = 0x8,
    };

    Orvan_GX_Hierarchy() = default;
    ~Orvan_GX_Hierarchy();
    Orvan_GX_Hierarchy(const Orvan_GX_Hierarchy&) = delete;
    Orvan_GX_Hierarchy& operator=(const Orvan_GX_Hierarchy&) = delete;

    // The resource after its name hash, checked whole before it is kept;
    // false (with a console line) leaves the mesh empty.
    bool LoadFromChunk(Orvan_Chunk_Stream& rxBody, u32 uLimit, int iVersion);
    void BeginRender() const;
    void Render(unsigned int uCameraMask) const;
    // Position matrix 0 (and its normal matrix): the view times bone i's
    // world place, for strip i.
    static void LoadBoneMatrix(u32 uBone);
    u32 GetNumStrips() const { return m_uNumStrips; }
    int GetMaterialID(unsigned int uStrip) const
    {
        return uStrip < m_uNumStrips ? m_pxStrips[uStrip].m_iMaterial : -1;
    }

    u32 m_uVertexFlags = 0;
    u32 m_uNumStrips = 0;
    Orvan_GX_Hierarchy_Strip* m_pxStrips = nullptr;
    u32 m_uIndexCount = 0;
    u32 m_uNumVertices = 0;
    u8* m_pucVertices = nullptr; // as stored: big-endian
    u16* m_puIndices = nullptr;
    u32 m_uStride = 6;
    i32 m_iNormalOffset = -1;
    i32 m_iColourOffset = -1;
    i32 m_iTexCoordOffset = -1;
    Orvan_GX_DisplayListBlock m_xDisplayList;

private:
    void Free();
    void DrawStrip(const Orvan_GX_Hierarchy_Strip& rxStrip, u32 uStrip, u32 uFirstIndex, u32 uCount) const;
};

class Orvan_GX_HierarchyRenderer
{
public:
    // Reads a key and a mesh of the chunk's version from the open file, no
    // further than the resource's uDataSize bytes; 1 when taken.
    static int AddHierarchy(int iFile, int iVersion, u32 uDataSize);
    static int AddHierarchy(Orvan_Chunk_Stream& rxBody, u32 uLimit, int iVersion);
    static Orvan_GX_Hierarchy* GetHierarchy(unsigned int uHash);
    // The first strip's material that is not -1; -1 when none.
    static int GetMaterialIndex(unsigned int uHash);
    static void RenderHierarchy(unsigned int uHash, unsigned int uCameraMask);
    // Empties the mesh store at a level reset.
    static void Reset();

    static Orvan_TemplateHashTree<Orvan_GX_Hierarchy> s_xHashTree;
};
