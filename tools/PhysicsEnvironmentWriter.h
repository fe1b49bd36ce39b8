#pragma once
// Writer of the static collision world's "PHEN" chunk (big-endian, version
// 6): sectors of faces over their own vertices, each with a box tree over its
// faces, and a tree over the sectors. Tests, fuzz seeds, benchmarks and the
// demo disc build their worlds with it.
//
// Build() lays a world out as the chunk holds it: the trees fix the order of
// the faces in a sector (leaf q is face q) and of the sectors (leaf n is
// sector n), so the layout tells where each face and sector went. The layout's
// tables can be changed before writing, to make broken chunks on purpose.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "tools/ChunkFileWriter.h"

#include <array>
#include <vector>

namespace PhysicsEnvironmentWriter
{
constexpr u16 NO_CORNER = 0xFFFF;
constexpr u8 ALL_EDGES_AND_CORNERS = 0xFF;

struct Face
{
    // Indices into the sector's vertices; c3 = NO_CORNER makes a triangle,
    // otherwise the face is (c0, c1, c2) and (c2, c3, c0).
    std::array<u16, 4> c = {0, 0, 0, NO_CORNER};
    u8 ucEdges = ALL_EDGES_AND_CORNERS;
    u16 uFlags = 0;
    // File material index.
    i16 iMaterial = -1;
};

struct Sector
{
    std::vector<Orvan_Vector_3> xVertices;
    std::vector<Face> xFaces;
    // 0x8000: one flag word (the first face's) for every face; 0x4000: one
    // material (the first face's) for every face.
    u16 uFlags = 0;
    u32 uThirdWord = 0;
};

struct World
{
    std::vector<Sector> xSectors;
    // Writes a table of four bytes per material before the materials.
    bool bMaterialTable = false;
};

// The chunk's header words and tables as written.
struct Layout
{
    u32 uVersion = 6;
    u32 uFlags = 0;
    // Header counts: S, V, F, W, M, N.
    std::array<u32, 6> auCounts = {};
    struct SectorRecord
    {
        u32 uFirstFace, uFirstVertex, uThirdWord, uNodeCount;
        Orvan_Bounding_Box xBox;
        u32 uFirstFlagWord, uFirstMaterial;
        u16 uFlags;
    };
    std::vector<SectorRecord> xSectors;
    std::vector<Orvan_Vector_3> xVertices;
    std::vector<std::array<u16, 4>> xFaces;
    std::vector<u8> xEdgeBytes;
    std::vector<u16> xFlagWords;
    std::vector<i16> xMaterials;
    u32 uZoneNodeCount = 0;
    Orvan_Bounding_Box xZoneBox = {0, 0, 0, 0, 0, 0};
    // The zone tree's double nodes, then each sector's in sector order.
    std::vector<u8> xNodeBytes;

    // Where the world's sector s went, and its face f within that sector.
    std::vector<u32> xSectorIndex;
    std::vector<std::vector<u32>> xFaceIndex;
    // The id of triangle (0 or 1) of face f of the world's sector s.
    u32 FaceID(u32 s, u32 f, u32 uTriangle = 0) const;
};

Layout Build(const World& rxWorld);
// The chunk's body: what follows the 40-byte header.
std::vector<u8> Body(const Layout& rxLayout);
// The header as the chunk loader hands it to the reader, for a body of the
// given size.
Orvan_Chunk_PhysicsEnvironment Header(const Layout& rxLayout, size_t uBodyBytes);
// The header (the counts as the layout holds them) and the body.
std::vector<u8> Chunk(const Layout& rxLayout);
void AddPhysicsEnvironment(ChunkFileWriter& rxWriter, const Layout& rxLayout);

// A floor quad of half size h about the point, facing up (-y).
Face FloorQuad(Sector& rxSector, const Orvan_Vector_3& xCentre, float fHalfSize);

// The demo disc's world: a floor of four tiles from -8 to 8 in x and z at y 0
// (one sector with a shared flag word and material), and a sector with a wall
// at x 8 facing -x, a 30 degree slope and a 60 degree slope.
World DemoWorld();
} // namespace PhysicsEnvironmentWriter
