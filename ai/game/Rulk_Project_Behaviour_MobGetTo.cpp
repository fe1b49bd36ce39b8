/*
 * Walks a mob member to its slot by reusing the shared route follower and replacing how the route
 * is built, when it is rebuilt and how close the last step must come. SetRoute takes a
 * one-waypoint route where it can; otherwise it fixes an end and a start waypoint that are not
 * blocked and searches between them. Update asks for a new route when the member heads away from
 * its steer point. Activate and Deactivate bracket the walk with a flag on the NPC state, which
 * other code can read while the walk lasts.
 */
#include "ai/game/Rulk_Project_Behaviour_MobGetTo.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using RM = Rulk_Project_Route_Manager;
using RT = Rulk_Project_Tactical_System;
using NH = Orvan_AI_Navigation_Handler;
using NPC = Rulk_Project_NPCState;
using namespace Rulk_Project_Shared;

constexpr float BOX_REACH_SQ = 0.2f;

// A missing waypoint counts as blocked, so a false result also proves the pointer is not null. The
// searches in SetRoute rely on that before they read a linked waypoint's centre.
bool Blocked(const Orvan_AI_NavVertex* pxWaypoint)
{
    return !pxWaypoint || (pxWaypoint->m_uWord & Rulk_Project_Behaviour_Shared_GetToPosition::WAYPOINT_BLOCKED);
}
} // namespace

bool Rulk_Project_Behaviour_MobGetTo::Activate()
{
    // The base goes first, so a failed activation leaves the walking flag unset. A brain without
    // an actor or NPC state still walks, just without the mark.
    if (!Rulk_Project_Behaviour_Shared_GetToPosition::Activate())
        return false;
    if (NPC* pxNPC = m_pxBrain->GetActor() ? m_pxBrain->GetActor()->GetNPCState() : nullptr)
        pxNPC->uFlags |= NPC::MOB_WALKING_TO_TASK;
    return true;
}

void Rulk_Project_Behaviour_MobGetTo::Deactivate()
{
    Rulk_Project_Behaviour_Shared_GetToPosition::Deactivate();
    if (NPC* pxNPC = m_pxBrain->GetActor() ? m_pxBrain->GetActor()->GetNPCState() : nullptr)
        pxNPC->uFlags &= ~NPC::MOB_WALKING_TO_TASK;
}

void Rulk_Project_Behaviour_MobGetTo::Update(float fDt)
{
    if (!(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) || IsFinishedOrFailed() ||
        m_iRouteLength <= 0)
        return;
    m_fReplanTime += fDt;
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    // A steer point within a thousandth of a unit of the origin is taken as not set yet.
    if (!pxActor || m_fReplanTime <= 1.0f || m_xSteerPoint.LengthSquared() < 0.000001f)
        return;
    Orvan_Vector_3 V = {0.0f, 0.0f, 0.0f};
    m_pxBrain->GetActorVelocity(V);
    // Both vectors have unit length, so a dot product below -0.5 means the member moves more than
    // 120 degrees away from its steer point. Moving straight back gives -1 and re-plans, moving
    // sideways gives 0 and does not. A standing member has a zero velocity, which Unit leaves at
    // zero, so it does not re-plan here.
    if (Unit(V).Dot(Unit(m_xSteerPoint - pxActor->GetPosition())) < -0.5f)
        RefreshRoute(m_xTargetPosition);
}

void Rulk_Project_Behaviour_MobGetTo::MoveAlongRoute(float fDt)
{
    Rulk_Project_Behaviour_Shared_GetToPosition::MoveAlongRoute(fDt);
    // Set after the base step, so in the final state this reach replaces whatever that step left
    // behind.
    if (m_uMoveState == STATE_FINAL && (m_pxBrain->GetCapabilityFlags() & CAP_OBJECT_TARGET))
        m_fReachRangeSq = SLOT_REACH;
}

// Builds a route without a search. The index, length and target are filled in before AddWeights,
// which takes no arguments and so has just the members to work from. If the allocation fails, the
// route pointer is null and the caller gets false.
bool Rulk_Project_Behaviour_MobGetTo::SingleWaypointRoute(u16 uWaypoint)
{
    int iCapacity = 0;
    m_puRoute = static_cast<u16*>(RM::AllocateMemory(1, iCapacity));
    if (!m_puRoute)
        return false;
    m_puRoute[0] = uWaypoint;
    m_iRouteIndex = 0;
    m_iRouteLength = 1;
    m_uTargetWaypoint = uWaypoint;
    AddWeights();
    return true;
}

bool Rulk_Project_Behaviour_MobGetTo::SetRoute()
{
    Orvan_Vector_3 S;
    u16 uDestination = 0;
    NH* pxHandler = BeginRoute(S, uDestination);
    if (!pxHandler)
        return false;
    u16* puBuffer = RM::s_pxPreAllocatedRouteBuffer;
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    const bool bObjectTarget = (m_pxBrain->GetCapabilityFlags() & CAP_OBJECT_TARGET) != 0;

    // The target already lies in the current waypoint, so no search is needed. For an object
    // target that is not enough, since the object may stand between: the box must also slide from
    // S to the slot.
    if (pxHandler->IsPositionInWaypoint(m_xTargetPosition, m_uCurrentWaypoint) &&
        (!bObjectTarget || BoxReaches(*pxActor, S, m_xTargetPosition, BOX_REACH_SQ)))
    {
        m_uStartWaypoint = pxHandler->FindWaypointNearestTo(S, NH::ANY_ZONE, false, true, true);
        return SingleWaypointRoute(uDestination);
    }

    const NPC* pxNPC = pxActor->GetNPCState();
    // An actor without NPC state counts as ranged here, as long as the level and target conditions
    // hold.
    const bool bRanged = Rulk_Project_World::Get().GetMobLevel() == 2 && !bObjectTarget &&
                         (!pxNPC || (pxNPC->uFlags & NPC::MOB_USES_RANGED));

    // The destination side: a slot inside a blocked waypoint is reached from
    // the first linked waypoint whose centre the box slides to it from.
    u16 uEnd = uDestination;
    // A ranged member skips this, because its route need not end at the slot. The links are tried
    // in their stored order and the first that works wins, even if a later one is nearer.
    if (!bRanged && Blocked(pxHandler->GetWaypoint(uEnd)))
    {
        const Orvan_AI_NavVertex* pxBlocked = pxHandler->GetWaypoint(uDestination);
        bool bFound = false;
        for (u32 i = 0; pxBlocked && i < pxBlocked->m_ucConnectionCount && !bFound; ++i)
        {
            const u16 uLinked = pxBlocked->m_pxConnections[i].m_uTarget;
            const Orvan_AI_NavVertex* pxLinked = pxHandler->GetWaypoint(uLinked);
            if (!Blocked(pxLinked) && BoxReaches(*pxActor, pxLinked->m_xPosition, m_xTargetPosition, BOX_REACH_SQ))
            {
                uEnd = uLinked;
                bFound = true;
            }
        }
        if (!bFound)
            return false;
    }
    // The end may have moved to a linked waypoint, so it is compared again with the current one.
    // If they match, the search is skipped.
    if (uEnd == m_uCurrentWaypoint)
    {
        m_uStartWaypoint = uEnd;
        return SingleWaypointRoute(uEnd);
    }

    // The start side: out of a blocked waypoint through the first linked one
    // the box reaches; the route then begins where the member stands.
    m_uStartWaypoint = pxHandler->FindWaypointNearestTo(S, NH::ANY_ZONE, false, true, true);
    bool bDetour = false;
    if (Blocked(pxHandler->GetWaypoint(m_uStartWaypoint)))
    {
        const Orvan_AI_NavVertex* pxBlocked = pxHandler->GetWaypoint(m_uStartWaypoint);
        for (u32 i = 0; pxBlocked && i < pxBlocked->m_ucConnectionCount && !bDetour; ++i)
        {
            const u16 uLinked = pxBlocked->m_pxConnections[i].m_uTarget;
            const Orvan_AI_NavVertex* pxLinked = pxHandler->GetWaypoint(uLinked);
            // The sweep runs the other way from the destination side: from where the member stands
            // to the linked centre.
            if (!Blocked(pxLinked) && BoxReaches(*pxActor, S, pxLinked->m_xPosition, BOX_REACH_SQ))
            {
                m_uStartWaypoint = uLinked;
                bDetour = true;
            }
        }
        if (!bDetour)
            return false;
    }

    u32 uPathFlags = 0;
    m_pxBrain->SetPathFindingFlags(uPathFlags);
    // The goal and cost functions are passed as plain function pointers, so the destination and
    // range have to be in the route manager before the search starts.
    RM::SetRouteDestination(uEnd);
    m_uTargetWaypoint = uEnd;
    int iLength = 0;
    if (bRanged)
    {
        // One unit is held back from the weapon's reach: a maximum of 10 gives 9, handed over as
        // 81.
        const float fRange = pxNPC ? pxNPC->axWeapons[NPC::WEAPON_RANGED].fMaxRange - 1.0f : -1.0f;
        RM::SetThreatPositionAndRequiredRange(m_xTargetPosition, 0.0f);
        RM::SetMobRequiredRangeSq(fRange * fRange);
    }
    pxHandler->FindRouteCustom(puBuffer, iLength, RM::s_iLargestRouteLength, m_uStartWaypoint, uEnd, uPathFlags,
                               &RM::GoalCostEstimateFunction, &Orvan_AI_Navigation_System::DefaultTraversalCostFunction,
                               bRanged ? &RM::MobRangedGoalAchievedFunction : &RM::GoalAchievedFunction,
                               &RM::LinkFlagsTestFunction);
    RM::ResetRouteDestination();
    RM::RemoveRedundantWaypointsFromRoute(puBuffer, iLength);
    if (!TakeRoute(iLength, bDetour, S))
        return false;
    m_iRouteIndex = 0;
    // The ranged route may stop short of the slot, so the target moves to the centre of its last
    // waypoint.
    if (bRanged)
        if (const Orvan_AI_NavVertex* pxLast = pxHandler->GetWaypoint(m_puRoute[m_iRouteLength - 1]))
            m_xTargetPosition = pxLast->m_xPosition;
    return true;
}
