/*
 * Walks an NPC away from a threat and, separately, sends one to a guard zone's next point. For the
 * escape, a request message supplies threat, distance and style, SetRoute searches the waypoint
 * graph in a shared static buffer and keeps its own copy of the result, and PerFrameUpdate follows
 * that copy while Update replans when the tracked entity has moved. The follower's states are 1
 * choose a first steering point, 2 walk the waypoints, 3 go to the final point, 4 go to the last
 * centre first. The guard walk reserves a point, leaves the walking to a child behaviour and
 * copies its outcome.
 */
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

#include <cmath>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using RM = Rulk_Project_Route_Manager;
using RT = Rulk_Project_Tactical_System;
using NH = Orvan_AI_Navigation_Handler;
using namespace Rulk_Project_Shared;
// A squared distance, so the reach it stands for is one unit as well.
constexpr float ARRIVAL_SQ = 1.0f;
constexpr u16 WAYPOINT_IGNORE_HEIGHT = 0x80;
} // namespace

// Getting away.

bool Rulk_Project_Behaviour_Shared_GetAwayFromPosition::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != Rulk_GetToRequest::MSG)
        return false;
    Rulk_GetToRequest xRequest;
    // A payload too short still counts as handled, but threat, range and flags keep their old
    // values.
    if (!xRequest.Read(pxMessage))
        return true;
    m_xThreatPosition = xRequest.xPosition;
    m_fRequiredRange = xRequest.fReachRange;
    m_uTargetGuid = xRequest.uGUID;
    // Clearing first keeps a second request from inheriting these three bits. AWAY_THIRD_STYLE is
    // not in the mask and survives, because it comes from AddAwayFlags and not from the message.
    m_uAwayFlags &= ~(AWAY_STAND_ON_ARRIVAL | AWAY_WALK | AWAY_STRAFE);
    m_uAwayFlags |= xRequest.uFlags & (AWAY_STAND_ON_ARRIVAL | AWAY_WALK);
    // Strafing cannot be copied by mask like the two bits above: its request bit 0x10000000 is
    // AWAY_THIRD_STYLE in this layout, so it is translated to 0x20000000.
    if (xRequest.uFlags & Rulk_GetToRequest::STRAFE)
        m_uAwayFlags |= AWAY_STRAFE;
    // The baseline from which Update measures how far the entity has moved.
    FindObjectPosition(m_uTargetGuid, m_xTargetEntityPosition);
    return true;
}

// Clears pointer and length after freeing, so that arrival, Deactivate and the destructor can each
// call it and the array is freed once.
void Rulk_Project_Behaviour_Shared_GetAwayFromPosition::ReleaseRoute()
{
    if (m_puRoute)
        RM::DeallocateMemory(m_puRoute);
    m_puRoute = nullptr;
    m_iRouteLength = 0;
}

void Rulk_Project_Behaviour_Shared_GetAwayFromPosition::Steer(const Orvan_Vector_3& xPoint)
{
    m_xSteerPoint = xPoint;
    m_pxBrain->SetDestinationPoint(xPoint);
}

// Leaves state 0, from which walking does not start until SetRoute has put 1 there. The huge last
// distance makes the next stuck check see a large change, so the first interval after a reset
// cannot count as stuck.
void Rulk_Project_Behaviour_Shared_GetAwayFromPosition::ResetFollowing(const Orvan_Vector_3& P)
{
    m_uMoveState = 0;
    Steer({0.0f, 0.0f, 0.0f});
    m_iRouteIndex = 0;
    m_fStuckTime = 0.0f;
    m_xLastPosition = P;
    m_fLastDistance = 1.0e30f;
}

// Searches without a target waypoint: the route ends wherever the route manager's away-from-threat
// goal test is met, and that waypoint's centre becomes the final point. False leaves the caller to
// stop or fail the behaviour.
bool Rulk_Project_Behaviour_Shared_GetAwayFromPosition::SetRoute()
{
    u16* puBuffer = RM::s_pxPreAllocatedRouteBuffer;
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!puBuffer || !pxActor || !pxHandler)
        return false;
    const Orvan_Vector_3 P = pxActor->GetPosition();
    RM::UpdateCurrentWaypoint(P, m_uCurrentWaypoint);
    const Orvan_AI_NavVertex* pxCurrent = pxHandler->GetWaypoint(m_uCurrentWaypoint);
    // Both sides are squared. An NPC at or beyond the limit from its current waypoint gets no
    // route, as the search would start from a place it is not near.
    if (!pxCurrent || (pxCurrent->m_xPosition - P).LengthSquared() >= RT::s_fTooFarFromWaypointsSq)
        return false;
    m_uMoveState = 0;
    Steer({0.0f, 0.0f, 0.0f});
    m_iRouteIndex = 0;
    m_iRouteLength = 0;
    m_fStuckTime = 0.0f;
    // Below a speed of 0.1 the stuck baseline starts afresh; an NPC replanning on the run keeps
    // its earlier one.
    if (SpeedSq(*m_pxBrain) < 0.01f)
    {
        m_xLastPosition = P;
        m_fLastDistance = 1.0e30f;
    }
    m_uMoveState = 1;
    const u32 uCaps = m_pxBrain->GetCapabilityFlags();
    u32 uPathFlags = 0;
    if (uCaps & Rulk_Project_Brain::CAP_ROUTE_FLAG_1)
        uPathFlags |= Rulk_Project_Brain::PATH_LINKS_2;
    if (uCaps & Rulk_Project_Brain::CAP_ROUTE_FLAG_2)
        uPathFlags |= Rulk_Project_Brain::PATH_LINKS_4;
    // The search callbacks get no pointer to this behaviour, so threat, range and NPC position
    // travel through the route manager's static state. Both are reset right after the search so
    // that no later one sees them.
    RM::SetThreatPositionAndRequiredRange(m_xThreatPosition, m_fRequiredRange);
    RM::SetAIPosition(P);
    int iLength = 0;
    pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, m_uCurrentWaypoint, uPathFlags,
                               &RM::AwayFromThreatGoalCostEstimate, &RM::AwayFromTraversalCostFunction,
                               &RM::AwayFromThreatGoalAchievedFunction, &RM::LinkFlagsTestFunction);
    RM::ResetThreatPositionAndRequiredRange();
    RM::ResetAIPosition();
    RM::RemoveRedundantWaypointsFromRoute(puBuffer, iLength);
    if (iLength <= 0)
    {
        m_xFinalPoint = P;
        return false;
    }
    const Orvan_AI_NavVertex* pxLast = pxHandler->GetWaypoint(puBuffer[iLength - 1]);
    // A single waypoint whose centre is already in reach would give no movement, so it is reported
    // as no route and not as an instant arrival.
    if (!pxLast || (iLength == 1 && RM::AtTargetPosition(P, pxLast->m_xPosition, ARRIVAL_SQ, false)))
        return false;
    // This also zeroes the length, which is why the new length is stored only after the copy. The
    // copy itself is needed because the buffer is shared by every search.
    ReleaseRoute();
    int iCapacity = 0;
    m_puRoute = static_cast<u16*>(RM::AllocateMemory(iLength, iCapacity));
    if (!m_puRoute)
        return false;
    std::memcpy(m_puRoute, puBuffer, sizeof(u16) * static_cast<size_t>(iLength));
    m_iRouteLength = iLength;
    m_xFinalPoint = pxLast->m_xPosition;
    return true;
}

// Replans once the entity has moved far enough from its last noted place. The drift is squared
// before the comparison, so a refresh setting of 4 means two units.
void Rulk_Project_Behaviour_Shared_GetAwayFromPosition::Update(float)
{
    if (!(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) || IsFinishedOrFailed() || !m_puRoute ||
        m_pxBrain->IsMoveInProgress())
        return;
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    NH* pxHandler = NavHandlerWithWaypoints();
    Orvan_Vector_3 xThreat;
    if (!pxActor || !pxHandler || !FindObjectPosition(m_uTargetGuid, xThreat) ||
        (xThreat - m_xTargetEntityPosition).LengthSquared() < RT::s_fRouteRefreshDistance ||
        !pxHandler->IsPositionInWaypoint(pxActor->GetPosition()))
        return;
    ReleaseRoute();
    // Set before SetRoute, which reads the threat position; from here on the entity's own position
    // replaces the one given in the request.
    m_xThreatPosition = m_xTargetEntityPosition = xThreat;
    if (!SetRoute())
    {
        m_pxBrain->StandStill();
        SetFailed();
    }
}

void Rulk_Project_Behaviour_Shared_GetAwayFromPosition::PerFrameUpdate(float fDt)
{
    if ((m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) && !IsFinishedOrFailed())
        MoveAlongRoute(fDt);
}

// One frame of following: settle the state, run the stuck check, then turn and choose the movement
// style. A return from the state part skips the rest.
void Rulk_Project_Behaviour_Shared_GetAwayFromPosition::MoveAlongRoute(float fDt)
{
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    if (!pxActor)
        return;
    const Orvan_Vector_3 P = pxActor->GetPosition();
    const auto Stop = [&]() {
        m_pxBrain->StandStill();
        ResetFollowing(P);
        ReleaseRoute();
    };
    if (!m_puRoute || m_iRouteLength <= 0)
    {
        Stop();
        SetFailed();
        return;
    }
    NH* pxHandler = NavHandlerWithWaypoints();
    if (!pxHandler)
    {
        m_pxBrain->StandStill();
        SetFailed();
        return;
    }
    RM::UpdateCurrentWaypoint(P, m_uCurrentWaypoint);
    const u16 uLast = m_puRoute[m_iRouteLength - 1];
    const Orvan_AI_NavVertex* W = pxHandler->GetWaypoint(uLast);
    // Reaching the last waypoint early cuts the remaining route short, wherever the index stands.
    // States 3 to 5 are left out so that the choice is not made again each frame.
    if (m_uMoveState != 3 && m_uMoveState != 4 && m_uMoveState != 5 && W && pxHandler->IsPositionInWaypoint(P, uLast))
    {
        const bool bInside = pxHandler->IsPositionInWaypoint(m_xFinalPoint, uLast);
        Steer(bInside ? m_xFinalPoint : W->m_xPosition);
        m_uMoveState = bInside ? 3 : 4;
    }
    const Orvan_AI_NavVertex* A = pxHandler->GetWaypoint(m_puRoute[m_iRouteIndex]);
    const bool bIgnoreHeight = A && (A->m_uWord & WAYPOINT_IGNORE_HEIGHT);
    // Measured against the steering point as it is before the switch; a point set inside the
    // switch is judged in the next frame.
    const bool bArrived = RM::AtTargetPosition(P, m_xSteerPoint, ARRIVAL_SQ, bIgnoreHeight);
    switch (m_uMoveState)
    {
    case 1:
        if (!A)
        {
            m_pxBrain->StandStill();
            SetFailed();
            return;
        }
        // May advance m_iRouteIndex, which is passed by reference.
        Steer(NextRouteSteerPoint(*pxHandler, P, *A, m_puRoute, m_iRouteLength, m_iRouteIndex));
        m_uMoveState = 2;
        break;
    case 2:
        if (!bArrived)
            break;
        // With four waypoints, arrivals at index 0, 1 and 2 step on to the next centre, the
        // increment sitting in the condition below; index 3 turns to the final point.
        if (m_iRouteIndex >= m_iRouteLength - 1)
        {
            if (W)
            {
                const bool bInside = pxHandler->IsPositionInWaypoint(m_xFinalPoint, uLast);
                Steer(bInside ? m_xFinalPoint : W->m_xPosition);
                m_uMoveState = bInside ? 3 : 4;
            }
        }
        else if (const Orvan_AI_NavVertex* N = pxHandler->GetWaypoint(m_puRoute[++m_iRouteIndex]))
            Steer(N->m_xPosition);
        break;
    case 3:
        if (bArrived)
        {
            if (m_uAwayFlags & AWAY_STAND_ON_ARRIVAL)
                m_pxBrain->StandStill();
            // The steering point is now the origin, so the return below is needed to keep the NPC
            // from turning toward it.
            ResetFollowing(P);
            ReleaseRoute();
            SetFinished();
            return;
        }
        break;
    case 4:
        if (bArrived)
        {
            Steer(m_xFinalPoint);
            m_uMoveState = 3;
        }
        break;
    case 5:
        return;
    default:
        m_pxBrain->StandStill();
        SetFailed();
        return;
    }
    m_fStuckTime += fDt;
    if (m_fStuckTime > RT::s_fUnableToMoveDuration)
    {
        m_fStuckTime = 0.0f;
        const float d = (m_xSteerPoint - P).Length();
        // Stuck needs both: the distance to the point changed by less than 1 and the NPC moved
        // less than 2 units over the interval. Going from 10.0 to 9.4 by moving 0.6 fails; a
        // detour of 3 units at equal distance does not.
        if (std::fabs(d - m_fLastDistance) < 1.0f && (P - m_xLastPosition).LengthSquared() < 4.0f)
        {
            Stop();
            SetFailed();
            return;
        }
        m_xLastPosition = P;
        m_fLastDistance = d;
    }
    const Orvan_Vector_3 D = FlatDirection(m_xSteerPoint - P);
    if (m_uAwayFlags & AWAY_STRAFE)
        m_pxBrain->SetStrafeControl(true, D);
    else if (RT* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->RotateToDirection(D, fDt, 1.0f);
    // The third style wins over walking when both flags are set.
    SetMovementStyle(*m_pxBrain, (m_uAwayFlags & AWAY_THIRD_STYLE) ? Style::THIRD
                                 : (m_uAwayFlags & AWAY_WALK)      ? Style::WALK
                                                                   : Style::RUN);
}

// The walk to a new guard point.

bool Rulk_Project_Behaviour_Shared_GetToNewGuardPoint::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_GUARD_POINT)
        return false;
    // Two big-endian GUIDs, the current point at byte 0 and the previous one at byte 4. A shorter
    // message is accepted and changes neither.
    if (pxMessage->HasData(8))
    {
        m_uCurrentGuardPoint = Orvan_BE_ReadU32(pxMessage->GetData());
        m_uPreviousGuardPoint = Orvan_BE_ReadU32(pxMessage->GetData() + 4);
    }
    return true;
}

// Reserves the point before the child plans, and takes the reservation back if no walk comes of
// it.
bool Rulk_Project_Behaviour_Shared_GetToNewGuardPoint::Activate()
{
    const Orvan_ServerNode_GuardZone* pxZone = m_pxBrain->GetGuardZoneGUID() == 999
                                                   ? nullptr
                                                   : Orvan_ServerNode_GuardZone::FindZone(m_pxBrain->GetGuardZoneGUID());
    if (!pxZone)
        return false;
    Orvan_ServerEntity_Node* pxPoint = pxZone->GetNextGuardPoint(m_uCurrentGuardPoint, m_uPreviousGuardPoint);
    if (!pxPoint)
        return false;
    m_uNewGuardPoint = pxPoint->GetGUID();
    pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() | Orvan_ServerNode_GuardZone::POINT_OCCUPIED);
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = pxPoint->GetPosition();
    xRequest.fReachRange = RT::s_fDefaultReachedTargetRange;
    xRequest.uFlags = (pxZone->GetGuardFlags() & ZONE_WALK) ? Rulk_GetToRequest::WALK : 0;
    Rulk_Behaviour* pxChild = nullptr;
    if (Orvan_Message* pxMessage = xRequest.Make())
    {
        pxChild = m_pxBrain->CreateBehaviour(TYPE_GET_TO_POSITION, pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
    }
    auto* pxWalk = dynamic_cast<Rulk_Project_Behaviour_Shared_GetToPosition*>(pxChild);
    // Planning here, before linking, shows an unreachable point at once; the child's own Activate
    // then finds a route present and keeps it.
    if (pxWalk && pxWalk->SetRoute())
    {
        // The request has no bit for this style, so it is set on the child directly.
        if (pxZone->GetGuardFlags() & ZONE_THIRD_STYLE)
            pxWalk->AddRouteFlags(Rulk_Project_Behaviour_Shared_GetToPosition::ROUTE_THIRD_STYLE);
        m_uCurrentGuardPoint = m_uNewGuardPoint;
        LinkChild(pxChild);
        return true;
    }
    // This child was never linked, so the DestroyChildren call in Deactivate would not find it.
    m_pxBrain->DestroyBehaviour(pxChild);
    pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() & ~Orvan_ServerNode_GuardZone::POINT_OCCUPIED);
    return false;
}

void Rulk_Project_Behaviour_Shared_GetToNewGuardPoint::Update(float)
{
    if (IsFinished())
        return;
    const Rulk_Behaviour* pxChild = GetFirstChild();
    // A missing child counts as a failed walk.
    if (!pxChild || pxChild->IsFailed())
        SetFailed();
    else if (pxChild->IsFinished())
        SetFinished();
}

void Rulk_Project_Behaviour_Shared_GetToNewGuardPoint::Deactivate()
{
    DestroyChildren(*this, *m_pxBrain, false);
    // A finished walk keeps its point marked as occupied; an interrupted or failed one gives it
    // back.
    if (IsFinished())
        return;
    if (Orvan_ServerEntity_Node* pxPoint = Orvan_ServerNode_GuardZone::FindGuardPoint(m_uNewGuardPoint))
        pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() & ~Orvan_ServerNode_GuardZone::POINT_OCCUPIED);
}
