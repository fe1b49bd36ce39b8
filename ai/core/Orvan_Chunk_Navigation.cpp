/*
 * Turns the body of a navigation chunk into the waypoint network that the static handler serves.
 * Sections are read in file order, with record sizes that depend on the chunk's version, and each
 * count is checked against the bytes left before its records are read. Everything is built in a
 * local handler, so a refusal frees it and leaves the static one as it was. TakeFrom hands the
 * data over after the last section, and only then is the search storage sized. Process returns 1
 * on success and 0 otherwise.
 */
#include "ai/core/Orvan_Chunk_Navigation.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/physics/Orvan_AABB_Tree.h"

#include <algorithm>
#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_NAVIGATION = 22;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TREE = 1;
using ResourceScope = Orvan_ResourceScope;

// The cost in hundredths cut toward zero, held to what the u16 keeps.
u16 CostToHundredths(f32 fCost)
{
    // 2.75 is stored as 275, and 700 would give 70000 and is held to 65535. The limits are tested
    // before the cast because converting a float outside the range of a u16 is undefined. Negative
    // costs become 0, so a stored cost never lowers a route's total.
    const f32 f = fCost * 100.0f;
    if (f <= 0.0f)
        return 0;
    if (f >= 65535.0f)
        return 0xFFFF;
    return static_cast<u16>(f);
}

// Always returns 0, so that a check can report and refuse in one statement.
int RefuseNavigation(const char* pszProblem, u32 uValue)
{
    Orvan_CommandConsole::Printf("NAV1: %s (%u); no navigation loaded", pszProblem, uValue);
    return 0;
}
} // namespace

int Orvan_Chunk_Navigation::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Navigation::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_AI_Navigation_Handler& rxHandler = Orvan_AI_Navigation_System::s_xHandler;
    // A network already loaded is never replaced: the handler must be Reset before the next chunk,
    // or the chunk is turned down without a message.
    if (rxHandler.m_uWaypointCount != 0 || m_uVersion > LAST_VERSION)
        return 0;
    const u32 uVersion = m_uVersion;
    const u32 uWaypoints = m_auExtra[0];
    const u32 uCoverpoints = m_auExtra[1];
    // Connection targets are 16-bit waypoint numbers, and 0xFFFF names none.
    if (uWaypoints > 0xFFFE)
        return RefuseNavigation("more waypoints than a graph holds", uWaypoints);

    ResourceScope xScope(RESOURCE_NAVIGATION);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // Built aside and handed over whole; freed with it when refused.
    Orvan_AI_Navigation_Handler xData;

    // Waypoints. As with the cover data below, the arrays grow with what is
    // actually read, so that counts a short file cannot back cost little.
    const u32 uWaypointBytes = 16 + (uVersion < 11 ? 4 : 0) + 4 + (uVersion == 14 ? 1 : 0);
    // A record takes 24 bytes before version 11, 21 in version 14 and 20 otherwise. The sum has to
    // match the reads and skips in the loop below.
    if (!xBody.Fits(uWaypoints, uWaypointBytes))
        return RefuseNavigation("waypoints do not fit the chunk", uWaypoints);
    std::vector<Orvan_AI_NavVertex> xWaypoints;
    u64 uLinked = 0;
    for (u32 i = 0; i < uWaypoints; ++i)
    {
        Orvan_AI_NavVertex xVertex;
        xBody >> xVertex.m_xPosition >> xVertex.m_fRadius;
        if (uVersion < 11)
            xBody.Skip(4);
        xBody >> xVertex.m_ucConnectionCount >> xVertex.m_ucZone >> xVertex.m_uWord;
        if (uVersion == 14)
            xBody.Skip(1);
        if (xBody.HasFailed())
            return RefuseNavigation("the chunk breaks off in its waypoints", i);
        xWaypoints.push_back(xVertex);
        uLinked += xVertex.m_ucConnectionCount;
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    // From this assignment on xData owns the array, so each later return frees it through the
    // destructor.
    if (uWaypoints && !(xData.m_pxWaypoints = new (std::nothrow) Orvan_AI_NavVertex[uWaypoints]))
        return 0;
    std::copy(xWaypoints.begin(), xWaypoints.end(), xData.m_pxWaypoints);
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    // Connections.
    u32 uConnections = 0;
    xBody >> uConnections;
    if (xBody.HasFailed())
        return RefuseNavigation("the chunk breaks off", 0);
    if (uConnections >= MAX_CONNECTIONS)
        return RefuseNavigation("too many connections", uConnections);
    if (!xBody.Fits(uConnections, 8))
        return RefuseNavigation("connections do not fit the chunk", uConnections);
    // The waypoints' runs are laid end to end in the connection array, so their sum must not pass
    // its length. Connections left over at the end are accepted.
    if (uLinked > uConnections)
        return RefuseNavigation("waypoints name more connections than there are", uConnections);
    std::vector<Orvan_AI_NavConnection> xConnections;
    for (u32 i = 0; i < uConnections; ++i)
    {
        Orvan_AI_NavConnection xConnection = {};
        f32 fCost = 0.0f;
        xBody >> xConnection.m_uTarget >> xConnection.m_uFlags >> fCost;
        if (xBody.HasFailed())
            return RefuseNavigation("the chunk breaks off in its connections", i);
        // AStarSearch indexes its marks and records with the target and does not check it again,
        // so a bad one must be stopped here.
        if (xConnection.m_uTarget >= uWaypoints)
            return RefuseNavigation("a connection leads to no waypoint", xConnection.m_uTarget);
        // Only a NaN differs from itself. It would pass both limits in CostToHundredths and reach
        // the cast.
        if (fCost != fCost)
            return RefuseNavigation("a connection's cost is not a number", i);
        // Blocker counts start at 0, so the flag must start clear as well. MarkConnectionAsBlocked
        // clears it only when a count falls to 0, and a flag set by the file would have no blocker
        // to remove.
        xConnection.m_uFlags &= static_cast<u16>(~Orvan_AI_NavConnection::FLAG_BLOCKED);
        xConnection.m_uCost = CostToHundredths(fCost);
        xConnections.push_back(xConnection);
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    if (uConnections && !(xData.m_pxConnections = new (std::nothrow) Orvan_AI_NavConnection[uConnections]))
        return 0;
    std::copy(xConnections.begin(), xConnections.end(), xData.m_pxConnections);
    xData.m_uConnectionCount = uConnections;
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    // The trailing parentheses zero the array: no waypoint starts out crowded.
    if (uWaypoints && !(xData.m_pucWeights = new (std::nothrow) u8[uWaypoints]()))
        return 0;

    // Cover points.
    if (uCoverpoints != 0)
    {
        // A lower bound of 6 bytes per waypoint before version 11 and 2 from then on. Alignment
        // padding is not counted, and the HasFailed test after the loop catches a chunk that ends
        // early.
        if (!xBody.Fits(uWaypoints, (uVersion < 11 ? 4 : 0) + 2))
            return RefuseNavigation("cover records do not fit the chunk", uWaypoints);
        if (uWaypoints && !(xData.m_pxCoverData = new (std::nothrow) Orvan_AI_PerVertexCoverpointData[uWaypoints]))
            return 0;
        u64 uCovered = 0;
        for (u32 i = 0; i < uWaypoints; ++i)
        {
            if (uVersion < 11)
                xBody.Skip(4);
            xBody >> xData.m_pxCoverData[i].m_uCoverIndexCount;
            xBody.SkipToAlignment();
            uCovered += xData.m_pxCoverData[i].m_uCoverIndexCount;
            Orvan_ChunkLoading_System::YieldBackgroundProcessing();
        }
        u32 uIndices = 0;
        xBody >> uIndices;
        if (uVersion >= 11)
            xBody.SkipToAlignment();
        if (xBody.HasFailed() || !xBody.Fits(uIndices, 2))
            return RefuseNavigation("cover indices do not fit the chunk", uIndices);
        // Keeps the runs handed out further down inside the index array, as the connection sum
        // does for connections.
        if (uCovered > uIndices)
            return RefuseNavigation("waypoints name more cover indices than there are", uIndices);
        // The indices are still unread, so this only rules out counts that could not fit in any
        // case. The checks inside the loops catch the rest.
        if (!xBody.Fits(uCoverpoints, 16))
            return RefuseNavigation("cover points do not fit the chunk", uCoverpoints);
        // Counts only promise bytes the chunk's header claims: the arrays grow
        // with what is actually read, so a file that stops short costs little.
        std::vector<u16> xIndices;
        for (u32 i = 0; i < uIndices; ++i)
        {
            u16 uIndex = 0;
            xBody >> uIndex;
            if (xBody.HasFailed())
                return RefuseNavigation("the chunk breaks off in its cover indices", i);
            // Each stored index can be used on the cover point array without a further check.
            if (uIndex >= uCoverpoints)
                return RefuseNavigation("a cover index names no cover point", uIndex);
            xIndices.push_back(uIndex);
        }
        std::vector<Orvan_AI_Coverpoint> xPoints;
        for (u32 i = 0; i < uCoverpoints; ++i)
        {
            Orvan_AI_Coverpoint xPoint;
            // 12 + 2 + 1 + 1 bytes, the 16 that Fits was asked about.
            xBody >> xPoint.m_xPosition >> xPoint.m_uWord >> xPoint.m_aucValues[0] >> xPoint.m_aucValues[1];
            if (xBody.HasFailed())
                return RefuseNavigation("the chunk breaks off in its cover points", i);
            xPoints.push_back(xPoint);
            Orvan_ChunkLoading_System::YieldBackgroundProcessing();
        }
        if (uIndices && !(xData.m_puCoverIndices = new (std::nothrow) u16[uIndices]))
            return 0;
        std::copy(xIndices.begin(), xIndices.end(), xData.m_puCoverIndices);
        xData.m_uCoverIndexCount = uIndices;
        if (!(xData.m_pxCoverpoints = new (std::nothrow) Orvan_AI_Coverpoint[uCoverpoints]))
            return 0;
        std::copy(xPoints.begin(), xPoints.end(), xData.m_pxCoverpoints);
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }

    // Each waypoint takes the next run of connections and of cover indices.
    u32 uConnectionAt = 0;
    u32 uCoverAt = 0;
    for (u32 i = 0; i < uWaypoints; ++i)
    {
        Orvan_AI_NavVertex& rxVertex = xData.m_pxWaypoints[i];
        // Counts of 2, 0 and 3 give runs starting at 0, none and 2. An empty run is null, so its
        // pointer never refers to a neighbour's connections.
        rxVertex.m_pxConnections = rxVertex.m_ucConnectionCount ? xData.m_pxConnections + uConnectionAt : nullptr;
        uConnectionAt += rxVertex.m_ucConnectionCount;
        if (xData.m_pxCoverData)
        {
            Orvan_AI_PerVertexCoverpointData& rxCover = xData.m_pxCoverData[i];
            rxCover.m_puCoverIndices = rxCover.m_uCoverIndexCount ? xData.m_puCoverIndices + uCoverAt : nullptr;
            uCoverAt += rxCover.m_uCoverIndexCount;
        }
    }

    // The waypoint tree: the root box, then a node per waypoint but one.
    if (uWaypoints != 0)
    {
        // Five waypoints need the 24 bytes of the root box and four nodes.
        if (!xBody.Fits(1, 24) || !xBody.Fits(uWaypoints - 1, Orvan_AABB_Tree_Node::STREAM_BYTES))
            return RefuseNavigation("the waypoint tree does not fit the chunk", uWaypoints);
        ResourceScope xTreeScope(RESOURCE_TREE);
        if (!(xData.m_pxWaypointTree = new (std::nothrow) Orvan_AABB_Tree))
            return 0;
        xBody >> xData.m_pxWaypointTree->m_xRootBox;
        // A single waypoint has no nodes, so the node array stays as the tree's constructor left
        // it and FinishReading is not called.
        if (uWaypoints > 1)
        {
            if (!(xData.m_pxWaypointTree->m_pxNodes = new (std::nothrow) Orvan_AABB_Tree_Node[uWaypoints - 1]()))
                return 0;
            for (u32 i = 0; i + 1 < uWaypoints && !xBody.HasFailed(); ++i)
                xData.m_pxWaypointTree->m_pxNodes[i].ReadFromChunkStream(xBody);
            // Runs only on nodes that were read in full. After a failed read the code goes on to
            // the HasFailed test behind the lists, which refuses the chunk.
            if (!xBody.HasFailed() && !xData.m_pxWaypointTree->FinishReading(uWaypoints - 1))
                return RefuseNavigation("the waypoint tree cannot be walked", uWaypoints);
        }
    }
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    // Lists the engine reads past, by flag: points (with a word each from
    // version 13), 8-byte and 24-byte records.
    const u32 auListFlags[] = {1, 4, 2};
    // Sizes pair up by position with the flags above, whose order 1, 4, 2 is the order in which
    // the lists are read. Sorting one array would misplace the lists that follow.
    const u32 auListBytes[] = {uVersion >= 13 ? 16u : 12u, 8, 24};
    for (int i = 0; i < 3; ++i)
    {
        if (!(m_uFlags & auListFlags[i]))
            continue;
        u32 n = 0;
        xBody >> n;
        if (!xBody.Fits(n, auListBytes[i]))
            return RefuseNavigation("a list does not fit the chunk", n);
        xBody.Skip(n * auListBytes[i]);
    }
    if (xBody.HasFailed())
        return RefuseNavigation("the chunk breaks off", 0);

    // The cast loses nothing, as counts above 0xFFFE were refused at the start.
    xData.m_uWaypointCount = static_cast<u16>(uWaypoints);
    xData.m_uCoverpointCount = xData.m_pxCoverpoints ? uCoverpoints : 0;
    rxHandler.TakeFrom(xData);
    if (uWaypoints > 0)
    {
        rxHandler.m_bNavigationPresent = true;
        // Must follow TakeFrom, which sets the waypoint count the storage is sized by and drops
        // any earlier storage. A chunk with no waypoints skips this and still returns 1, with
        // m_bNavigationPresent left false.
        rxHandler.InitialiseAStarStorage();
    }
    return 1;
}
