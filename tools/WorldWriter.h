#pragma once
// Writes a level's world: the environment's module list (EMOD), the world-
// geometry resource (meshes of strips over vertex pools), the skybox (SKYB),
// fog (FOG ), weather (WTHR), render settings (REND), static coronas (CRNA) and
// fragment types (FRAG). Counts come from the
// vectors unless a test overrides them to make a broken file.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace WorldWriter
{
struct Module
{
    std::string xName = "module";
    Orvan_Vector_3 xOffset = {0.0f, 0.0f, 0.0f};
    u32 uGroup = 0;
    u32 uMask = 0;
    u32 uFlags = 0;
    std::vector<u8> xCollision; // one collision-mesh record, or none
};
// An EMOD chunk; uCount overrides the module count in the header.
void AddModuleList(ChunkFileWriter& rxWriter, const std::string& xEnvironment, const std::vector<Module>& xModules,
                   std::optional<u32> uCount = std::nullopt);

struct Strip
{
    u32 uFlags = 0;
    u32 uMaterial = 0;
    u32 uVertexCount = 0;
    // Compressed index entries (files without display lists).
    std::vector<u16> xEntries;
    // The vertices in order (files with display lists): the writer builds
    // the list from them, unless xDisplayList is given.
    std::vector<u16> xVertices;
    std::vector<u8> xDisplayList;
};

struct Mesh
{
    std::vector<Orvan_Vector_3> xPositions;
    // Per vertex: texture coordinates (10 fractional bits), colour bytes (2
    // or 3), position index and normal index.
    std::vector<std::array<i16, 2>> xTexCoords;
    std::vector<u8> xColours;
    std::vector<u16> xPositionMap;
    std::vector<u8> xNormals;
    std::vector<Strip> xStrips;
    // The positions' box unless given.
    std::optional<Orvan_Bounding_Box> xBox;
};

struct Geometry
{
    u32 uVersion = 1;
    u32 uExportFlags = 0; // 1 display lists stored, 2 normals, 4 16-bit colours (version 1)
    u32 uColourSize = 3;  // version 0
    std::vector<Orvan_Vector_3> xNormalTable;
    std::vector<Mesh> xMeshes;
    // Header totals; the sums of the meshes unless given.
    std::optional<u32> uPositionTotal, uVertexTotal, uIndexTotal, uListTotal;
};
// Appends one vertex colour in the level's format: 3 bytes R, G, B, or
// (uColourSize 2) a big-endian R5G6B5 word of the channels' top bits.
void AddColour(Mesh& rxMesh, u32 uColourSize, u8 r, u8 g, u8 b);
// The resource's bytes (the body of resource type 0, sub-type 0).
std::vector<u8> Resource(const Geometry& rxGeometry);
// A strip's display list as the loader compiles it: 0x98, the count, each
// vertex's position index, [normal index,] the vertex twice, zero padding.
std::vector<u8> DisplayList(const Mesh& rxMesh, const std::vector<u16>& xVertices, bool bNormals);
// The resource in a level file.
void AddGeometry(ChunkFileWriter& rxWriter, const Geometry& rxGeometry);

struct SkyObject
{
    Orvan_Vector_3 xOffset = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 uHash = 0;
    u32 uAnimHash = 0;
    i32 iAnimStart = 0;
    u32 uFlags = 0;
};

struct Sky
{
    u32 uVersion = 10;
    f32 afColour[3] = {40.0f, 40.0f, 40.0f};
    f32 fOrientation = 0.0f;
    // As many as the version reads; missing ones are written empty.
    std::vector<std::string> xNames;
    u32 uFlags = 0; // version 6 on: 1 clouds, 2 back is front upside down, 4 right is left upside down
    u32 uClouds = 1; // versions 4 and 5
    std::vector<SkyObject> xObjects;
    f32 afObjectColour[3] = {255.0f, 255.0f, 255.0f};
    std::string xTrailing = "sky";
};
void AddSkybox(ChunkFileWriter& rxWriter, const Sky& rxSky);

struct Fog
{
    u32 uVersion = 1;
    u32 uFlags = 1;
    f32 afColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    f32 fNear = 10.0f;
    f32 fFar = 100.0f;
    f32 fValueAtFar = 1.0f;
    f32 fSkyboxBlend = 0.5f;
    f32 afPoint[2] = {0.5f, 0.5f};
};
void AddFog(ChunkFileWriter& rxWriter, const Fog& rxFog);

struct StaticCorona
{
    f32 afColour[3] = {1.0f, 1.0f, 1.0f};
    f32 fSize = 0.5f;
    i32 iTexture = 0; // chunk-local index, -1 for none
    f32 afPosition[3] = {0.0f, 0.0f, 0.0f};
    f32 afDirection[3] = {0.0f, 0.0f, 1.0f};
    u32 uFlags = 0;
    std::string xName = "corona"; // versions 2 and up
    f32 fDepthScale = 0.0f;       // version 4
};
// Chunk "CRNA" of the version with the records.
void AddCoronas(ChunkFileWriter& rxWriter, u32 uVersion, const std::vector<StaticCorona>& xRecords);

struct Weather
{
    u32 uVersion = 10;
    u32 uLegacyCount = 0; // versions 9 and below
    u32 uSunFlags = 0;
    f32 afSun[3] = {0.0f, -100.0f, 0.0f};
    f32 afSunColour[3] = {1.0f, 1.0f, 1.0f};
    u32 uGlowTint = 0xFFFFFFFF;
    f32 fGlowLevel = 0.0f;
    f32 fGlareDown = 0.0f;
    f32 fGlareUp = 0.0f;
};
void AddWeather(ChunkFileWriter& rxWriter, const Weather& rxWeather);

// A REND chunk naming the reflectance map; a null name writes the null string.
void AddRenderSettings(ChunkFileWriter& rxWriter, u32 uVersion, const char* pszName);

struct FragmentPart
{
    u32 uShapeHash = 0;
    Orvan_Vector_3 xOffset = {0.0f, 0.0f, 0.0f};
    u32 uFlags = 0; // 1 start at the offset, 2 the destroyed shape
    i32 iCount = 1;
};
// Chunk "FRAG": one fragment type (flag 1: animated); iCount overrides the
// part count written.
void AddFragmentType(ChunkFileWriter& rxWriter, u32 uHash, const std::vector<FragmentPart>& xParts,
                     bool bAnimated = false, std::optional<i32> iCount = std::nullopt);
} // namespace WorldWriter
