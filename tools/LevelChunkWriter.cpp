/*
 * Writes level chunks for file information, resources, start positions, navigation and module
 * links, and builds the payloads of two resource types as byte vectors that can be passed to
 * AddResource. Most functions open a chunk, stream the body in a fixed order with fields chosen by
 * version, and close it. AddNavigation is the involved one: it keeps its own count of body bytes
 * to place padding, and can have the engine build a bounding-box tree whose fill callback reads
 * the waypoints through a thread-local pointer.
 */
#include "tools/LevelChunkWriter.h"

#include "engine/physics/Orvan_AABB_Tree.h"
#include "tools/BigEndianBytes.h"

#include "engine/core/Orvan_Endian.h"

namespace LevelChunkWriter
{
namespace
{
// Writes zeros until the chunk's body is a multiple of 4 bytes long.
void Align(Orvan_Chunk_Stream& rxBody, u32& ruBytes)
{
    // ruBytes is the caller's own tally, so each write before this call must have been added to
    // it. A tally of 27 gets one zero byte and becomes 28.
    while (ruBytes & 3)
    {
        rxBody << static_cast<u8>(0);
        ++ruBytes;
    }
}

using BigEndianBytes::PutU32;
} // namespace

void AddFileInfo(ChunkFileWriter& rxWriter, bool bHasLanguageFile, u32 uFileSize, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("FNFO"), uVersion, bHasLanguageFile ? 1 : 0);
    rxBody << uFileSize;
    // Only version 1 has this extra word; versions above it do not.
    if (uVersion == 1)
        rxBody << 0u;
    rxWriter.EndChunk();
}

// puDataSize replaces just the size word in the header. The bytes written are still those of
// xData, so the two can differ.
void AddResource(ChunkFileWriter& rxWriter, u32 uType, u32 uParameter, const std::string& xName,
                 const std::vector<u8>& xData, u32 uVersion, u32 uFlags, const u32* puDataSize)
{
    const u32 uDataSize = puDataSize ? *puDataSize : static_cast<u32>(xData.size());
    Orvan_Chunk_Stream& rxBody =
        rxWriter.BeginChunk(Orvan_ChunkID("RSCF"), uVersion, uFlags, {uType, uParameter, uDataSize});
    rxBody.Write(static_cast<u32>(xName.size() + 1), xName.c_str());
    // The name counts with its terminator. "abcd" takes 5 bytes and gets 3 of padding; "abc" takes
    // 4, and the outer mask turns the resulting 4 into 0.
    rxBody.WritePadding((4 - ((xName.size() + 1) & 3)) & 3, 0);
    if (!xData.empty())
        rxBody.Write(static_cast<u32>(xData.size()), xData.data());
    rxWriter.EndChunk();
}

// A zero word and the entry count come first, then 20 bytes per entry, so two entries make 48
// bytes.
std::vector<u8> SoundPropertiesData(const std::vector<SoundProperties>& xEntries)
{
    std::vector<u8> x;
    PutU32(x, 0);
    PutU32(x, static_cast<u32>(xEntries.size()));
    for (const SoundProperties& e : xEntries)
    {
        PutU32(x, e.uID);
        for (f32 f : e.afValues)
            PutU32(x, std::bit_cast<u32>(f));
    }
    return x;
}

std::vector<u8> SoundIDMappingData(u32 uVersion, const std::vector<std::vector<u32>>& xEntries)
{
    std::vector<u8> x;
    PutU32(x, uVersion);
    PutU32(x, static_cast<u32>(xEntries.size()));
    for (const std::vector<u32>& e : xEntries)
    {
        // An entry {10, 20, 30} writes 10 and 20 in version 0 and all three from version 1. A
        // shorter entry is not filled up, so callers must supply the full number of words to keep
        // later entries in place.
        for (size_t i = 0; i < e.size() && i < (uVersion >= 1 ? 3u : 2u); ++i)
            PutU32(x, e[i]);
    }
    return x;
}

void AddResourceFileList(ChunkFileWriter& rxWriter, const std::vector<u8>& xBody)
{
    rxWriter.AddChunk(Orvan_ChunkID("RSFL"), 0, 0, {static_cast<u32>(xBody.size())}, xBody);
}

void AddStartPosition(ChunkFileWriter& rxWriter, u32 uVersion, const Orvan_Matrix_3x3& xOrientation,
                      const Orvan_Vector_3& xPosition, u32 uIndex, u32 uWord)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("STPS"), uVersion, 0);
    rxBody << xOrientation << xPosition;
    if (uVersion >= 2)
        rxBody << uIndex;
    if (uVersion >= 3)
        rxBody << uWord;
    rxWriter.EndChunk();
}

namespace
{
// The waypoints of the tree this thread is building: the fill callback
// takes no context, and discs may be written on several threads at once.
thread_local const std::vector<Waypoint>* t_pxTreeWaypoints = nullptr;

// Turns each waypoint's sphere into its enclosing box, ordered minimum then maximum for each axis:
// x 5 with radius 1 gives 4 and 6. The thread's waypoint pointer must be set, and n may not exceed
// the length of that list.
bool FillWaypointBoxes(unsigned int n, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3*)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        const Waypoint& w = (*t_pxTreeWaypoints)[i];
        pxBoxes[i] = {w.xPosition.x - w.fRadius, w.xPosition.x + w.fRadius, w.xPosition.y - w.fRadius,
                      w.xPosition.y + w.fRadius, w.xPosition.z - w.fRadius, w.xPosition.z + w.fRadius};
    }
    return false;
}

// The pointer is valid only during Create, which runs the callback, and is cleared afterwards so
// that it does not outlast the vector. The caller owns the returned tree.
Orvan_AABB_Tree* BuildWaypointTree(const std::vector<Waypoint>& xWaypoints)
{
    t_pxTreeWaypoints = &xWaypoints;
    Orvan_AABB_Tree* pxTree = Orvan_AABB_Tree_Creator::Create(static_cast<int>(xWaypoints.size()), FillWaypointBoxes);
    t_pxTreeWaypoints = nullptr;
    return pxTree;
}
} // namespace

// Order is waypoints, connections, cover data, tree, then the optional lists. uBytes must grow
// with each write up to the tree, since padding depends on it.
void AddNavigation(ChunkFileWriter& rxWriter, const Navigation& n)
{
    const u32 v = n.uVersion;
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("NAV1"), v, n.uFlags,
                                                     {static_cast<u32>(n.xWaypoints.size()),
                                                      static_cast<u32>(n.xCoverpoints.size())});
    u32 uBytes = 0; // of the body, for its alignment
    for (const Waypoint& w : n.xWaypoints)
    {
        rxBody << w.xPosition << w.fRadius;
        if (v < 11)
            rxBody << 0;
        rxBody << w.ucConnectionCount << w.ucZone << w.uWord;
        uBytes += 20 + (v < 11 ? 4 : 0);
        // Version 14 alone has this byte, making a waypoint 21 bytes long. Later padding therefore
        // depends on the length of the whole body, not of one record.
        if (v == 14)
        {
            rxBody << static_cast<u8>(0);
            ++uBytes;
        }
    }
    rxBody << static_cast<u32>(n.xConnections.size());
    uBytes += 4;
    for (const Connection& c : n.xConnections)
    {
        rxBody << c.uTarget << c.uFlags << c.fCost;
        uBytes += 8;
    }
    // Without coverpoints this whole block is left out, including the cover index counts and the
    // indices.
    if (!n.xCoverpoints.empty())
    {
        for (const Waypoint& w : n.xWaypoints)
        {
            if (v < 11)
            {
                rxBody << 0;
                uBytes += 4;
            }
            rxBody << w.uCoverIndexCount;
            uBytes += 2;
            // Each waypoint's count is padded on its own. One version 14 waypoint without
            // connections puts the body at 27 bytes here, so one zero follows.
            Align(rxBody, uBytes);
        }
        rxBody << static_cast<u32>(n.xCoverIndices.size());
        uBytes += 4;
        if (v >= 11)
            Align(rxBody, uBytes);
        for (u16 u : n.xCoverIndices)
            rxBody << u;
        uBytes += 2 * static_cast<u32>(n.xCoverIndices.size());
        for (const Coverpoint& c : n.xCoverpoints)
            rxBody << c.xPosition << c.uWord << c.aucValues[0] << c.aucValues[1];
        uBytes += 16 * static_cast<u32>(n.xCoverpoints.size());
    }
    if (!n.xWaypoints.empty())
    {
        // Without a tree the given root box is used and the nodes are made up below.
        Orvan_AABB_Tree* pxTree = n.bBuildTree ? BuildWaypointTree(n.xWaypoints) : nullptr;
        rxBody << (pxTree ? pxTree->m_xRootBox : n.xRootBox);
        uBytes += 24;
        // A binary tree over n waypoints has n - 1 inner nodes, so a single waypoint writes only
        // the root box.
        for (size_t i = 1; i < n.xWaypoints.size(); ++i)
        {
            if (pxTree && pxTree->m_pxNodes)
            {
                const Orvan_AABB_Tree_Node& x = pxTree->m_pxNodes[i - 1];
                for (u8 uc : x.m_aucMinStep)
                    rxBody << uc;
                for (u8 uc : x.m_aucMaxStep)
                    rxBody << uc;
                rxBody << x.m_uChild1 << x.m_uChild2 << x.m_ucFlags;
            }
            else
            {
                // Node i - 1 over the objects: steps 0, children, flags.
                for (int j = 0; j < 6; ++j)
                    rxBody << static_cast<u8>(0);
                // With three waypoints, node 0 names 0 and 1 and node 1 names 1 and 2.
                rxBody << static_cast<u16>(i - 1) << static_cast<u16>(i) << static_cast<u8>(3);
            }
            uBytes += 11;
            // Nodes are aligned to 2 bytes from the start of the body. Two version 14 waypoints
            // without connections or coverpoints reach 81 bytes after the node, so one zero is
            // added.
            if (uBytes & 1)
            {
                rxBody << static_cast<u8>(0);
                ++uBytes;
            }
        }
        delete pxTree;
    }
    // The optional lists come in the order of flags 1, 4, 2. uBytes is no longer updated, as
    // nothing after this point is aligned.
    if (n.uFlags & 1)
    {
        rxBody << n.uPointCount;
        for (u32 i = 0; i < n.uPointCount; ++i)
            rxBody << 1.0f << 2.0f << 3.0f;
        // The version test sits in the loop condition, so versions before 13 write no words after
        // the points.
        for (u32 i = 0; v >= 13 && i < n.uPointCount; ++i)
            rxBody << 7u;
    }
    if (n.uFlags & 4)
    {
        rxBody << n.uList8Count;
        rxBody.WritePadding(8 * n.uList8Count, 0xAB);
    }
    if (n.uFlags & 2)
    {
        rxBody << n.uList24Count;
        rxBody.WritePadding(24 * n.uList24Count, 0xCD);
    }
    rxWriter.EndChunk();
}

// Each entry has its own count, so a module without links is a single zero word.
void AddModuleLinks(ChunkFileWriter& rxWriter, const std::vector<std::vector<u32>>& xLinks, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody =
        rxWriter.BeginChunk(Orvan_ChunkID("MLIN"), uVersion, 0, {static_cast<u32>(xLinks.size())});
    for (const std::vector<u32>& xEntry : xLinks)
    {
        rxBody << static_cast<u32>(xEntry.size());
        for (u32 u : xEntry)
            rxBody << u;
    }
    rxWriter.EndChunk();
}
} // namespace LevelChunkWriter
