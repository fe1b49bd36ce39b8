#pragma once
// AI navigation: the level's waypoint graph as its navigation chunk gives it.
// Route searches come with the AI framework.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_NavigationGraph.h"

class Orvan_AABB_Tree;
class Orvan_Bounding_Box;

struct Orvan_AI_NavConnection
{
    static constexpr u16 FLAG_BLOCKED = 1;
    u16 m_uTarget;
    u16 m_uFlags;
    u16 m_uBlockerCount;
    u16 m_uCost; // the file's cost times 100
};

struct Orvan_AI_NavVertex
{
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fRadius = 0.0f;
    Orvan_AI_NavConnection* m_pxConnections = nullptr;
    u8 m_ucConnectionCount = 0;
    u8 m_ucZone = 0;
    u16 m_uWord = 0;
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

// Owns every array it is given.
class Orvan_AI_Navigation_Handler
{
public:
    Orvan_AI_Navigation_Handler() = default;
    ~Orvan_AI_Navigation_Handler() { Reset(); }
    Orvan_AI_Navigation_Handler(const Orvan_AI_Navigation_Handler&) = delete;
    Orvan_AI_Navigation_Handler& operator=(const Orvan_AI_Navigation_Handler&) = delete;

    // Frees the level's graph.
    void Reset();
    // Frees this graph and takes the other's; the other is left empty.
    void TakeFrom(Orvan_AI_Navigation_Handler& rxOther);
    // Sizes the route search for the waypoints just loaded; no search yet.
    void InitialiseAStarStorage() {}

    // Calls back with every waypoint whose leaf of the waypoint tree meets
    // the box, until the callback returns false; nothing without a tree.
    void TestWaypointsInBB(const Orvan_Bounding_Box& rxBox, bool (*pfnCallback)(unsigned short));
    // True raises the link's blocker count and marks it blocked; false lowers
    // the count and frees the link when it reaches 0. Pairs outside the graph
    // are ignored.
    void MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked);
    // The connection of a pair, null outside the graph.
    Orvan_AI_NavConnection* GetConnection(u16 uWaypoint, u16 uConnection) const;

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
};

class Orvan_AI_Navigation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    static Orvan_AI_Navigation_Handler s_xHandler;
    static i32 s_iWaypointTestResult;
    static f32 s_fWaypointTestRange;
};
