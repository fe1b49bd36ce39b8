/*
 * Serialises world descriptions into level chunks. Most of the Add functions open a chunk, stream
 * its fields in a fixed order and close it, so the stream they get from BeginChunk is used only up
 * to EndChunk. Geometry goes another way: Resource packs all meshes into a byte vector, calling
 * DisplayList for strips that need one, and AddGeometry hands the result to LevelChunkWriter.
 * Version numbers and flags decide which fields exist, and short per-vertex arrays are padded so
 * that the sizes still match the counts.
 */
#include "tools/WorldWriter.h"

#include "engine/core/Orvan_String.h"
#include "tools/BigEndianBytes.h"
#include "tools/CollisionWriter.h"
#include "tools/LevelChunkWriter.h"

namespace WorldWriter
{
namespace
{
using BigEndianBytes::PutF32;
using BigEndianBytes::PutU16;
using BigEndianBytes::PutU32;

// The text passes as a plain C string, so it ends at its first zero character.
void PutString(Orvan_Chunk_Stream& rxBody, const std::string& xText) { rxBody << Orvan_String(xText.c_str()); }

// Minimum and maximum alternate axis by axis; the box is not written as two corner points.
void PutBox(std::vector<u8>& rx, const Orvan_Bounding_Box& b)
{
    for (f32 f : {b.fMinX, b.fMaxX, b.fMinY, b.fMaxY, b.fMinZ, b.fMaxZ})
        PutF32(rx, f);
}
} // namespace

void AddModuleList(ChunkFileWriter& rxWriter, const std::string& xEnvironment, const std::vector<Module>& xModules,
                   std::optional<u32> uCount)
{
    // The module count travels with the chunk header and not in the body. An override changes this
    // number alone: every module in the vector is still written.
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("EMOD"), 0, 0,
                                                     {uCount.value_or(static_cast<u32>(xModules.size()))});
    PutString(rxBody, xEnvironment);
    for (const Module& m : xModules)
    {
        PutString(rxBody, m.xName);
        // The collision size is written even when it is 0, which is what tells a reader that no
        // bytes follow for this module.
        rxBody << m.xOffset.x << m.xOffset.y << m.xOffset.z << m.uGroup << m.uMask << m.uFlags
               << static_cast<u32>(m.xCollision.size());
        if (!m.xCollision.empty())
            rxBody.Write(static_cast<u32>(m.xCollision.size()), m.xCollision.data());
    }
    rxWriter.EndChunk();
}

std::vector<u8> DisplayList(const Mesh& rxMesh, const std::vector<u16>& xVertices, bool bNormals)
{
    std::vector<u8> x = {0x98};
    PutU16(x, static_cast<u16>(xVertices.size()));
    for (u16 v : xVertices)
    {
        // A vertex beyond the position map uses its own number as position index, so a mesh with
        // one position per vertex needs no map here. PutMap in Resource differs: it writes 0 for
        // such a vertex.
        PutU16(x, v < rxMesh.xPositionMap.size() ? rxMesh.xPositionMap[v] : v);
        if (bNormals)
            x.push_back(v < rxMesh.xNormals.size() ? rxMesh.xNormals[v] : 0);
        PutU16(x, v);
        PutU16(x, v);
    }
    // Pads to the next multiple of 32. Three vertices without normals take 3 + 3 * 6 = 21 bytes
    // and grow to 32. A list already on a multiple gains a whole block: 27 vertices with normals
    // take 3 + 27 * 7 = 192 bytes and become 224.
    x.resize(x.size() + 32 - x.size() % 32, 0);
    return x;
}

void AddColour(Mesh& rxMesh, u32 uColourSize, u8 r, u8 g, u8 b)
{
    if (uColourSize != 2)
    {
        rxMesh.xColours.insert(rxMesh.xColours.end(), {r, g, b});
        return;
    }
    // Keeps the top 5, 6 and 5 bits. For 255, 128, 0 that is 31 << 11 | 32 << 5 | 0 = 0xFC00,
    // stored as the bytes FC 00.
    const u16 uWord = static_cast<u16>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    rxMesh.xColours.insert(rxMesh.xColours.end(), {static_cast<u8>(uWord >> 8), static_cast<u8>(uWord)});
}

// Works in two passes: the first sums the totals and builds the display lists, because the header
// holding those totals comes before any mesh; the second writes the meshes. The version selects
// the layout: 1 takes its options from the export flags, while version 0 always has normals and
// takes its colour size from the geometry.
std::vector<u8> Resource(const Geometry& g)
{
    const bool bLists = g.uVersion == 1 && (g.uExportFlags & 1);
    const bool bNormals = g.uVersion == 0 || (g.uExportFlags & 2);
    const u32 uColourSize = g.uVersion == 0 ? g.uColourSize : (g.uExportFlags & 4) ? 2 : 3;
    u32 uPositions = 0, uVertices = 0, uIndices = 0, uListBytes = 0;
    std::vector<std::vector<std::vector<u8>>> axLists(g.xMeshes.size());
    for (size_t m = 0; m < g.xMeshes.size(); ++m)
    {
        const Mesh& rxMesh = g.xMeshes[m];
        uPositions += static_cast<u32>(rxMesh.xPositions.size());
        uVertices += static_cast<u32>(rxMesh.xTexCoords.size());
        for (const Strip& s : rxMesh.xStrips)
        {
            uIndices += static_cast<u32>(s.xEntries.size());
            // A ready-made list wins over the vertices, so a test can store arbitrary bytes. With
            // neither given the list is empty and counts 0 bytes. The lists are kept by mesh and
            // strip for the second pass.
            axLists[m].push_back(!s.xDisplayList.empty() || s.xVertices.empty()
                                     ? s.xDisplayList
                                     : DisplayList(rxMesh, s.xVertices, bNormals));
            uListBytes += static_cast<u32>(axLists[m].back().size());
        }
    }
    std::vector<u8> x;
    PutU32(x, g.uVersion);
    PutU32(x, static_cast<u32>(g.xMeshes.size()));
    const u32 uNormals = static_cast<u32>(g.xNormalTable.size());
    if (g.uVersion == 1)
    {
        PutU32(x, g.uExportFlags);
        // Overrides replace only the number in the header; the mesh data below keeps its real
        // size.
        PutU32(x, g.uPositionTotal.value_or(uPositions));
        PutU32(x, g.uVertexTotal.value_or(uVertices));
        if (bNormals)
            PutU32(x, uNormals);
        // One slot with two meanings: the byte total of all display lists when they are stored,
        // otherwise the number of index entries.
        PutU32(x, bLists ? g.uListTotal.value_or(uListBytes) : g.uIndexTotal.value_or(uIndices));
    }
    else
    {
        PutU32(x, uNormals);
        PutU32(x, g.uPositionTotal.value_or(uPositions));
        PutU32(x, g.uVertexTotal.value_or(uVertices));
        PutU32(x, g.uIndexTotal.value_or(uIndices));
        PutU32(x, g.uColourSize);
    }
    if (bNormals)
    {
        for (const Orvan_Vector_3& n : g.xNormalTable)
        {
            PutF32(x, n.x);
            PutF32(x, n.y);
            PutF32(x, n.z);
        }
    }
    for (size_t m = 0; m < g.xMeshes.size(); ++m)
    {
        const Mesh& rxMesh = g.xMeshes[m];
        // The texture coordinates define the vertex count; colours, position map and normals are
        // cut or zero-filled to fit it.
        const u32 V = static_cast<u32>(rxMesh.xTexCoords.size());
        PutU32(x, static_cast<u32>(rxMesh.xPositions.size()));
        PutU32(x, V);
        PutU32(x, static_cast<u32>(rxMesh.xStrips.size()));
        PutBox(x, rxMesh.xBox.value_or(CollisionWriter::BoundsOf(rxMesh.xPositions)));
        for (const Orvan_Vector_3& p : rxMesh.xPositions)
        {
            PutF32(x, p.x);
            PutF32(x, p.y);
            PutF32(x, p.z);
        }
        auto PutTexCoords = [&] {
            for (const std::array<i16, 2>& t : rxMesh.xTexCoords)
            {
                PutU16(x, static_cast<u16>(t[0]));
                PutU16(x, static_cast<u16>(t[1]));
            }
        };
        auto PutColours = [&] {
            for (u32 i = 0; i < V * uColourSize; ++i)
                x.push_back(i < rxMesh.xColours.size() ? rxMesh.xColours[i] : 0);
        };
        auto PutMap = [&] {
            for (u32 v = 0; v < V; ++v)
                PutU16(x, v < rxMesh.xPositionMap.size() ? rxMesh.xPositionMap[v] : 0);
        };
        auto PutNormals = [&] {
            for (u32 v = 0; v < V; ++v)
                x.push_back(v < rxMesh.xNormals.size() ? rxMesh.xNormals[v] : 0);
        };
        if (g.uVersion == 1)
        {
            PutTexCoords();
            PutColours();
            // Stored display lists already carry each vertex's position and normal index, so the
            // separate arrays are written only without them.
            if (!bLists)
            {
                PutMap();
                if (bNormals)
                    PutNormals();
            }
        }
        else if (V)
        {
            // Here the position map leads, whereas version 1 puts it after the colours.
            PutMap();
            PutTexCoords();
            PutColours();
            PutNormals();
        }
        for (size_t s = 0; s < rxMesh.xStrips.size(); ++s)
        {
            const Strip& rxStrip = rxMesh.xStrips[s];
            if (g.uVersion == 1)
            {
                PutU32(x, rxStrip.uFlags);
                PutU32(x, rxStrip.uMaterial);
                PutU32(x, rxStrip.uVertexCount);
                if (bLists)
                {
                    const std::vector<u8>& xList = axLists[m][s];
                    PutU32(x, static_cast<u32>(xList.size()));
                    x.insert(x.end(), xList.begin(), xList.end());
                    continue;
                }
            }
            else
            {
                // Flags and vertex count share a word, flags in the top byte: flags 1 with 5
                // vertices give 0x01000005. Only the low 8 bits of the flags and the low 24 of the
                // count survive. The entry count then precedes the material, the reverse of
                // version 1.
                PutU32(x, rxStrip.uFlags << 24 | (rxStrip.uVertexCount & 0xFFFFFF));
                PutU32(x, static_cast<u32>(rxStrip.xEntries.size()));
                PutU32(x, rxStrip.uMaterial);
                for (u16 e : rxStrip.xEntries)
                    PutU16(x, e);
                continue;
            }
            PutU32(x, static_cast<u32>(rxStrip.xEntries.size()));
            for (u16 e : rxStrip.xEntries)
                PutU16(x, e);
        }
    }
    return x;
}

void AddGeometry(ChunkFileWriter& rxWriter, const Geometry& rxGeometry)
{
    LevelChunkWriter::AddResource(rxWriter, 0, 0, "world", Resource(rxGeometry));
}

void AddSkybox(ChunkFileWriter& rxWriter, const Sky& s)
{
    auto Bits = [](f32 f) { return std::bit_cast<u32>(f); };
    // The header takes whole words, so the colour floats go in as their bit patterns: 40.0 becomes
    // 0x42200000.
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(
        Orvan_ChunkID("SKYB"), s.uVersion, 0, {Bits(s.afColour[0]), Bits(s.afColour[1]), Bits(s.afColour[2])});
    const u32 v = s.uVersion;
    // Version 1 has no body; its header colour is all it stores.
    if (v != 1)
    {
        rxBody << s.fOrientation;
        // The name count is fixed by the version and not stored, so exactly this many strings must
        // be written. Version 5 with two names given writes those two and six empty ones.
        const size_t uNames = v == 2 ? 6 : v == 3 || v == 4 ? 7 : v >= 5 && v <= 10 ? 8 : 0;
        for (size_t i = 0; i < uNames; ++i)
            PutString(rxBody, i < s.xNames.size() ? s.xNames[i] : std::string());
        if (v >= 6)
            rxBody << s.uFlags;
        else if (v == 4 || v == 5)
            rxBody << s.uClouds;
        if (v >= 7)
        {
            rxBody << static_cast<u32>(s.xObjects.size());
            for (const SkyObject& o : s.xObjects)
            {
                rxBody << o.xOffset.x << o.xOffset.y << o.xOffset.z;
                for (int i = 0; i < 9; ++i)
                    rxBody << o.xOrientation[i];
                rxBody << o.uHash << o.uAnimHash;
                // The start value exists only when the animation hash is not 0, so objects in one
                // chunk can differ in length.
                if (o.uAnimHash != 0)
                    rxBody << o.iAnimStart;
                if (v >= 9)
                    rxBody << o.uFlags;
            }
        }
        if (v >= 8)
            rxBody << s.afObjectColour[0] << s.afObjectColour[1] << s.afObjectColour[2];
        if (v >= 10)
            PutString(rxBody, s.xTrailing);
    }
    rxWriter.EndChunk();
}

void AddFog(ChunkFileWriter& rxWriter, const Fog& f)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("FOG "), f.uVersion, f.uFlags);
    // Any other version gets a chunk with its flags and an empty body.
    if (f.uVersion == 1)
    {
        for (f32 c : f.afColour)
            rxBody << c;
        rxBody << f.fNear << f.fFar << f.fValueAtFar << f.fSkyboxBlend << f.afPoint[0] << f.afPoint[1];
    }
    rxWriter.EndChunk();
}

void AddCoronas(ChunkFileWriter& rxWriter, u32 uVersion, const std::vector<StaticCorona>& xRecords)
{
    Orvan_Chunk_Stream& rxBody =
        rxWriter.BeginChunk(Orvan_ChunkID("CRNA"), uVersion, 0, {static_cast<u32>(xRecords.size())});
    // Later versions add to the layout step by step: 1 brings this zero word and three more ahead
    // of each record, 2 the name, 3 a zero word after it, 4 the depth scale. A version 0 record is
    // 12 values; a version 2 record is 15 and the name.
    if (uVersion >= 1)
        rxBody << 0u;
    for (const StaticCorona& c : xRecords)
    {
        if (uVersion >= 1)
            rxBody << 0u << 0u << 0u;
        rxBody << c.afColour[0] << c.afColour[1] << c.afColour[2] << c.fSize << c.iTexture;
        for (f32 f : c.afPosition)
            rxBody << f;
        for (f32 f : c.afDirection)
            rxBody << f;
        rxBody << c.uFlags;
        if (uVersion >= 2)
            PutString(rxBody, c.xName);
        if (uVersion >= 3)
            rxBody << 0u;
        if (uVersion >= 4)
            rxBody << c.fDepthScale;
    }
    rxWriter.EndChunk();
}

void AddFragmentType(ChunkFileWriter& rxWriter, u32 uHash, const std::vector<FragmentPart>& xParts, bool bAnimated,
                     std::optional<i32> iCount)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("FRAG"), 0, bAnimated ? 1u : 0u);
    // The part count is signed and sits in the body, so an override can also be negative. It is
    // separate from the count each part carries itself.
    rxBody << uHash << iCount.value_or(static_cast<i32>(xParts.size()));
    for (const FragmentPart& f : xParts)
        rxBody << f.uShapeHash << f.xOffset << f.uFlags << f.iCount;
    rxWriter.EndChunk();
}

void AddWeather(ChunkFileWriter& rxWriter, const Weather& w)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("WTHR"), w.uVersion, 0);
    // Older versions put a block ahead of the sun data: the count, five zero words and nine zero
    // words per counted item. A count of 2 gives 1 + 5 + 18 = 24 words, and a count of 0 still
    // gives 6.
    if (w.uVersion <= 9)
    {
        rxBody << w.uLegacyCount;
        for (int i = 0; i < 5; ++i)
            rxBody << 0u;
        for (u32 i = 0; i < w.uLegacyCount * 9; ++i)
            rxBody << 0u;
    }
    rxBody << w.uSunFlags << w.afSun[0] << w.afSun[1] << w.afSun[2] << w.afSunColour[0] << w.afSunColour[1]
           << w.afSunColour[2] << w.uGlowTint << w.fGlowLevel << w.fGlareDown << w.fGlareUp;
    rxWriter.EndChunk();
}

void AddRenderSettings(ChunkFileWriter& rxWriter, u32 uVersion, const char* pszName)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("REND"), uVersion, 0);
    // Builds the string straight from the pointer, as PutString would first need a std::string,
    // which cannot be made from null.
    rxBody << Orvan_String(pszName);
    rxWriter.EndChunk();
}
} // namespace WorldWriter
