#pragma once
// AI navigation: the level's waypoint network as its navigation chunk gives
// it (spheres joined by one-way connections), and the questions NPC movement
// asks of it: the nearest waypoint to a place, whether a place lies in a
// waypoint, and which chain of waypoints leads from a start to a goal. The
// route search is an A* whose goal test, step cost, heuristic and link
// filter the caller supplies. On top of the loaded data the handler keeps a
// crowding weight per waypoint and a blocker count per connection.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_NavigationGraph.h"

class Orvan_AABB_Tree;
class Orvan_Bounding_Box;

struct Orvan_AI_NavConnection
{
    static constexpr u16 FLAG_BLOCKED = 0x1;
    static constexpr u16 FLAG_JUMP = 0x10;
    static constexpr u16 FLAG_LADDER = 0x200;
    static constexpr u16 FLAG_BOSS = 0x400;
    u16 m_uTarget;
    u16 m_uFlags;
    u16 m_uBlockerCount;
    u16 m_uCost; // the file's cost times 100
};

struct Orvan_AI_NavVertex
{
    static constexpr u16 FLAG_JUMP = 0x100;
    static constexpr u16 FLAG_LADDER = 0x200;
    static constexpr u16 FLAG_BLOCKED = 0x400;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fRadius = 0.0f;
    Orvan_AI_NavConnection* m_pxConnections = nullptr;
    u8 m_ucConnectionCount = 0;
    u8 m_ucZone = 0;
    u16 m_uWord = 0; // the waypoint's flags
};

struct Orvan_AI_PerVertexCoverpointData
{
    u16* m_puCoverIndices = nullptr;
    u16 m_uCoverIndexCount = 0;
};

struct Orvan_AI_Coverpoint
{
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    u16 m_uWord = 0;
    u8 m_aucValues[2] = {};
};

// One waypoint's state in the route search.
struct Orvan_AI_SearchRecord
{
    f32 m_fG;
    f32 m_fH;
    u32 m_uWaypoint;
    Orvan_AI_SearchRecord* m_pxParent;
};

// Owns every array it is given.
class Orvan_AI_Navigation_Handler
{
public:
    static constexpr u16 NO_WAYPOINT = 0xFFFF;
    static constexpr u8 ANY_ZONE = 251;

    typedef float (*HeuristicFunction)(int);
    typedef float (*StepCostFunction)(int, int);
    typedef bool (*GoalFunction)(int);
    typedef bool (*LinkFilterFunction)(unsigned short, unsigned int);

    Orvan_AI_Navigation_Handler() = default;
    ~Orvan_AI_Navigation_Handler() { Reset(); }
    Orvan_AI_Navigation_Handler(const Orvan_AI_Navigation_Handler&) = delete;
    Orvan_AI_Navigation_Handler& operator=(const Orvan_AI_Navigation_Handler&) = delete;

    // Frees the level's graph and the search storage; the weight factor
    // keeps its value.
    void Reset();
    // Frees this graph and takes the other's; the other is left empty.
    void TakeFrom(Orvan_AI_Navigation_Handler& rxOther);
    // Sizes the search storage for the waypoints loaded.
    void InitialiseAStarStorage();

    // The search without a fixed target: arrival is the goal callback's.
    void FindRouteCustom(unsigned short* puRoute, int& riLength, int iMaxLength, unsigned short uStart,
                         unsigned int uPathFlags, HeuristicFunction pfnHeuristic, StepCostFunction pfnStepCost,
                         GoalFunction pfnGoal, LinkFilterFunction pfnLinkFilter);
    // With a target whose zone must be the start's; arrival is still the
    // goal callback's.
    void FindRouteCustom(unsigned short* puRoute, int& riLength, int iMaxLength, unsigned short uStart,
                         unsigned short uTarget, unsigned int uPathFlags, HeuristicFunction pfnHeuristic,
                         StepCostFunction pfnStepCost, GoalFunction pfnGoal, LinkFilterFunction pfnLinkFilter);
    // Every failure is length 0 with the route untouched: a bad start, a
    // target in another zone, no reachable goal, a route of the maximum
    // length or more. A start that meets the goal is a route of one.
    void AStarSearch(unsigned short* puRoute, int& riLength, int iMaxLength, unsigned short uStart,
                     unsigned int uPathFlags, HeuristicFunction pfnHeuristic, StepCostFunction pfnStepCost,
                     GoalFunction pfnGoal, LinkFilterFunction pfnLinkFilter);
    // Removes and returns the best open entry (the earliest of equal f).
    Orvan_AI_SearchRecord* GetOpenListNode();

    // The tree search, then (when asked) the scan with waypoints without
    // connections skipped; 0xFFFF when none.
    unsigned short FindWaypointNearestTo(const Orvan_Vector_3& xPosition, unsigned char ucZone, bool bMustContain,
                                         bool bLinearFallback, bool bSkipConnectionless);
    // pfDistance, when given, is the starting bound and the result. The
    // tree takes the strictly nearer; the scan lets the later of equals win.
    int FindNearestWaypoint_TreeSearch(const Orvan_Vector_3& xPosition, float* pfDistance, unsigned char ucZone,
                                       bool bMustContain, bool bSkipConnectionless);
    int FindNearestWaypoint_LinearSearch(const Orvan_Vector_3& xPosition, float* pfDistance, unsigned char ucZone,
                                         bool bMustContain, bool bSkipConnectionless);
    // Strictly inside the sphere.
    bool IsPositionInWaypoint(const Orvan_Vector_3& xPosition, int iWaypoint) const;
    bool IsPositionInWaypoint(const Orvan_Vector_3& xPosition);

    // Saturating at 255 and 0.
    void AddWaypointWeight(unsigned short uWaypoint, unsigned char ucWeight);
    void RemoveWaypointWeight(unsigned short uWaypoint, unsigned char ucWeight);

    // Calls back with every waypoint whose tree leaf meets the box, until
    // the callback returns false; nothing without a tree.
    void TestWaypointsInBB(const Orvan_Bounding_Box& rxBox, bool (*pfnCallback)(unsigned short));
    // Counted: a connection stays blocked while any blocker remains. An
    // unblock without a blocker changes nothing. Pairs outside the graph
    // are ignored.
    void MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked);
    // The connection of a pair, null outside the graph.
    Orvan_AI_NavConnection* GetConnection(u16 uWaypoint, u16 uConnection) const;
    // The waypoint, null outside the graph.
    const Orvan_AI_NavVertex* GetWaypoint(int iWaypoint) const
    {
        return iWaypoint >= 0 && iWaypoint < m_uWaypointCount && m_pxWaypoints ? &m_pxWaypoints[iWaypoint] : nullptr;
    }

    // Open entries pushed by the last search and the most held at once.
    u32 GetLastSearchPushes() const { return m_uPushes; }
    u32 GetOpenListHighWater() const { return m_uOpenHighWater; }

    bool m_bNavigationPresent = false;
    u16 m_uWaypointCount = 0;
    Orvan_AI_NavVertex* m_pxWaypoints = nullptr;
    u32 m_uConnectionCount = 0;
    Orvan_AI_NavConnection* m_pxConnections = nullptr;
    u8* m_pucWeights = nullptr;
    Orvan_AI_PerVertexCoverpointData* m_pxCoverData = nullptr;
    u32 m_uCoverIndexCount = 0;
    u16* m_puCoverIndices = nullptr;
    u32 m_uCoverpointCount = 0;
    Orvan_AI_Coverpoint* m_pxCoverpoints = nullptr;
    Orvan_AABB_Tree* m_pxWaypointTree = nullptr;
    f32 m_fWeightFactor = 1.0f;

private:
    struct OpenEntry
    {
        f32 m_fF;
        u32 m_uWaypoint;
    };
    static constexpr u8 MARK_OPEN = 1;
    static constexpr u8 MARK_CLOSED = 2;

    void FreeSearchStorage();
    // False when the open list could not take another entry.
    bool PushOpen(f32 fF, u32 uWaypoint);

    Orvan_AI_SearchRecord* m_pxSearchRecords = nullptr;
    u8* m_pucMarks = nullptr;
    OpenEntry* m_pxOpen = nullptr;
    u32 m_uOpenCount = 0;
    u32 m_uOpenCapacity = 0;
    u32 m_uPushes = 0;
    u32 m_uOpenHighWater = 0;
    bool m_bFixedTarget = false;
    u16 m_uTarget = 0;
    bool m_bSearching = false;
};

class Orvan_AI_Navigation_System
{
public:
    // Each frees the level's network; the library's graph serves the
    // engine's entities from Initialise to Shutdown.
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The default step cost: weight factor × crowding of the source
    // waypoint + the connection's cost in hundredths.
    static float DefaultTraversalCostFunction(int iWaypoint, int iConnection);
    // The visitor of the nearest-waypoint tree search.
    static bool WaypointTreeCallback(unsigned short uWaypoint);

    static Orvan_AI_Navigation_Handler s_xHandler;
    static i32 s_iWaypointTestResult;
    static f32 s_fWaypointTestRange;

    // The state of the tree search while the tree is walked.
    static Orvan_AI_Navigation_Handler* s_pxWaypointCallbackHandler;
    static const Orvan_Vector_3* s_pxWaypointCallbackTestPosition;
    static f32 s_fWaypointCallbackMinDistance;
    static i32 s_iWaypointCallbackWaypointID;
    static u8 s_ucWaypointCallbackWaypointZone;
    static bool s_bWaypointCallbackShouldContainPosition;
    static bool s_bWaypointCallbackShouldSkipConnectionlessWaypoints;
};
