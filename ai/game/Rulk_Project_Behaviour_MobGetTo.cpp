#include "ai/game/Rulk_Project_Behaviour_MobGetTo.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using RM = Rulk_Project_Route_Manager;
using RT = Rulk_Project_Tactical_System;
using NH = Orvan_AI_Navigation_Handler;
using namespace Rulk_Project_Shared;

bool Rulk_Project_Behaviour_MobGetTo::Activate()
{
    if (!Rulk_Project_Behaviour_Shared_GetToPosition::Activate())
        return false;
    MarkWalking(true);
    return true;
}

void Rulk_Project_Behaviour_MobGetTo::Deactivate()
{
    Rulk_Project_Behaviour_Shared_GetToPosition::Deactivate();
    MarkWalking(false);
}

void Rulk_Project_Behaviour_MobGetTo::MarkWalking(bool bOn) const
{
    Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    if (Rulk_Project_NPCState* pxNPC = pxMember != nullptr ? pxMember->GetNPCState() : nullptr)
        pxNPC->uFlags = bOn ? (pxNPC->uFlags | Rulk_Project_NPCState::FLAG_MOB_NO_CROWD)
                            : (pxNPC->uFlags & ~Rulk_Project_NPCState::FLAG_MOB_NO_CROWD);
}

bool Rulk_Project_Behaviour_MobGetTo::IsRanged() const
{
    if (Rulk_Project_World::Get().GetMobLevel() != 2 ||
        (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_OBJECT_TARGET))
        return false;
    const Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    const Rulk_Project_NPCState* pxNPC = pxMember != nullptr ? pxMember->GetNPCState() : nullptr;
    return pxNPC == nullptr || (pxNPC->uFlags & Rulk_Project_NPCState::FLAG_RANGED_ATTACK);
}

bool Rulk_Project_Behaviour_MobGetTo::BoxReaches(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo) const
{
    const Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    float fLift = 0.0f;
    Orvan_Vector_3 xEnd;
    if (pxMember == nullptr || !SweepBox(*pxMember, xFrom, xTo - xFrom, nullptr, xEnd, true, &fLift))
        return false;
    return (xEnd - Orvan_Vector_3(xTo.x, xTo.y - fLift, xTo.z)).LengthSquared() < SLIDE_REACH_SQ;
}

bool Rulk_Project_Behaviour_MobGetTo::SingleWaypointRoute(u16 uWaypoint, u16 uStart)
{
    m_iRouteIndex = 0;
    m_uTargetWaypoint = uWaypoint;
    m_uStartWaypoint = uStart;
    int iCapacity = 0;
    m_puRoute = static_cast<u16*>(RM::AllocateMemory(1, iCapacity));
    if (m_puRoute == nullptr)
    {
        m_iRouteLength = 0;
        return false;
    }
    m_puRoute[0] = uWaypoint;
    m_iRouteLength = 1;
    AddWeights();
    return true;
}

bool Rulk_Project_Behaviour_MobGetTo::SetRoute()
{
    u16* puBuffer = RM::s_pxPreAllocatedRouteBuffer;
    Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    NH* pxHandler = RM::GetCurrentNavHandler();
    if (puBuffer == nullptr || pxMember == nullptr || pxHandler == nullptr)
        return false;
    ReleaseRoute();
    ResetRouteFollowingParameters(SpeedSq(*m_pxBrain) < 0.01f);
    m_uMoveState = STATE_CHOOSE;
    const Orvan_Vector_3 S = pxMember->GetPosition();
    const u16 uDestination = pxHandler->FindWaypointNearestTo(m_xTargetPosition, NH::ANY_ZONE, false, true, true);
    RM::UpdateCurrentWaypoint(S, m_uCurrentWaypoint);
    const Orvan_AI_NavVertex* pxCurrent = pxHandler->GetWaypoint(m_uCurrentWaypoint);
    if (pxCurrent == nullptr || (pxCurrent->m_xPosition - S).LengthSquared() >= RT::s_fTooFarFromWaypointsSq)
        return false;
    const bool bObject = (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_OBJECT_TARGET) != 0;
    const u16 uNearest = pxHandler->FindWaypointNearestTo(S, NH::ANY_ZONE, false, true, true);

    // Straight to a place inside the waypoint the member stands in.
    if (pxHandler->IsPositionInWaypoint(m_xTargetPosition, m_uCurrentWaypoint) &&
        (!bObject || BoxReaches(S, m_xTargetPosition)))
        return SingleWaypointRoute(uDestination, uNearest);

    // A destination that names no waypoint has no route.
    const Orvan_AI_NavVertex* pxDestination = pxHandler->GetWaypoint(uDestination);
    if (pxDestination == nullptr)
        return false;
    const bool bRanged = IsRanged();
    u16 uEnd = uDestination;
    if (!bRanged && (pxDestination->m_uWord & WAYPOINT_BLOCKED))
    {
        bool bFound = false;
        for (u32 i = 0; i < pxDestination->m_ucConnectionCount && !bFound; ++i)
        {
            const u16 uLinked = pxDestination->m_pxConnections[i].m_uTarget;
            const Orvan_AI_NavVertex* pxLinked = pxHandler->GetWaypoint(uLinked);
            if (pxLinked != nullptr && !(pxLinked->m_uWord & WAYPOINT_BLOCKED) &&
                BoxReaches(pxLinked->m_xPosition, m_xTargetPosition))
            {
                uEnd = uLinked;
                bFound = true;
            }
        }
        if (!bFound)
            return false;
    }
    if (uEnd == m_uCurrentWaypoint)
        return SingleWaypointRoute(uEnd, uNearest);

    // The start: the waypoint the member stands nearest, or a detour from it.
    u16 uStart = uNearest;
    bool bDetour = false;
    const Orvan_AI_NavVertex* pxStart = pxHandler->GetWaypoint(uStart);
    if (pxStart == nullptr)
        return false;
    if (pxStart->m_uWord & WAYPOINT_BLOCKED)
    {
        for (u32 i = 0; i < pxStart->m_ucConnectionCount && !bDetour; ++i)
        {
            const u16 uLinked = pxStart->m_pxConnections[i].m_uTarget;
            const Orvan_AI_NavVertex* pxLinked = pxHandler->GetWaypoint(uLinked);
            if (pxLinked != nullptr && !(pxLinked->m_uWord & WAYPOINT_BLOCKED) && BoxReaches(S, pxLinked->m_xPosition))
            {
                uStart = uLinked;
                bDetour = true;
            }
        }
        if (!bDetour)
            return false;
    }
    m_uStartWaypoint = uStart;
    m_uTargetWaypoint = uEnd;

    u32 uPathFlags = 0;
    m_pxBrain->SetPathFindingFlags(uPathFlags);
    RM::SetRouteDestination(uEnd);
    int iLength = 0;
    if (bRanged)
    {
        const Rulk_Project_NPCState* pxNPC = pxMember->GetNPCState();
        const float fReach = pxNPC != nullptr ? pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fMaxRange - 1.0f : -1.0f;
        RM::SetThreatPositionAndRequiredRange(m_xTargetPosition, 0.0f);
        RM::SetMobRequiredRangeSq(fReach * fReach);
        pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, uStart, uEnd, uPathFlags,
                                   &RM::GoalCostEstimateFunction,
                                   &Orvan_AI_Navigation_System::DefaultTraversalCostFunction,
                                   &RM::MobRangedGoalAchievedFunction, &RM::LinkFlagsTestFunction);
        RM::ResetThreatPositionAndRequiredRange();
    }
    else
        pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, uStart, uEnd, uPathFlags,
                                   &RM::GoalCostEstimateFunction,
                                   &Orvan_AI_Navigation_System::DefaultTraversalCostFunction,
                                   &RM::GoalAchievedFunction, &RM::LinkFlagsTestFunction);
    RM::ResetRouteDestination();
    RM::RemoveRedundantWaypointsFromRoute(puBuffer, iLength);
    if (bDetour && iLength > 0)
    {
        // The route begins with the waypoint the member stands in.
        if (iLength >= RM::s_iLargestRouteLength)
            return false;
        std::memmove(puBuffer + 1, puBuffer, sizeof(u16) * static_cast<size_t>(iLength));
        puBuffer[0] = uNearest;
        ++iLength;
    }
    if (iLength <= 0)
        return false;
    int iCapacity = 0;
    m_puRoute = static_cast<u16*>(RM::AllocateMemory(iLength, iCapacity));
    if (m_puRoute == nullptr)
        return false;
    std::memcpy(m_puRoute, puBuffer, sizeof(u16) * static_cast<size_t>(iLength));
    m_iRouteLength = iLength;
    m_iRouteIndex = 0;
    if (bRanged)
        if (const Orvan_AI_NavVertex* pxLast = pxHandler->GetWaypoint(puBuffer[iLength - 1]))
            m_xTargetPosition = pxLast->m_xPosition;
    AddWeights();
    return true;
}

void Rulk_Project_Behaviour_MobGetTo::Update(float fDt)
{
    if (!(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) || IsFinishedOrFailed() ||
        m_iRouteLength <= 0)
        return;
    m_fReplanTime += fDt;
    const Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    if (m_fReplanTime <= 1.0f || pxMember == nullptr || m_xSteerPoint.LengthSquared() < 0.000001f)
        return;
    Orvan_Vector_3 V = {0.0f, 0.0f, 0.0f};
    m_pxBrain->GetActorVelocity(V);
    if (Unit(V).Dot(Unit(m_xSteerPoint - pxMember->GetPosition())) < -0.5f)
        RefreshRoute(m_xTargetPosition);
}

void Rulk_Project_Behaviour_MobGetTo::MoveAlongRoute(float fDt)
{
    Rulk_Project_Behaviour_Shared_GetToPosition::MoveAlongRoute(fDt);
    if (m_uMoveState == STATE_FINAL && (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_OBJECT_TARGET))
        m_fReachRangeSq = SLOT_REACH * SLOT_REACH;
}
