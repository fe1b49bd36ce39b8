#pragma once
// Writers of the console's model meshes, big-endian as embedded resources
// hold them: smooth skins (platform resource 3) and rigid hierarchies
// (platform resource 2), in every version the loaders know, and the demo
// disc's skinned blob.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

namespace MeshWriter
{
struct SkinVertex
{
    i16 aiPosition[3] = {0, 0, 0}; // 1/1024 units
    i8 aiNormal[3] = {0, 0, 0};    // 1/64 units
    i16 aiTexCoord[2] = {0, 0};    // 1/1024 units
    // (bone, weight) pairs whose weights sum to 255; version 0 writes the
    // bone times three.
    std::vector<std::pair<u8, u8>> xWeights;
};

struct SmoothSkin
{
    u32 uVersion = 3;
    u32 uNameHash = 0;
    u32 uMaterial = 0;
    bool bNormals = true;       // version 3 on: the normals word is 1, else 0
    bool bDisplayList = true;   // version 3 on: the strip as a display list, else indices
    u32 uColourStride = 0;      // version 2 on
    std::vector<u8> xColours;   // vertices x stride
    std::vector<u32> xBatches;  // pairs, version 1 on
    std::vector<SkinVertex> xVertices;
    std::vector<u16> xIndices;  // one triangle strip
};
// The resource's bytes, from the name hash on.
std::vector<u8> SmoothSkinResource(const SmoothSkin& rxSkin);
// The strip as one display list in vertex format 4: one index per attribute
// (position, normal, colour when coloured, texture coordinate).
std::vector<u8> SkinDisplayList(const std::vector<u16>& xIndices, bool bNormals, bool bColours);

struct RigidStrip
{
    u32 uMaterial = 0;
    u32 uEndIndex = 0;          // index mode
    std::vector<u8> xList = {}; // display-list mode: this strip's part
    u32 uTriangles = 0;         // display-list mode, version 3 on
};

struct RigidMesh
{
    u32 uVersion = 2;
    u32 uNameHash = 0;
    u32 uFlags = 5;           // version 2 on
    std::vector<RigidStrip> xStrips;
    std::vector<u8> xVertices; // vertices x stride, as the flags lay them out
    std::vector<u16> xIndices; // index mode
};
std::vector<u8> RigidMeshResource(const RigidMesh& rxMesh);
// Bytes per vertex for the vertex flags.
u32 RigidStride(u32 uFlags);

// The demo disc's blob: a tube around the three bones of its skin (body,
// neck, head), blended between them, with a checked texture's coordinates.
SmoothSkin DemoBlob(u32 uNameHash);
// A square RGB5A3 image of two-colour checks, as TPL file bytes.
std::vector<u8> CheckTexture();
// The same checks as an I8 image of colour indices into the game's palette
// (an orange and a pale yellow).
std::vector<u8> CheckIndexTexture();
// Gives every vertex of the skin one RGBA8 colour (0xRRGGBBAA).
void SetVertexColours(SmoothSkin& rxSkin, u32 uColour);
} // namespace MeshWriter
