#pragma once
// Smooth skins: character meshes whose vertices follow one or more bones
// with weights. The CPU skins a mesh once per draw into a ring of vertices
// that the GPU reads in place, then the mesh's display list is called for
// each camera that sees the model. The ring is shared with the draw-sync
// handler, which frees a draw's slot when the GPU has passed it.
#include <atomic>

#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/platform/Orvan_GX_DisplayList.h"

class Orvan_Chunk_Stream;

// One skinned vertex in the ring: position then normal, host floats.
struct Orvan_GX_SmoothSkin_Output_Vertex
{
    Orvan_GX_SmoothSkin_Output_Vertex() {}
    f32 afPosition[3];
    f32 afNormal[3];
};
static_assert(sizeof(Orvan_GX_SmoothSkin_Output_Vertex) == 24, "the GPU reads the ring with stride 24");

// A mesh's source vertex: position in 1/1024 units, normal in 1/64 units
// (unset without normals).
struct Orvan_GX_SmoothSkin_Vertex
{
    i16 aiPosition[3];
    i8 aiNormal[3];
    u8 uSpare;
};

class Orvan_GX_SmoothSkin
{
public:
    // Longest mesh the ring takes; u16 indices reach no further either.
    static constexpr u32 MAX_VERTICES = 40000;

    Orvan_GX_SmoothSkin() = default;
    ~Orvan_GX_SmoothSkin();
    Orvan_GX_SmoothSkin(const Orvan_GX_SmoothSkin&) = delete;
    Orvan_GX_SmoothSkin& operator=(const Orvan_GX_SmoothSkin&) = delete;

    // The resource after its name hash, checked whole before it is kept;
    // false (with a console line) leaves the mesh empty.
    bool LoadFromChunk(Orvan_Chunk_Stream& rxBody, u32 uLimit, unsigned int uVersion, unsigned int uFlags);
    void BeginRender(int iTexture) const;
    void Render(unsigned int uCameraMask) const;
    // The skinning matrices of the current model's bones. Writes them back
    // over the render front's bone arrays.
    void CalculateBoneOffsets() const;
    bool ShouldRenderSimple(unsigned int uCameraMask) const;
    void CalculateAndConvertVertexPositions(bool bSingleBone) const;
    // The vertex descriptor the display list was built for.
    void SetupVertexDescriptor() const;
    void SetupArrays() const;
    // The display list for every selected active camera, then the ring
    // slot handed to the GPU.
    void DrawForCameras(unsigned int uCameraMask) const;
    int GetMaterialID() const { return m_iMaterial; }
    bool GetIncludeNormals() const { return m_bIncludeNormals; }
    u32 GetNumberOfVertices() const { return m_uNumVertices; }
    u32 GetIndexCount() const { return m_uIndexCount; }
    const Orvan_GX_DisplayListBlock& GetDisplayList() const { return m_xDisplayList; }
    // Whether the skin's bones reach every bone the weights name.
    bool FitsSkin(u32 uBones) const { return m_uNumWeights == 0 || m_uHighestBone < uBones; }

    i32 m_iMaterial = -1;
    u32 m_uIndexCount = 0;
    u32 m_uNumVertices = 0;
    u32 m_uNumWeights = 0;
    u32 m_uNumBatches = 0;
    u32 m_uColourStride = 0;
    Orvan_GX_SmoothSkin_Vertex* m_pxVertices = nullptr;
    u8* m_pucTexCoords = nullptr; // as stored: big-endian s16 pairs
    u8* m_pucWeights = nullptr;   // (bone, weight) pairs
    u16* m_puIndices = nullptr;
    u32* m_puBatches = nullptr;
    u8* m_pucColours = nullptr;
    bool m_bIncludeNormals = false;
    Orvan_GX_DisplayListBlock m_xDisplayList;
    u32 m_uHighestBone = 0;

private:
    void Free();
    bool BuildDisplayList();
};

class Orvan_GX_SmoothSkinRenderer
{
public:
    // Reads a smooth-skin mesh of the chunk's version from the open file, no
    // further than the resource's uDataSize bytes; 1 when taken. A second
    // mesh of a name, or any while the store is locked, is refused.
    static int AddSmoothSkin(int iFile, unsigned int uVersion, unsigned int uFlags, u32 uDataSize);
    static int AddSmoothSkin(Orvan_Chunk_Stream& rxBody, u32 uLimit, unsigned int uVersion, unsigned int uFlags);
    static Orvan_GX_SmoothSkin* GetSkin(unsigned int uHash);
    static int GetMaterialIndex(unsigned int uHash);
    static void RenderSmoothSkin(unsigned int uHash, unsigned int uCameraMask, int iTexture);
    // Empties the mesh store at a level reset.
    static void Reset();

    static Orvan_TemplateHashTree<Orvan_GX_SmoothSkin> s_xHashTree;
};

// The ring of skinned vertices the GPU reads: one slot per draw, 128 slots,
// 40000 vertices. The CPU slot is written by the main thread only, the GPU
// slot by the draw-sync handler only.
class Orvan_GX_SmoothSkin_RenderBuffer
{
public:
    static constexpr u32 RING_VERTICES = 40000;
    static constexpr u32 RING_SLOTS = 128;

    // Room for uCount vertices at the CPU slot's start, waiting while the
    // GPU may still read any of them.
    static void AllocateRenderVertices(unsigned int uCount);
    // The CPU slot's vertices are queued: the next slot, and a draw-sync
    // token that frees this one once the GPU is past it.
    static void PostRenderVerts();
    // The GPU has drawn the oldest queued skin (a draw-sync token says so).
    static void IncrementGPUPtr();
    static Orvan_GX_SmoothSkin_Output_Vertex* GetCurrentVertices()
    {
        return &s_axRenderVertices[s_auRenderVertexPtr[s_pxRenderVertexCPUIndex.load()]];
    }

    static Orvan_GX_SmoothSkin_Output_Vertex s_axRenderVertices[RING_VERTICES];
    static u32 s_auRenderVertexPtr[RING_SLOTS];
    static std::atomic<u32> s_pxRenderVertexCPUIndex;
    static std::atomic<u32> s_pxRenderVertexGPUIndex;
    // What a wait does between looks at the GPU slot: sends what is
    // recorded and yields. Tests put their own token pump here.
    static void (*s_pfnWait)();
    // Waits taken so far (for tests and the debug overlay).
    static u32 s_uWaits;
};

// The skinning matrices of the model being drawn: rotation in the first
// three columns, translation in the fourth.
extern float g_xBones[45][3][4];
