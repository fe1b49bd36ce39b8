/*
 * Makes waypoint graphs and turns them into chunk bytes or loads them. Grid lays out the full
 * graph, and GroundGrid and RoughGrid derive theirs from it by dropping waypoints or links. A
 * waypoint stores only how many connections it has; they lie in one shared list in waypoint order,
 * so whoever filters the graph must walk both lists in step and correct the counts.
 */
#include "tools/NavigationWriter.h"

#include "ai/core/Orvan_Chunk_Navigation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <cmath>

namespace NavigationWriter
{
namespace
{
// The grid's links of one waypoint, in a fixed order.
std::vector<std::pair<u32, float>> Neighbours(u32 c, u32 r, u32 uColumns, u32 uRows, float fSpacing, bool bDiagonals)
{
    // Row before, own row, row after, each from the lower column up. A corner waypoint gets two
    // links, or three with diagonals.
    std::vector<std::pair<u32, float>> x;
    for (int dr = -1; dr <= 1; ++dr)
    {
        for (int dc = -1; dc <= 1; ++dc)
        {
            if ((dr == 0 && dc == 0) || (!bDiagonals && dr != 0 && dc != 0))
                continue;
            // Signed, so that stepping off the low edge gives -1 and is caught rather than
            // wrapping to a huge number.
            const int nc = static_cast<int>(c) + dc, nr = static_cast<int>(r) + dr;
            if (nc < 0 || nr < 0 || nc >= static_cast<int>(uColumns) || nr >= static_cast<int>(uRows))
                continue;
            x.push_back({static_cast<u32>(nc) + static_cast<u32>(nr) * uColumns,
                         (dr != 0 && dc != 0) ? fSpacing * std::sqrt(2.0f) : fSpacing});
        }
    }
    return x;
}
} // namespace

LevelChunkWriter::Navigation Grid(u32 uColumns, u32 uRows, float fSpacing, bool bDiagonals)
{
    LevelChunkWriter::Navigation n;
    n.bBuildTree = true;
    for (u32 r = 0; r < uRows; ++r)
    {
        for (u32 c = 0; c < uColumns; ++c)
        {
            LevelChunkWriter::Waypoint w;
            w.xPosition = {static_cast<float>(c) * fSpacing, 0.0f, static_cast<float>(r) * fSpacing};
            w.fRadius = 0.75f * fSpacing;
            const auto xLinks = Neighbours(c, r, uColumns, uRows, fSpacing, bDiagonals);
            w.ucConnectionCount = static_cast<u8>(xLinks.size());
            // Appended in the same turn as the waypoint, which keeps its links at the running sum
            // of the earlier counts. Targets are 16 bits wide, so numbers must stay below 65536.
            for (const auto& l : xLinks)
                n.xConnections.push_back({static_cast<u16>(l.first), 0, l.second});
            n.xWaypoints.push_back(w);
        }
    }
    return n;
}

LevelChunkWriter::Navigation GroundGrid(u32 uColumns, u32 uRows, float fSpacing, const Orvan_Vector_3& xOrigin,
                                        const std::function<bool(const Orvan_Vector_3&)>& bOpen)
{
    const LevelChunkWriter::Navigation xFull = Grid(uColumns, uRows, fSpacing, true);
    const u32 uCount = static_cast<u32>(xFull.xWaypoints.size());
    std::vector<bool> xOpen(uCount);
    std::vector<u32> xIndex(uCount, 0);
    u32 uKept = 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        xOpen[i] = bOpen(xFull.xWaypoints[i].xPosition + xOrigin);
        // The number of open waypoints before this one, hence its new number if it is kept: open,
        // closed, open gives 0, 1, 1. Entries of closed waypoints are not used.
        xIndex[i] = uKept;
        uKept += xOpen[i] ? 1 : 0;
    }
    LevelChunkWriter::Navigation n;
    n.bBuildTree = true;
    size_t uAt = 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        LevelChunkWriter::Waypoint w = xFull.xWaypoints[i];
        const size_t uFirst = uAt;
        // Moves past this waypoint's links even when it is closed; otherwise the later ones would
        // read the wrong links.
        uAt += w.ucConnectionCount;
        if (!xOpen[i])
            continue;
        w.xPosition = w.xPosition + xOrigin;
        u8 ucLinks = 0;
        for (size_t k = uFirst; k < uAt; ++k)
        {
            const u32 t = xFull.xConnections[k].uTarget;
            if (!xOpen[t])
                continue;
            // Diagonal: the two waypoints at its sides, (c of one, r of the other).
            const u32 uColumnI = i % uColumns, uColumnT = t % uColumns;
            // With 3 columns, the link from 0 to 4 passes between waypoints 1 and 3 and is dropped
            // if either is closed. These tests use the full grid's numbers; only the stored target
            // is renumbered.
            if (uColumnI != uColumnT && i / uColumns != t / uColumns &&
                (!xOpen[uColumnT + (i / uColumns) * uColumns] || !xOpen[uColumnI + (t / uColumns) * uColumns]))
                continue;
            n.xConnections.push_back({static_cast<u16>(xIndex[t]), 0, xFull.xConnections[k].fCost});
            ++ucLinks;
        }
        w.ucConnectionCount = ucLinks;
        n.xWaypoints.push_back(w);
    }
    return n;
}

// Each direction of a link draws for itself, so a link may be cut one way only and cost
// differently each way.
LevelChunkWriter::Navigation RoughGrid(u32 uColumns, u32 uRows, float fSpacing, u32 uSeed, u32 uCutEvery)
{
    LevelChunkWriter::Navigation n = Grid(uColumns, uRows, fSpacing, true);
    u32 uState = uSeed * 2654435761u + 1u;
    // A linear congruential generator on wrapping 32-bit arithmetic: the same seed gives the same
    // graph. The lowest bits of such a generator repeat soonest, so they are shifted out.
    const auto Next = [&uState] {
        uState = uState * 1664525u + 1013904223u;
        return uState >> 8;
    };
    std::vector<LevelChunkWriter::Connection> xKept;
    size_t uAt = 0;
    for (LevelChunkWriter::Waypoint& w : n.xWaypoints)
    {
        u8 ucKept = 0;
        for (u32 i = 0; i < w.ucConnectionCount; ++i)
        {
            LevelChunkWriter::Connection c = n.xConnections[uAt++];
            // With uCutEvery 0 the test stops before the remainder, so nothing divides by zero and
            // no number is drawn; 1 cuts every link.
            if (uCutEvery != 0 && Next() % uCutEvery == 0)
                continue;
            // A draw of 0 keeps the cost, 32768 doubles it, and 65535 brings it just under three
            // times.
            c.fCost *= 1.0f + 2.0f * static_cast<float>(Next() & 0xFFFF) / 65536.0f;
            xKept.push_back(c);
            ++ucKept;
        }
        w.ucConnectionCount = ucKept;
    }
    n.xConnections = xKept;
    return n;
}

std::vector<u8> Chunk(const LevelChunkWriter::Navigation& rxNavigation)
{
    ChunkFileWriter xWriter;
    LevelChunkWriter::AddNavigation(xWriter, rxNavigation);
    return xWriter.Finish(false);
}

int LoadChunk(const std::vector<u8>& x)
{
    if (x.size() < Orvan_Chunk_Navigation::HEADER_LENGTH)
        return 0;
    Orvan_Chunk_Navigation xHeader;
    xHeader.m_uID = Orvan_BE_ReadU32(&x[0]);
    xHeader.m_uSize = Orvan_BE_ReadU32(&x[4]);
    xHeader.m_uVersion = Orvan_BE_ReadU32(&x[8]);
    xHeader.m_uFlags = Orvan_BE_ReadU32(&x[12]);
    xHeader.m_auExtra[0] = Orvan_BE_ReadU32(&x[16]);
    xHeader.m_auExtra[1] = Orvan_BE_ReadU32(&x[20]);
    // The size in the header counts from the chunk's start. One larger than the data is cut to the
    // data, and one smaller than the header gives an empty body.
    const size_t uEnd = xHeader.m_uSize < x.size() ? xHeader.m_uSize : x.size();
    const std::vector<u8> xBody(x.begin() + Orvan_Chunk_Navigation::HEADER_LENGTH,
                                x.begin() + (uEnd > Orvan_Chunk_Navigation::HEADER_LENGTH ? uEnd : Orvan_Chunk_Navigation::HEADER_LENGTH));
    // The header has been read above, so the stream starts at the body; xBody has to outlive the
    // Process call.
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xBody.data()), static_cast<u32>(xBody.size()));
    return xHeader.Process(xStream);
}
} // namespace NavigationWriter
