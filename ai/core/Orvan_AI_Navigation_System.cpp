/*
 * Answers questions about a network of waypoint spheres: which one is nearest a position, which
 * chain of them leads to a goal, and how crowded or blocked its parts are. One static handler owns
 * the loaded arrays; TakeFrom fills it, and InitialiseAStarStorage must follow, or each route
 * search finds nothing. A search takes entries from an open list, improves per-waypoint records
 * along their connections and walks the parents back into a route. Tree walks call plain
 * functions, so their arguments and results travel through static variables, and one pointer among
 * these also marks a walk in progress.
 */
#include "ai/core/Orvan_AI_Navigation_System.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/physics/Orvan_AABB_Tree.h"

#include <new>

// Defined before s_xHandler on purpose: statics of one source file are destroyed in reverse order,
// so the handler's destructor frees its arrays while this object still exists.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AI_Navigation_Handler Orvan_AI_Navigation_System::s_xHandler;
i32 Orvan_AI_Navigation_System::s_iWaypointTestResult = -1;
f32 Orvan_AI_Navigation_System::s_fWaypointTestRange = 30.0f;
// Non-null only while FindNearestWaypoint_TreeSearch walks the tree, so it doubles as the busy
// flag that turns a nested search away.
Orvan_AI_Navigation_Handler* Orvan_AI_Navigation_System::s_pxWaypointCallbackHandler = nullptr;
const Orvan_Vector_3* Orvan_AI_Navigation_System::s_pxWaypointCallbackTestPosition = nullptr;
// Holds the starting bound before a walk and the best surface distance after it.
f32 Orvan_AI_Navigation_System::s_fWaypointCallbackMinDistance = 1.0e30f;
i32 Orvan_AI_Navigation_System::s_iWaypointCallbackWaypointID = -1;
u8 Orvan_AI_Navigation_System::s_ucWaypointCallbackWaypointZone = Orvan_AI_Navigation_Handler::ANY_ZONE;
bool Orvan_AI_Navigation_System::s_bWaypointCallbackShouldContainPosition = false;
bool Orvan_AI_Navigation_System::s_bWaypointCallbackShouldSkipConnectionlessWaypoints = false;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_NAVIGATION = 22;
// Stands for "nothing found yet" in the nearest-waypoint searches and in the choice from the open
// list.
constexpr float NO_DISTANCE = 1.0e30f;

// The bounded walk of the waypoint tree hands leaves over one by one: leaves
// outside the graph are not passed on.
u16 s_uTestedWaypoints = 0;
// Set only for the length of a TestWaypointsInBB walk; a non-null value makes a nested call return
// at once.
bool (*s_pfnTestCallback)(unsigned short) = nullptr;

// Returning true keeps the walk going, so a leaf number past the graph is passed over without
// ending it. Only the caller's own false stops it.
bool TestLeaf(unsigned short uWaypoint) { return uWaypoint >= s_uTestedWaypoints || s_pfnTestCallback(uWaypoint); }

// The handler as the engine's entities see it.
class Graph : public Orvan_NavigationGraph
{
public:
    u16 GetWaypointCount() const override
    {
        // A count without an array reads as an empty graph, so a loop over the count never reaches
        // a null array.
        return Orvan_AI_Navigation_System::s_xHandler.m_pxWaypoints ? Orvan_AI_Navigation_System::s_xHandler.m_uWaypointCount
                                                                     : 0;
    }
    bool GetWaypoint(u16 uWaypoint, Orvan_Vector_3& rxPosition, u8& rucConnections) const override
    {
        // GetWaypoint does the range check; on false both outputs keep the values the caller gave
        // them.
        const Orvan_AI_NavVertex* pxVertex = Orvan_AI_Navigation_System::s_xHandler.GetWaypoint(uWaypoint);
        if (!pxVertex)
            return false;
        rxPosition = pxVertex->m_xPosition;
        // A vertex with no connection array reports 0 connections, whatever its count says, in
        // line with GetConnection, which returns null for it.
        rucConnections = pxVertex->m_pxConnections ? pxVertex->m_ucConnectionCount : 0;
        return true;
    }
    bool GetConnectionTarget(u16 uWaypoint, u16 uConnection, u16& ruTarget) const override
    {
        const Orvan_AI_NavConnection* pxConnection =
            Orvan_AI_Navigation_System::s_xHandler.GetConnection(uWaypoint, uConnection);
        if (!pxConnection)
            return false;
        ruTarget = pxConnection->m_uTarget;
        return true;
    }
    void TestWaypointsInBB(const Orvan_Bounding_Box& rxBox, bool (*pfnCallback)(unsigned short)) override
    {
        Orvan_AI_Navigation_System::s_xHandler.TestWaypointsInBB(rxBox, pfnCallback);
    }
    void MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked) override
    {
        Orvan_AI_Navigation_System::s_xHandler.MarkConnectionAsBlocked(rxLink, bBlocked);
    }
};
// Holds no data of its own and reads s_xHandler on each call, so it stays installed across a Reset
// and the next load.
Graph s_xGraph;
} // namespace

// Leaves the storage in the state of a new handler, so it can be called twice or with nothing
// allocated; delete[] accepts null.
void Orvan_AI_Navigation_Handler::FreeSearchStorage()
{
    delete[] m_pxSearchRecords;
    delete[] m_pucMarks;
    delete[] m_pxOpen;
    m_pxSearchRecords = nullptr;
    m_pucMarks = nullptr;
    m_pxOpen = nullptr;
    m_uOpenCount = 0;
    m_uOpenCapacity = 0;
}

// The connection pointers in the waypoints and the index pointers in the cover data point into the
// shared arrays. They are not freed one by one: the owning arrays are deleted once, here.
void Orvan_AI_Navigation_Handler::Reset()
{
    delete[] m_pxWaypoints;
    delete[] m_pxConnections;
    delete[] m_pucWeights;
    delete[] m_pxCoverData;
    delete[] m_puCoverIndices;
    delete[] m_pxCoverpoints;
    delete m_pxWaypointTree;
    FreeSearchStorage();
    m_bNavigationPresent = false;
    m_uWaypointCount = 0;
    m_pxWaypoints = nullptr;
    m_uConnectionCount = 0;
    m_pxConnections = nullptr;
    m_pucWeights = nullptr;
    m_pxCoverData = nullptr;
    m_uCoverIndexCount = 0;
    m_puCoverIndices = nullptr;
    m_uCoverpointCount = 0;
    m_pxCoverpoints = nullptr;
    m_pxWaypointTree = nullptr;
    m_bFixedTarget = false;
    m_uTarget = 0;
}

void Orvan_AI_Navigation_Handler::TakeFrom(Orvan_AI_Navigation_Handler& rxOther)
{
    // Taking from itself would free the arrays in Reset and then copy null pointers.
    if (&rxOther == this)
        return;
    // Must come before the copies: it frees the old graph, and afterwards it would free the new
    // one.
    Reset();
    m_bNavigationPresent = rxOther.m_bNavigationPresent;
    m_uWaypointCount = rxOther.m_uWaypointCount;
    m_pxWaypoints = rxOther.m_pxWaypoints;
    m_uConnectionCount = rxOther.m_uConnectionCount;
    m_pxConnections = rxOther.m_pxConnections;
    m_pucWeights = rxOther.m_pucWeights;
    m_pxCoverData = rxOther.m_pxCoverData;
    m_uCoverIndexCount = rxOther.m_uCoverIndexCount;
    m_puCoverIndices = rxOther.m_puCoverIndices;
    m_uCoverpointCount = rxOther.m_uCoverpointCount;
    m_pxCoverpoints = rxOther.m_pxCoverpoints;
    m_pxWaypointTree = rxOther.m_pxWaypointTree;
    // The other handler gives up its pointers before its Reset, which would otherwise delete the
    // arrays now owned here. Its search storage is not moved but freed, so this handler has none
    // until InitialiseAStarStorage runs.
    rxOther.m_pxWaypoints = nullptr;
    rxOther.m_pxConnections = nullptr;
    rxOther.m_pucWeights = nullptr;
    rxOther.m_pxCoverData = nullptr;
    rxOther.m_puCoverIndices = nullptr;
    rxOther.m_pxCoverpoints = nullptr;
    rxOther.m_pxWaypointTree = nullptr;
    rxOther.Reset();
}

void Orvan_AI_Navigation_Handler::InitialiseAStarStorage()
{
    FreeSearchStorage();
    if (m_uWaypointCount == 0)
        return;
    Orvan_ResourceScope xScope(RESOURCE_NAVIGATION);
    m_pxSearchRecords = new (std::nothrow) Orvan_AI_SearchRecord[m_uWaypointCount];
    m_pucMarks = new (std::nothrow) u8[m_uWaypointCount]();
    m_pxOpen = new (std::nothrow) OpenEntry[m_uWaypointCount];
    // All three arrays or none: AStarSearch tests only m_pxSearchRecords and takes the marks and
    // the open list to exist with it.
    if (!m_pxSearchRecords || !m_pucMarks || !m_pxOpen)
    {
        FreeSearchStorage();
        return;
    }
    m_uOpenCapacity = m_uWaypointCount;
    // Each record keeps its own waypoint number for good. Searches rewrite the costs and the
    // parent, and the number is what turns a record back into a waypoint.
    for (u32 i = 0; i < m_uWaypointCount; ++i)
        m_pxSearchRecords[i] = {0.0f, 0.0f, i, nullptr};
}

bool Orvan_AI_Navigation_Handler::PushOpen(f32 fF, u32 uWaypoint)
{
    if (m_uOpenCount == m_uOpenCapacity)
    {
        // An improved open waypoint keeps its older entry and a closed one
        // can be reopened, so a search may hold more entries than there are
        // waypoints: the list grows, up to a bound that a search with
        // non-negative costs stays far below.
        const u64 uLimit = 16ull * (static_cast<u64>(m_uWaypointCount) + m_uConnectionCount) + 64;
        const u64 uGrown = static_cast<u64>(m_uOpenCapacity) * 2 + 16;
        // With 100 waypoints and 300 connections the limit is 16 * 400 + 64 = 6464. The capacity
        // grows 100, 216, 448, 912, 1840, 3696 and then 6464, where 7408 would be past the limit;
        // the next push on a full list fails.
        if (m_uOpenCapacity >= uLimit)
            return false;
        const u32 uCapacity = static_cast<u32>(uGrown < uLimit ? uGrown : uLimit);
        OpenEntry* pxGrown = new (std::nothrow) OpenEntry[uCapacity];
        // The old list is still whole at this point, so a failed allocation costs only this push.
        if (!pxGrown)
            return false;
        for (u32 i = 0; i < m_uOpenCount; ++i)
            pxGrown[i] = m_pxOpen[i];
        delete[] m_pxOpen;
        m_pxOpen = pxGrown;
        m_uOpenCapacity = uCapacity;
    }
    m_pxOpen[m_uOpenCount++] = {fF, uWaypoint};
    ++m_uPushes;
    if (m_uOpenCount > m_uOpenHighWater)
        m_uOpenHighWater = m_uOpenCount;
    return true;
}

// Scans the whole list for the lowest f, as the entries are kept in no order. An f of 1.0e30 or
// more, or one that is not a number, is never chosen, and a list with nothing else in it counts as
// empty.
Orvan_AI_SearchRecord* Orvan_AI_Navigation_Handler::GetOpenListNode()
{
    float fBest = NO_DISTANCE;
    i64 iBest = -1;
    for (u32 i = 0; i < m_uOpenCount; ++i)
    {
        if (m_pxOpen[i].m_fF < fBest)
        {
            fBest = m_pxOpen[i].m_fF;
            iBest = i;
        }
    }
    if (iBest < 0)
        return nullptr;
    const u32 uWaypoint = m_pxOpen[iBest].m_uWaypoint;
    // The last entry fills the gap, which makes removal cheap but changes the order of the list.
    m_pxOpen[iBest] = m_pxOpen[--m_uOpenCount];
    return &m_pxSearchRecords[uWaypoint];
}

void Orvan_AI_Navigation_Handler::FindRouteCustom(unsigned short* puRoute, int& riLength, int iMaxLength,
                                                  unsigned short uStart, unsigned int uPathFlags,
                                                  HeuristicFunction pfnHeuristic, StepCostFunction pfnStepCost,
                                                  GoalFunction pfnGoal, LinkFilterFunction pfnLinkFilter)
{
    // Only the flag is cleared; m_uTarget keeps its old value, which AStarSearch does not read
    // while the flag is false.
    m_bFixedTarget = false;
    AStarSearch(puRoute, riLength, iMaxLength, uStart, uPathFlags, pfnHeuristic, pfnStepCost, pfnGoal, pfnLinkFilter);
}

void Orvan_AI_Navigation_Handler::FindRouteCustom(unsigned short* puRoute, int& riLength, int iMaxLength,
                                                  unsigned short uStart, unsigned short uTarget,
                                                  unsigned int uPathFlags, HeuristicFunction pfnHeuristic,
                                                  StepCostFunction pfnStepCost, GoalFunction pfnGoal,
                                                  LinkFilterFunction pfnLinkFilter)
{
    // The target only feeds the checks before the search. The goal callback does not receive it
    // and has to know the destination itself.
    m_bFixedTarget = true;
    m_uTarget = uTarget;
    AStarSearch(puRoute, riLength, iMaxLength, uStart, uPathFlags, pfnHeuristic, pfnStepCost, pfnGoal, pfnLinkFilter);
}

void Orvan_AI_Navigation_Handler::AStarSearch(unsigned short* puRoute, int& riLength, int iMaxLength,
                                              unsigned short uStart, unsigned int uPathFlags,
                                              HeuristicFunction pfnHeuristic, StepCostFunction pfnStepCost,
                                              GoalFunction pfnGoal, LinkFilterFunction pfnLinkFilter)
{
    riLength = 0;
    // The records, marks, open list and counts are shared: a callback that
    // starts another search would corrupt this one.
    if (m_bSearching)
    {
        Orvan_CommandConsole::Printf("AI: a route search was started inside another; it finds nothing");
        return;
    }
    // Cleared before the arguments are checked, so a refused search reports 0 pushes, and after
    // the nesting test, so a nested call leaves the running search's counts alone.
    m_uPushes = 0;
    m_uOpenHighWater = 0;
    if (uStart >= m_uWaypointCount || !m_pxSearchRecords || !pfnHeuristic || !pfnStepCost || !pfnGoal ||
        !pfnLinkFilter)
        return;
    // The range test on the target comes first because the zone test indexes the waypoints with
    // it. Different zones end the search before anything is expanded.
    if (m_bFixedTarget &&
        (m_uTarget >= m_uWaypointCount || m_pxWaypoints[uStart].m_ucZone != m_pxWaypoints[m_uTarget].m_ucZone))
        return;
    m_bSearching = true;

    m_uOpenCount = 0;
    // Clearing the marks is enough to forget the last search: a record's cost is read only when
    // its mark is set, so old values in the records do no harm.
    for (u32 i = 0; i < m_uWaypointCount; ++i)
        m_pucMarks[i] = 0;
    Orvan_AI_SearchRecord* pxStart = &m_pxSearchRecords[uStart];
    pxStart->m_fG = 0.0f;
    pxStart->m_fH = pfnHeuristic(uStart);
    pxStart->m_pxParent = nullptr;
    m_pucMarks[uStart] = MARK_OPEN;
    bool bOverflow = !PushOpen(pxStart->m_fG + pxStart->m_fH, uStart);

    Orvan_AI_SearchRecord* pxEnd = nullptr;
    while (!bOverflow)
    {
        Orvan_AI_SearchRecord* pxTaken = GetOpenListNode();
        if (!pxTaken)
            break;
        const u32 uTaken = pxTaken->m_uWaypoint;
        // The goal is tested when a waypoint is taken, not when it is first reached, since a
        // cheaper way to it may still be waiting in the open list. By the usual A* rule the route
        // is the cheapest if the heuristic never overestimates.
        if (pfnGoal(static_cast<int>(uTaken)))
        {
            pxEnd = pxTaken;
            break;
        }
        const Orvan_AI_NavVertex& rxVertex = m_pxWaypoints[uTaken];
        const u32 uConnections = rxVertex.m_pxConnections ? rxVertex.m_ucConnectionCount : 0;
        for (u32 c = 0; c < uConnections && !bOverflow; ++c)
        {
            const Orvan_AI_NavConnection& rxConnection = rxVertex.m_pxConnections[c];
            // The filter returns true to leave a connection out. The flags it sees include
            // FLAG_BLOCKED as MarkConnectionAsBlocked last set it, so whether a blocked connection
            // may be used is the filter's decision.
            if (pfnLinkFilter(rxConnection.m_uFlags, uPathFlags))
                continue;
            // The step cost gets the source waypoint and the connection's place in that waypoint's
            // own run, the same pair GetConnection takes.
            const float fG = pxTaken->m_fG + pfnStepCost(static_cast<int>(uTaken), static_cast<int>(c));
            const u32 uTarget = rxConnection.m_uTarget;
            Orvan_AI_SearchRecord& rxTarget = m_pxSearchRecords[uTarget];
            // Equal cost is no improvement. A waypoint known at 5 is left alone when reached again
            // at 5 and updated at 4. Without the equality a loop of zero-cost steps would be
            // pushed again and again.
            if (m_pucMarks[uTarget] != 0 && rxTarget.m_fG <= fG)
                continue;
            rxTarget.m_pxParent = pxTaken;
            rxTarget.m_fG = fG;
            rxTarget.m_fH = pfnHeuristic(static_cast<int>(uTarget));
            // A closed waypoint is opened again here when a cheaper way turns up. An older entry
            // for it may remain in the list; taking that one later uses the record's current cost,
            // so its neighbours see no improvement and nothing changes.
            m_pucMarks[uTarget] = MARK_OPEN;
            bOverflow = !PushOpen(rxTarget.m_fG + rxTarget.m_fH, uTarget);
        }
        m_pucMarks[uTaken] = MARK_CLOSED;
    }
    // Cleared before each of the returns below, or no later search could start.
    m_bSearching = false;
    if (bOverflow)
    {
        Orvan_CommandConsole::Printf("AI: a route search ran out of room for open waypoints; it finds nothing");
        return;
    }

    // Step costs a callback makes negative could loop a parent chain: the
    // walk stops past one record per waypoint.
    int iCount = 0;
    for (Orvan_AI_SearchRecord* p = pxEnd; p && iCount <= m_uWaypointCount; p = p->m_pxParent)
        ++iCount;
    // The maximum itself is refused: with iMaxLength 8 the longest route is 7 waypoints. puRoute
    // is first written after this test.
    if (!pxEnd || iCount >= iMaxLength || iCount > m_uWaypointCount)
        return;
    // Parents lead from the goal back to the start, so the route is filled from its end. For three
    // waypoints the goal goes to index 2 and the start to index 0.
    int i = iCount;
    for (Orvan_AI_SearchRecord* p = pxEnd; p; p = p->m_pxParent)
        puRoute[--i] = static_cast<unsigned short>(p->m_uWaypoint);
    riLength = iCount;
}

int Orvan_AI_Navigation_Handler::FindNearestWaypoint_TreeSearch(const Orvan_Vector_3& xPosition, float* pfDistance,
                                                                unsigned char ucZone, bool bMustContain,
                                                                bool bSkipConnectionless)
{
    // The static search state serves one walk at a time, so a call made during a walk gets -1.
    if (!m_pxWaypointTree || !m_pxWaypoints || Orvan_AI_Navigation_System::s_pxWaypointCallbackHandler)
        return -1;
    // A box 1 wide, 2 high and 1 deep around the position. For (10, 0, 10) it spans x 9.5 to 10.5,
    // y -1 to 1 and z 9.5 to 10.5. A waypoint whose leaf does not meet it is not considered,
    // however near it is, which is why callers may fall back to the linear search.
    const Orvan_Bounding_Box xBox(xPosition.x - 0.5f, xPosition.x + 0.5f, xPosition.y - 1.0f, xPosition.y + 1.0f,
                                  xPosition.z - 0.5f, xPosition.z + 0.5f);
    Orvan_AI_Navigation_System::s_pxWaypointCallbackTestPosition = &xPosition;
    Orvan_AI_Navigation_System::s_ucWaypointCallbackWaypointZone = ucZone;
    Orvan_AI_Navigation_System::s_bWaypointCallbackShouldContainPosition = bMustContain;
    Orvan_AI_Navigation_System::s_bWaypointCallbackShouldSkipConnectionlessWaypoints = bSkipConnectionless;
    Orvan_AI_Navigation_System::s_iWaypointCallbackWaypointID = -1;
    // A caller's bound of 2 lets only waypoints nearer than 2 win. If none does, the result is -1
    // and *pfDistance stays 2.
    Orvan_AI_Navigation_System::s_fWaypointCallbackMinDistance = pfDistance ? *pfDistance : NO_DISTANCE;
    Orvan_AI_Navigation_System::s_pxWaypointCallbackHandler = this;
    m_pxWaypointTree->TestTree(xBox, &Orvan_AI_Navigation_System::WaypointTreeCallback);
    Orvan_AI_Navigation_System::s_pxWaypointCallbackHandler = nullptr;
    if (pfDistance)
        *pfDistance = Orvan_AI_Navigation_System::s_fWaypointCallbackMinDistance;
    return Orvan_AI_Navigation_System::s_iWaypointCallbackWaypointID;
}

// Returns true on every path, so the walk visits all leaves that meet the box and the best is
// known only at its end.
bool Orvan_AI_Navigation_System::WaypointTreeCallback(unsigned short uWaypoint)
{
    const Orvan_AI_Navigation_Handler* pxHandler = s_pxWaypointCallbackHandler;
    const Orvan_AI_NavVertex* pxVertex = pxHandler ? pxHandler->GetWaypoint(uWaypoint) : nullptr;
    if (!pxVertex)
        return true;
    if (s_bWaypointCallbackShouldSkipConnectionlessWaypoints && !pxVertex->m_ucConnectionCount)
        return true;
    if (s_ucWaypointCallbackWaypointZone != Orvan_AI_Navigation_Handler::ANY_ZONE &&
        s_ucWaypointCallbackWaypointZone != pxVertex->m_ucZone)
        return true;
    // The distance is to the sphere's surface and negative inside it. A centre 3 away with radius
    // 5 gives -2 and beats a centre 1 away with radius 0.5, which gives 0.5.
    const float d = (*s_pxWaypointCallbackTestPosition - pxVertex->m_xPosition).Length() - pxVertex->m_fRadius;
    if (s_bWaypointCallbackShouldContainPosition && d > 0.0f)
        return true;
    if (d < s_fWaypointCallbackMinDistance)
    {
        s_fWaypointCallbackMinDistance = d;
        s_iWaypointCallbackWaypointID = uWaypoint;
    }
    return true;
}

int Orvan_AI_Navigation_Handler::FindNearestWaypoint_LinearSearch(const Orvan_Vector_3& xPosition, float* pfDistance,
                                                                  unsigned char ucZone, bool bMustContain,
                                                                  bool bSkipConnectionless)
{
    float fBest = pfDistance ? *pfDistance : NO_DISTANCE;
    int iBest = -1;
    // Looks at each waypoint without the tree or the shared search state, so it also works where
    // the tree search returns -1.
    for (u32 i = 0; i < m_uWaypointCount && m_pxWaypoints; ++i)
    {
        const Orvan_AI_NavVertex& rxVertex = m_pxWaypoints[i];
        if (bSkipConnectionless && !rxVertex.m_ucConnectionCount)
            continue;
        if (ucZone != ANY_ZONE && ucZone != rxVertex.m_ucZone)
            continue;
        const float d = (xPosition - rxVertex.m_xPosition).Length() - rxVertex.m_fRadius;
        // Strictly inside only: a position exactly on the surface gives 0 and is passed over.
        if (bMustContain && !(d < 0.0f))
            continue;
        if (d <= fBest)
        {
            fBest = d;
            iBest = static_cast<int>(i);
        }
    }
    if (pfDistance)
        *pfDistance = fBest;
    return iBest;
}

unsigned short Orvan_AI_Navigation_Handler::FindWaypointNearestTo(const Orvan_Vector_3& xPosition,
                                                                  unsigned char ucZone, bool bMustContain,
                                                                  bool bLinearFallback, bool bSkipConnectionless)
{
    int iFound = FindNearestWaypoint_TreeSearch(xPosition, nullptr, ucZone, bMustContain, bSkipConnectionless);
    if (iFound < 0 && bLinearFallback)
        iFound = FindNearestWaypoint_LinearSearch(xPosition, nullptr, ucZone, bMustContain, true);
    // NO_WAYPOINT cannot be mistaken for a find, because the 16-bit waypoint count keeps the
    // highest index at 0xFFFE.
    return iFound < 0 ? NO_WAYPOINT : static_cast<unsigned short>(iFound);
}

bool Orvan_AI_Navigation_Handler::IsPositionInWaypoint(const Orvan_Vector_3& xPosition, int iWaypoint) const
{
    const Orvan_AI_NavVertex* pxVertex = GetWaypoint(iWaypoint);
    // Squares are compared to spare the square root. With radius 5 a squared distance of 24 is
    // inside and 25 is not; a radius of 0 contains nothing.
    return pxVertex && (xPosition - pxVertex->m_xPosition).LengthSquared() < pxVertex->m_fRadius * pxVertex->m_fRadius;
}

bool Orvan_AI_Navigation_Handler::IsPositionInWaypoint(const Orvan_Vector_3& xPosition)
{
    int iFound = FindNearestWaypoint_TreeSearch(xPosition, nullptr, ANY_ZONE, false, true);
    if (iFound < 0)
        iFound = FindNearestWaypoint_LinearSearch(xPosition, nullptr, ANY_ZONE, false, true);
    // One test is enough: the search returns the smallest signed surface distance, so if any
    // waypoint it considered holds the position, the one found does too. Waypoints without
    // connections are not considered.
    return iFound >= 0 && IsPositionInWaypoint(xPosition, iFound);
}

void Orvan_AI_Navigation_Handler::AddWaypointWeight(unsigned short uWaypoint, unsigned char ucWeight)
{
    if (!m_pucWeights || uWaypoint >= m_uWaypointCount)
        return;
    // Summed in 32 bits so that 250 + 10 is seen as 260 and held to 255; in a u8 it would wrap to
    // 4.
    const u32 uWeight = m_pucWeights[uWaypoint] + ucWeight;
    m_pucWeights[uWaypoint] = static_cast<u8>(uWeight > 255 ? 255 : uWeight);
}

void Orvan_AI_Navigation_Handler::RemoveWaypointWeight(unsigned short uWaypoint, unsigned char ucWeight)
{
    if (!m_pucWeights || uWaypoint >= m_uWaypointCount)
        return;
    // Compared before subtracting, so taking 5 from 3 gives 0 and not 254.
    m_pucWeights[uWaypoint] = static_cast<u8>(m_pucWeights[uWaypoint] > ucWeight ? m_pucWeights[uWaypoint] - ucWeight : 0);
}

// Points into the handler's own array, so a caller can change the connection through it, and it is
// valid only until Reset or TakeFrom replaces the graph.
Orvan_AI_NavConnection* Orvan_AI_Navigation_Handler::GetConnection(u16 uWaypoint, u16 uConnection) const
{
    if (!m_pxWaypoints || uWaypoint >= m_uWaypointCount)
        return nullptr;
    const Orvan_AI_NavVertex& rxVertex = m_pxWaypoints[uWaypoint];
    if (!rxVertex.m_pxConnections || uConnection >= rxVertex.m_ucConnectionCount)
        return nullptr;
    return &rxVertex.m_pxConnections[uConnection];
}

void Orvan_AI_Navigation_Handler::TestWaypointsInBB(const Orvan_Bounding_Box& rxBox,
                                                    bool (*pfnCallback)(unsigned short))
{
    if (!m_pxWaypointTree || !m_pxWaypoints || !pfnCallback || s_pfnTestCallback)
        return;
    // TestLeaf is a plain function without a handler, so the count it checks against is copied out
    // first.
    s_uTestedWaypoints = m_uWaypointCount;
    s_pfnTestCallback = pfnCallback;
    m_pxWaypointTree->TestTree(rxBox, TestLeaf);
    s_pfnTestCallback = nullptr;
}

void Orvan_AI_Navigation_Handler::MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked)
{
    Orvan_AI_NavConnection* pxConnection = GetConnection(rxLink.uWaypoint, rxLink.uConnection);
    if (!pxConnection)
        return;
    if (bBlocked)
    {
        // Held at 65535, since a wrap to 0 would make a connection with many blockers look free.
        if (pxConnection->m_uBlockerCount < 0xFFFF)
            ++pxConnection->m_uBlockerCount;
        pxConnection->m_uFlags |= Orvan_AI_NavConnection::FLAG_BLOCKED;
        return;
    }
    // Decrementing 0 would wrap to 65535 and leave the connection counted as blocked, so an
    // unmatched unblock is only reported.
    if (pxConnection->m_uBlockerCount == 0)
    {
        Orvan_CommandConsole::Printf("AI: waypoint %u connection %u unblocked without a blocker", rxLink.uWaypoint,
                                     rxLink.uConnection);
        return;
    }
    // With two blockers the first unblock leaves a count of 1 and the flag set; the second reaches
    // 0 and clears it.
    if (--pxConnection->m_uBlockerCount == 0)
        pxConnection->m_uFlags &= static_cast<u16>(~Orvan_AI_NavConnection::FLAG_BLOCKED);
}

void Orvan_AI_Navigation_System::Initialise()
{
    Reset();
    Orvan_NavigationGraph::Install(&s_xGraph);
}

void Orvan_AI_Navigation_System::Reset()
{
    s_xHandler.Reset();
    s_iWaypointTestResult = -1;
    s_fWaypointTestRange = 30.0f;
}

void Orvan_AI_Navigation_System::Shutdown()
{
    // Uninstalls only its own graph, so one that something else has installed since stays in
    // place.
    if (Orvan_NavigationGraph::Get() == &s_xGraph)
        Orvan_NavigationGraph::Install(nullptr);
    s_xHandler.Reset();
}

float Orvan_AI_Navigation_System::DefaultTraversalCostFunction(int iWaypoint, int iConnection)
{
    const Orvan_AI_Navigation_Handler& h = s_xHandler;
    const Orvan_AI_NavConnection* pxConnection =
        h.GetConnection(static_cast<u16>(iWaypoint), static_cast<u16>(iConnection));
    if (!pxConnection || !h.m_pucWeights)
        return 0.0f;
    // With factor 1, a weight of 20 and a stored cost of 150 the step costs 20 + 1.5 = 21.5.
    // GetConnection has already checked the waypoint number, and the weights hold one entry per
    // waypoint. A missing connection or weight array costs 0.
    return h.m_fWeightFactor * h.m_pucWeights[iWaypoint] + pxConnection->m_uCost * 0.01f;
}
