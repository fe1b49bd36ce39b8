// The world geometry on the console: the resource's pools, display lists
// compiled at load, and the per-camera, per-module drawing with up to three
// dynamic photons per mesh.
#include "engine/effects/Orvan_GX_Environment.h"

#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TextureAnimationController.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

bool Orvan_GX_Environment::s_bInitialised = false;
u32 Orvan_GX_Environment::s_uNumberOfMeshes = 0;
Orvan_GX_Env_Mesh* Orvan_GX_Environment::s_pxMeshStorage = nullptr;
u32 Orvan_GX_Environment::s_uExportFlags = 0;
u32 Orvan_GX_Environment::s_uNormalTableEntries = 0;
u8* Orvan_GX_Environment::s_pucNormalTable = nullptr;
u8* Orvan_GX_Environment::s_pucAllPositions = nullptr;
u8* Orvan_GX_Environment::s_pucAllTexCoords = nullptr;
u8* Orvan_GX_Environment::s_pucAllColours = nullptr;
u8* Orvan_GX_Environment::s_pucAllNormals = nullptr;
u16* Orvan_GX_Environment::s_pusAllPosMaps = nullptr;
u16* Orvan_GX_Environment::s_pusAllCmpIndices = nullptr;
u8* Orvan_GX_Environment::s_pDisplayListMem = nullptr;
u32 Orvan_GX_Environment::s_uDisplayListMaxSize = 0;
u32 Orvan_GX_Environment::s_uColourSize = 3;
// Green and blue of each vertex as two bytes, made at load for 16-bit colours. With 3-byte colours
// this stays null and the meshes point at the second byte of their own colours, hence a stride of
// 3 there and 2 here.
u8* Orvan_GX_Environment::s_pucAllGreenBlue = nullptr;
u32 Orvan_GX_Environment::s_uGreenBlueStride = 3;
// This map and the normal indices below belong to the mesh last passed through SetupArrays.
// DrawStripImmediately reads them, so a strip drawn without a list must follow its own mesh's
// SetupArrays.
const u16* Orvan_GX_Environment::s_pusPositionMap = nullptr;
const u8* Orvan_GX_Environment::s_pucNormalIndices = nullptr;
int Orvan_GX_Environment::s_iAttenuationMap = -1;
const char* const Orvan_GX_Environment::ATTENUATION_MAP_NAME = "orvan_photon_attenuation";
bool Orvan_GX_Environment::dbg_bUseDisplayLists = true;
void (*Orvan_GX_Env_Tristrip::s_pfnRenderStripCB)(const Orvan_GX_Env_Tristrip*) = nullptr;

namespace
{
// First byte of a compiled list, ahead of the 16-bit vertex count. It starts the same draw, a
// triangle strip in vertex format 0, that DrawStripImmediately begins by call.
constexpr u8 DRAW_STRIP_FORMAT_0 = 0x98;
// The vertex count is written as 16 bits in a compiled list and passed as a u16 to GX::Begin, so a
// larger one would be cut.
constexpr u32 MAX_STRIP_VERTICES = 65535;

bool Refuse(const char* pszWhy)
{
    Orvan_CommandConsole::Printf("World geometry: %s", pszWhy);
    return false;
}

// A pool the graphics processor reads (second memory bank), or null for none.
u8* GPUPool(u64 uBytes, bool& rbFailed)
{
    // An empty pool is no failure and leaves rbFailed as it was. The flag is raised here but never
    // lowered, so a caller can take several pools and test it once at the end.
    if (uBytes == 0)
        return nullptr;
    u8* p = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(static_cast<unsigned long>(uBytes), false));
    rbFailed = rbFailed || p == nullptr;
    return p;
}

template <typename T>
T* CPUPool(u64 uCount, bool& rbFailed)
{
    if (uCount == 0)
        return nullptr;
    T* p = new (std::nothrow) T[uCount];
    rbFailed = rbFailed || p == nullptr;
    return p;
}

void FreeGPU(u8*& rp)
{
    if (rp)
        Orvan_Vela_MEM2::Free(rp);
    rp = nullptr;
}

template <typename T>
void FreeCPU(T*& rp)
{
    delete[] rp;
    rp = nullptr;
}

// Running cursors into the pools while the meshes are read.
struct Cursors
{
    // Each cursor stays at or below its total in the header, so total minus cursor is what is left
    // for the coming meshes and cannot wrap.
    u32 uPositions = 0;
    u32 uVertices = 0;
    u32 uIndices = 0;
    u32 uListBytes = 0;
};

struct Header
{
    u32 uVersion = 0;
    u32 uMeshes = 0;
    u32 uPositions = 0;
    u32 uVertices = 0;
    u32 uIndices = 0;
    u32 uListBytes = 0;
};
} // namespace

u32 Orvan_GX_Environment::DisplayListSize(u32 uVertexCount, bool bNormals)
{
    // Three bytes open a list (the draw byte and a 16-bit count), then each vertex takes 2 for the
    // position, 1 for the normal if there is one, 2 for the colour and 2 for the texture
    // coordinate. With normals, 10 vertices make 73 bytes, rounded to 96; 27 make exactly 192 and
    // still get 32 more, so 224.
    const u32 x = 3 + uVertexCount * (bNormals ? 7 : 6);
    return x + 32 - x % 32;
}

int Orvan_GX_Environment::Initialise(int iFile, u32 uLimit)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Initialise(xFile, uLimit);
}

int Orvan_GX_Environment::Initialise(Orvan_Chunk_Stream& rxStream, u32 uLimit)
{
    if (s_bInitialised)
        Shutdown();
    if (!ReadResource(rxStream, uLimit))
    {
        // Shutdown returns at once unless this flag is set. Raising it first lets Shutdown free
        // the pools that ReadResource took before it gave up.
        s_bInitialised = true;
        Shutdown();
        return 0;
    }
    s_bInitialised = true;
    return 1;
}

// Takes the shared pools at their full size from the header's totals, then gives each mesh its
// slice by the running cursors and checks its indices. Stored lists are ready once read; otherwise
// the list sizes are summed and CompileDisplayLists builds them. On false the pools stay allocated
// for the caller to free.
bool Orvan_GX_Environment::ReadResource(Orvan_Chunk_Stream& rxStream, u32 uLimit)
{
    Orvan_Chunk_Bounded_Stream xBody(rxStream, uLimit);
    Header h;
    xBody >> h.uVersion;
    if (xBody.HasFailed())
        return Refuse("no version");
    if (h.uVersion > 1)
    {
        // An unknown version loads nothing.
        Orvan_CommandConsole::Printf("World geometry: version %u is not read", h.uVersion);
        // This counts as success: Initialise returns 1 while s_uNumberOfMeshes is still 0, so
        // Render draws no meshes.
        return true;
    }
    u32 uColourSize = 3;
    if (h.uVersion == 1)
    {
        // The flags must be read before the rest of the header is known: they tell whether a
        // normal count follows, and whether the last number is the bytes of stored lists or a
        // count of indices.
        xBody >> h.uMeshes >> s_uExportFlags >> h.uPositions >> h.uVertices;
        s_uNormalTableEntries = 0;
        if (s_uExportFlags & EXPORT_NORMALS)
            xBody >> s_uNormalTableEntries;
        if (s_uExportFlags & EXPORT_DISPLAY_LISTS)
            xBody >> h.uListBytes;
        else
            xBody >> h.uIndices;
        uColourSize = (s_uExportFlags & EXPORT_16BIT_COLOURS) ? 2 : 3;
    }
    else
    {
        xBody >> h.uMeshes >> s_uNormalTableEntries >> h.uPositions >> h.uVertices >> h.uIndices >> uColourSize;
        if (uColourSize != 2 && uColourSize != 3)
            return Refuse("a colour size other than 2 or 3 bytes");
        // Version 0 stores no flags, so they are derived from the colour size, and the pools, the
        // list compiler and the drawing can test the same flags for both versions. Such a resource
        // always has normals and never stored lists.
        s_uExportFlags = uColourSize == 2 ? EXPORT_NORMALS | EXPORT_16BIT_COLOURS : EXPORT_NORMALS;
    }
    if (xBody.HasFailed())
        return Refuse("the header is cut");
    const bool bNormals = (s_uExportFlags & EXPORT_NORMALS) != 0;
    const bool bStoredLists = (s_uExportFlags & EXPORT_DISPLAY_LISTS) != 0;
    s_uColourSize = uColourSize;
    // Every count is checked against the bytes that could hold it.
    const u64 uVertexBytes = 4 + uColourSize + (bStoredLists ? 0 : 2 + (bNormals ? 1 : 0));
    // A vertex takes 4 bytes of texture coordinates, its colour and, without stored lists, a
    // 2-byte position index and perhaps a 1-byte normal index: 16-bit colours with normals make 4
    // + 2 + 2 + 1 = 9. The 36 for a mesh is three 32-bit counts and a box of six floats. Testing
    // this first keeps the pools below from being sized by totals the resource cannot hold.
    if (!xBody.Fits(s_uNormalTableEntries, 12) || !xBody.Fits(h.uPositions, 12) ||
        !xBody.Fits(h.uVertices, uVertexBytes) || !xBody.Fits(h.uIndices, 2) || h.uListBytes > xBody.Left() ||
        !xBody.Fits(h.uMeshes, 36))
        return Refuse("the header's totals do not fit the resource");

    // Compiled lists and immediate strips both draw with format 0, so its colour type has to match
    // the colour size just read.
    GX::SetVtxAttrFmt(0, GX::VA_CLR0, GX::CLR_RGBA, uColourSize == 2 ? GX::CLR_RGB565 : GX::CLR_RGB8, 0);

    bool bFailed = false;
    s_pucAllPositions = GPUPool(u64(h.uPositions) * 12, bFailed);
    s_pucAllTexCoords = GPUPool(u64(h.uVertices) * 4, bFailed);
    s_pucAllColours = GPUPool(u64(h.uVertices) * uColourSize, bFailed);
    if (uColourSize == 2)
        s_pucAllGreenBlue = GPUPool(u64(h.uVertices) * 2, bFailed);
    s_uGreenBlueStride = uColourSize == 2 ? 2 : 3;
    if (!bStoredLists)
    {
        // The processor reads these itself when it compiles lists or sends a strip's vertices, so
        // they come from ordinary memory. Stored lists already carry their indices and need none
        // of them. s_pucAllNormals holds one index per vertex into s_pucNormalTable, not the
        // normals themselves.
        s_pusAllPosMaps = CPUPool<u16>(h.uVertices, bFailed);
        s_pusAllCmpIndices = CPUPool<u16>(h.uIndices, bFailed);
        if (bNormals)
            s_pucAllNormals = CPUPool<u8>(h.uVertices, bFailed);
    }
    if (bNormals)
        s_pucNormalTable = GPUPool(u64(s_uNormalTableEntries) * 12, bFailed);
    if (bStoredLists)
        s_pDisplayListMem = GPUPool(h.uListBytes, bFailed);
    s_pxMeshStorage = h.uMeshes ? new (std::nothrow) Orvan_GX_Env_Mesh[h.uMeshes] : nullptr;
    if (bFailed || (h.uMeshes && !s_pxMeshStorage))
        return Refuse("out of memory");
    // Set only once the storage exists, because Render and CompileDisplayLists index
    // s_pxMeshStorage up to this count.
    s_uNumberOfMeshes = h.uMeshes;
    if (bNormals && s_uNormalTableEntries)
        xBody.Read(s_uNormalTableEntries * 12, s_pucNormalTable);

    Cursors c;
    u64 uCompiledBytes = 0;
    for (u32 m = 0; m < h.uMeshes; ++m)
    {
        Orvan_GX_Env_Mesh& rxMesh = s_pxMeshStorage[m];
        u32 uStrips = 0;
        xBody >> rxMesh.m_uPositionCount >> rxMesh.m_uVertexCount >> uStrips >> rxMesh.m_xBoundingBox;
        const u32 P = rxMesh.m_uPositionCount;
        const u32 V = rxMesh.m_uVertexCount;
        if (xBody.HasFailed())
            return Refuse("a mesh's header is cut");
        // Position and vertex numbers are kept in 16 bits, so a mesh may have at most 0x10000
        // positions, the last being 0xFFFF. Vertices are held to 0x8000, which keeps their numbers
        // at 0x7FFF or less.
        if (P > h.uPositions - c.uPositions || V > h.uVertices - c.uVertices || V > 0x8000 || P > 0x10000)
            return Refuse("a mesh holds more than the totals or its indices reach");
        // Tested before the strips are allocated, by the size of a strip's header: four 32-bit
        // words in version 1, three in version 0.
        if (!xBody.Fits(uStrips, h.uVersion == 1 ? 16 : 12))
            return Refuse("a mesh's strips do not fit the resource");
        rxMesh.m_pucPositions = P ? s_pucAllPositions + u64(c.uPositions) * 12 : nullptr;
        rxMesh.m_pucTexCoords = V ? s_pucAllTexCoords + u64(c.uVertices) * 4 : nullptr;
        rxMesh.m_pucColours = V ? s_pucAllColours + u64(c.uVertices) * uColourSize : nullptr;
        u8* pucGreenBlue = V && uColourSize == 2 ? s_pucAllGreenBlue + u64(c.uVertices) * 2 : nullptr;
        // With 16-bit colours the mesh gets its slice of the widened bytes, filled further down.
        // With 3-byte colours, green is the byte after red, so the colours themselves serve from
        // their second byte on.
        rxMesh.m_pucGreenBlue = pucGreenBlue ? pucGreenBlue : V ? rxMesh.m_pucColours + 1 : nullptr;
        u16* pusMap = !bStoredLists && V ? s_pusAllPosMaps + c.uVertices : nullptr;
        u8* pucNormals = !bStoredLists && bNormals && V ? s_pucAllNormals + c.uVertices : nullptr;
        rxMesh.m_pusPositionMap = pusMap;
        rxMesh.m_pucNormalIndices = pucNormals;
        auto ReadMap = [&] {
            for (u32 v = 0; v < V; ++v)
                xBody >> pusMap[v];
        };
        if (P)
            xBody.Read(P * 12, s_pucAllPositions + u64(c.uPositions) * 12);
        // The two versions store the same arrays in a different order: version 1 has the position
        // map after the colours and may lack the map or the normal indices, while version 0 puts
        // the map first and has both.
        if (h.uVersion == 1)
        {
            if (V)
            {
                xBody.Read(V * 4, s_pucAllTexCoords + u64(c.uVertices) * 4);
                xBody.Read(V * uColourSize, s_pucAllColours + u64(c.uVertices) * uColourSize);
                if (pusMap)
                    ReadMap();
                if (pucNormals)
                    xBody.Read(V, pucNormals);
            }
        }
        else if (V)
        {
            ReadMap();
            xBody.Read(V * 4, s_pucAllTexCoords + u64(c.uVertices) * 4);
            xBody.Read(V * uColourSize, s_pucAllColours + u64(c.uVertices) * uColourSize);
            xBody.Read(V, pucNormals);
        }
        if (xBody.HasFailed())
            return Refuse("a mesh's vertices are cut");
        // R5G6B5, big-endian: each channel widened as the graphics processor
        // widens it, its top bits repeated below.
        for (u32 v = 0; pucGreenBlue && v < V; ++v)
        {
            const u8* p = rxMesh.m_pucColours + v * 2;
            const u32 uGreen = (p[0] & 7u) << 3 | p[1] >> 5;
            const u32 uBlue = p[1] & 31u;
            // The bytes 0x04 0x10 hold green 32 and blue 16: green becomes 128 | 2 = 130 and blue
            // 128 | 4 = 132. Repeating the top bits makes full green, 63, come out as 255 rather
            // than 252.
            pucGreenBlue[v * 2] = static_cast<u8>(uGreen << 2 | uGreen >> 4);
            pucGreenBlue[v * 2 + 1] = static_cast<u8>(uBlue << 3 | uBlue >> 2);
        }
        for (u32 v = 0; pusMap && v < V; ++v)
        {
            // CompileDisplayLists and DrawStripImmediately use these indices without testing them,
            // so a bad one has to be refused here.
            if (pusMap[v] >= P || (pucNormals && pucNormals[v] >= s_uNormalTableEntries))
                return Refuse("a vertex names a position or normal the mesh does not have");
        }
        c.uPositions += P;
        c.uVertices += V;

        rxMesh.m_pxStrips = uStrips ? new (std::nothrow) Orvan_GX_Env_Tristrip[uStrips] : nullptr;
        if (uStrips && !rxMesh.m_pxStrips)
            return Refuse("out of memory");
        rxMesh.m_uStripCount = uStrips;
        for (u32 s = 0; s < uStrips; ++s)
        {
            Orvan_GX_Env_Tristrip& rxStrip = rxMesh.m_pxStrips[s];
            u32 uMaterial = 0;
            u32 uListSize = 0;
            if (h.uVersion == 1)
            {
                xBody >> rxStrip.m_uFlags >> uMaterial >> rxStrip.m_uVertexCount;
                if (bStoredLists)
                    xBody >> uListSize;
                else
                    xBody >> rxStrip.m_uIndexCount;
            }
            else
            {
                u32 uWord = 0;
                xBody >> uWord >> rxStrip.m_uIndexCount >> uMaterial;
                // The first word packs two values: 0x01000010 gives flags 1 and 16 vertices.
                rxStrip.m_uFlags = uWord >> 24;
                rxStrip.m_uVertexCount = uWord & 0xFFFFFF;
            }
            if (xBody.HasFailed())
                return Refuse("a strip's header is cut");
            rxStrip.m_iMaterial = Orvan_Material_System::ConvertIndex(static_cast<int>(uMaterial));
            if (rxStrip.m_uVertexCount > MAX_STRIP_VERTICES)
                return Refuse("a strip of more vertices than a draw holds");
            if (bStoredLists)
            {
                if (uListSize > h.uListBytes - c.uListBytes || !xBody.Fits(1, uListSize))
                    return Refuse("a strip's display list runs past the lists");
                // Lists are packed one after another in the pool. A size of 0 is accepted and sets
                // no list on the strip.
                if (uListSize)
                {
                    u8* pucList = s_pDisplayListMem + c.uListBytes;
                    xBody.Read(uListSize, pucList);
                    rxStrip.m_pucDisplayList = pucList;
                    rxStrip.m_uDisplayListSize = uListSize;
                    c.uListBytes += uListSize;
                }
                continue;
            }
            if (rxStrip.m_uIndexCount > h.uIndices - c.uIndices)
                return Refuse("a strip's indices run past the total");
            u16* pusEntries = s_pusAllCmpIndices + c.uIndices;
            for (u32 i = 0; i < rxStrip.m_uIndexCount; ++i)
                xBody >> pusEntries[i];
            if (xBody.HasFailed())
                return Refuse("a strip's indices are cut");
            rxStrip.m_pusCmpIndices = rxStrip.m_uIndexCount ? pusEntries : nullptr;
            c.uIndices += rxStrip.m_uIndexCount;
            bool bInside = true;
            // A trial walk that writes nothing: it checks that the indices reach the stated vertex
            // count and name vertices of this mesh. The compiler and the immediate draw repeat the
            // same walk and ignore its result, relying on this one.
            const bool bReached = WalkStrip(pusEntries, rxStrip.m_uIndexCount, rxStrip.m_uVertexCount,
                                            [&](u16 v) { bInside = bInside && v < V; });
            if (!bReached || !bInside)
                return Refuse("a strip's indices do not make its vertices");
            // Summed in 64 bits so that many strips cannot wrap the total before it is compared
            // with the 32-bit limit below.
            uCompiledBytes += DisplayListSize(rxStrip.m_uVertexCount, bNormals);
        }
    }
    if (xBody.HasFailed())
        return Refuse("the data is cut");
    if (bStoredLists)
    {
        s_uDisplayListMaxSize = c.uListBytes;
        return true;
    }
    if (uCompiledBytes > 0xFFFFFFFFull)
        return Refuse("the display lists would not fit memory");
    s_uDisplayListMaxSize = static_cast<u32>(uCompiledBytes);
    return CompileDisplayLists();
}

// Builds the strips' lists back to back in one pool of s_uDisplayListMaxSize bytes. That total was
// summed with the same DisplayListSize over the same strips, so the cursor ends exactly at the
// pool's end; a change to the size rule must reach both through that function.
bool Orvan_GX_Environment::CompileDisplayLists()
{
    bool bFailed = false;
    s_pDisplayListMem = GPUPool(s_uDisplayListMaxSize, bFailed);
    if (bFailed)
        return Refuse("no memory for the display lists");
    const bool bNormals = (s_uExportFlags & EXPORT_NORMALS) != 0;
    u8* pucCursor = s_pDisplayListMem;
    for (u32 m = 0; m < s_uNumberOfMeshes; ++m)
    {
        const Orvan_GX_Env_Mesh& rxMesh = s_pxMeshStorage[m];
        for (u32 s = 0; s < rxMesh.m_uStripCount; ++s)
        {
            Orvan_GX_Env_Tristrip& rxStrip = rxMesh.m_pxStrips[s];
            const u32 uSize = DisplayListSize(rxStrip.m_uVertexCount, bNormals);
            u8* p = pucCursor;
            *p++ = DRAW_STRIP_FORMAT_0;
            Orvan_BE_WriteU16(p, static_cast<u16>(rxStrip.m_uVertexCount));
            p += 2;
            WalkStrip(rxStrip.m_pusCmpIndices, rxStrip.m_uIndexCount, rxStrip.m_uVertexCount, [&](u16 v) {
                // The order and widths must match the vertex description in RenderSetup: position,
                // normal, colour, texture coordinate. Vertex 5 with position 12 and normal 3
                // becomes the bytes 00 0C 03 00 05 00 05. Colour and texture coordinate both use v
                // itself, as those pools hold one entry per vertex.
                Orvan_BE_WriteU16(p, rxMesh.m_pusPositionMap[v]);
                p += 2;
                if (bNormals)
                    *p++ = rxMesh.m_pucNormalIndices[v];
                Orvan_BE_WriteU16(p, v);
                Orvan_BE_WriteU16(p + 2, v);
                p += 4;
            });
            // Clears the 1 to 32 bytes that the rounding added; zero bytes are no-operations to
            // the graphics processor, so it runs through them to the list's end.
            std::memset(p, 0, static_cast<size_t>(pucCursor + uSize - p));
            rxStrip.m_pucDisplayList = pucCursor;
            rxStrip.m_uDisplayListSize = uSize;
            pucCursor += uSize;
        }
    }
    return true;
}

void Orvan_GX_Environment::Reset()
{
    if (s_bInitialised)
        Shutdown();
}

// Also works on a half-read resource, because FreeGPU and FreeCPU accept null and leave null
// behind. The map and normal pointers of the last mesh are cleared with the pools they point into,
// after which DrawStripImmediately returns without drawing.
void Orvan_GX_Environment::Shutdown()
{
    if (!s_bInitialised)
        return;
    // The graphics processor may still read the lists and arrays.
    Orvan_GX::SyncGPU();
    FreeGPU(s_pucNormalTable);
    FreeGPU(s_pucAllPositions);
    FreeGPU(s_pucAllTexCoords);
    FreeGPU(s_pucAllColours);
    FreeGPU(s_pucAllGreenBlue);
    FreeCPU(s_pusAllPosMaps);
    FreeCPU(s_pucAllNormals);
    FreeCPU(s_pusAllCmpIndices);
    delete[] s_pxMeshStorage;
    s_pxMeshStorage = nullptr;
    FreeGPU(s_pDisplayListMem);
    s_uNumberOfMeshes = 0;
    s_uNormalTableEntries = 0;
    s_uDisplayListMaxSize = 0;
    s_pusPositionMap = nullptr;
    s_pucNormalIndices = nullptr;
    s_bInitialised = false;
}

// ---------------------------------------------------------------------------
// Drawing

namespace
{
// Loads a black light, which adds nothing to a channel. It fills light slots that a channel's mask
// names but no photon uses, so that they do not keep an earlier mesh's light.
void LoadDarkLight(u32 uLight)
{
    GX::LightObj xDark;
    GX::InitLightPos(xDark, 0.0f, 0.0f, 0.0f);
    GX::InitLightColor(xDark, GX::Color{0, 0, 0, 0});
    GX::InitLightDir(xDark, 1.0f, 0.0f, 0.0f);
    GX::InitLightDistAttn(xDark, 1.0f, 0.05f, GX::DA_OFF);
    GX::LoadLightObjImm(xDark, 1u << uLight);
}

u8 PhotonByte(f32 v)
{
    // The clamp comes before the cast because colours may exceed 1 or be scaled; the cast then
    // cuts the fraction, so 0.5 gives 127 and 2.0 gives 255.
    return static_cast<u8>(255.0f * std::clamp(v, 0.0f, 1.0f));
}

// The texture at a stage through the render-state cache; -2 only marks it.
void BindThroughCache(int iStage, int iSlot)
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    if (iSlot == Orvan_Render_States::STALE_TEXTURE)
        rxStates.m_aiTextureIndex[iStage] = Orvan_Render_States::STALE_TEXTURE;
    else
        rxStates.SetTextureIndex(iStage, iSlot);
}
} // namespace

void Orvan_GX_Environment::MakeAttenuationMap()
{
    typedef Orvan_Texture_Management TM;
    bool bAdded = false;
    const int iSlot = TM::AddTextureMadeInCode(ATTENUATION_MAP_NAME, TM::PERMANENT_RESET_GROUP, &bAdded);
    if (iSlot < 0)
    {
        s_iAttenuationMap = -1;
        return;
    }
    // An entry that was already there and has its texture is used again. If the entry exists
    // without a texture, the map is built anew into the same slot.
    if (!bAdded && Orvan_GX_Texture_Management::s_apxTextureStorage[iSlot] != nullptr)
    {
        s_iAttenuationMap = iSlot;
        return;
    }
    // Flat at 1 over the four centre texels, so that a lookup at (0.5, 0.5)
    // reads 1, and 0 from the outermost texels' centres on, so that clamped
    // lookups beyond the range read 0; linear with the distance between.
    constexpr u32 N = ATTENUATION_MAP_SIZE;
    // The inner radius is the distance from the middle to the centres of the four middle texels,
    // half a texel away on both axes; the outer one reaches the centre of an edge texel. If N were
    // 64, they would be about 0.011 and 0.492.
    const f32 fInner = std::sqrt(2.0f) * 0.5f / N;
    const f32 fOuter = 0.5f - 0.5f / N;
    std::vector<u8> xRGBA(N * N * 4);
    for (u32 y = 0; y < N; ++y)
    {
        for (u32 x = 0; x < N; ++x)
        {
            const f32 dx = (x + 0.5f) / N - 0.5f;
            const f32 dy = (y + 0.5f) / N - 0.5f;
            const f32 f = std::clamp((fOuter - std::sqrt(dx * dx + dy * dy)) / (fOuter - fInner), 0.0f, 1.0f);
            u8* p = &xRGBA[(y * N + x) * 4];
            // The same value goes to all four channels, so the one-channel copy made below carries
            // the falloff.
            p[0] = p[1] = p[2] = p[3] = static_cast<u8>(std::lround(255.0f * f));
        }
    }
    const u32 uBytes = Console::TPL::ImageByteSize(Console::TPL::Format_I8, N, N);
    u8* pucTexels = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(uBytes, false));
    bool bMade = false;
    if (pucTexels != nullptr)
    {
        if (Console::TPL::EncodeCopy(Console::TPL::CopyFormat_R8, xRGBA.data(), N, N, false, pucTexels))
            bMade = Orvan_GX_Texture_Management::LoadSlotFromTexels(iSlot, pucTexels, uBytes, N, N, GX::TF_I8,
                                                                    GX::CLAMP); // owns the texels either way
        else
            Orvan_Vela_MEM2::Free(pucTexels);
    }
    if (!bMade)
    {
        Orvan_CommandConsole::Printf("World geometry: the photons' attenuation map cannot be made");
        // Gives back the slot taken above, so that the name does not stay attached to an entry
        // without a map.
        TM::DestroyTexture(iSlot);
        s_iAttenuationMap = -1;
        return;
    }
    s_iAttenuationMap = iSlot;
}

void Orvan_GX_Environment::ReleaseAttenuationMap()
{
    const int iSlot = s_iAttenuationMap;
    s_iAttenuationMap = -1;
    // The slot is destroyed only if the map's name still leads to it; otherwise the texture is
    // gone or the number may belong to another one.
    if (iSlot < 0 || Orvan_Texture_Management::GetIndexFromHashID(
                         Orvan_GetHashID_IgnoreExtension(ATTENUATION_MAP_NAME)) != iSlot)
        return;
    Orvan_Texture_Management::DestroyTexture(iSlot);
    // The cache must not think a map still holds the slot.
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    for (int& riIndex : rxStates.m_aiTextureIndex)
    {
        if (riIndex == iSlot)
            riIndex = -1;
    }
}

void Orvan_GX_Environment::RenderSetup()
{
    LoadDarkLight(0);
    // This channel passes the vertex colour through: it is the ambient term, the material is
    // white, and the single light, number 0, is the black one loaded above.
    GX::SetChanCtrl(GX::CH_COLOR0, true, GX::SRC_VTX, GX::SRC_REG, 1, GX::DF_NONE, GX::AF_NONE);
    GX::SetChanCtrl(GX::CH_ALPHA0, false, GX::SRC_REG, GX::SRC_REG, 0, GX::DF_NONE, GX::AF_NONE);
    // Lights 1 to 3 are the photons, each in its own colour component. The signed diffuse term
    // lets a light take away from the ambient 64: with a light of 128, a surface facing it gets 64
    // + 128 = 192, one edge-on 64, and one turned away 0. The doubling in the photons' first stage
    // then makes full brightness start where the cosine is about 0.5.
    GX::SetChanCtrl(GX::CH_COLOR1, true, GX::SRC_REG, GX::SRC_REG, 2 | 4 | 8, GX::DF_SIGN, GX::AF_NONE);
    GX::SetChanCtrl(GX::CH_ALPHA1, false, GX::SRC_REG, GX::SRC_REG, 0, GX::DF_NONE, GX::AF_NONE);
    GX::SetChanAmbColor(GX::CH_COLOR0, GX::Color{0, 0, 0, 0});
    GX::SetChanMatColor(GX::CH_COLOR0, GX::Color{255, 255, 255, 255});
    GX::SetChanAmbColor(GX::CH_COLOR1, GX::Color{64, 64, 64, 64});
    GX::SetChanMatColor(GX::CH_COLOR1, GX::Color{255, 255, 255, 255});
    GX::SetNumChans(2);
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestCullMode(ORVAN_CULLMODE_FRONT);
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(true);
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    GX::ClearVtxDesc();
    // The indices in the lists are read by this description, so a change here must also be made in
    // DisplayListSize, CompileDisplayLists and DrawStripImmediately, and stored lists must already
    // follow it.
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_INDEX16);
    if (s_uExportFlags & EXPORT_NORMALS)
        GX::SetVtxDesc(GX::VA_NRM, GX::ATTR_INDEX8);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_INDEX16);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_INDEX16);
    GX::SetNumTexGens(1);
}

void Orvan_GX_Environment::Render()
{
    RenderSetup();
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    const u8* pucVisible = rxHandler.GetVisibleFlags();
    // Mesh k draws module k: only what both have is drawn.
    const u32 uModules = std::min(static_cast<u32>(std::max(rxHandler.GetModuleCount(), 0)), s_uNumberOfMeshes);
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int iCamera = 0; iCamera < iCameras; ++iCamera)
    {
        if (!Orvan_Camera::IsCameraActive(static_cast<unsigned int>(iCamera)))
            continue;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(iCamera));
        Orvan_Render::Platform_ApplyCameraSettings();
        // A module's visibility byte has one bit per camera: camera 2 tests bit value 4.
        const u8 ucBit = static_cast<u8>(1u << iCamera);
        for (u32 m = 0; pucVisible && m < uModules; ++m)
        {
            if (!(pucVisible[m] & ucBit))
                continue;
            const Orvan_GX_Env_Mesh& rxMesh = s_pxMeshStorage[m];
            // SetupLighting comes first because it leaves the photon count that is read below for
            // the stage numbers. It runs again for each camera, since it places the lights in view
            // space.
            rxMesh.SetupLighting();
            rxMesh.SetupArrays(m);
            const u32 n = Orvan_Photon_System::NumberOfLocalPhotons;
            for (u32 s = 0; s < rxMesh.m_uStripCount; ++s)
            {
                const Orvan_GX_Env_Tristrip& rxStrip = rxMesh.m_pxStrips[s];
                const unsigned int uFlags = Orvan_Material_System::GetMaterialFlags(rxStrip.m_iMaterial);
                BindThroughCache(0, Orvan_Material_System::GetTextureID(rxStrip.m_iMaterial, 0));
                Orvan_TextureAnimationOutput xOutput{};
                const bool bAnimated =
                    Orvan_Material_System::GetTextureAnimationState(rxStrip.m_iMaterial, nullptr, &xOutput);
                // The photons have taken the first 3 * n stages and 2 * n texture coordinates
                // beyond coordinate 0. With two photons, 6 and 4 are passed, so the material's
                // stages can be placed after theirs.
                Orvan_GX::InitialiseTevStages(uFlags, 3 * n, 2 * n, bAnimated ? &xOutput : nullptr);
                rxStrip.Render(true);
            }
        }
    }
}

void Orvan_GX_Env_Mesh::SetupLighting() const
{
    typedef Orvan_Photon_System PS;
    const Orvan_Bounding_Box& b = m_xBoundingBox;
    const Orvan_Vector_3 xCentre = {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f};
    PS::MakePhotonListForBoundingBox(b, xCentre, false, true, 3, true);
    const u32 n = std::min<u32>(PS::NumberOfLocalPhotons, 3);
    // The limited count is written back because Render reads it after this call; a higher one
    // there would count stages that were never set up.
    PS::NumberOfLocalPhotons = n;
    // Table 2 repeats green and table 3 blue over all components, so that a photon's stage can
    // pick its own light term out of the shared channel. Photon j uses table j + 1; table 1, for
    // the first photon, is not set here.
    GX::SetTevSwapModeTable(2, GX::CHAN_GREEN, GX::CHAN_GREEN, GX::CHAN_GREEN, GX::CHAN_GREEN);
    GX::SetTevSwapModeTable(3, GX::CHAN_BLUE, GX::CHAN_BLUE, GX::CHAN_BLUE, GX::CHAN_BLUE);
    const float(*V)[4] = Orvan_GX::s_xViewMatrix;
    for (u32 i = 0; i < n; ++i)
    {
        const Orvan_Photon& p = *PS::LocalPhotons[i].pxPhoton;
        // Photons flagged static are scaled by the shared shadow volume factor; the others keep
        // their full colour.
        const f32 fScale = (p.m_uFlags & Orvan_Photon::FLAG_STATIC) ? PS::s_fShadowVolumeScale : 1.0f;
        GX::SetTevKColor(static_cast<u8>(i + 1),
                         GX::Color{PhotonByte(p.m_afColour[0] * fScale), PhotonByte(p.m_afColour[1] * fScale),
                                   PhotonByte(p.m_afColour[2] * fScale), 255});
        GX::LightObj xLight;
        // The light carries no real colour, only 128 in one component: red for photon 0, green for
        // 1 and blue for 2. One channel thus brings three separate diffuse terms to the stages,
        // and the photon's colour is multiplied in later from its constant register.
        GX::InitLightColor(xLight, GX::Color{static_cast<u8>(i == 0 ? 128 : 0), static_cast<u8>(i == 1 ? 128 : 0),
                                             static_cast<u8>(i == 2 ? 128 : 0), 0});
        const Orvan_Vector_3& x = p.m_xPosition;
        // The hardware lights in view space, so the world position goes through the current view
        // matrix.
        GX::InitLightPos(xLight, V[0][0] * x.x + V[0][1] * x.y + V[0][2] * x.z + V[0][3],
                         V[1][0] * x.x + V[1][1] * x.y + V[1][2] * x.z + V[1][3],
                         V[2][0] * x.x + V[2][1] * x.y + V[2][2] * x.z + V[2][3]);
        GX::InitLightDir(xLight, 1.0f, 0.0f, 0.0f);
        GX::InitLightAttn(xLight, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        // The light itself does not fade with distance; the attenuation map does that per pixel in
        // the stages below.
        GX::InitLightDistAttn(xLight, 1.0f, 0.0f, GX::DA_OFF);
        GX::LoadLightObjImm(xLight, 1u << (i + 1));
    }
    for (u32 i = n; i < 3; ++i)
    {
        // The channel's mask always names lights 1 to 3, so with one photon, lights 2 and 3 are
        // made black here.
        LoadDarkLight(i + 1);
        GX::SetTevKColor(static_cast<u8>(i + 1), GX::Color{0, 0, 0, 0});
    }
    // The count of textures loaded describes the material's map 0, which
    // the map of the photons does not change.
    const u8 cMaterialTextures = Orvan_GX::s_cTexturesLoaded;
    BindThroughCache(3, Orvan_GX_Environment::s_iAttenuationMap);
    Orvan_GX::s_cTexturesLoaded = cMaterialTextures;
    for (u32 j = 0; j < n; ++j)
    {
        const Orvan_Photon& p = *PS::LocalPhotons[j].pxPhoton;
        // Scales the photon's range on either side to the map's width. With range 10 and the
        // photon at x = 100, k is 0.05 and the offset -4.5, so x = 105 reads at 0.75 and x = 110
        // at 1.0, where the map is 0. A range of zero or less gives k = 0: every vertex then reads
        // the middle of the map, which is 1, and the photon does not fade.
        const f32 k = p.m_fRange > 0.0f ? 1.0f / (2.0f * p.m_fRange) : 0.0f;
        const Orvan_Vector_3& x = p.m_xPosition;
        const float afXZ[2][4] = {{k, 0.0f, 0.0f, 0.5f - k * x.x}, {0.0f, 0.0f, k, 0.5f - k * x.z}};
        // The second lookup varies with height alone, its other coordinate held at the map's
        // middle. The product of both lookups stands in for a three-dimensional falloff.
        const float afY[2][4] = {{0.0f, k, 0.0f, 0.5f - k * x.y}, {0.0f, 0.0f, 0.0f, 0.5f}};
        const u8 uCoord = static_cast<u8>(1 + 2 * j);
        // Each photon uses two matrices, whose numbers lie 3 apart, hence the step of 6. They are
        // applied to the untransformed vertex position, so they hold the photon's world position
        // and not the view-space one.
        GX::LoadTexMtxImm(afXZ, GX::TEXMTX1 + 6 * j, GX::MTX_2x4);
        GX::LoadTexMtxImm(afY, GX::TEXMTX2 + 6 * j, GX::MTX_2x4);
        GX::SetTexCoordGen(uCoord, GX::TG_MTX2x4, GX::TG_POS, GX::TEXMTX1 + 6 * j);
        GX::SetTexCoordGen(static_cast<u8>(uCoord + 1), GX::TG_MTX2x4, GX::TG_POS, GX::TEXMTX2 + 6 * j);

        const u8 s = static_cast<u8>(3 * j);
        // The first photon works in TEVPREV, which is still free. Later ones work in TEVREG0,
        // because TEVPREV then holds the sum of the photons before them.
        const GX::TevReg eOut = j == 0 ? GX::TEVPREV : GX::TEVREG0;
        const GX::TevColorArg eOutArg = j == 0 ? GX::CC_CPREV : GX::CC_C0;
        GX::SetTevOrder(s, uCoord, 3, GX::CH_COLOR1A1);
        GX::SetTevSwapMode(s, static_cast<u8>(j + 1), 0);
        // Multiplies the photon's diffuse term by the XZ falloff, and the scale of 2 below makes
        // up for the halved light values.
        GX::SetTevColorIn(s, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO);
        GX::SetTevColorOp(s, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_2, true, eOut);

        GX::SetTevOrder(static_cast<u8>(s + 1), static_cast<u8>(uCoord + 1), 3, GX::CH_COLOR_NULL);
        GX::SetTevSwapMode(static_cast<u8>(s + 1), 0, 0);
        // Multiplies the result of the stage before by the height falloff from the same map.
        GX::SetTevColorIn(static_cast<u8>(s + 1), GX::CC_ZERO, GX::CC_TEXC, eOutArg, GX::CC_ZERO);
        GX::SetTevColorOp(static_cast<u8>(s + 1), GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, eOut);

        GX::SetTevOrder(static_cast<u8>(s + 2), GX::kTexCoordNull, GX::kTexMapNull,
                        j == 0 ? GX::CH_COLOR0A0 : GX::CH_COLOR_NULL);
        GX::SetTevSwapMode(static_cast<u8>(s + 2), 0, 0);
        GX::SetTevKColorSel(static_cast<u8>(s + 2), static_cast<u8>(GX::KCSEL_K1 + j));
        // Adds falloff times photon colour to the running sum. The first photon starts the sum
        // from the vertex colour, which is why its stage rasterises channel 0; later ones start
        // from TEVPREV. After the last photon, TEVPREV holds the vertex colour plus all photons,
        // clamped.
        GX::SetTevColorIn(static_cast<u8>(s + 2), GX::CC_ZERO, j == 0 ? GX::CC_CPREV : GX::CC_C0, GX::CC_KONST,
                          j == 0 ? GX::CC_RASC : GX::CC_CPREV);
        GX::SetTevColorOp(static_cast<u8>(s + 2), GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    }
}

void Orvan_GX_Env_Mesh::SetupArrays(unsigned int) const
{
    const u32 V = m_uVertexCount;
    GX::SetArray(GX::VA_POS, m_pucPositions, m_uPositionCount * 12, 12);
    if (Orvan_GX_Environment::s_uExportFlags & Orvan_GX_Environment::EXPORT_NORMALS)
        GX::SetArray(GX::VA_NRM, Orvan_GX_Environment::s_pucNormalTable, Orvan_GX_Environment::s_uNormalTableEntries * 12,
                     12);
    GX::SetArray(GX::VA_TEX0, m_pucTexCoords, V * 4, 4);
    const u32 uColourSize = Orvan_GX_Environment::s_uColourSize;
    GX::SetArray(GX::VA_CLR0, m_pucColours, V * uColourSize, uColourSize);
    // Cached vertices are looked up by index, and the next mesh uses the same small indices for
    // other data, so the cache must be emptied after the arrays change.
    GX::InvalidateVtxCache();
    Orvan_GX_Environment::s_pucNormalIndices = m_pucNormalIndices;
    Orvan_GX_Environment::s_pusPositionMap = m_pusPositionMap;
}

void Orvan_GX_Environment::DrawStripImmediately(const Orvan_GX_Env_Tristrip& rxStrip)
{
    // Strips with stored lists have no position map, so nothing can be sent for them this way.
    if (!rxStrip.m_pusCmpIndices || !s_pusPositionMap)
        return;
    const bool bNormals = (s_uExportFlags & EXPORT_NORMALS) && s_pucNormalIndices;
    const u16* pusMap = s_pusPositionMap;
    const u8* pucNormals = s_pucNormalIndices;
    // GX::Begin promises this many vertices and the walk must deliver exactly that number, which
    // the load has checked. The calls inside follow the same order as the compiled lists.
    GX::Begin(GX::PRIM_TRIANGLESTRIP, 0, static_cast<u16>(rxStrip.m_uVertexCount));
    WalkStrip(rxStrip.m_pusCmpIndices, rxStrip.m_uIndexCount, rxStrip.m_uVertexCount, [&](u16 v) {
        GX::Position1x16(pusMap[v]);
        if (bNormals)
            GX::Normal1x8(pucNormals[v]);
        GX::Color1x16(v);
        GX::TexCoord1x16(v);
    });
    GX::End();
}

void Orvan_GX_Env_Tristrip::Render(bool bCount) const
{
    // A list is preferred; with lists switched off or absent, the callback takes over if one is
    // set, and otherwise the vertices are sent one by one.
    if (m_pucDisplayList && Orvan_GX_Environment::dbg_bUseDisplayLists)
    {
        GX::CallDisplayList(m_pucDisplayList, m_uDisplayListSize);
    }
    else if (s_pfnRenderStripCB)
    {
        s_pfnRenderStripCB(this);
    }
    else
    {
        Orvan_GX_Environment::DrawStripImmediately(*this);
    }
    // A strip of n vertices makes n - 2 triangles, so 10 give 8. The test keeps the unsigned
    // subtraction from wrapping for 0 or 1 vertices.
    if (bCount && m_uVertexCount >= 2)
    {
        Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_WORLD] +=
            static_cast<int>(m_uVertexCount - 2);
        Orvan_Render::s_iNumTriPassesRendered += static_cast<int>(m_uVertexCount - 2);
    }
}
