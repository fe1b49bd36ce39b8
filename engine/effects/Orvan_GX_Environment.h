#pragma once
// The world geometry: one mesh per module, each a set of triangle strips over
// vertex pools the graphics processor reads (positions, texture coordinates,
// colours, the normal table and one display list per strip), read from the
// world-geometry resource and drawn per camera and visible module.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

class Orvan_GX_Env_Tristrip
{
public:
    // Draws the strip: its display list, else the strip callback, else
    // immediately from its compressed indices; with bCount the triangles are
    // counted.
    void Render(bool bCount) const;

    u32 m_uVertexCount = 0;
    u32 m_uIndexCount = 0;
    i32 m_iMaterial = 0;
    const u16* m_pusCmpIndices = nullptr; // host order
    u32 m_uFlags = 0;                     // bit 0: drawn darkened by the filtered pass
    const u8* m_pucDisplayList = nullptr;
    u32 m_uDisplayListSize = 0;

    // Draws strips that have no display list, when set.
    static void (*s_pfnRenderStripCB)(const Orvan_GX_Env_Tristrip*);
};

class Orvan_GX_Env_Mesh
{
public:
    Orvan_GX_Env_Mesh() { m_xBoundingBox.Reset(); }
    ~Orvan_GX_Env_Mesh() { delete[] m_pxStrips; }
    Orvan_GX_Env_Mesh(const Orvan_GX_Env_Mesh&) = delete;
    Orvan_GX_Env_Mesh& operator=(const Orvan_GX_Env_Mesh&) = delete;

    // Up to three dynamic photons near the mesh: lights, konstant colours,
    // texture coordinates and TEV stages; leaves their count in
    // Orvan_Photon_System::NumberOfLocalPhotons.
    void SetupLighting() const;
    // Points the vertex arrays at the mesh and publishes its position map
    // and normal indices for immediate drawing.
    void SetupArrays(unsigned int uModule) const;

    u32 m_uPositionCount = 0;
    u32 m_uVertexCount = 0;
    u32 m_uStripCount = 0;
    Orvan_Bounding_Box m_xBoundingBox;
    // The arrays the graphics processor reads stay big-endian.
    const u8* m_pucPositions = nullptr; // 3 f32 each
    const u8* m_pucTexCoords = nullptr; // 2 s16 each
    const u8* m_pucColours = nullptr;   // 2 or 3 bytes each
    // Each vertex colour's green and blue as bytes, s_uGreenBlueStride
    // apart: inside 24-bit colours, else widened from 16-bit ones.
    const u8* m_pucGreenBlue = nullptr;
    const u8* m_pucNormalIndices = nullptr;
    const u16* m_pusPositionMap = nullptr; // host order
    Orvan_GX_Env_Tristrip* m_pxStrips = nullptr;
};

class Orvan_GX_Environment
{
public:
    static constexpr u32 EXPORT_DISPLAY_LISTS = 1;
    static constexpr u32 EXPORT_NORMALS = 2;
    static constexpr u32 EXPORT_16BIT_COLOURS = 4;

    // Loads a world-geometry resource of at most uLimit bytes from the open
    // file (the previous one goes first): 1 when taken, 0 when refused.
    static int Initialise(int iFile, u32 uLimit);
    static int Initialise(Orvan_Chunk_Stream& rxStream, u32 uLimit);
    static void Reset();
    static void Shutdown();
    static void Update() {}

    // The state every world-geometry draw shares.
    static void RenderSetup();
    // Every module visible to each active camera.
    static void Render();

    // A strip's vertices in order, the walk the display lists are compiled
    // by: a run entry (bit 15) and the entry after it give first and last
    // vertex, a second entry with bit 15 adds the last vertex and the one
    // after it twice. Stops after uVertexCount vertices; false when the
    // entries run out first.
    template <typename Emit>
    static bool WalkStrip(const u16* pusEntries, u32 uEntries, u32 uVertexCount, Emit fnEmit);
    // The compiled display list's length, padding included.
    static u32 DisplayListSize(u32 uVertexCount, bool bNormals);
    // Sends a strip's vertices straight to the graphics processor in vertex
    // format 0 (position-map entry, normal index with normals, then the
    // vertex index twice), with the arrays SetupArrays published.
    static void DrawStripImmediately(const Orvan_GX_Env_Tristrip& rxStrip);

    static bool s_bInitialised;
    static u32 s_uNumberOfMeshes;
    static Orvan_GX_Env_Mesh* s_pxMeshStorage;
    static u32 s_uExportFlags;
    static u32 s_uNormalTableEntries;
    static u8* s_pucNormalTable;
    static u8* s_pucAllPositions;
    static u8* s_pucAllTexCoords;
    static u8* s_pucAllColours;
    static u8* s_pucAllNormals;
    static u16* s_pusAllPosMaps;
    static u16* s_pusAllCmpIndices;
    static u8* s_pDisplayListMem;
    static u32 s_uDisplayListMaxSize;
    static u32 s_uColourSize;
    // 16-bit colours' green and blue widened to bytes (none for 24-bit
    // colours, whose own bytes serve), and the stride of either.
    static u8* s_pucAllGreenBlue;
    static u32 s_uGreenBlueStride;
    // Published by SetupArrays for immediate strip drawing.
    static const u16* s_pusPositionMap;
    static const u8* s_pucNormalIndices;
    // The photon attenuation map's texture slot (-1 none).
    static int s_iAttenuationMap;
    // Side in texels of the attenuation map and its name in the texture table.
    static constexpr u16 ATTENUATION_MAP_SIZE = 64;
    static const char* const ATTENUATION_MAP_NAME;
    // Makes the attenuation map in code (1 at the centre of the unit square
    // falling to 0 at its edge, held at 0 beyond) in the permanent reset
    // group unless the table holds it already; called at the render's reset.
    static void MakeAttenuationMap();
    // Gives the attenuation map's slot back; s_iAttenuationMap becomes -1.
    static void ReleaseAttenuationMap();
    static bool dbg_bUseDisplayLists;

private:
    static bool ReadResource(Orvan_Chunk_Stream& rxStream, u32 uLimit);
    static bool CompileDisplayLists();
};

template <typename Emit>
bool Orvan_GX_Environment::WalkStrip(const u16* pusEntries, u32 uEntries, u32 uVertexCount, Emit fnEmit)
{
    u32 uEmitted = 0;
    u32 i = 0;
    auto Put = [&](u32 v) {
        if (uEmitted < uVertexCount)
        {
            fnEmit(static_cast<u16>(v));
            ++uEmitted;
        }
    };
    while (uEmitted < uVertexCount)
    {
        if (i >= uEntries)
            return false;
        const u16 uEntry = pusEntries[i];
        if (!(uEntry & 0x8000))
        {
            Put(uEntry);
            ++i;
            continue;
        }
        if (i + 1 >= uEntries)
            return false;
        const u32 a = uEntry & 0x7FFFu;
        const u32 b = pusEntries[i + 1] & 0x7FFFu;
        for (u32 v = a; v <= b && uEmitted < uVertexCount; ++v)
            Put(v);
        if (pusEntries[i + 1] & 0x8000)
        {
            Put(b);
            Put(b + 1);
            Put(b + 1);
        }
        i += 2;
    }
    return true;
}
