/*
 * Serialises skinned and rigid meshes into versioned big-endian resources, and makes a small demo
 * skin and two checker textures to go with them. The two resource functions write the counts and
 * sizes first and the arrays after them, with the version and flags deciding which fields appear.
 * Display lists are therefore complete before the header is written, as it holds their byte size.
 * DemoBlob and SetVertexColours only fill a SmoothSkin, which SmoothSkinResource then turns into
 * bytes.
 */
#include "tools/MeshWriter.h"

#include "console/tpl/Console_TPL.h"
#include "tools/BigEndianBytes.h"
#include "tools/TPLWriter.h"

#include <cmath>

namespace MeshWriter
{
using namespace BigEndianBytes;

// Each index is repeated once per vertex attribute, two at least and one more each for normals and
// colours. Three indices with normals take 3 + 3 * 3 * 2 = 21 bytes, which the zero padding brings
// to 32. The index count is stored in 16 bits, so a strip can hold at most 65535.
std::vector<u8> SkinDisplayList(const std::vector<u16>& xIndices, bool bNormals, bool bColours)
{
    std::vector<u8> x;
    x.push_back(0x98 | 4);
    PutU16(x, static_cast<u16>(xIndices.size()));
    const int iPerIndex = 2 + (bNormals ? 1 : 0) + (bColours ? 1 : 0);
    for (u16 u : xIndices)
    {
        for (int k = 0; k < iPerIndex; ++k)
            PutU16(x, u);
    }
    while (x.size() % 32 != 0)
        x.push_back(0);
    return x;
}

std::vector<u8> SmoothSkinResource(const SmoothSkin& s)
{
    const u32 v = s.uVersion;
    // Before version 3 the resource has no flag for normals, so they are written whatever bNormals
    // says.
    const bool bNormals = v < 3 || s.bNormals;
    const bool bList = v >= 3 && s.bDisplayList;
    u32 uWeights = 0;
    for (const SkinVertex& x : s.xVertices)
        uWeights += static_cast<u32>(x.xWeights.size());
    const std::vector<u8> xList = bList ? SkinDisplayList(s.xIndices, bNormals, s.uColourStride != 0)
                                        : std::vector<u8>();
    std::vector<u8> r;
    PutU32(r, s.uNameHash);
    PutU32(r, s.uMaterial);
    if (v >= 3)
    {
        PutU32(r, s.bNormals ? 1 : 0);
        PutU32(r, static_cast<u32>(xList.size()));
        // A strip of n indices makes n - 2 triangles, the joining ones of no area included. The
        // subtraction is unsigned, so the strip needs at least two indices.
        PutU32(r, static_cast<u32>(s.xIndices.size()) - 2);
    }
    else
    {
        PutU32(r, static_cast<u32>(s.xIndices.size()));
    }
    PutU32(r, static_cast<u32>(s.xVertices.size()));
    PutU32(r, uWeights);
    // A batch is two words, so the list should have an even length; the words themselves are
    // written below, after any colours.
    if (v >= 1)
        PutU32(r, static_cast<u32>(s.xBatches.size() / 2));
    if (v >= 2)
        PutU32(r, s.uColourStride);
    if (v >= 2 && s.uColourStride != 0)
        r.insert(r.end(), s.xColours.begin(), s.xColours.end());
    if (v >= 1)
    {
        for (u32 u : s.xBatches)
            PutU32(r, u);
    }
    for (const SkinVertex& x : s.xVertices)
    {
        for (i16 i : x.aiPosition)
            PutU16(r, static_cast<u16>(i));
        if (bNormals)
        {
            for (i8 i : x.aiNormal)
                r.push_back(static_cast<u8>(i));
            r.push_back(0);
        }
    }
    for (const SkinVertex& x : s.xVertices)
    {
        PutU16(r, static_cast<u16>(x.aiTexCoord[0]));
        PutU16(r, static_cast<u16>(x.aiTexCoord[1]));
    }
    for (const SkinVertex& x : s.xVertices)
    {
        for (const auto& [uBone, uWeight] : x.xWeights)
        {
            // Version 0 stores the bone number times 3, so bone 2 is written as 6. Bone 85 gives
            // 255, the highest that fits the byte.
            r.push_back(static_cast<u8>(v == 0 ? uBone * 3 : uBone));
            r.push_back(uWeight);
        }
    }
    if (bList)
    {
        r.insert(r.end(), xList.begin(), xList.end());
    }
    else
    {
        for (u16 u : s.xIndices)
            PutU16(r, u);
    }
    return r;
}

// Bytes per vertex for a set of flags. The order of the tests matters, since bit 1 first rounds up
// to a multiple of 4: flags 2 give 6, then 8 + 4 = 12, and flags 7 give 6 + 6 + 4 + 4 = 20.
u32 RigidStride(u32 uFlags)
{
    u32 uStride = 6;
    if (uFlags & 1)
        uStride += 6;
    if (uFlags & 2)
        uStride = ((uStride + 3) & ~3u) + 4;
    if (uFlags & 4)
        uStride += 4;
    return uStride;
}

std::vector<u8> RigidMeshResource(const RigidMesh& m)
{
    const u32 v = m.uVersion;
    // Versions 0 and 1 do not store the flags and have the fixed layout of flags 5, a stride of 16
    // bytes. Bit 3 is clear in it, so display lists need version 2 or above.
    const u32 uFlags = v >= 2 ? m.uFlags : 5;
    const bool bLists = (uFlags & 8) != 0;
    std::vector<u8> xList;
    for (const RigidStrip& s : m.xStrips)
        xList.insert(xList.end(), s.xList.begin(), s.xList.end());
    std::vector<u8> r;
    PutU32(r, m.uNameHash);
    if (v == 0)
        PutU32(r, 0);
    if (v >= 2)
        PutU32(r, uFlags);
    PutU32(r, static_cast<u32>(m.xStrips.size()));
    // The same word holds bytes for display lists but a number of indices otherwise.
    PutU32(r, bLists ? static_cast<u32>(xList.size()) : static_cast<u32>(m.xIndices.size()));
    const u32 uStride = RigidStride(uFlags);
    // The vertices come as raw bytes already in the layout of the flags, so their size should be a
    // multiple of the stride: 160 bytes at stride 16 are 10 vertices.
    PutU32(r, static_cast<u32>(m.xVertices.size() / uStride));
    for (const RigidStrip& s : m.xStrips)
    {
        if (v == 0)
        {
            // A version 0 strip is its end index alone, with no material.
            PutU32(r, s.uEndIndex);
            continue;
        }
        PutU32(r, s.uMaterial);
        if (bLists)
        {
            PutU32(r, static_cast<u32>(s.xList.size()));
            if (v >= 3)
                PutU32(r, s.uTriangles);
        }
        else
        {
            PutU32(r, s.uEndIndex);
        }
    }
    r.insert(r.end(), m.xVertices.begin(), m.xVertices.end());
    if (bLists)
    {
        r.insert(r.end(), xList.begin(), xList.end());
    }
    else
    {
        for (u16 u : m.xIndices)
            PutU16(r, u);
    }
    return r;
}

// Makes 11 rings of 17 vertices, 187 in all, and one strip of 358 indices: 10 ring pairs of 34,
// plus 2 for each of the 9 joins. Positions are in units of 1/1024, so a height of 0.5 becomes y =
// -512.
SmoothSkin DemoBlob(u32 uNameHash)
{
    // Rings up the tube (y points down): height, radius. The skin's bones
    // rest at heights 0.5 (body), 1.0 (neck) and 1.3 (head).
    struct Ring
    {
        float fHeight;
        float fRadius;
    };
    static const Ring s_axRings[] = {{0.0f, 0.0f}, {0.02f, 0.25f}, {0.2f, 0.42f}, {0.5f, 0.45f}, {0.8f, 0.32f}, {0.95f, 0.14f},
                                     {1.05f, 0.14f}, {1.15f, 0.3f}, {1.35f, 0.34f}, {1.55f, 0.26f}, {1.68f, 0.0f}};
    const int iRings = static_cast<int>(sizeof(s_axRings) / sizeof(s_axRings[0]));
    const int iAround = 16;
    SmoothSkin s;
    s.uNameHash = uNameHash;
    s.uMaterial = 0;
    for (int r = 0; r < iRings; ++r)
    {
        const float h = s_axRings[r].fHeight;
        // The bound is inclusive: the last vertex repeats the place of the first, but has texture
        // coordinate 1024 instead of 0, so the texture does not run backwards across the seam.
        for (int a = 0; a <= iAround; ++a)
        {
            const float fAngle = 6.2831853f * static_cast<float>(a) / iAround;
            const float c = std::cos(fAngle);
            const float d = std::sin(fAngle);
            SkinVertex x;
            x.aiPosition[0] = static_cast<i16>(std::lround(c * s_axRings[r].fRadius * 1024.0f));
            x.aiPosition[1] = static_cast<i16>(std::lround(-h * 1024.0f));
            x.aiPosition[2] = static_cast<i16>(std::lround(d * s_axRings[r].fRadius * 1024.0f));
            // The normals point straight out from the axis, also where the radius changes; the y
            // component is not set here.
            x.aiNormal[0] = static_cast<i8>(std::lround(c * 63.0f));
            x.aiNormal[2] = static_cast<i8>(std::lround(d * 63.0f));
            // Once round and once up: the texture clamps at its edges.
            x.aiTexCoord[0] = static_cast<i16>(1024 * a / iAround);
            x.aiTexCoord[1] = static_cast<i16>(std::lround(h / 1.68f * 1024.0f));
            // Body below the neck, neck and head blended across their joints.
            if (h <= 0.8f)
                x.xWeights = {{0, 255}};
            else if (h < 1.1f)
                x.xWeights = {{0, 100}, {1, 155}};
            else if (h < 1.2f)
                x.xWeights = {{1, 100}, {2, 100}, {0, 55}};
            else
                x.xWeights = {{2, 255}};
            // The weights of a vertex add up to 255 in each case, as in 100 + 100 + 55 for the
            // ring at 1.15.
            s.xVertices.push_back(x);
        }
    }
    // One strip up the tube, ring pair by ring pair, joined by repeated indices.
    const int iRow = iAround + 1;
    for (int r = 0; r + 1 < iRings; ++r)
    {
        if (r != 0)
        {
            // Repeating the last index and the next first one gives triangles of no area: pair 0
            // ends in 16 and pair 1 starts at 34, so the strip runs 16, 16, 34, 34. Each pair plus
            // its join is an even number of indices, which keeps the facing the same from pair to
            // pair.
            s.xIndices.push_back(s.xIndices.back());
            s.xIndices.push_back(static_cast<u16>((r + 1) * iRow));
        }
        // Upper ring first: the outside faces the camera.
        for (int a = 0; a <= iAround; ++a)
        {
            s.xIndices.push_back(static_cast<u16>((r + 1) * iRow + a));
            s.xIndices.push_back(static_cast<u16>(r * iRow + a));
        }
    }
    return s;
}

// Squares of 2 by 2 texels: (0, 0) and (2, 2) get 0xFFB6, (2, 0) gets 0xFE44.
std::vector<u8> CheckTexture()
{
    TPLWriterImage xImage;
    xImage.width = 16;
    xImage.height = 16;
    xImage.format = Console::TPL::Format_RGB5A3;
    xImage.texels = TPLWriter_Tile(
        xImage.format, 16, 16,
        [](u32 x, u32 y, void*) -> u64 { return ((x / 2 + y / 2) & 1) ? 0xFE44u : 0xFFB6u; }, nullptr);
    return TPLWriter_Write({xImage});
}
// The same squares as CheckTexture, with one 8-bit value per texel: 168 where the sum is odd and
// 108 where it is even.
std::vector<u8> CheckIndexTexture()
{
    TPLWriterImage xImage;
    xImage.width = 16;
    xImage.height = 16;
    xImage.format = Console::TPL::Format_I8;
    xImage.texels = TPLWriter_Tile(
        xImage.format, 16, 16, [](u32 x, u32 y, void*) -> u64 { return ((x / 2 + y / 2) & 1) ? 168u : 108u; },
        nullptr);
    return TPLWriter_Write({xImage});
}

// Gives each vertex the same colour, highest byte first, so 0x11223344 is stored as 11 22 33 44.
// Call it once the vertices are in place, since the number of colours follows theirs;
// SmoothSkinResource writes them from version 2 on.
void SetVertexColours(SmoothSkin& rxSkin, u32 uColour)
{
    rxSkin.uColourStride = 4;
    rxSkin.xColours.clear();
    for (size_t i = 0; i < rxSkin.xVertices.size(); ++i)
        for (u32 uShift : {24u, 16u, 8u, 0u})
            rxSkin.xColours.push_back(static_cast<u8>(uColour >> uShift));
}
} // namespace MeshWriter
