#pragma once
// Writers of the static collision world's data: the compact box tree (built
// over item boxes, as the LBAB chunk and the environment carry it),
// collision-mesh records and AABB tree nodes in their stream form. Tests,
// fuzz seeds, benchmarks and the demo disc use them.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <array>
#include <vector>

class Orvan_AABB_Tree;

namespace CollisionWriter
{
// A compact box tree over n + 1 items: n internal nodes of six bytes.
struct LBAABBTree
{
    u32 uNodeCount = 0;
    Orvan_Bounding_Box xRootBox = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // 12 bytes per pair of nodes.
    std::vector<u8> xNodeBytes;
    // The input box that each leaf's item stands for.
    std::vector<u32> xLeafObject;
};
// A tree whose decoded boxes contain the given boxes (at least one).
LBAABBTree BuildLBAABBTree(const std::vector<Orvan_Bounding_Box>& xBoxes);
// The body of an LBAB chunk: the tree, then the module of each leaf.
void WriteLBAABBTree(Orvan_Chunk_Stream& rxStream, const LBAABBTree& rxTree);
void AddModuleTree(ChunkFileWriter& rxWriter, const LBAABBTree& rxTree, const std::vector<u32>& xLeafModules,
                   u32 uVersion = 0);

// One collision-mesh record; the arrays are written when not empty (the
// extra words from version 9).
struct CollisionMesh
{
    i32 iVersion = 9;
    std::vector<Orvan_Vector_3> xVertices;
    // c3 = 0xFFFF makes a triangle.
    std::vector<std::array<u16, 4>> xPolys;
    std::vector<u16> xPolyFlags;
    std::vector<i16> xPolyMaterials;
    std::vector<u32> xExtraWords;
    u16 uFlags = 0;
    i16 iMaterial = -1;
    u32 uWord = 0;
    Orvan_Bounding_Box xBox = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    f32 fRadius = 0.0f;
    // Version 8 on: the count before the skipped words (one per polygon when not 0).
    u32 uTrailingCount = 0;
};
// The box around the points (empty, minima 1e30, for none).
Orvan_Bounding_Box BoundsOf(const std::vector<Orvan_Vector_3>& xPoints);
// The box and radius around the vertices.
void FitBounds(CollisionMesh& rxMesh);
std::vector<u8> CollisionMeshRecord(const CollisionMesh& rxMesh);

// A tree's nodes in their stream form (11 bytes each, aligned to even
// positions of a stream that starts at an even count).
std::vector<u8> AABBTreeNodes(const Orvan_AABB_Tree& rxTree);
} // namespace CollisionWriter
