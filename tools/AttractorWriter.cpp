/*
 * Writes attractors in the chunk format: the tags, the fixed records, the carried records from
 * version 4 on, then the box tree. AttractorBody builds the tree before it writes a record,
 * because the tree decides the order of the fixed ones. AddAttractors wraps that body in a chunk,
 * while InGameChunk makes a chunk of its own from two lists of flags.
 */
#include "tools/AttractorWriter.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "tools/CollisionWriter.h"

namespace AttractorWriter
{
namespace
{
void WriteRecord(Orvan_Chunk_Stream& s, const Attractor& a, u32 uVersion, bool bCarried)
{
    // Fields have no tags or lengths, so their order and conditions are the format; uFirstTag
    // takes space only when there are tags.
    s << a.uType << a.fRadius << a.xStart << a.xEnd << a.uID << a.uNumTags;
    if (a.uNumTags != 0)
        s << a.uFirstTag;
    if (bCarried)
        s << a.uEntityGUID << a.xRelativeStart << a.xRelativeEnd;
    if (uVersion >= 5)
        s << a.xNormal;
    if (uVersion >= 6)
        s << a.uFlags;
}
} // namespace

std::vector<u8> AttractorBody(const Level& rxLevel, u32 uVersion)
{
    std::vector<Orvan_Bounding_Box> xBoxes;
    for (const Attractor& a : rxLevel.xCompiled)
    {
        Orvan_Bounding_Box b;
        b.Reset();
        b.Set(a.xStart);
        b.Set(a.xEnd);
        b.Grow(a.fRadius);
        // Boxes keep the order of xCompiled, so the tree's object numbers index that list.
        xBoxes.push_back(b);
    }
    const CollisionWriter::LBAABBTree xTree = CollisionWriter::BuildLBAABBTree(xBoxes);

    Orvan_Chunk_Memory_Stream s;
    s << static_cast<u32>(rxLevel.xTags.size());
    for (u32 u : rxLevel.xTags)
        s << u;
    s << static_cast<i32>(rxLevel.xCompiled.size());
    // Written in leaf order, record k belongs to leaf k and no table of object numbers is needed
    // in the chunk.
    for (u32 uLeaf = 0; uLeaf < rxLevel.xCompiled.size(); ++uLeaf)
        WriteRecord(s, rxLevel.xCompiled[xTree.xLeafObject[uLeaf]], uVersion, false);
    if (uVersion >= 4)
    {
        s << static_cast<i32>(rxLevel.xCarried.size());
        for (const Attractor& a : rxLevel.xCarried)
            WriteRecord(s, a, uVersion, true);
    }
    CollisionWriter::WriteLBAABBTree(s, xTree);
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

void AddAttractors(ChunkFileWriter& rxWriter, const Level& rxLevel, u32 uVersion)
{
    rxWriter.AddChunk(Orvan_ChunkID("ATRT"), uVersion, 0, {}, AttractorBody(rxLevel, uVersion));
}

std::vector<u8> InGameChunk(const std::vector<u32>& xCompiledFlags, const std::vector<u32>& xCarriedFlags,
                            u32 uVersion)
{
    ChunkFileWriter w;
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("ATIG"), uVersion);
    s << static_cast<i32>(xCompiledFlags.size());
    for (u32 u : xCompiledFlags)
        s << u;
    s << static_cast<i32>(xCarriedFlags.size());
    for (u32 u : xCarriedFlags)
        s << u;
    w.EndChunk();
    // Leaves out the closing zero header, so the result is this one chunk.
    return w.Finish(false);
}
} // namespace AttractorWriter
