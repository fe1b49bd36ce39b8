/*
 * Packs a shape, and separately its flags and box, into one chunk per call, opened and closed on
 * the caller's file writer. Optional parts are written without tags, so the word ahead of them is
 * what tells a reader which ones follow.
 */
#include "tools/ShapeWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "tools/ChunkFileWriter.h"

#include <vector>

namespace ShapeWriter
{
void AddShape(ChunkFileWriter& rxFile, const Shape& rxShape)
{
    // Each optional part has one bit, and the parts go out in bit order. A mesh with a fragment
    // hash gives 1 | 4 = 5, followed by the mesh record and the hash.
    const u32 uContent = (rxShape.pxMesh ? 0x1u : 0u) | (rxShape.bRenderData ? 0x2u : 0u) |
                         (rxShape.uFragmentHash ? 0x4u : 0u) | (rxShape.pxSecondMesh ? 0x8u : 0u);
    Orvan_Chunk_Stream& rxBody = rxFile.BeginChunk(Orvan_ChunkID("SHAP"));
    rxBody << rxShape.uHash << uContent;
    const auto WriteMesh = [&](const CollisionWriter::CollisionMesh* pxMesh) {
        const std::vector<u8> xRecord = CollisionWriter::CollisionMeshRecord(*pxMesh);
        rxBody.Write(static_cast<u32>(xRecord.size()), xRecord.data());
    };
    if (rxShape.pxMesh)
        WriteMesh(rxShape.pxMesh);
    if (rxShape.bRenderData)
    {
        const std::vector<u8> xRenderData(260, 0xA5);
        rxBody.Write(260, xRenderData.data());
    }
    if (rxShape.uFragmentHash)
        rxBody << rxShape.uFragmentHash;
    if (rxShape.pxSecondMesh)
        WriteMesh(rxShape.pxSecondMesh);
    rxFile.EndChunk();
}

void AddShapeData(ChunkFileWriter& rxFile, u32 uHash, u32 uFlags, const Orvan_Bounding_Box& rxBox)
{
    Orvan_Chunk_Stream& rxBody = rxFile.BeginChunk(Orvan_ChunkID("SHPD"));
    rxBody << uHash << uFlags;
    if (uFlags & 1)
        rxBody << rxBox.fMinX << rxBox.fMaxX << rxBox.fMinY << rxBox.fMaxY << rxBox.fMinZ << rxBox.fMaxZ;
    rxFile.EndChunk();
}
} // namespace ShapeWriter
