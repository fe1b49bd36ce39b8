#pragma once
// Writes SHAP and SHPD chunks (shapes and their data) for tests, fuzz seeds
// and the demo disc.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "tools/CollisionWriter.h"

class ChunkFileWriter;

namespace ShapeWriter
{
struct Shape
{
    u32 uHash = 0;
    const CollisionWriter::CollisionMesh* pxMesh = nullptr;
    bool bRenderData = false; // 260 bytes the engine skips
    u32 uFragmentHash = 0;    // written when not 0
    const CollisionWriter::CollisionMesh* pxSecondMesh = nullptr;
};

void AddShape(ChunkFileWriter& rxFile, const Shape& rxShape);
// The data of a shape: its flags and, with flag 1, the box.
void AddShapeData(ChunkFileWriter& rxFile, u32 uHash, u32 uFlags, const Orvan_Bounding_Box& rxBox);
} // namespace ShapeWriter
