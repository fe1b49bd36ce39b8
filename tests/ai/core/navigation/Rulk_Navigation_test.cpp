#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/entity/Orvan_NavigationGraph.h"
#include "tools/NavigationWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

using RM = Rulk_Project_Route_Manager;
using Handler = Orvan_AI_Navigation_Handler;

namespace
{
Handler& H() { return Orvan_AI_Navigation_System::s_xHandler; }

class Navigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_AI_Navigation_System::Initialise();
        RM::InitialiseRouteMempool();
    }
    void TearDown() override
    {
        RM::ResetRouteDestination();
        RM::ShutdownRouteMempool();
        Orvan_AI_Navigation_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }
    // Replaces the level's graph.
    static void Load(const LevelChunkWriter::Navigation& n)
    {
        Orvan_AI_Navigation_System::Reset();
        ASSERT_EQ(NavigationWriter::Load(n), 1);
    }
    // The game's go-to search with the given path flags and room.
    static std::vector<u16> GoTo(u16 uStart, u16 uGoal, int iMax = 64, u32 uPathFlags = 0)
    {
        std::vector<u16> xRoute(static_cast<size_t>(iMax) + 1, 0xABCD);
        int iLength = -1;
        RM::SetRouteDestination(uGoal);
        H().FindRouteCustom(xRoute.data(), iLength, iMax, uStart, uGoal, uPathFlags, RM::GoalCostEstimateFunction,
                            Orvan_AI_Navigation_System::DefaultTraversalCostFunction, RM::GoalAchievedFunction,
                            RM::LinkFlagsTestFunction);
        RM::ResetRouteDestination();
        EXPECT_TRUE(std::all_of(xRoute.begin() + std::max(iLength, 0), xRoute.end(), [](u16 u) { return u == 0xABCD; }))
            << "written past the route";
        xRoute.resize(static_cast<size_t>(std::max(iLength, 0)));
        return xRoute;
    }
    // The step of a route from one waypoint to the next: its connection, or -1.
    static int Step(u16 uFrom, u16 uTo)
    {
        const Orvan_AI_NavVertex* v = H().GetWaypoint(uFrom);
        for (int c = 0; v && c < v->m_ucConnectionCount; ++c)
            if (v->m_pxConnections[c].m_uTarget == uTo)
                return c;
        return -1;
    }
};

// A line of waypoints one apart along x, joined both ways to their
// neighbours; at radius 1 a straight walk along it steps from centre to
// centre.
LevelChunkWriter::Navigation Line(u32 uCount, float fRadius = 1.0f)
{
    LevelChunkWriter::Navigation n = NavigationWriter::Grid(uCount, 1, 1.0f);
    for (LevelChunkWriter::Waypoint& w : n.xWaypoints)
        w.fRadius = fRadius;
    return n;
}

// Dijkstra over the handler with the game's filter and default step cost;
// infinity when the goal cannot be reached.
float ReferenceCost(u16 uStart, u16 uGoal, u32 uPathFlags)
{
    const Handler& h = H();
    std::vector<float> xBest(h.m_uWaypointCount, std::numeric_limits<float>::infinity());
    using Entry = std::pair<float, u16>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> xOpen;
    xBest[uStart] = 0.0f;
    xOpen.push({0.0f, uStart});
    while (!xOpen.empty())
    {
        const auto [f, w] = xOpen.top();
        xOpen.pop();
        if (f > xBest[w])
            continue;
        const Orvan_AI_NavVertex& v = h.m_pxWaypoints[w];
        for (int c = 0; c < v.m_ucConnectionCount; ++c)
        {
            if (RM::LinkFlagsTestFunction(v.m_pxConnections[c].m_uFlags, uPathFlags))
                continue;
            const float g = f + Orvan_AI_Navigation_System::DefaultTraversalCostFunction(w, c);
            const u16 t = v.m_pxConnections[c].m_uTarget;
            if (g < xBest[t])
            {
                xBest[t] = g;
                xOpen.push({g, t});
            }
        }
    }
    return xBest[uGoal];
}

// One search nested in another's goal test.
int s_iInnerLength = -1;
bool NestingGoal(int iWaypoint)
{
    u16 auRoute[8];
    H().FindRouteCustom(auRoute, s_iInnerLength, 8, 0, 0, RM::GoalCostEstimateFunction,
                        Orvan_AI_Navigation_System::DefaultTraversalCostFunction, RM::GoalAchievedFunction,
                        RM::LinkFlagsTestFunction);
    return RM::GoalAchievedFunction(iWaypoint);
}
float NegativeStep(int, int) { return -1.0f; }
bool Never(int) { return false; }
} // namespace

TEST_F(Navigation, RoutesAreTheCheapestThatTheFilterAllows)
{
    // Rough grids with links cut, links the filter refuses and crowded
    // waypoints; every route must cost what a plain Dijkstra finds.
    for (u32 uSeed = 1; uSeed <= 12; ++uSeed)
    {
        SCOPED_TRACE(uSeed);
        LevelChunkWriter::Navigation n = NavigationWriter::RoughGrid(9, 7, 2.0f, uSeed, 9);
        for (size_t i = 0; i < n.xConnections.size(); i += 5)
            n.xConnections[i].uFlags = (i / 5) % 3 == 0 ? 0x1 : 0x10;
        Load(n);
        for (u16 w = 0; w < H().m_uWaypointCount; w += 4)
            H().AddWaypointWeight(w, static_cast<u8>(w % 7));
        const u32 uPathFlags = uSeed % 2 ? 0x4 : 0;
        int iFound = 0, iLonger = 0;
        for (u16 uStart = 0; uStart < H().m_uWaypointCount; uStart += 11)
        {
            for (u16 uGoal = 3; uGoal < H().m_uWaypointCount; uGoal += 13)
            {
                const std::vector<u16> xRoute = GoTo(uStart, uGoal, 256, uPathFlags);
                const float fReference = ReferenceCost(uStart, uGoal, uPathFlags);
                if (std::isinf(fReference))
                {
                    EXPECT_TRUE(xRoute.empty());
                    continue;
                }
                ASSERT_FALSE(xRoute.empty()) << uStart << " to " << uGoal;
                ++iFound;
                EXPECT_EQ(xRoute.front(), uStart);
                EXPECT_EQ(xRoute.back(), uGoal);
                float fCost = 0.0f;
                for (size_t i = 1; i < xRoute.size(); ++i)
                {
                    const int c = Step(xRoute[i - 1], xRoute[i]);
                    ASSERT_GE(c, 0) << "no link " << xRoute[i - 1] << " to " << xRoute[i];
                    EXPECT_FALSE(RM::LinkFlagsTestFunction(H().m_pxWaypoints[xRoute[i - 1]].m_pxConnections[c].m_uFlags,
                                                           uPathFlags));
                    fCost += Orvan_AI_Navigation_System::DefaultTraversalCostFunction(xRoute[i - 1], c);
                }
                // Stored costs are cut to hundredths, so the distance
                // heuristic may overestimate by a little per step.
                EXPECT_NEAR(fCost, fReference, 0.01f * static_cast<float>(xRoute.size()));
                // Cheapest is not always the fewest steps here.
                iLonger += xRoute.size() > 1u + std::max(std::abs(uStart % 9 - uGoal % 9), std::abs(uStart / 9 - uGoal / 9));
            }
        }
        EXPECT_GT(iFound, 20);
        EXPECT_GT(iLonger, 0);
    }
}

TEST_F(Navigation, AGroundGridGoesRoundWhatStandsOnItAndCutsNoCorner)
{
    // Three by three from (10, 20), the middle one stands in a wall: the
    // eight left keep their order, and no diagonal passes the wall's corner.
    const LevelChunkWriter::Navigation n = NavigationWriter::GroundGrid(
        3, 3, 1.0f, {10.0f, 0.0f, 20.0f}, [](const Orvan_Vector_3& p) { return p.x != 11.0f || p.z != 21.0f; });
    ASSERT_EQ(n.xWaypoints.size(), 8u);
    EXPECT_EQ(n.xWaypoints[4].xPosition.x, 12.0f);
    EXPECT_EQ(n.xWaypoints[4].xPosition.z, 21.0f);
    Load(n);
    const std::vector<u16> xRoute = GoTo(0, 7);
    ASSERT_EQ(xRoute.size(), 5u) << "round two sides of the wall";
    for (size_t i = 1; i < xRoute.size(); ++i)
    {
        const Orvan_AI_NavVertex* a = H().GetWaypoint(xRoute[i - 1]);
        const Orvan_AI_NavVertex* b = H().GetWaypoint(xRoute[i]);
        ASSERT_TRUE(a && b);
        EXPECT_FLOAT_EQ((a->m_xPosition - b->m_xPosition).Length(), 1.0f) << "no diagonal by the wall";
    }
}

TEST_F(Navigation, SearchesThatFindNothingLeaveTheRouteAlone)
{
    // A line 0-1-...-7 in zone 0, and waypoint 8 on its own in zone 1.
    LevelChunkWriter::Navigation n = Line(8, 0.75f);
    LevelChunkWriter::Waypoint xApart;
    xApart.xPosition = {0.0f, 0.0f, 20.0f};
    xApart.ucZone = 1;
    n.xWaypoints.push_back(xApart);
    Load(n);
    struct Case
    {
        const char* pszName;
        u16 uStart, uGoal;
        int iMax;
        std::vector<u16> xRoute;
    };
    const Case axCases[] = {
        {"start is the goal", 3, 3, 64, {3}},
        {"one short of the room", 0, 6, 8, {0, 1, 2, 3, 4, 5, 6}},
        {"as long as the room", 0, 7, 8, {}},
        {"start outside the graph", 9, 3, 64, {}},
        {"no start", 0xFFFF, 3, 64, {}},
        {"target in another zone", 0, 8, 64, {}},
        {"target outside the graph", 0, 200, 64, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(GoTo(c.uStart, c.uGoal, c.iMax), c.xRoute);
    }
    // Across zones no waypoint is even looked at.
    GoTo(0, 8);
    EXPECT_EQ(H().GetLastSearchPushes(), 0u);
    // Waypoint 8 has no links: the search without a target ends empty.
    u16 auRoute[4] = {7, 7, 7, 7};
    int iLength = -1;
    RM::SetRouteDestination(8);
    H().FindRouteCustom(auRoute, iLength, 4, 0, 0, RM::GoalCostEstimateFunction,
                        Orvan_AI_Navigation_System::DefaultTraversalCostFunction, RM::GoalAchievedFunction,
                        RM::LinkFlagsTestFunction);
    EXPECT_EQ(iLength, 0);
    EXPECT_EQ(auRoute[0], 7);
}

TEST_F(Navigation, SearchesThatCouldRunAwayEndEmpty)
{
    Load(NavigationWriter::Grid(6, 6, 1.0f, true));
    // Negative steps reopen waypoints without end: the open list's bound
    // stops the search.
    u16 auRoute[64];
    int iLength = -1;
    RM::SetRouteDestination(35);
    H().FindRouteCustom(auRoute, iLength, 64, 0, 35, 0, RM::GoalCostEstimateFunction, NegativeStep, Never,
                        RM::LinkFlagsTestFunction);
    EXPECT_EQ(iLength, 0);
    // A search started from a callback of another finds nothing; the outer
    // one still ends well.
    H().FindRouteCustom(auRoute, iLength, 64, 0, 35, 0, RM::GoalCostEstimateFunction,
                        Orvan_AI_Navigation_System::DefaultTraversalCostFunction, NestingGoal,
                        RM::LinkFlagsTestFunction);
    EXPECT_EQ(s_iInnerLength, 0);
    EXPECT_EQ(iLength, 6);
    EXPECT_EQ(auRoute[iLength - 1], 35);
    // And a search after them works as before.
    EXPECT_EQ(GoTo(0, 7).size(), 2u);
}

TEST_F(Navigation, NearestWaypoint)
{
    // Waypoints 0 and 1 of radius 1 at x = 0 and x = 2 (linked to each
    // other), 2 of radius 1 at x = 4 in zone 3, 3 at x = 6 without links.
    LevelChunkWriter::Navigation n;
    n.bBuildTree = true;
    const float afX[] = {0.0f, 2.0f, 4.0f, 6.0f};
    for (int i = 0; i < 4; ++i)
    {
        LevelChunkWriter::Waypoint w;
        w.xPosition = {afX[i], 0.0f, 0.0f};
        w.ucConnectionCount = i < 3 ? 1 : 0;
        w.ucZone = i == 2 ? 3 : 0;
        n.xWaypoints.push_back(w);
    }
    n.xConnections = {{1, 0, 2.0f}, {0, 0, 2.0f}, {1, 0, 2.0f}};
    Load(n);
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xAt;
        u8 ucZone;
        bool bContain;
        int iTree, iLinear;
    };
    const Case axCases[] = {
        {"inside one", {0.2f, 0.0f, 0.0f}, Handler::ANY_ZONE, false, 0, 0},
        {"halfway: the tree keeps the first, the scan the last", {1.0f, 0.0f, 0.0f}, Handler::ANY_ZONE, false, 0, 1},
        {"on the surface: contained for the tree only", {1.0f, 0.0f, 0.0f}, Handler::ANY_ZONE, true, 0, -1},
        {"zone", {3.0f, 0.0f, 0.0f}, 3, false, 2, 2},
        {"zone with no waypoint", {3.0f, 0.0f, 0.0f}, 9, false, -1, -1},
        {"without links", {6.0f, 0.0f, 0.0f}, Handler::ANY_ZONE, true, 3, 3},
        {"outside the tree's reach", {2.0f, 0.0f, 5.0f}, Handler::ANY_ZONE, false, -1, 1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(H().FindNearestWaypoint_TreeSearch(c.xAt, nullptr, c.ucZone, c.bContain, false), c.iTree);
        EXPECT_EQ(H().FindNearestWaypoint_LinearSearch(c.xAt, nullptr, c.ucZone, c.bContain, false), c.iLinear);
    }
    // The fallback scan skips waypoints without links.
    EXPECT_EQ(H().FindWaypointNearestTo({6.0f, 0.0f, 3.0f}, Handler::ANY_ZONE, false, true, false), 2);
    EXPECT_EQ(H().FindWaypointNearestTo({6.0f, 0.0f, 3.0f}, Handler::ANY_ZONE, false, false, false),
              Handler::NO_WAYPOINT);
    // Inside is strictly inside; waypoints without links never count.
    EXPECT_TRUE(H().IsPositionInWaypoint({0.99f, 0.0f, 0.0f}));
    EXPECT_FALSE(H().IsPositionInWaypoint({0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(H().IsPositionInWaypoint({6.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(H().IsPositionInWaypoint({0.0f, 0.0f, 0.0f}, 4));
}

TEST_F(Navigation, BlockersAndCrowdingAreCounted)
{
    Load(Line(3));
    const Orvan_AI_NavConnection_Index xLink = {1, 0};
    const auto Blocked = [] { return (H().GetConnection(1, 0)->m_uFlags & Orvan_AI_NavConnection::FLAG_BLOCKED) != 0; };
    // The engine's entities reach the same graph.
    Orvan_NavigationGraph::Get()->MarkConnectionAsBlocked(xLink, true);
    H().MarkConnectionAsBlocked(xLink, true);
    H().MarkConnectionAsBlocked(xLink, false);
    EXPECT_TRUE(Blocked());
    H().MarkConnectionAsBlocked(xLink, false);
    EXPECT_FALSE(Blocked());
    // One unblock too many is ignored: the next block is undone by one.
    H().MarkConnectionAsBlocked(xLink, false);
    H().MarkConnectionAsBlocked(xLink, true);
    H().MarkConnectionAsBlocked(xLink, false);
    EXPECT_FALSE(Blocked());
    H().MarkConnectionAsBlocked({1, 9}, true);
    H().MarkConnectionAsBlocked({9, 0}, true);

    // A waypoint is blocked when all its links are, or it has none.
    RM::MarkWaypointAsBlocked(1);
    EXPECT_FALSE(H().m_pxWaypoints[1].m_uWord & Orvan_AI_NavVertex::FLAG_BLOCKED);
    H().MarkConnectionAsBlocked({1, 0}, true);
    H().MarkConnectionAsBlocked({1, 1}, true);
    RM::MarkWaypointAsBlocked(1);
    EXPECT_TRUE(H().m_pxWaypoints[1].m_uWord & Orvan_AI_NavVertex::FLAG_BLOCKED);
    H().MarkConnectionAsBlocked({1, 1}, false);
    RM::MarkWaypointAsBlocked(1);
    EXPECT_FALSE(H().m_pxWaypoints[1].m_uWord & Orvan_AI_NavVertex::FLAG_BLOCKED);
    RM::MarkWaypointAsBlocked(3);

    // Crowding saturates both ways and weighs the step out of a waypoint.
    H().AddWaypointWeight(0, 254);
    H().AddWaypointWeight(0, 3);
    EXPECT_EQ(H().m_pucWeights[0], 255);
    H().m_fWeightFactor = 0.5f;
    EXPECT_FLOAT_EQ(Orvan_AI_Navigation_System::DefaultTraversalCostFunction(0, 0), 0.5f * 255 + 1.0f);
    H().RemoveWaypointWeight(0, 254);
    H().RemoveWaypointWeight(0, 3);
    EXPECT_EQ(H().m_pucWeights[0], 0);
    H().AddWaypointWeight(3, 1);
    H().m_fWeightFactor = 1.0f;
}

TEST_F(Navigation, RouteBuffersByLength)
{
    struct Case
    {
        int iWaypoints, iCapacity;
        bool bBuffer;
    };
    const Case axCases[] = {{-3, 32, true}, {0, 32, true}, {16, 32, true}, {17, 64, true},
                            {32, 64, true}, {64, 128, true}, {65, 0, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iWaypoints);
        int iCapacity = -1;
        void* p = RM::AllocateMemory(c.iWaypoints, iCapacity);
        EXPECT_EQ(iCapacity, c.iCapacity);
        EXPECT_EQ(p != nullptr, c.bBuffer);
        RM::DeallocateMemory(p);
    }
    // An emptied pool gives nothing but says what it would have given.
    std::vector<void*> xShort;
    int iCapacity = 0;
    for (int i = 0; i < 30; ++i)
        xShort.push_back(RM::AllocateMemory(4, iCapacity));
    EXPECT_EQ(std::count(xShort.begin(), xShort.end(), nullptr), 0);
    EXPECT_EQ(RM::AllocateMemory(4, iCapacity), nullptr);
    EXPECT_EQ(iCapacity, 32);
    // A buffer given back is the next one handed out; a stranger is ignored.
    void* pMedium = RM::AllocateMemory(20, iCapacity);
    RM::AllocateMemory(20, iCapacity);
    RM::DeallocateMemory(pMedium);
    u16 auStranger[16];
    RM::DeallocateMemory(auStranger);
    EXPECT_EQ(RM::AllocateMemory(30, iCapacity), pMedium);
    RM::DeallocateMemory(xShort[7]);
    EXPECT_EQ(RM::AllocateMemory(1, iCapacity), xShort[7]);
}

TEST_F(Navigation, LinkFilters)
{
    struct Case
    {
        u16 uLink;
        u32 uPath;
        bool bRefused, bGorganRefused;
    };
    const Case axCases[] = {
        {0x0, 0, false, true},          {0x1, 0xFFFFFFFF, true, true}, {0x4, 0x1, true, true},
        {0x4, 0x2, false, true},        {0x2, 0x2, true, true},        {0x2, 0x1, false, true},
        {0x10, 0, true, true},          {0x800, 0x4, false, true},     {0x200, 0x4, true, true},
        {0x200, 0x10000, false, true},  {0x400, 0, false, false},      {0x401, 0, true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.uLink << " on " << c.uPath);
        EXPECT_EQ(RM::LinkFlagsTestFunction(c.uLink, c.uPath), c.bRefused);
        EXPECT_EQ(RM::GorganLinkFlagsTestFunction(c.uLink, c.uPath), c.bGorganRefused);
    }
}

TEST_F(Navigation, SmoothingDropsWaypointsTheStraightLineDoesNotNeed)
{
    struct Case
    {
        const char* pszName;
        std::vector<u16> xRoute;
        std::vector<u16> xJumps;
        bool bBlockC;
        std::vector<u16> xSmoothed;
        std::vector<u16> xLadders = {};
    };
    const Case axCases[] = {
        {"two waypoints", {0, 1}, {}, false, {0, 1}},
        {"a straight run", {0, 1, 2, 3, 4}, {}, false, {0, 4}},
        {"a jump pair moves the anchor on", {0, 1, 2, 3, 4}, {0, 1}, false, {0, 1, 2, 4}},
        {"a waypoint with a blocked link is kept", {0, 1, 2, 3, 4}, {}, true, {0, 2, 3, 4}},
        // Both ends of a ladder or a jump in the middle of a straight run
        // stay; the run before and after them is smoothed.
        {"a ladder mid-run is kept", {0, 1, 2, 3, 4, 5, 6}, {}, false, {0, 2, 3, 4, 6}, {3, 4}},
        {"a jump mid-run is kept", {0, 1, 2, 3, 4, 5, 6}, {3, 4}, false, {0, 3, 4, 6}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        LevelChunkWriter::Navigation n = Line(7);
        for (u16 j : c.xJumps)
            n.xWaypoints[j].uWord = Orvan_AI_NavVertex::FLAG_JUMP;
        for (u16 j : c.xLadders)
            n.xWaypoints[j].uWord = Orvan_AI_NavVertex::FLAG_LADDER;
        Load(n);
        if (c.bBlockC)
            H().MarkConnectionAsBlocked({2, 0}, true);
        std::vector<u16> xRoute = c.xRoute;
        int iLength = static_cast<int>(xRoute.size());
        RM::RemoveRedundantWaypointsFromRoute(xRoute.data(), iLength);
        xRoute.resize(static_cast<size_t>(iLength));
        EXPECT_EQ(xRoute, c.xSmoothed);
    }
    // Narrow waypoints keep every step.
    Load(Line(5, 0.6f));
    std::vector<u16> xRoute = {0, 1, 2, 3, 4};
    int iLength = 5;
    RM::RemoveRedundantWaypointsFromRoute(xRoute.data(), iLength);
    EXPECT_EQ(iLength, 5);
}

TEST_F(Navigation, AStraightWalkBetweenCoincidentCentresEnds)
{
    // Three waypoints on one spot linked in a ring, and a fourth on the same
    // spot that none reaches: the walk has no direction and must give up.
    LevelChunkWriter::Navigation n;
    for (int i = 0; i < 4; ++i)
    {
        LevelChunkWriter::Waypoint w;
        w.fRadius = 5.0f;
        w.ucConnectionCount = i < 3 ? 1 : 0;
        n.xWaypoints.push_back(w);
    }
    n.xConnections = {{1, 0, 1.0f}, {2, 0, 1.0f}, {0, 0, 1.0f}};
    Load(n);
    EXPECT_FALSE(RM::PathStaysInWaypointSpace(0, H().GetWaypoint(0), 3, H().GetWaypoint(3), RM::SMOOTHING_MARGIN));
    EXPECT_FALSE(RM::PathStaysInWaypointSpace(0, H().GetWaypoint(0), 9, nullptr, RM::SMOOTHING_MARGIN));
}

TEST_F(Navigation, CurrentWaypointAndRespawnPlaces)
{
    // A 3 × 1 line one apart with radius 0.75, and waypoint 3 at x = 10
    // without links.
    LevelChunkWriter::Navigation n = Line(3, 0.75f);
    LevelChunkWriter::Waypoint xAlone;
    xAlone.xPosition = {10.0f, 0.0f, 0.0f};
    n.xWaypoints.push_back(xAlone);
    Load(n);
    struct Case
    {
        const char* pszName;
        float fX;
        u16 uCurrent;
        bool bKnown;
        u16 uAfter;
        bool bRespawn;
    };
    const Case axCases[] = {
        {"inside the current", 0.3f, 0, true, 0, true},
        {"a neighbour nearer", 0.6f, 0, true, 1, true},
        {"only a neighbour holds it", 0.6f, 2, true, 1, true},
        {"two away", 2.0f, 0, false, 2, true},
        {"outside every waypoint", 6.0f, 0, false, 2, false},
        {"no current", 1.0f, Handler::NO_WAYPOINT, false, 1, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        const Orvan_Vector_3 xAt = {c.fX, 0.0f, 0.0f};
        u16 uCurrent = c.uCurrent;
        EXPECT_EQ(RM::IsInCurrentOrNeighbouringWaypoint(xAt, uCurrent), c.bKnown);
        uCurrent = c.uCurrent;
        RM::UpdateCurrentWaypoint(xAt, uCurrent);
        EXPECT_EQ(uCurrent, c.uAfter);
        uCurrent = c.uCurrent;
        EXPECT_EQ(RM::CanStoreRespawnLocation(xAt, uCurrent), c.bRespawn);
    }
}

TEST_F(Navigation, GettingAwayAndArriving)
{
    // Waypoint 1 lies ahead of 0 along x, waypoint 2 beside it along z.
    LevelChunkWriter::Navigation n = NavigationWriter::Grid(2, 2, 1.0f);
    Load(n);
    RM::SetThreatPositionAndRequiredRange({5.0f, 0.0f, 0.0f}, 3.0f);
    RM::SetAIPosition({0.0f, 0.0f, 0.0f});
    const int iAhead = Step(0, 1), iSide = Step(0, 2);
    EXPECT_FLOAT_EQ(RM::AwayFromTraversalCostFunction(0, iAhead), 3.0f);
    EXPECT_FLOAT_EQ(RM::AwayFromTraversalCostFunction(0, iSide), 1.0f);
    EXPECT_FLOAT_EQ(RM::AwayFromThreatGoalCostEstimate(1), 0.0f);
    EXPECT_FLOAT_EQ(RM::AwayFromThreatGoalCostEstimate(0), 0.0f);
    RM::SetThreatPositionAndRequiredRange({0.0f, 0.0f, 0.0f}, 3.0f);
    EXPECT_FLOAT_EQ(RM::AwayFromThreatGoalCostEstimate(1), 2.0f);
    RM::ResetThreatPositionAndRequiredRange();
    RM::ResetAIPosition();

    struct Case
    {
        Orvan_Vector_3 xAt;
        bool bHorizontalOnly, bArrived;
    };
    const Case axCases[] = {
        {{0.5f, 1.6f, 0.0f}, false, false},
        {{0.5f, 1.6f, 0.0f}, true, true},
        {{0.5f, -1.4f, 0.0f}, false, true},
        {{1.0f, 0.0f, 0.0f}, true, false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(RM::AtTargetPosition(c.xAt, {0.0f, 0.0f, 0.0f}, 1.0f, c.bHorizontalOnly), c.bArrived);
}
