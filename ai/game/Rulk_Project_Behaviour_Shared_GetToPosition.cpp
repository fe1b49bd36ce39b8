/*
 * Plans and follows a route to a position or a followed entity, including jumps and ladders on the
 * way. SetRoute picks a direct walk or a graph search, TakeRoute copies the shared search buffer
 * into an owned route, and AddWeights and ReleaseRoute put crowding weights on its waypoints and
 * take them off again. PerFrameUpdate drives a state machine whose index points into that route,
 * while Update decides when to plan anew. Jumps and ladders are started by a message; steering and
 * the stuck check pause until they are over, signalled by the flag that also records that
 * avoidance is off.
 */
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <cmath>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using RM = Rulk_Project_Route_Manager;
using RT = Rulk_Project_Tactical_System;
using NH = Orvan_AI_Navigation_Handler;
using namespace Rulk_Project_Shared;

// Used as a squared range, so the NPC must come within about 0.55 units of a waypoint that
// precedes a sharp corner.
constexpr float SHARP_CORNER_REACH = 0.3f;
// Cosine of the turn: a change of direction above roughly 75 degrees counts as sharp.
constexpr float SHARP_CORNER_DOT = 0.25f;
// A landing spot taken: spots tried on rings round it, a quarter metre
// apart, out to this share of the landing waypoint's radius, eight to a
// ring; one counts when ground lies within this height of the landing's.
constexpr float LANDING_STEP = 0.25f;
// With a waypoint radius of 2 the rings run from 0.25 to 1.5, six rings and 48 spots; below a
// radius of a third there is no ring at all.
constexpr float LANDING_SHARE = 0.75f;
constexpr int LANDING_SPOTS = 8;
constexpr float LANDING_GROUND = 0.3f;
// Squared: the swept box may end up to about 0.55 units short of its goal.
constexpr float CLEAR_PATH_SQ = 0.3f;
constexpr float START_PROBE_HALF = 0.01f;
constexpr float START_PROBE_LIFT = 0.1f;
// Squared, about 0.32 units; it has to exceed the 0.1 by which the probe is lifted.
constexpr float START_PROBE_SQ = 0.1f;

const Orvan_AI_NavVertex* Waypoint(int iIndex)
{
    NH* pxHandler = NavHandlerWithWaypoints();
    return pxHandler ? pxHandler->GetWaypoint(iIndex) : nullptr;
}

// Looks only in the source's own list, so a link back from the other waypoint does not count. A
// null source has no links.
bool HasLink(const Orvan_AI_NavVertex* pxFrom, u16 uTo, u16 uLinkFlag)
{
    for (u32 i = 0; pxFrom && i < pxFrom->m_ucConnectionCount; ++i)
        if (pxFrom->m_pxConnections[i].m_uTarget == uTo && (pxFrom->m_pxConnections[i].m_uFlags & uLinkFlag))
            return true;
    return false;
}
} // namespace

Rulk_Project_Behaviour_Shared_GetToPosition::Rulk_Project_Behaviour_Shared_GetToPosition(Rulk_Project_Brain* pxBrain)
    : Rulk_Project_Behaviour(pxBrain, TYPE)
{
}

Rulk_Project_Behaviour_Shared_GetToPosition::~Rulk_Project_Behaviour_Shared_GetToPosition() { ReleaseRoute(); }

bool Rulk_Project_Behaviour_Shared_GetToPosition::HandleMessage(const Orvan_Message* pxMessage)
{
    // After a landing the route is planned again from where the NPC came down, toward the same
    // target.
    if (pxMessage->uType == Rulk_Project_Brain::MSG_LANDED)
    {
        RefreshRoute(m_xTargetPosition);
        return true;
    }
    if (pxMessage->uType != Rulk_GetToRequest::MSG)
        return false;
    Rulk_GetToRequest xRequest;
    if (!xRequest.Read(pxMessage))
        return true;
    m_xTargetPosition = xRequest.xPosition;
    // Stored as it comes and compared with squared distances, so a sender who wants a reach of two
    // units must send 4. The follow range works the same way.
    m_fReachRangeSq = xRequest.fReachRange;
    m_uTargetGuid = xRequest.uGUID;
    m_fFollowRangeSq = xRequest.fFollowRange;
    // Everything outside the six request bits stays, above all ROUTE_WEIGHTED and
    // ROUTE_AVOIDANCE_OFF: losing the first would leave weights on the waypoints, losing the
    // second would leave avoidance off.
    constexpr u32 KEPT = ~(ROUTE_STAND_ON_ARRIVAL | ROUTE_WALK | ROUTE_FOLLOW_GOAL | ROUTE_STRAFE | ROUTE_KEEP_PREVIOUS |
                           ROUTE_KEEP_AND_SPREAD);
    u32 uFlags = m_uRouteFlags & KEPT;
    const u32 f = xRequest.uFlags;
    uFlags |= (f & Rulk_GetToRequest::STAND_ON_ARRIVAL) ? ROUTE_STAND_ON_ARRIVAL : 0;
    uFlags |= (f & Rulk_GetToRequest::WALK) ? ROUTE_WALK : 0;
    uFlags |= (f & Rulk_GetToRequest::FOLLOW_GOAL) ? ROUTE_FOLLOW_GOAL : 0;
    uFlags |= (f & Rulk_GetToRequest::STRAFE) ? ROUTE_STRAFE : 0;
    uFlags |= (f & Rulk_GetToRequest::KEEP_PREVIOUS) ? ROUTE_KEEP_PREVIOUS : 0;
    uFlags |= (f & Rulk_GetToRequest::KEEP_AND_SPREAD) ? ROUTE_KEEP_AND_SPREAD : 0;
    m_uRouteFlags = uFlags;
    FindObjectPosition(m_uTargetGuid, m_xTargetEntityPosition);
    return true;
}

// A creator may have called SetRoute before linking the behaviour; that route is then used as it
// is.
bool Rulk_Project_Behaviour_Shared_GetToPosition::Activate() { return m_puRoute ? true : SetRoute(); }

void Rulk_Project_Behaviour_Shared_GetToPosition::Deactivate()
{
    ReleaseRoute();
    RestoreAvoidance();
}

// Turns avoidance on again only if this behaviour turned it off, so calling it at any time is
// harmless to a setting made elsewhere.
void Rulk_Project_Behaviour_Shared_GetToPosition::RestoreAvoidance()
{
    if (!(m_uRouteFlags & ROUTE_AVOIDANCE_OFF))
        return;
    m_uRouteFlags &= ~ROUTE_AVOIDANCE_OFF;
    if (RT* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->SetAvoidance(true);
}

// The flag does more than remember the change: while it is set, MoveAlongRoute returns before its
// stuck check and steering.
void Rulk_Project_Behaviour_Shared_GetToPosition::AvoidanceOff()
{
    m_uRouteFlags |= ROUTE_AVOIDANCE_OFF;
    if (RT* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->SetAvoidance(false);
}

// Takes the weights off while the array still names the waypoints, then frees it. The loop must
// cover the same entries as AddWeights, all but the last: indices 0 to 2 for a route of four, none
// for a route of one.
void Rulk_Project_Behaviour_Shared_GetToPosition::ReleaseRoute()
{
    if (m_puRoute)
    {
        if (m_uRouteFlags & ROUTE_WEIGHTED)
        {
            if (NH* pxHandler = NavHandlerWithWaypoints())
                for (int i = 0; i <= m_iRouteLength - 2; ++i)
                    pxHandler->RemoveWaypointWeight(m_puRoute[i], m_ucAddedWeight);
            m_uRouteFlags &= ~ROUTE_WEIGHTED;
        }
        RM::DeallocateMemory(m_puRoute);
        m_puRoute = nullptr;
    }
    m_iRouteLength = 0;
}

void Rulk_Project_Behaviour_Shared_GetToPosition::AddWeights()
{
    if (!RM::s_bEnableWaypointWeights)
        return;
    // The amount is remembered because the shared setting may differ by the time the weights are
    // removed; subtracting another value would leave a remainder on the waypoints.
    m_ucAddedWeight = static_cast<u8>(RM::s_uRouteWaypointWeightAddition);
    if (NH* pxHandler = NavHandlerWithWaypoints())
        for (int i = 0; i <= m_iRouteLength - 2; ++i)
            pxHandler->AddWaypointWeight(m_puRoute[i], m_ucAddedWeight);
    m_uRouteFlags |= ROUTE_WEIGHTED;
}

void Rulk_Project_Behaviour_Shared_GetToPosition::Steer(const Orvan_Vector_3& xPoint)
{
    m_xSteerPoint = xPoint;
    m_pxBrain->SetDestinationPoint(xPoint);
}

// Stops the NPC first, since a failed behaviour is no longer stepped by PerFrameUpdate. The route
// stays allocated until Deactivate or the destructor.
void Rulk_Project_Behaviour_Shared_GetToPosition::Fail()
{
    m_pxBrain->StandStill();
    SetFailed();
}

// Plans to a new target and, with ROUTE_KEEP_PREVIOUS, falls back to the old one when that fails.
// True means that one of the two gave a route. The old route is gone in either case.
bool Rulk_Project_Behaviour_Shared_GetToPosition::RefreshRoute(const Orvan_Vector_3& xTarget)
{
    m_fReplanTime = 0.0f;
    ReleaseRoute();
    const Orvan_Vector_3 xOld = m_xTargetPosition;
    // Callers may pass m_xTargetPosition itself, and SetRoute can shift that member, so xTarget
    // should not be read after planning.
    m_xTargetPosition = m_xTargetEntityPosition = xTarget;
    const auto Planned = [&] {
        m_fStateTime = 0.0f;
        m_uRouteFlags &= ~ROUTE_AVOIDANCE_OFF;
        return true;
    };
    if (SetRoute())
        return Planned();
    if (!(m_uRouteFlags & ROUTE_KEEP_PREVIOUS))
    {
        SetFailed();
        return false;
    }
    // Only the target goes back. The noted entity position stays at the new place, so Update does
    // not retry the failed plan until the entity has moved again.
    m_xTargetPosition = xOld;
    if (SetRoute())
        return Planned();
    Fail();
    return false;
}

// Replans for two reasons: the followed entity has left its noted place, or the NPC is moving away
// from its steering point.
void Rulk_Project_Behaviour_Shared_GetToPosition::Update(float fDt)
{
    if (!(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) || IsFinishedOrFailed() ||
        m_iRouteLength <= 0)
        return;
    // Counted before the move test, so time spent in a jump or on a ladder adds to it.
    m_fReplanTime += fDt;
    if (m_pxBrain->IsMoveInProgress())
        return;
    Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    if (!pxActor)
        return;
    const Orvan_Vector_3 P = pxActor->GetPosition();
    Orvan_Vector_3 xFollowed;
    if (FindObjectPosition(m_uTargetGuid, xFollowed))
    {
        NH* pxHandler = NavHandlerWithWaypoints();
        // The setting is compared with a squared distance. Replanning also waits until the NPC
        // stands in some waypoint.
        if ((xFollowed - m_xTargetEntityPosition).LengthSquared() >= RT::s_fRouteRefreshDistance && pxHandler &&
            pxHandler->IsPositionInWaypoint(P))
        {
            RefreshRoute(xFollowed);
            return;
        }
    }
    // A steering point at the origin means that none is set. As RefreshRoute zeroes the timer,
    // this check replans at most about once a second.
    if (m_fReplanTime > 1.0f && m_xSteerPoint.LengthSquared() >= 0.000001f)
    {
        Orvan_Vector_3 V = {0.0f, 0.0f, 0.0f};
        m_pxBrain->GetActorVelocity(V);
        // Below -0.5 the motion points more than 120 degrees away from the goal. A standing NPC
        // has a zero vector here, the product is 0 and nothing happens.
        if (Unit(V).Dot(Unit(m_xSteerPoint - P)) < -0.5f)
            RefreshRoute(m_xTargetPosition);
    }
}

// The common start of planning: drops the old route, resets the follower and finds the NPC's
// position and the waypoint nearest the target. The two outputs are to be used only when the
// result is not null.
Orvan_AI_Navigation_Handler* Rulk_Project_Behaviour_Shared_GetToPosition::BeginRoute(Orvan_Vector_3& rxFrom,
                                                                                      u16& ruTarget)
{
    Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    if (!RM::s_pxPreAllocatedRouteBuffer || !pxActor)
        return nullptr;
    ReleaseRoute();
    // An NPC replanning on the run keeps its stuck baseline; one that stands starts a new one.
    ResetRouteFollowingParameters(SpeedSq(*m_pxBrain) < 0.01f);
    m_uMoveState = STATE_CHOOSE;
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!pxHandler)
        return nullptr;
    rxFrom = pxActor->GetPosition();
    ruTarget = pxHandler->FindWaypointNearestTo(m_xTargetPosition, NH::ANY_ZONE, false, true, true);
    RM::UpdateCurrentWaypoint(rxFrom, m_uCurrentWaypoint);
    const Orvan_AI_NavVertex* pxCurrent = pxHandler->GetWaypoint(m_uCurrentWaypoint);
    // An NPC this far from its current waypoint cannot be given a sensible start.
    if (!pxCurrent || (pxCurrent->m_xPosition - rxFrom).LengthSquared() >= RT::s_fTooFarFromWaypointsSq)
        return nullptr;
    return pxHandler;
}

// Sweeps the NPC's box from A to B and accepts when it stops near enough to B. The sweep is lifted
// by half the box height, so the goal must be lifted equally, which is a smaller y: with a half
// height of 0.9 and B.y of 0 the goal lies at -0.9. Against 0.3, stopping 0.5 short passes (0.25)
// and 0.6 short does not (0.36).
bool Rulk_Project_Behaviour_Shared_GetToPosition::BoxReaches(const Rulk_Project_Actor& rxActor,
                                                             const Orvan_Vector_3& A, const Orvan_Vector_3& B,
                                                             float fReachSq, int iAlsoIgnore) const
{
    float fLift = 0.0f;
    Orvan_Vector_3 xEnd;
    if (!SweepBox(rxActor, A, B - A, nullptr, xEnd, true, &fLift, iAlsoIgnore))
        return false;
    const Orvan_Vector_3 xGoal = {B.x, B.y - fLift, B.z};
    return (xEnd - xGoal).LengthSquared() < fReachSq;
}

// Two cases. A target inside the NPC's current waypoint gives a route of one entry if the way is
// clear; otherwise the graph is searched between the nearest waypoints. The search may shift both
// the target and the start, and TakeRoute makes the result the behaviour's own.
bool Rulk_Project_Behaviour_Shared_GetToPosition::SetRoute()
{
    Orvan_Vector_3 P;
    u16 T = 0;
    NH* pxHandler = BeginRoute(P, T);
    if (!pxHandler)
        return false;
    u16* puBuffer = RM::s_pxPreAllocatedRouteBuffer;
    Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();

    // Direct case: a straight walk inside the waypoint the NPC stands in.
    // A followed entity stands at the target: its own body is no obstacle
    // on the way to it, or no one could close in on it.
    if (pxHandler->IsPositionInWaypoint(m_xTargetPosition, m_uCurrentWaypoint))
    {
        // A blocked line ends the planning here: no search follows, because start and target share
        // the waypoint.
        if (!BoxReaches(*pxActor, P, m_xTargetPosition, CLEAR_PATH_SQ, ObjectBodyHandle(m_uTargetGuid)))
            return false;
        m_iRouteIndex = 0;
        m_iRouteLength = 1;
        m_uTargetWaypoint = T;
        m_uStartWaypoint = pxHandler->FindWaypointNearestTo(P, NH::ANY_ZONE, false, true, true);
        int iCapacity = 0;
        m_puRoute = static_cast<u16*>(RM::AllocateMemory(1, iCapacity));
        if (!m_puRoute)
        {
            // Undone because Update takes a positive length as the sign of a route.
            m_iRouteLength = 0;
            return false;
        }
        m_puRoute[0] = T;
        // With a single entry the loop weights nothing; only the flag is set, and ReleaseRoute
        // clears it again.
        AddWeights();
        return true;
    }

    // Search case.
    const Orvan_AI_NavVertex* pxTarget = pxHandler->GetWaypoint(T);
    if (!pxTarget)
        return false;
    m_uTargetWaypoint = T;
    // A target outside all waypoints is pulled to half a unit within the rim of the nearest one:
    // with a radius of 3 and a target 10 units from the centre, it ends 2.5 units from the centre
    // on the same line.
    if (!pxHandler->IsPositionInWaypoint(m_xTargetPosition))
        m_xTargetPosition = pxTarget->m_xPosition +
                            Unit(m_xTargetPosition - pxTarget->m_xPosition) * (pxTarget->m_fRadius - 0.5f);
    // The height is taken from the waypoint, so a target above or below the floor does not spoil
    // the arrival test.
    m_xTargetPosition.y = pxTarget->m_xPosition.y;
    m_uStartWaypoint = pxHandler->FindWaypointNearestTo(P, NH::ANY_ZONE, false, true, true);
    m_iRouteIndex = 0;

    bool bMarked = false;
    const Orvan_AI_NavVertex* pxStart = pxHandler->GetWaypoint(m_uStartWaypoint);
    if (!pxStart)
        return false;
    // The search cannot start in a blocked waypoint, so it starts at the first linked neighbour
    // that is not blocked and whose centre a tiny probe reaches in a straight line. If there is
    // none, planning fails.
    if (pxStart->m_uWord & WAYPOINT_BLOCKED)
    {
        bool bTaken = false;
        const Orvan_Vector_3 xHalf = {START_PROBE_HALF, START_PROBE_HALF, START_PROBE_HALF};
        for (u32 i = 0; i < pxStart->m_ucConnectionCount && !bTaken; ++i)
        {
            // Tells TakeRoute that the search starts one waypoint further on.
            bMarked = true;
            m_uStartWaypoint = pxStart->m_pxConnections[i].m_uTarget;
            const Orvan_AI_NavVertex* pxCandidate = pxHandler->GetWaypoint(m_uStartWaypoint);
            if (!pxCandidate || (pxCandidate->m_uWord & WAYPOINT_BLOCKED))
                continue;
            Orvan_Vector_3 xEnd;
            // Lifted off the floor, but moved by the offset from P, so the probe runs parallel to
            // the line and ends 0.1 above the centre. That alone gives 0.01, well within the
            // limit.
            const Orvan_Vector_3 xFrom = {P.x, P.y - START_PROBE_LIFT, P.z};
            if (SweepBox(*pxActor, xFrom, pxCandidate->m_xPosition - P, &xHalf, xEnd) &&
                (xEnd - pxCandidate->m_xPosition).LengthSquared() < START_PROBE_SQ)
                bTaken = true;
        }
        if (!bTaken)
            return false;
    }

    u32 uPathFlags = 0;
    m_pxBrain->SetPathFindingFlags(uPathFlags);
    int iLength = 0;
    // Handed over in static state, as the callbacks know nothing of this behaviour. Code added
    // between here and the reset must not return early.
    RM::SetRouteDestination(m_uTargetWaypoint);
    if (m_uRouteFlags & ROUTE_GORGAN)
    {
        // False means that m_uStartWaypoint was moved to a neighbour, so the waypoint the NPC
        // stands at has to be put back in front.
        if (!CheckStartingWaypointForGorganLinks())
            bMarked = true;
        pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, m_uStartWaypoint, m_uTargetWaypoint,
                                   uPathFlags, &RM::GoalCostEstimateFunction,
                                   &Orvan_AI_Navigation_System::DefaultTraversalCostFunction,
                                   &RM::GoalAchievedFunction, &RM::GorganLinkFlagsTestFunction);
    }
    else if (m_uRouteFlags & ROUTE_FOLLOW_GOAL)
    {
        // Must be set before the search, whose goal test takes its range from the route manager
        // and may end the route short of the target waypoint.
        RM::SetFollowActorRequiredRangeSq(m_fFollowRangeSq);
        pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, m_uStartWaypoint, m_uTargetWaypoint,
                                   uPathFlags, &RM::GoalCostEstimateFunction,
                                   &Orvan_AI_Navigation_System::DefaultTraversalCostFunction,
                                   &RM::FollowActorGoalAchievedFunction, &RM::LinkFlagsTestFunction);
        // The walk then ends at the centre of the last waypoint found, not at the followed entity.
        if (iLength > 0)
            if (const Orvan_AI_NavVertex* pxLast = pxHandler->GetWaypoint(puBuffer[iLength - 1]))
                m_xTargetPosition = pxLast->m_xPosition;
    }
    else
        pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, m_uStartWaypoint, m_uTargetWaypoint,
                                   uPathFlags, &RM::GoalCostEstimateFunction,
                                   &Orvan_AI_Navigation_System::DefaultTraversalCostFunction,
                                   &RM::GoalAchievedFunction, &RM::LinkFlagsTestFunction);
    RM::ResetRouteDestination();
    // Pruning works on the shared buffer before the copy. Routes that keep and spread retain all
    // their waypoints.
    if (!(m_uRouteFlags & ROUTE_KEEP_AND_SPREAD))
        RM::RemoveRedundantWaypointsFromRoute(puBuffer, iLength);
    return TakeRoute(iLength, bMarked, P);
}

// Copies the buffer into an owned array, since the next search by anyone overwrites it. With
// bDetour the NPC's nearest waypoint is put in front first: a result of 7, 9 for an NPC at 4
// becomes 4, 7, 9.
bool Rulk_Project_Behaviour_Shared_GetToPosition::TakeRoute(int iLength, bool bDetour, const Orvan_Vector_3& xFrom)
{
    u16* puBuffer = RM::s_pxPreAllocatedRouteBuffer;
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!puBuffer || !pxHandler)
        return false;
    if (bDetour && iLength > 0)
    {
        // The buffer holds no more than the longest route.
        if (iLength >= RM::s_iLargestRouteLength)
            return false;
        // Source and destination overlap by all but one entry, so memcpy would not do.
        std::memmove(puBuffer + 1, puBuffer, sizeof(u16) * static_cast<size_t>(iLength));
        // Looked up afresh, because the detour has replaced m_uStartWaypoint with the neighbour.
        m_uStartWaypoint = pxHandler->FindWaypointNearestTo(xFrom, NH::ANY_ZONE, false, true, true);
        puBuffer[0] = m_uStartWaypoint;
        ++iLength;
    }
    if (iLength <= 0)
        return false;
    int iCapacity = 0;
    m_puRoute = static_cast<u16*>(RM::AllocateMemory(iLength, iCapacity));
    if (!m_puRoute)
        return false;
    std::memcpy(m_puRoute, puBuffer, sizeof(u16) * static_cast<size_t>(iLength));
    m_iRouteLength = iLength;
    AddWeights();
    return true;
}

// False means exactly one thing: the start was moved to a neighbour that has a usable link. True
// covers both a start that is usable itself and the case where nothing is, in which the behaviour
// has already been marked as failed.
bool Rulk_Project_Behaviour_Shared_GetToPosition::CheckStartingWaypointForGorganLinks()
{
    const Orvan_AI_NavVertex* S = Waypoint(m_uStartWaypoint);
    const auto AnyPasses = [](const Orvan_AI_NavVertex* W) {
        // A zero result of the test function is what lets a link pass.
        for (u32 i = 0; W && i < W->m_ucConnectionCount; ++i)
            if (!RM::GorganLinkFlagsTestFunction(W->m_pxConnections[i].m_uFlags, 0))
                return true;
        return false;
    };
    if (AnyPasses(S))
        return true;
    for (u32 j = 0; S && j < S->m_ucConnectionCount; ++j)
    {
        const u16 uTarget = S->m_pxConnections[j].m_uTarget;
        if (AnyPasses(Waypoint(uTarget)))
        {
            m_uStartWaypoint = uTarget;
            return false;
        }
    }
    SetFailed();
    return true;
}

// Goes back to STATE_NONE, which MoveAlongRoute treats as a failure, so SetRoute must set
// STATE_CHOOSE after it. The origin as steering point is the mark that Update reads as none.
void Rulk_Project_Behaviour_Shared_GetToPosition::ResetRouteFollowingParameters(bool bResetProgress)
{
    m_uMoveState = STATE_NONE;
    Steer({0.0f, 0.0f, 0.0f});
    m_iRouteIndex = 0;
    m_fStuckTime = 0.0f;
    if (bResetProgress)
    {
        if (const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor())
            m_xLastPosition = pxActor->GetPosition();
        // So large that the next stuck check always sees a change.
        m_fLastDistance = 1.0e30f;
    }
}

// A distance, not a count: from the NPC through every centre but the last, then to the target.
// With the NPC at (0, 0), a first centre at (3, 0) and the target at (3, 4) it is 3 + 4 = 7; if
// the NPC already stands in that first waypoint, its centre is skipped and the result is 5.
// Returns 0 without a route.
float Rulk_Project_Behaviour_Shared_GetToPosition::GetRouteLength() const
{
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!m_puRoute || m_iRouteLength <= 0 || !pxHandler || !pxActor)
        return 0.0f;
    Orvan_Vector_3 xPrevious = pxActor->GetPosition();
    float fLength = 0.0f;
    for (int i = 0; i <= m_iRouteLength - 2; ++i)
    {
        if (i == 0 && pxHandler->IsPositionInWaypoint(xPrevious, m_puRoute[0]))
            continue;
        const Orvan_AI_NavVertex* W = pxHandler->GetWaypoint(m_puRoute[i]);
        if (!W)
            continue;
        fLength += (W->m_xPosition - xPrevious).Length();
        xPrevious = W->m_xPosition;
    }
    return fLength + (m_xTargetPosition - xPrevious).Length();
}

// Moving along the route.

void Rulk_Project_Behaviour_Shared_GetToPosition::PerFrameUpdate(float fDt)
{
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    // Blocking pauses the walk without ending it; the timers in MoveAlongRoute pause too.
    if (!(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) || (pxActor && pxActor->IsBlocking()) ||
        IsFinishedOrFailed())
        return;
    MoveAlongRoute(fDt);
}

// pUser is the behaviour that started the collection. If several ladder attractors are reported,
// the last one stays.
void Rulk_Project_Behaviour_Shared_GetToPosition::_LadderAttractor_Callback(void* pUser,
                                                                           const Orvan_Attractor_Compiled* pxAttractor)
{
    if (pxAttractor && pxAttractor->m_uType == LADDER_HASH)
        static_cast<Rulk_Project_Behaviour_Shared_GetToPosition*>(pUser)->m_iLadderAttractorID =
            static_cast<i32>(pxAttractor->m_uID);
}

// Builds one of two layouts: 36 bytes with the landing point as floats at 24, 28 and 32, or 44
// bytes with the attractor at 40. The move is at 4 and a flag word at 8; zeroing the rest first
// keeps stale memory out of the message. Values are big-endian.
bool Rulk_Project_Behaviour_Shared_GetToPosition::SendMoveStart(u32 uMove, u32 uWord2, const Orvan_Vector_3* pxLanding,
                                                                int iAttractor) const
{
    const u32 uSize = pxLanding ? 36 : 44;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_MOVE_START, uSize, 0, nullptr);
    if (!pxMessage)
        return false;
    u8* p = pxMessage->GetData();
    std::memset(p, 0, uSize);
    Orvan_BE_WriteU32(p + 4, uMove);
    Orvan_BE_WriteU32(p + 8, uWord2);
    if (pxLanding)
    {
        Orvan_BE_WriteF32(p + 24, pxLanding->x);
        Orvan_BE_WriteF32(p + 28, pxLanding->y);
        Orvan_BE_WriteF32(p + 32, pxLanding->z);
    }
    else
        Orvan_BE_WriteI32(p + 40, iAttractor);
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = m_pxBrain->GetOwnerGUID();
    pxMessage->UseGuaranteedDelivery();
    return Orvan_Network::Send(pxMessage, true, true);
}

// Chooses how to end the walk: straight to the target, or first to another point in the last
// waypoint (STATE_LAST_POINT) and from there to the target.
void Rulk_Project_Behaviour_Shared_GetToPosition::EnteredFinalWaypoint()
{
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    const Orvan_AI_NavVertex* W = m_iRouteLength > 0 ? Waypoint(m_puRoute[m_iRouteLength - 1]) : nullptr;
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!pxActor || !W || !pxHandler)
        return;
    const bool bTargetInside = pxHandler->IsPositionInWaypoint(m_xTargetPosition, m_puRoute[m_iRouteLength - 1]);
    // The two low random bits are non-zero three times in four, so a quarter of the spreading NPCs
    // still go straight to a target inside.
    const bool bSpread =
        (m_uRouteFlags & ROUTE_KEEP_AND_SPREAD) && ((Orvan_Random::s_xSharedGenerator.GetRandom31() & 3u) != 0);
    if (!bSpread && bTargetInside)
    {
        Steer(m_xTargetPosition);
        m_uMoveState = STATE_FINAL;
        m_fStateTime = 0.0f;
        return;
    }
    if ((m_uRouteFlags & ROUTE_KEEP_AND_SPREAD) && RM::s_bEnableWaypointWeights)
    {
        const Orvan_Vector_3 P = pxActor->GetPosition();
        const Orvan_Vector_3 xBase = bTargetInside ? m_xTargetPosition : W->m_xPosition;
        // The sideways share of the radius, from 0.5 up to 0.9: with a radius of 2 and a share of
        // 0.7 the two candidates lie 1.4 units to either side of the base, across the line of
        // approach. The nearer one is taken.
        const float s = 0.5f + 0.4f * Unit01();
        const Orvan_Vector_3 U = Unit(xBase - P);
        const Orvan_Vector_3 a = xBase + U.Cross({0.0f, -1.0f, 0.0f}) * (s * W->m_fRadius);
        const Orvan_Vector_3 b = xBase + U.Cross({0.0f, 1.0f, 0.0f}) * (s * W->m_fRadius);
        Steer((b - P).LengthSquared() < (a - P).LengthSquared() ? b : a);
    }
    else
        Steer(W->m_xPosition);
    m_uMoveState = STATE_LAST_POINT;
    m_fStateTime = 0.0f;
}

// One frame of following, in a fixed order: entering the last waypoint, then a jump or ladder
// directly ahead, then the current state, then stuck check and steering. The first two may replace
// the state before the switch sees it.
void Rulk_Project_Behaviour_Shared_GetToPosition::MoveAlongRoute(float fDt)
{
    Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    if (!pxActor)
        return;
    const Orvan_Vector_3 P = pxActor->GetPosition();
    if (m_iRouteLength <= 0 || !m_puRoute)
    {
        m_pxBrain->StandStill();
        ResetRouteFollowingParameters(true);
        SetFailed();
        return;
    }
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!pxHandler)
        return Fail();
    RM::UpdateCurrentWaypoint(P, m_uCurrentWaypoint);
    if (m_uMoveState != STATE_FINAL && m_uMoveState != STATE_LAST_POINT && m_uMoveState != STATE_ARRIVED &&
        pxHandler->IsPositionInWaypoint(P, m_puRoute[m_iRouteLength - 1]))
        EnteredFinalWaypoint();
    // Only when a next waypoint exists; both entries are read below.
    if (m_iRouteIndex <= m_iRouteLength - 2)
    {
        const u16 uA = m_puRoute[m_iRouteIndex];
        const u16 uB = m_puRoute[m_iRouteIndex + 1];
        const Orvan_AI_NavVertex* A = pxHandler->GetWaypoint(uA);
        const Orvan_AI_NavVertex* B = pxHandler->GetWaypoint(uB);
        // A jump or ladder needs all three signs: the flag on both waypoints and on the link from
        // A to B.
        const auto Ahead = [&](u16 uWaypointFlag, u16 uLinkFlag) {
            return A && B && (A->m_uWord & uWaypointFlag) && (B->m_uWord & uWaypointFlag) && HasLink(A, uB, uLinkFlag);
        };
        // The excluded states are those of a jump already under way; without them the approach
        // would start again every frame.
        if (m_uMoveState != STATE_JUMP_WAIT && m_uMoveState != STATE_JUMP_MOVE && m_uMoveState != STATE_TO_JUMP &&
            Ahead(WAYPOINT_JUMP, LINK_JUMP))
        {
            Steer(A->m_xPosition);
            m_uMoveState = STATE_TO_JUMP;
            m_fStateTime = 0.0f;
        }
        if (m_uMoveState != STATE_TO_LADDER && m_uMoveState != STATE_AT_LADDER && m_uMoveState != STATE_LADDER_MOVE &&
            Ahead(WAYPOINT_LADDER, LINK_LADDER))
        {
            Steer(A->m_xPosition);
            m_uMoveState = STATE_TO_LADDER;
            m_fStateTime = 0.0f;
        }
    }
    m_fStateTime += fDt;
    bool bTurnInPlace = false;
    bool bLadderApproach = false;
    const auto Current = [&]() { return pxHandler->GetWaypoint(m_puRoute[m_iRouteIndex]); };
    const auto IgnoresHeight = [&]() {
        const Orvan_AI_NavVertex* A = Current();
        return A && (A->m_uWord & WAYPOINT_IGNORE_HEIGHT);
    };
    const auto Arrived = [&](float fRangeSq, bool bHorizontal) {
        return RM::AtTargetPosition(P, m_xSteerPoint, fRangeSq, bHorizontal);
    };
    // For the two closing states: when arrival takes too long, the NPC stands for one frame while
    // it turns to its point, and the time starts again.
    const auto WaitRule = [&]() {
        if (m_fStateTime > RT::s_fUnableToMoveDuration)
        {
            bTurnInPlace = true;
            m_fStateTime = 0.0f;
        }
    };
    switch (m_uMoveState)
    {
    case STATE_CHOOSE:
    {
        const Orvan_AI_NavVertex* A = Current();
        if (!A)
            return Fail();
        // The index goes in by reference and may already move on to the next waypoint.
        Steer(NextRouteSteerPoint(*pxHandler, P, *A, m_puRoute, m_iRouteLength, m_iRouteIndex));
        m_uMoveState = STATE_WALK;
        m_fStateTime = 0.0f;
        break;
    }
    case STATE_WALK:
    {
        const float fRange = (m_uRouteFlags & ROUTE_SHARP_CORNER) ? SHARP_CORNER_REACH : m_fReachRangeSq;
        // A jump that a blow took away (no move runs and the NPC stands
        // outside its landing waypoint) is taken again from its take-off
        // point; without steering it would stand there for ever.
        if ((m_uRouteFlags & ROUTE_AVOIDANCE_OFF) && !m_pxBrain->IsMoveInProgress() && m_iRouteIndex > 0 &&
            !pxHandler->IsPositionInWaypoint(P, m_puRoute[m_iRouteIndex]))
        {
            const Orvan_AI_NavVertex* T = pxHandler->GetWaypoint(m_puRoute[m_iRouteIndex - 1]);
            const Orvan_AI_NavVertex* L = Current();
            if (T && L && (T->m_uWord & WAYPOINT_JUMP) && (L->m_uWord & WAYPOINT_JUMP) &&
                HasLink(T, m_puRoute[m_iRouteIndex], LINK_JUMP))
            {
                --m_iRouteIndex;
                RestoreAvoidance();
                Steer(T->m_xPosition);
                m_uMoveState = STATE_TO_JUMP;
                m_fStateTime = 0.0f;
                break;
            }
        }
        if (!Arrived(fRange, IgnoresHeight()))
            break;
        // The first arrival after a jump or ladder ends that passage, so normal avoidance and
        // steering resume here.
        RestoreAvoidance();
        // The tighter reach holds for one waypoint and is decided anew below.
        m_uRouteFlags &= ~ROUTE_SHARP_CORNER;
        if (m_iRouteIndex >= m_iRouteLength - 1)
        {
            EnteredFinalWaypoint();
            break;
        }
        ++m_iRouteIndex;
        const Orvan_AI_NavVertex* N = Current();
        if (!N)
            return Fail();
        Steer(N->m_xPosition);
        // Looks one waypoint beyond the new one: walking along (1, 0) and then (0, 1) gives 0 and
        // sets the flag; a bend of 45 degrees gives about 0.7 and does not.
        if (m_iRouteIndex + 1 < m_iRouteLength)
            if (const Orvan_AI_NavVertex* F = pxHandler->GetWaypoint(m_puRoute[m_iRouteIndex + 1]))
                if (Unit(m_xSteerPoint - P).Dot(Unit(F->m_xPosition - m_xSteerPoint)) < SHARP_CORNER_DOT)
                    m_uRouteFlags |= ROUTE_SHARP_CORNER;
        break;
    }
    case STATE_FINAL:
        if (Arrived(m_fReachRangeSq, IgnoresHeight()))
        {
            if (m_uRouteFlags & ROUTE_STAND_ON_ARRIVAL)
                m_pxBrain->StandStill();
            // Puts the steering point at the origin, so the return must follow before any steering
            // is done.
            ResetRouteFollowingParameters(true);
            SetFinished();
            return;
        }
        WaitRule();
        break;
    case STATE_LAST_POINT:
        if (Arrived(m_fReachRangeSq, IgnoresHeight()))
        {
            Steer(m_xTargetPosition);
            m_uMoveState = STATE_FINAL;
            m_fStateTime = 0.0f;
        }
        else
            WaitRule();
        break;
    case STATE_ARRIVED:
        return;
    // Stands at the take-off point until the landing waypoint has room, trying again after each
    // delay. The index still names the take-off waypoint here.
    case STATE_JUMP_WAIT:
    {
        const Orvan_AI_NavVertex* B =
            m_iRouteIndex + 1 < m_iRouteLength ? pxHandler->GetWaypoint(m_puRoute[m_iRouteIndex + 1]) : nullptr;
        m_pxBrain->StandStill();
        m_fJumpDelay -= fDt;
        if (m_fJumpDelay > 0.0f)
            break;
        if (!B)
            return Fail();
        const Orvan_Physics_Object* pxBody = pxActor->GetBody().GetPhysicsObject();
        const Orvan_Collision_Object* pxShape = m_pxBrain->GetCollisionObject();
        // Tests a little above the spot, as a smaller y is higher, and passes the NPC's own handle
        // along. Without a body or shape nothing fits, and the NPC goes on waiting.
        const auto Fits = [&](const Orvan_Vector_3& xAt) {
            return pxBody && pxShape &&
                   Orvan_Physics_System::CanPlaceObjectAt({xAt.x, xAt.y - 0.2f, xAt.z}, *pxShape,
                                                          pxBody->GetFlagsOfPolysToIgnore(), pxBody->GetHandle(),
                                                          0xFFFF, true, true);
        };
        // Its centre, else, when someone stands there (it may be the one
        // the NPC goes for, who will not leave), the nearest free spot round
        // it with ground under it, the one nearest the take-off point of a
        // ring.
        Orvan_Vector_3 xLanding = B->m_xPosition;
        bool bFits = Fits(xLanding);
        const Orvan_AI_NavVertex* T = Current();
        const auto Grounded = [&](const Orvan_Vector_3& xAt) {
            // The ray starts one unit above the spot and looks 1.3 down, so a value of 1.0 is
            // ground at the landing's height; 0.7 is ground 0.3 higher and still counts, while 1.3
            // does not.
            Orvan_LOS_InputData xRay;
            xRay.Initialise({xAt.x, xAt.y - 1.0f, xAt.z}, {0.0f, 1.0f, 0.0f}, m_pxBrain->GetOwnerGUID(),
                            1.0f + LANDING_GROUND);
            const float fGround = Rulk_Project_World::Get().TestAgainstEnvironmentAndStatics(&xRay)->m_fFraction;
            return fGround >= 1.0f - LANDING_GROUND && fGround < 1.0f + LANDING_GROUND;
        };
        // Rings grow outward and the loop ends after the first one with a usable spot, so a closer
        // ring beats a spot nearer the take-off point.
        for (float r = LANDING_STEP; !bFits && T && r <= LANDING_SHARE * B->m_fRadius; r += LANDING_STEP)
        {
            float fNearest = 1.0e30f;
            for (int k = 0; k < LANDING_SPOTS; ++k)
            {
                // Steps of 45 degrees; k = 2 gives an offset of r along x.
                const float a = 6.2831853f * static_cast<float>(k) / LANDING_SPOTS;
                const Orvan_Vector_3 xSpot = B->m_xPosition + Orvan_Vector_3(std::sin(a), 0.0f, std::cos(a)) * r;
                const float fToTakeOff = FlatDistanceSq(xSpot, T->m_xPosition);
                // The cheap distance test comes first, so placement and ray are tried only for
                // spots that would improve the choice.
                if (fToTakeOff < fNearest && Fits(xSpot) && Grounded(xSpot))
                {
                    fNearest = fToTakeOff;
                    xLanding = xSpot;
                    bFits = true;
                }
            }
        }
        if (!bFits)
        {
            // Between 0.2 and 0.5, at random, so that NPCs waiting for the same landing do not all
            // try in the same frame.
            m_fJumpDelay = 0.2f + 0.3f * Unit01();
            break;
        }
        // Now names the landing waypoint. STATE_WALK relies on this: it finds the take-off
        // waypoint at the index before when a jump has to be repeated.
        ++m_iRouteIndex;
        const u32 uWord2 = 0x80000000u | ((B->m_uWord & WAYPOINT_LANDING_FLAG) ? 0x40000000u : 0u);
        SendMoveStart(MOVE_NPC_JUMP, uWord2, &xLanding, -1);
        m_uMoveState = STATE_JUMP_MOVE;
        m_fStateTime = 0.0f;
        Steer(xLanding);
        break;
    }
    case STATE_JUMP_MOVE:
    case STATE_LADDER_MOVE:
        // Waits until the requested move is seen to run, and only then lets STATE_WALK judge the
        // arrival.
        if (m_pxBrain->IsMoveInProgress())
        {
            m_uMoveState = STATE_WALK;
            m_fStateTime = 0.0f;
        }
        else
            m_pxBrain->StandStill();
        break;
    case STATE_TO_JUMP:
        if (Arrived(RT::s_fJumpPositionThreshold, IgnoresHeight()))
        {
            m_uMoveState = STATE_JUMP_WAIT;
            m_fStateTime = 0.0f;
            m_pxBrain->StandStill();
            AvoidanceOff();
        }
        break;
    case STATE_TO_LADDER:
        bLadderApproach = true;
        // Height always counts here, unlike in the other arrivals, where the waypoint decides.
        if (Arrived(RT::s_fLadderPositionThreshold, false))
        {
            m_uMoveState = STATE_AT_LADDER;
            m_fStateTime = 0.0f;
            m_pxBrain->StandStill();
            AvoidanceOff();
        }
        break;
    case STATE_AT_LADDER:
    {
        const Orvan_Physics_Object* pxBody = pxActor->GetBody().GetPhysicsObject();
        // The callback has filled in the attractor by the time this returns, as the next line
        // depends on it; -1 means that no ladder was near.
        if (pxBody && Orvan_Attractor_System::s_pxInstance)
            Orvan_Attractor_System::s_pxInstance->CollectAttractors(pxBody->GetBoundingBox(), &_LadderAttractor_Callback,
                                                                    this);
        if (m_iLadderAttractorID == -1)
            return Fail();
        ++m_iRouteIndex;
        m_pxBrain->StandStill();
        SendMoveStart(MOVE_NPC_LADDER, 0x80000000u, nullptr, m_iLadderAttractorID);
        // Cleared so that the next ladder cannot reuse this one.
        m_iLadderAttractorID = -1;
        m_uMoveState = STATE_LADDER_MOVE;
        m_fStateTime = 0.0f;
        const Orvan_AI_NavVertex* N = m_iRouteIndex < m_iRouteLength ? Current() : nullptr;
        if (!N)
            return Fail();
        Steer(N->m_xPosition);
        break;
    }
    default:
        return Fail();
    }

    // Steering.
    if (m_pxBrain->IsMoveInProgress() || (m_uRouteFlags & ROUTE_AVOIDANCE_OFF))
        return;
    m_fStuckTime += fDt;
    if (m_fStuckTime > RT::s_fUnableToMoveDuration)
    {
        m_fStuckTime = 0.0f;
        const float d = (m_xSteerPoint - P).Length();
        // Both signs are needed over one interval: the distance to the point changed by less than
        // 1 and the NPC moved less than 2 units. A walk round an obstacle that covers 3 units
        // passes even if it gets no closer.
        if (std::fabs(d - m_fLastDistance) < 1.0f && (P - m_xLastPosition).LengthSquared() < 4.0f)
        {
            m_pxBrain->StandStill();
            ResetRouteFollowingParameters(true);
            SetFailed();
            return;
        }
        m_xLastPosition = P;
        m_fLastDistance = d;
    }
    const Orvan_Vector_3 D = FlatDirection(m_xSteerPoint - P);
    const Orvan_Vector_3 F = FlatForward(*pxActor);
    if (m_uRouteFlags & ROUTE_STRAFE)
    {
        m_pxBrain->SetStrafeControl(true, D);
        // A strafing NPC need not face its way, so the wait rule's turn is dropped.
        bTurnInPlace = false;
    }
    else if ((m_uRouteFlags & ROUTE_GORGAN) && F.Dot(D) < 0.5f)
    {
        m_pxBrain->SetDestinationPoint(m_xSteerPoint);
        SetFailed();
        return;
    }
    else
    {
        if (RT* pxTactical = m_pxBrain->GetTacticalSystem())
            pxTactical->RotateToDirection(D, fDt, 1.0f);
        // Turns on the spot when it stands more than about 18 degrees off its way, or at any speed
        // when it faces nearly backward, beyond about 154 degrees.
        if (!bTurnInPlace)
            bTurnInPlace = (F.Dot(D) < 0.95f && SpeedSq(*m_pxBrain) < 0.01f) || F.Dot(D) < -0.9f;
    }
    if (bTurnInPlace)
    {
        m_pxBrain->StandStill();
        return;
    }
    // The third style comes before walking; a ladder approach walks even when running was asked
    // for.
    if (m_uRouteFlags & ROUTE_THIRD_STYLE)
        SetMovementStyle(*m_pxBrain, Style::THIRD);
    else if ((m_uRouteFlags & ROUTE_WALK) || bLadderApproach)
        SetMovementStyle(*m_pxBrain, Style::WALK);
    else
        SetMovementStyle(*m_pxBrain, Style::RUN);
}
