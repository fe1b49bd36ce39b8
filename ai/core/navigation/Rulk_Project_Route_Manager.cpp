/*
 * Supplies route searches with memory, goal tests and costs, smooths finished routes and keeps
 * track of the waypoint a position lies in. The goal and cost callbacks receive only indices, so
 * everything else they need sits in static members that must be set before a search and can
 * describe one search at a time. The setters also store the navigation handler that the callbacks
 * read, and either reset takes it away again. The smoothing and tracking functions fetch the
 * handler themselves and do not depend on that state.
 */
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mempool.h"

#include <cmath>
#include <initializer_list>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// In waypoints, not bytes. Like the pool counts below, it is read by InitialiseRouteMempool, so a
// later change takes effect only at the next initialisation.
int Rulk_Project_Route_Manager::s_iLargestRouteLength = 64;
int Rulk_Project_Route_Manager::s_iNumShortMempools = 30;
int Rulk_Project_Route_Manager::s_iNumMediumMempools = 8;
int Rulk_Project_Route_Manager::s_iNumLongMempools = 8;
Orvan_Mempool* Rulk_Project_Route_Manager::s_pxShortRouteMempool = nullptr;
Orvan_Mempool* Rulk_Project_Route_Manager::s_pxMediumRouteMempool = nullptr;
Orvan_Mempool* Rulk_Project_Route_Manager::s_pxLongRouteMempool = nullptr;
Orvan_Mempool* Rulk_Project_Route_Manager::s_pxPreAllocatedRouteMempool = nullptr;
unsigned short* Rulk_Project_Route_Manager::s_pxPreAllocatedRouteBuffer = nullptr;
unsigned int Rulk_Project_Route_Manager::s_uRouteWaypointWeightAddition = 3;
bool Rulk_Project_Route_Manager::s_bEnableWaypointWeights = true;
// -1 means no destination and equals no waypoint index.
int Rulk_Project_Route_Manager::s_iDestinationWaypointIndex = -1;
Orvan_Vector_3 Rulk_Project_Route_Manager::s_xDestinationWaypointPosition = {0.0f, 0.0f, 0.0f};
Orvan_Vector_3 Rulk_Project_Route_Manager::s_xAIPosition = {0.0f, 0.0f, 0.0f};
Orvan_Vector_3 Rulk_Project_Route_Manager::s_xThreatPosition = {0.0f, 0.0f, 0.0f};
// A plain distance, whereas the two ranges below are already squared and must be stored that way.
float Rulk_Project_Route_Manager::s_fRequiredRange = 0.0f;
float Rulk_Project_Route_Manager::s_fFollowActorRequiredRangeSq = 0.0f;
float Rulk_Project_Route_Manager::s_fMobRequiredRangeSq = 0.0f;
// Borrowed, never deleted here. It is null after a reset, and callbacks that look up a waypoint
// read through it unchecked, so they must not run then.
Orvan_AI_Navigation_Handler* Rulk_Project_Route_Manager::s_pxNavHandler = nullptr;
Orvan_Vector_3 Rulk_Project_Route_Manager::s_xMobCentre = {0.0f, 0.0f, 0.0f};

namespace
{
// A route entry is a 2-byte waypoint index, so 32 bytes hold 16 waypoints, 64 hold 32 and 128 hold
// 64.
constexpr u32 SHORT_BYTES = 32;
constexpr u32 MEDIUM_BYTES = 64;
constexpr u32 LONG_BYTES = 128;
constexpr float AT_TARGET_HEIGHT = 1.5f;
constexpr float PATH_MIN_STEP = 0.5f;
constexpr float TOWARD_THREAT_FACTOR = 3.0f;

// The waypoint of a callback's index, read through the search's handler.
const Orvan_AI_NavVertex& Waypoint(int iWaypoint)
{
    // No range check is made: both the handler and the index must be valid.
    return Rulk_Project_Route_Manager::s_pxNavHandler->m_pxWaypoints[iWaypoint];
}

Orvan_Vector_3 Normalised(Orvan_Vector_3 v)
{
    v.Normalise();
    return v;
}
} // namespace

void Rulk_Project_Route_Manager::InitialiseRouteMempool()
{
    // Makes a repeated call replace the pools instead of leaking them. Route buffers handed out
    // before it are no longer valid.
    ShutdownRouteMempool();
    s_pxLongRouteMempool = new (std::nothrow) Orvan_Mempool(LONG_BYTES, static_cast<u32>(s_iNumLongMempools));
    s_pxMediumRouteMempool = new (std::nothrow) Orvan_Mempool(MEDIUM_BYTES, static_cast<u32>(s_iNumMediumMempools));
    s_pxShortRouteMempool = new (std::nothrow) Orvan_Mempool(SHORT_BYTES, static_cast<u32>(s_iNumShortMempools));
    s_pxPreAllocatedRouteMempool =
        new (std::nothrow) Orvan_Mempool(static_cast<u32>(s_iLargestRouteLength) * 2, 1);
    if (s_pxPreAllocatedRouteMempool)
        s_pxPreAllocatedRouteBuffer = static_cast<unsigned short*>(s_pxPreAllocatedRouteMempool->Allocate());
}

void Rulk_Project_Route_Manager::ShutdownRouteMempool()
{
    delete s_pxLongRouteMempool;
    delete s_pxMediumRouteMempool;
    delete s_pxShortRouteMempool;
    // The block has to go back before its pool is deleted.
    if (s_pxPreAllocatedRouteMempool)
        s_pxPreAllocatedRouteMempool->Free(s_pxPreAllocatedRouteBuffer);
    delete s_pxPreAllocatedRouteMempool;
    // Cleared pointers make a second shutdown harmless and let AllocateMemory return null instead
    // of using a deleted pool.
    s_pxLongRouteMempool = s_pxMediumRouteMempool = s_pxShortRouteMempool = nullptr;
    s_pxPreAllocatedRouteMempool = nullptr;
    s_pxPreAllocatedRouteBuffer = nullptr;
}

// Picks the smallest block that holds the route and gives its capacity in bytes, not waypoints: 17
// waypoints get a medium block and 64. Above 64 waypoints it returns null and a capacity of 0.
void* Rulk_Project_Route_Manager::AllocateMemory(int iWaypoints, int& riCapacity)
{
    Orvan_Mempool* pxPool;
    if (iWaypoints <= 16)
    {
        pxPool = s_pxShortRouteMempool;
        riCapacity = SHORT_BYTES;
    }
    else if (iWaypoints <= 32)
    {
        pxPool = s_pxMediumRouteMempool;
        riCapacity = MEDIUM_BYTES;
    }
    else if (iWaypoints <= 64)
    {
        pxPool = s_pxLongRouteMempool;
        riCapacity = LONG_BYTES;
    }
    else
    {
        riCapacity = 0;
        return nullptr;
    }
    // The capacity is already set even if this is null, so callers must test the pointer. A full
    // pool is not made up for from a larger one.
    return pxPool ? pxPool->Allocate() : nullptr;
}

// Finds the owning pool by address, so the caller need not remember the size. A buffer that none
// of the three contains is ignored, and the preallocated one is not looked for, since it lives
// until shutdown.
void Rulk_Project_Route_Manager::DeallocateMemory(void* pBuffer)
{
    for (Orvan_Mempool* pxPool : {s_pxShortRouteMempool, s_pxMediumRouteMempool, s_pxLongRouteMempool})
    {
        if (pxPool && pxPool->Contains(pBuffer))
        {
            pxPool->Free(pBuffer);
            return;
        }
    }
}

Orvan_AI_Navigation_Handler* Rulk_Project_Route_Manager::GetCurrentNavHandler()
{
    // The address of a static object, so never null, even before any waypoints are loaded.
    return &Orvan_AI_Navigation_System::s_xHandler;
}

void Rulk_Project_Route_Manager::SetRouteDestination(int iWaypoint)
{
    s_iDestinationWaypointIndex = iWaypoint;
    s_pxNavHandler = GetCurrentNavHandler();
    const Orvan_AI_NavVertex* pxVertex = s_pxNavHandler->GetWaypoint(iWaypoint);
    // An unknown waypoint gives the origin as position, but its index is kept as the destination.
    s_xDestinationWaypointPosition = pxVertex ? pxVertex->m_xPosition : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
}

void Rulk_Project_Route_Manager::ResetRouteDestination()
{
    s_iDestinationWaypointIndex = -1;
    s_xDestinationWaypointPosition = {0.0f, 0.0f, 0.0f};
    // The threat callbacks share this handler, so resetting the destination stops them from
    // working too.
    s_pxNavHandler = nullptr;
}

// AwayFromTraversalCostFunction also needs s_xAIPosition, which has to be set separately.
void Rulk_Project_Route_Manager::SetThreatPositionAndRequiredRange(const Orvan_Vector_3& xThreat, float fRange)
{
    s_xThreatPosition = xThreat;
    s_fRequiredRange = fRange;
    s_pxNavHandler = GetCurrentNavHandler();
}

void Rulk_Project_Route_Manager::ResetThreatPositionAndRequiredRange()
{
    s_xThreatPosition = {0.0f, 0.0f, 0.0f};
    s_fRequiredRange = 0.0f;
    s_pxNavHandler = nullptr;
}

bool Rulk_Project_Route_Manager::GoalAchievedFunction(int iWaypoint) { return iWaypoint == s_iDestinationWaypointIndex; }

// Done at any waypoint close enough to the destination, not just the destination itself, since the
// followed actor need only be within range.
bool Rulk_Project_Route_Manager::FollowActorGoalAchievedFunction(int iWaypoint)
{
    return (Waypoint(iWaypoint).m_xPosition - s_xDestinationWaypointPosition).LengthSquared() <
           s_fFollowActorRequiredRangeSq;
}

bool Rulk_Project_Route_Manager::MobRangedGoalAchievedFunction(int iWaypoint)
{
    return (Waypoint(iWaypoint).m_xPosition - s_xThreatPosition).LengthSquared() < s_fMobRequiredRangeSq;
}

bool Rulk_Project_Route_Manager::AwayFromThreatGoalAchievedFunction(int iWaypoint)
{
    // Strictly beyond the range: at exactly the required distance the estimate below is already 0,
    // yet the goal is not reached.
    return (Waypoint(iWaypoint).m_xPosition - s_xThreatPosition).Length() > s_fRequiredRange;
}

float Rulk_Project_Route_Manager::GoalCostEstimateFunction(int iWaypoint)
{
    return (Waypoint(iWaypoint).m_xPosition - s_xDestinationWaypointPosition).Length();
}

// The distance still missing. With a range of 20, a waypoint 12 from the threat gives 8 and one at
// 25 gives 0.
float Rulk_Project_Route_Manager::AwayFromThreatGoalCostEstimate(int iWaypoint)
{
    const float fDistance = (Waypoint(iWaypoint).m_xPosition - s_xThreatPosition).Length();
    return s_fRequiredRange > fDistance ? s_fRequiredRange - fDistance : 0.0f;
}

// Makes links that lead towards the threat three times as dear, so that a fleeing route prefers to
// go away or sideways.
float Rulk_Project_Route_Manager::AwayFromTraversalCostFunction(int iWaypoint, int iConnection)
{
    const Orvan_AI_NavVertex& rxFrom = Waypoint(iWaypoint);
    const Orvan_AI_NavConnection& rxConnection = rxFrom.m_pxConnections[iConnection];
    // Link costs are stored in hundredths: 250 stands for 2.5.
    const float fBase = rxConnection.m_uCost * 0.01f;
    // Taken from the AI's position and not from the waypoint, so the direction is the same for the
    // whole search.
    const Orvan_Vector_3 u = Normalised(s_xThreatPosition - s_xAIPosition);
    const Orvan_Vector_3 s = Normalised(Waypoint(rxConnection.m_uTarget).m_xPosition - rxFrom.m_xPosition);
    // A stored cost of 200 gives 6.0 when the link heads towards the threat. At a right angle the
    // product is 0 and the cost stays 2.0.
    return u.Dot(s) > 0.0f ? TOWARD_THREAT_FACTOR * fBase : fBase;
}

// Link bit 0x1 gives true whatever the path allows. The other tested bits give true only when the
// path lacks the bit that goes with them. A link of 0x6 with a path of 0x2 passes the 0x4 test,
// but its 0x2 needs path bit 0x1, so the result is true.
bool Rulk_Project_Route_Manager::LinkFlagsTestFunction(unsigned short uLink, unsigned int uPath)
{
    if (uLink & 0x1)
        return true;
    if ((uLink & 0x4) && !(uPath & 0x2))
        return true;
    if ((uLink & 0x2) && !(uPath & 0x1))
        return true;
    if ((uLink & (0x10 | 0x800)) && !(uPath & 0x4))
        return true;
    if ((uLink & 0x200) && !(uPath & 0x10000))
        return true;
    return false;
}

bool Rulk_Project_Route_Manager::GorganLinkFlagsTestFunction(unsigned short uLink, unsigned int uPath)
{
    // The path flags play no part. The result is false only when 0x400 is set and 0x1 is clear:
    // 0x400 gives false, while 0x401 and 0 give true.
    return !(uLink & 0x400) || (uLink & 0x1);
}

// Shortens the route in place. From an anchor it probes ever later entries for as long as a
// straight walk to them stays inside the waypoints, then drops what lies between. The buffer is
// never written past the old length, and the caller must use the new riLength.
void Rulk_Project_Route_Manager::RemoveRedundantWaypointsFromRoute(unsigned short* puRoute, int& riLength)
{
    const Orvan_AI_Navigation_Handler* pxHandler = GetCurrentNavHandler();
    if (!puRoute || riLength < 2)
        return;
    // An index without a waypoint reads as having no flags. It still is not smoothed over, because
    // PathStaysInWaypointSpace refuses a null waypoint.
    const auto Flags = [&](unsigned short uWaypoint) -> u16 {
        const Orvan_AI_NavVertex* pxVertex = pxHandler->GetWaypoint(uWaypoint);
        return pxVertex ? pxVertex->m_uWord : 0;
    };
    constexpr u16 JUMP = Orvan_AI_NavVertex::FLAG_JUMP;
    constexpr u16 LADDER = Orvan_AI_NavVertex::FLAG_LADDER;
    int p = 0;
    int q = 1;
    while (q < riLength)
    {
        const unsigned short A = puRoute[p];
        const unsigned short B = puRoute[q];
        if ((Flags(A) & JUMP) && (Flags(B) & JUMP))
            p += 2;
        if ((Flags(A) & LADDER) && (Flags(B) & LADDER))
            p += 2;
        // The entry right after the anchor is already its neighbour, so the first one that could
        // save anything is two ahead.
        int j = p + 2;
        while (j < riLength)
        {
            const unsigned short C = puRoute[j];
            // Nothing is smoothed across a jump (two jump waypoints in a row)
            // or a ladder waypoint. The entry after the anchor is never a
            // probe's C, so it is tested as the one before C.
            const u16 uBefore = Flags(puRoute[j - 1]);
            if ((Flags(C) & uBefore & JUMP) || (uBefore & Flags(puRoute[j - 2]) & JUMP))
                break;
            if ((Flags(C) | uBefore) & LADDER)
                break;
            if (!PathStaysInWaypointSpace(A, pxHandler->GetWaypoint(A), C, pxHandler->GetWaypoint(C),
                                          SMOOTHING_MARGIN))
                break;
            ++j;
        }
        // The probe at j failed or ran off the end, so j - 1 is the last entry reached directly.
        // If j is still p + 2, not even the first probe succeeded and nothing goes.
        if (j > p + 2)
        {
            // With the anchor at 0 and the probe stopping at 4, two entries go: entry 3 moves to
            // 1, and a route of 5 becomes 3.
            const int iRemoved = j - p - 2;
            for (int k = j - 1; k < riLength; ++k)
                puRoute[k - iRemoved] = puRoute[k];
            riLength -= iRemoved;
        }
        q = p + 3;
        p = p + 1;
    }
}

// Walks in a straight line from the centre of one waypoint towards the other, going from each
// waypoint to a connected one that holds the next point. It fails as soon as no such neighbour
// exists and succeeds once a step lands in uTo.
bool Rulk_Project_Route_Manager::PathStaysInWaypointSpace(unsigned short uFrom, const Orvan_AI_NavVertex* pxFrom,
                                                          unsigned short uTo, const Orvan_AI_NavVertex* pxTo,
                                                          float fMargin)
{
    const Orvan_AI_Navigation_Handler* pxHandler = GetCurrentNavHandler();
    if (!pxFrom || !pxTo)
        return false;
    const Orvan_Vector_3 d = Normalised(pxTo->m_xPosition - pxFrom->m_xPosition);
    Orvan_Vector_3 P = pxFrom->m_xPosition;
    unsigned short uCurrent = uFrom;
    // Starting equal to uFrom, this also keeps a waypoint connected to itself from being chosen in
    // the first step.
    unsigned short uPrevious = uFrom;
    // Centres that coincide would let the walk stand still; it may take no
    // more steps than there are waypoints.
    for (u32 uSteps = 0; uSteps <= pxHandler->m_uWaypointCount; ++uSteps)
    {
        const Orvan_AI_NavVertex* W = pxHandler->GetWaypoint(uCurrent);
        if (!W)
            return false;
        // The margin shrinks each waypoint so the path keeps off its edge: with a radius of 2 and
        // a margin of 0.5, points up to 1.5 from the centre count as inside.
        if ((P - W->m_xPosition).Length() > W->m_fRadius - fMargin)
            return false;
        const u32 uConnections = W->m_pxConnections ? W->m_ucConnectionCount : 0;
        // One blocked connection rules out the whole waypoint, even if the line would not use it.
        for (u32 c = 0; c < uConnections; ++c)
            if (W->m_pxConnections[c].m_uFlags & Orvan_AI_NavConnection::FLAG_BLOCKED)
                return false;
        const Orvan_Vector_3 v = P - W->m_xPosition;
        const float b = d.Dot(v);
        const float c2 = v.Dot(v);
        const float r = W->m_fRadius;
        const float fDisc = b * b - 4.0f * (c2 - r * r);
        float t;
        if (fDisc > 0.0f)
            t = 0.5f * (std::sqrt(fDisc) - b);
        else if (fDisc == 0.0f)
            t = -0.5f * b;
        else
            return false;
        // The direction has unit length, so this is a distance. Without a minimum, a point at the
        // rim could advance by almost nothing and use up the steps.
        if (t < PATH_MIN_STEP)
            t = PATH_MIN_STEP;
        const Orvan_Vector_3 xNext = P + d * t;
        int iNext = -1;
        for (u32 c = 0; c < uConnections && iNext < 0; ++c)
        {
            const u16 uTarget = W->m_pxConnections[c].m_uTarget;
            const Orvan_AI_NavVertex* T = pxHandler->GetWaypoint(uTarget);
            // The waypoint just left is excluded so the walk cannot turn back. Of several that
            // fit, the first in connection order is taken, not the nearest.
            if (uTarget != uPrevious && T && (xNext - T->m_xPosition).Length() < T->m_fRadius - fMargin)
                iNext = uTarget;
        }
        if (iNext < 0)
            return false;
        P = xNext;
        uPrevious = uCurrent;
        uCurrent = static_cast<unsigned short>(iNext);
        if (uCurrent == uTo)
            return true;
    }
    return false;
}

// Among the current waypoint and its direct neighbours, finds the one with the nearest centre that
// contains the position. On failure ruCurrent is not touched, and the callers then fall back on a
// full search.
bool Rulk_Project_Route_Manager::IsInCurrentOrNeighbouringWaypoint(const Orvan_Vector_3& xPosition,
                                                                   unsigned short& ruCurrent)
{
    const Orvan_AI_Navigation_Handler* pxHandler = GetCurrentNavHandler();
    const Orvan_AI_NavVertex* pxCurrent = pxHandler->GetWaypoint(ruCurrent);
    if (!pxCurrent)
        return false;
    int iBest = -1;
    float fBest = 1.0e30f;
    const float fOwn = (xPosition - pxCurrent->m_xPosition).LengthSquared();
    // The current waypoint sets the mark to beat only if it still contains the position; otherwise
    // any neighbour that does will win.
    if (fOwn < pxCurrent->m_fRadius * pxCurrent->m_fRadius)
    {
        iBest = ruCurrent;
        fBest = fOwn;
    }
    const u32 uConnections = pxCurrent->m_pxConnections ? pxCurrent->m_ucConnectionCount : 0;
    for (u32 c = 0; c < uConnections; ++c)
    {
        const u16 uTarget = pxCurrent->m_pxConnections[c].m_uTarget;
        const Orvan_AI_NavVertex* T = pxHandler->GetWaypoint(uTarget);
        if (!T)
            continue;
        const float fDistance = (xPosition - T->m_xPosition).LengthSquared();
        // Four units from its own centre and three from a neighbour of radius 3.5, the position
        // moves over: 9 is below both 16 and 12.25. A tie keeps the current waypoint, so an actor
        // on the border does not flip between two.
        if (fDistance < fBest && fDistance < T->m_fRadius * T->m_fRadius)
        {
            iBest = uTarget;
            fBest = fDistance;
        }
    }
    if (iBest < 0)
        return false;
    ruCurrent = static_cast<unsigned short>(iBest);
    return true;
}

// Tries the cheap local test first and searches the whole network only when the position has left
// the neighbourhood or ruCurrent names no waypoint. ruCurrent then takes whatever the search
// returns.
void Rulk_Project_Route_Manager::UpdateCurrentWaypoint(const Orvan_Vector_3& xPosition, unsigned short& ruCurrent)
{
    if (!IsInCurrentOrNeighbouringWaypoint(xPosition, ruCurrent))
        ruCurrent = GetCurrentNavHandler()->FindWaypointNearestTo(xPosition, Orvan_AI_Navigation_Handler::ANY_ZONE,
                                                                  false, true, true);
}

bool Rulk_Project_Route_Manager::CanStoreRespawnLocation(const Orvan_Vector_3& xPosition, unsigned short& ruCurrent)
{
    if (IsInCurrentOrNeighbouringWaypoint(xPosition, ruCurrent))
        return true;
    Orvan_AI_Navigation_Handler* pxHandler = GetCurrentNavHandler();
    ruCurrent = pxHandler->FindWaypointNearestTo(xPosition, Orvan_AI_Navigation_Handler::ANY_ZONE, false, false, true);
    // The nearest waypoint need not contain the position, so that is checked as well. ruCurrent
    // has been overwritten by now, even when the answer is false.
    return ruCurrent != Orvan_AI_Navigation_Handler::NO_WAYPOINT && pxHandler->IsPositionInWaypoint(xPosition, ruCurrent);
}

bool Rulk_Project_Route_Manager::AtTargetPosition(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xTarget,
                                                  float fRangeSq, bool bHorizontalOnly)
{
    const float dx = xPosition.x - xTarget.x;
    const float dz = xPosition.z - xTarget.z;
    if (!(dx * dx + dz * dz < fRangeSq))
        return false;
    return bHorizontalOnly || std::fabs(xPosition.y - xTarget.y) < AT_TARGET_HEIGHT;
}

// Works out the waypoint's blocked flag afresh from its connections, so it can clear the flag as
// well as set it. The connection flags must be up to date before the call.
void Rulk_Project_Route_Manager::MarkWaypointAsBlocked(unsigned short uWaypoint)
{
    Orvan_AI_Navigation_Handler* pxHandler = GetCurrentNavHandler();
    if (uWaypoint >= pxHandler->m_uWaypointCount || !pxHandler->m_pxWaypoints)
        return;
    Orvan_AI_NavVertex& rxVertex = pxHandler->m_pxWaypoints[uWaypoint];
    const u32 uConnections = rxVertex.m_pxConnections ? rxVertex.m_ucConnectionCount : 0;
    // Starts true, so a waypoint without connections ends up blocked.
    bool bAllBlocked = true;
    for (u32 c = 0; c < uConnections; ++c)
        if (!(rxVertex.m_pxConnections[c].m_uFlags & Orvan_AI_NavConnection::FLAG_BLOCKED))
            bAllBlocked = false;
    if (bAllBlocked)
        rxVertex.m_uWord |= Orvan_AI_NavVertex::FLAG_BLOCKED;
    else
        rxVertex.m_uWord &= static_cast<u16>(~Orvan_AI_NavVertex::FLAG_BLOCKED);
}

void Rulk_Project_Route_Manager::UpdateMobCentre()
{
    // Cleared first, so a missing player or an empty mob leaves the origin and not the centre of
    // an earlier update.
    s_xMobCentre = {0.0f, 0.0f, 0.0f};
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Rulk_Project_Actor* pxPlayer = rxWorld.FindPlayerForMetaGUID(2013);
    if (!pxPlayer)
        return;
    const Orvan_Vector_3 xPlayer = pxPlayer->GetPosition();
    float fCount = 0.0f;
    rxWorld.WalkMob([&](Rulk_Project_Actor* pxMember) {
        const Rulk_Project_Brain* pxBrain = pxMember->GetBrain();
        const Rulk_Behaviour* pxTop = pxBrain ? pxBrain->GetTopBehaviour() : nullptr;
        const Orvan_Vector_3 xMember = pxMember->GetPosition();
        // Only members now following and close enough to the player count, so stragglers do not
        // drag the centre away.
        if (pxTop && pxTop->GetType() == MOB_FOLLOW_TYPE && (xPlayer - xMember).LengthSquared() <= MOB_RANGE_SQ)
        {
            s_xMobCentre += xMember;
            fCount += 1.0f;
        }
        return true;
    });
    // A single member's sum already is its position, and with none the division by zero is
    // avoided. Members at x 2 and 6 give 4.
    if (fCount > 1.0f)
        s_xMobCentre = {s_xMobCentre.x / fCount, s_xMobCentre.y / fCount, s_xMobCentre.z / fCount};
}
