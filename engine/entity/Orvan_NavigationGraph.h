#pragma once
// The AI library's waypoint graph as the engine's entities use it: the
// waypoints inside a box, their places and links, and the counted marking of
// links as blocked. The engine includes nothing of the AI library: the
// library installs its graph here when it starts, and takes it away when it
// stops. With none installed there are no waypoints.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Bounding_Box;

// A link of the graph: a waypoint and the index of a connection in its list.
struct Orvan_AI_NavConnection_Index
{
    u16 uWaypoint;
    u16 uConnection;

    bool operator==(const Orvan_AI_NavConnection_Index&) const = default;
};

class Orvan_NavigationGraph
{
public:
    virtual ~Orvan_NavigationGraph() = default;

    virtual u16 GetWaypointCount() const = 0;
    // False for an index outside the graph.
    virtual bool GetWaypoint(u16 uWaypoint, Orvan_Vector_3& rxPosition, u8& rucConnections) const = 0;
    // The waypoint a connection leads to; false for a pair outside the graph.
    virtual bool GetConnectionTarget(u16 uWaypoint, u16 uConnection, u16& ruTarget) const = 0;
    // Calls back with every waypoint found in the box (the graph's own test:
    // a waypoint stands for the room an actor takes there), until the
    // callback returns false.
    virtual void TestWaypointsInBB(const Orvan_Bounding_Box& rxBox, bool (*pfnCallback)(unsigned short)) = 0;
    // Counted: a link marked blocked twice is free again only after two
    // unblocks. Pairs outside the graph are ignored.
    virtual void MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked) = 0;

    static Orvan_NavigationGraph* Get() { return s_pxInstalled; }
    // Null takes the graph away.
    static void Install(Orvan_NavigationGraph* pxGraph) { s_pxInstalled = pxGraph; }

private:
    static Orvan_NavigationGraph* s_pxInstalled;
};
