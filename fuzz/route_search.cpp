// Waypoint graphs from arbitrary navigation chunks, then the questions NPC
// movement asks of them: the input is eight query bytes, then the chunk from
// its version word on (its id and size are made to match). On an accepted
// graph, routes of the game's searches hold to the graph, the filter and
// their room; smoothing keeps a route's ends and order; straight walks,
// nearest-waypoint searches and blocking end inside the graph.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/NavigationWriter.h"

#include <algorithm>
#include <cstdlib>

namespace
{
using RM = Rulk_Project_Route_Manager;
// Both the room given to each search and the size of the copy that smoothing works on. RouteHolds
// wants a length strictly below it, so a route that passed always fits that copy.
constexpr int ROOM = 64;
constexpr size_t QUERY_BYTES = 8;

// A failed property ends the run as a crash does.
void Require(bool b)
{
    if (!b)
        std::abort();
}

struct Queries
{
    // The bytes are read as a ring, so n must not be zero.
    const uint8_t* p;
    size_t n;
    size_t i = 0;
    // Three bytes, lowest first, make a value of at most 24 bits. Over eight bytes the starting
    // offsets run 0, 3, 6, 1, 4, 7, 2, 5 and then repeat, so 24 queries ask the same eight values
    // three times over, the later rounds on a graph that earlier queries may have blocked or
    // weighted.
    u32 Next()
    {
        const u32 u = p[i % n] | (p[(i + 1) % n] << 8) | (p[(i + 2) % n] << 16);
        i += 3;
        return u;
    }
};

// Whether the route holds to the graph and the filter, from its start.
bool RouteHolds(const Orvan_AI_Navigation_Handler& h, const u16* puRoute, int iLength, u16 uStart, u32 uPathFlags,
                Orvan_AI_Navigation_Handler::LinkFilterFunction pfnFilter)
{
    // An empty route passes, as a search may find no way. The caller sets the length to -1
    // beforehand, so a search that never writes it fails here.
    if (iLength < 0 || iLength >= ROOM || (iLength > 0 && puRoute[0] != uStart))
        return false;
    for (int i = 1; i < iLength; ++i)
    {
        const Orvan_AI_NavVertex* v = h.GetWaypoint(puRoute[i - 1]);
        bool bLinked = false;
        // The filter returns true for a link it refuses. One admitted link to the next waypoint is
        // enough, even if others to the same target are refused; a null waypoint leaves bLinked
        // false and fails the route.
        for (int c = 0; v && c < v->m_ucConnectionCount && !bLinked; ++c)
            bLinked = v->m_pxConnections[c].m_uTarget == puRoute[i] && !pfnFilter(v->m_pxConnections[c].m_uFlags, uPathFlags);
        if (!bLinked)
            return false;
    }
    return true;
}

// The smoothed route is the route with some of its inner waypoints left out.
bool SmoothingKeeps(const u16* puRoute, int iLength)
{
    // Smoothing edits the array and its length in place, so it gets a copy and the original stays
    // for comparison. The copy is only in bounds once RouteHolds has accepted iLength.
    u16 auSmoothed[ROOM];
    std::copy(puRoute, puRoute + iLength, auSmoothed);
    int iSmoothed = iLength;
    RM::RemoveRedundantWaypointsFromRoute(auSmoothed, iSmoothed);
    // A route of two or more waypoints must keep at least two, and a single one must stay. The
    // count is tested first, so the index iSmoothed - 1 is not negative when the last waypoint is
    // read.
    if (iSmoothed > iLength || (iLength > 0 && (iSmoothed < std::min(iLength, 2) || auSmoothed[0] != puRoute[0] ||
                                                auSmoothed[iSmoothed - 1] != puRoute[iLength - 1])))
        return false;
    // One pass matches the smoothed route as a subsequence. For 4, 7, 9, 12 smoothed to 4, 9, 12,
    // j rises at 4, 9 and 12 and ends at 3, a match; for 4, 9, 7, 12 it stops at 2, because 7 came
    // before 9.
    int j = 0;
    for (int i = 0; i < iLength && j < iSmoothed; ++i)
        if (puRoute[i] == auSmoothed[j])
            ++j;
    return j == iSmoothed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs on the first input only; later inputs share this setup and rely on Reset to clear the
    // graph.
    static const bool s_bStarted = [] {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_AI_Navigation_System::Initialise();
        RM::InitialiseRouteMempool();
        return true;
    }();
    (void)s_bStarted;
    if (size < QUERY_BYTES + 16 || size > 0x8000)
        return 0;
    std::vector<u8> xChunk(8);
    Orvan_BE_WriteU32(&xChunk[0], Orvan_ChunkID("NAV1"));
    // The size field counts the id and size words too: an input of 100 bytes has 92 chunk bytes,
    // plus 8 makes 100, which is also the final length of xChunk.
    Orvan_BE_WriteU32(&xChunk[4], static_cast<u32>(size - QUERY_BYTES + 8));
    xChunk.insert(xChunk.end(), data + QUERY_BYTES, data + size);
    // Needed as well as the one at the end, because an input turned away just below returns
    // without resetting.
    Orvan_AI_Navigation_System::Reset();
    if (NavigationWriter::LoadChunk(xChunk) != 1 || Orvan_AI_Navigation_System::s_xHandler.m_uWaypointCount == 0)
        return 0;
    Orvan_AI_Navigation_Handler& h = Orvan_AI_Navigation_System::s_xHandler;
    const u16 W = h.m_uWaypointCount;

    Queries q{data, QUERY_BYTES};
    for (int iQuery = 0; iQuery < 24; ++iQuery)
    {
        const u32 r = q.Next();
        // The modulus is W + 1, so the index W, one past the last waypoint, is asked for too. The
        // unsigned sum is wider than u16 and does not wrap to zero when W is 65535.
        const u16 uStart = static_cast<u16>(r % (W + 1u));
        const u16 uOther = static_cast<u16>((r >> 8) % (W + 1u));
        const u32 uPathFlags = (r & 0x80) ? 0x10007 : (r & 0x4);
        u16* puRoute = RM::s_pxPreAllocatedRouteBuffer;
        int iLength = -1;
        // One value picks both the question and its arguments. With query bytes 1, 2, 3 and W =
        // 16, r is 0x030201 = 197121: r % 5 is 1, uStart is 197121 % 17 = 6, uOther is 0x0302 % 17
        // = 5 and uPathFlags is 0.
        switch (r % 5)
        {
        case 0:
        case 1: {
            const bool bGorgan = r % 5 == 1;
            const auto pfnFilter = bGorgan ? RM::GorganLinkFlagsTestFunction : RM::LinkFlagsTestFunction;
            // The destination is held by the route manager, outside the search's arguments. It is
            // set before the search to the same waypoint and reset after it, so it does not carry
            // over into the next query.
            RM::SetRouteDestination(uOther);
            h.FindRouteCustom(puRoute, iLength, ROOM, uStart, uOther, uPathFlags, RM::GoalCostEstimateFunction,
                              Orvan_AI_Navigation_System::DefaultTraversalCostFunction, RM::GoalAchievedFunction,
                              pfnFilter);
            RM::ResetRouteDestination();
            Require(RouteHolds(h, puRoute, iLength, uStart, uPathFlags, pfnFilter));
            // A route that stops short of the destination is a failure; only an empty one may miss
            // it.
            Require(iLength == 0 || puRoute[iLength - 1] == uOther);
            Require(SmoothingKeeps(puRoute, iLength));
            break;
        }
        case 2: {
            const Orvan_AI_NavVertex* v = h.GetWaypoint(uOther);
            // uOther may be W, hence the fallback to the origin when there is no such waypoint.
            // With r below 2^24, the range is a whole number from 0 to 15.
            RM::SetThreatPositionAndRequiredRange(v ? v->m_xPosition : Orvan_Vector_3(0.0f, 0.0f, 0.0f),
                                                  static_cast<float>(r >> 20));
            RM::SetAIPosition(h.GetWaypoint(uStart) ? h.GetWaypoint(uStart)->m_xPosition : Orvan_Vector_3(0, 0, 0));
            // This search has no destination waypoint, so only its links and start are checked,
            // not where it ends.
            h.FindRouteCustom(puRoute, iLength, ROOM, uStart, uPathFlags, RM::AwayFromThreatGoalCostEstimate,
                              RM::AwayFromTraversalCostFunction, RM::AwayFromThreatGoalAchievedFunction,
                              RM::LinkFlagsTestFunction);
            RM::ResetThreatPositionAndRequiredRange();
            RM::ResetAIPosition();
            Require(RouteHolds(h, puRoute, iLength, uStart, uPathFlags, RM::LinkFlagsTestFunction));
            break;
        }
        case 3: {
            const Orvan_AI_NavVertex* v = h.GetWaypoint(uStart);
            // The point lies 0 to 0.15 units along x from the start waypoint's position, so it is
            // on or close to the graph.
            const Orvan_Vector_3 xAt = v ? v->m_xPosition + Orvan_Vector_3(static_cast<float>(r >> 20) * 0.01f, 0, 0)
                                         : Orvan_Vector_3(0, 0, 0);
            const u16 uNear = h.FindWaypointNearestTo(xAt, static_cast<u8>(r >> 16), (r & 0x100) != 0, true,
                                                      (r & 0x200) != 0);
            Require(uNear == Orvan_AI_Navigation_Handler::NO_WAYPOINT || uNear < W);
            // Starts from an index that may be W, outside the graph; the update must still leave a
            // real waypoint or NO_WAYPOINT.
            u16 uCurrent = uOther;
            RM::UpdateCurrentWaypoint(xAt, uCurrent);
            Require(uCurrent == Orvan_AI_Navigation_Handler::NO_WAYPOINT || uCurrent < W);
            // Put back because the update takes uCurrent by reference and may have changed it.
            uCurrent = uOther;
            RM::CanStoreRespawnLocation(xAt, uCurrent);
            (void)h.IsPositionInWaypoint(xAt);
            break;
        }
        default: {
            // The link number is 0 to 7 whatever the waypoint's connection count, so it may name a
            // link that does not exist.
            const Orvan_AI_NavConnection_Index xLink = {uStart, static_cast<u16>((r >> 12) & 7)};
            h.MarkConnectionAsBlocked(xLink, (r & 0x100) != 0);
            // Blocks and weights are not undone within an input, so the routes of later queries
            // are searched on the changed graph.
            RM::MarkWaypointAsBlocked(uStart);
            h.AddWaypointWeight(uOther, static_cast<u8>(r >> 16));
            (void)RM::PathStaysInWaypointSpace(uStart, h.GetWaypoint(uStart), uOther, h.GetWaypoint(uOther),
                                               RM::SMOOTHING_MARGIN);
            break;
        }
        }
    }
    Orvan_AI_Navigation_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    const auto Add = [&](const LevelChunkWriter::Navigation& n, u32 uQueries) {
        std::vector<uint8_t> x(QUERY_BYTES);
        // Spreads the four bytes of uQueries over eight, adding 37 per place so the halves differ:
        // 0x01020304 gives 4 at place 0, 3 + 37 = 40 at place 1 and 4 + 148 = 152 at place 4.
        for (size_t i = 0; i < QUERY_BYTES; ++i)
            x[i] = static_cast<uint8_t>((uQueries >> (i % 4 * 8)) + i * 37);
        const std::vector<u8> xChunk = NavigationWriter::Chunk(n);
        // Leaves out the id and size words, which the target writes again itself.
        x.insert(x.end(), xChunk.begin() + 8, xChunk.end());
        xSeeds.push_back(x);
    };
    Add(NavigationWriter::Grid(4, 4, 2.0f), 0x01020304u);
    Add(NavigationWriter::Grid(8, 3, 1.0f, true), 0x9A7F1123u);
    LevelChunkWriter::Navigation xRough = NavigationWriter::RoughGrid(6, 6, 1.5f, 7, 5);
    // As i goes in threes, i % 12 is 0, 3, 6 or 9, so the flags set are 0x1, 0x8, 0x40 and 0x200
    // in turn.
    for (size_t i = 0; i < xRough.xConnections.size(); i += 3)
        xRough.xConnections[i].uFlags = static_cast<u16>(0x1 << (i % 12));
    // Waypoints 0, 8, 16 become ladders and 4, 12, 20 jumps; those between keep the writer's word.
    for (size_t i = 0; i < xRough.xWaypoints.size(); i += 4)
        xRough.xWaypoints[i].uWord = (i % 8) ? Orvan_AI_NavVertex::FLAG_JUMP : Orvan_AI_NavVertex::FLAG_LADDER;
    Add(xRough, 0x55AA33CCu);
    LevelChunkWriter::Navigation xZones = NavigationWriter::RoughGrid(5, 4, 3.0f, 3, 0);
    for (size_t i = 0; i < xZones.xWaypoints.size(); ++i)
        xZones.xWaypoints[i].ucZone = static_cast<u8>(i % 3);
    Add(xZones, 0xDEADBEEFu);
    return xSeeds;
}
