/*
 * Compares the squared distance to the target with squared ranges and lets a child behaviour do
 * the moving. Each update measures first, then may start a move, and then runs the current state,
 * so a child made in this update is already visible to the state code. Leaving a moving state
 * destroys its child, and a failed move is remembered with the target's position until another
 * move has started.
 */
#include "ai/game/Rulk_Project_Behaviour_FollowActor.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using RPB = Rulk_Project_Brain;
using GTP = Rulk_Project_Behaviour_Shared_GetToPosition;

bool Rulk_Project_Behaviour_FollowActor::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != RPB::MSG_PUSH_BEHAVIOUR)
        return false;
    // A message shorter than 12 bytes leaves the GUID unchanged; if it is still 999, Activate
    // refuses to start.
    if (pxMessage->HasData(12))
        m_uTargetGuid = Orvan_BE_ReadU32(pxMessage->GetData() + 8);
    return true;
}

void Rulk_Project_Behaviour_FollowActor::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_FollowActor::ResetState()
{
    SwitchToState(STATE_STANDING);
    m_uFlags &= ~(FLAG_FINISHED | FLAG_FAILED);
}

void Rulk_Project_Behaviour_FollowActor::SwitchToState(u32 uState)
{
    // When a move starts, its new child is already linked at this point. Going from backing to
    // routing or the reverse works because the two states use different child types, so only the
    // old child is removed here.
    if (m_uState == STATE_ROUTING)
        DestroyChildWithType(TYPE_GET_TO_POSITION);
    else if (m_uState == STATE_BACKING || m_uState == STATE_DERIVED)
        DestroyChildWithType(TYPE_GET_AWAY);
    // Only a move that has started clears the failure mark. Standing must leave it alone, because
    // FailedAttempt sets the mark and then switches to standing.
    if (uState == STATE_BACKING || uState == STATE_ROUTING)
        m_ucFailedAttempt = 0;
    else if (uState == STATE_STANDING)
        m_pxBrain->StandStill();
    m_uState = uState;
    m_fTimeInState = 0.0f;
}

bool Rulk_Project_Behaviour_FollowActor::CreateMovementBehaviour(int iType, const Orvan_Vector_3& xPosition)
{
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = xPosition;
    xRequest.uGUID = m_uTargetGuid;
    xRequest.fFollowRange = m_fArriveRangeSq;
    xRequest.uFlags = Rulk_GetToRequest::FOLLOW_GOAL;
    if (iType == static_cast<int>(TYPE_GET_TO_POSITION))
        xRequest.fReachRange = Rulk_Project_Tactical_System::s_fDefaultReachedTargetRange;
    else
    {
        // The follow range above is passed squared, but the reach range is a plain distance: 36
        // becomes 6 units for the get-away child.
        xRequest.fReachRange = m_fArriveRangeSq == 0.0f ? 0.0f : std::sqrt(m_fArriveRangeSq);
        xRequest.uFlags |= Rulk_GetToRequest::WALK;
    }
    Orvan_Message* pxMessage = xRequest.Make();
    if (!pxMessage)
        return false;
    Rulk_Behaviour* pxChild = m_pxBrain->CreateBehaviour(static_cast<u32>(iType), pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
    return pxChild && ActivateAndLinkChild(pxChild);
}

void Rulk_Project_Behaviour_FollowActor::FailedAttempt(const Orvan_Vector_3& xTarget)
{
    m_ucFailedAttempt = 1;
    m_xFailedAttemptPosition = xTarget;
    SwitchToState(STATE_STANDING);
}

void Rulk_Project_Behaviour_FollowActor::Update(float fDt)
{
    // Without the move permission nothing below runs, so the time in state stops too and a missing
    // target goes unnoticed.
    if (IsFinished() || !(m_pxBrain->GetModeFlags() & RPB::MODE_MAY_MOVE))
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const Rulk_Project_Actor* pxTarget =
        m_uTargetGuid == 999 ? nullptr : Rulk_Project_World::Get().FindActor(m_uTargetGuid);
    // With no target found the distance stays huge, which makes a backing state end in the switch
    // below.
    float D = 1.0e30f;
    Orvan_Vector_3 T = {0.0f, 0.0f, 0.0f};
    const bool bFound = pxTarget && pxOwner;
    if (bFound)
    {
        T = pxTarget->GetPosition();
        D = (T - pxOwner->GetPosition()).LengthSquared();
    }
    else
        m_uFlags = (m_uFlags | FLAG_FINISHED | FLAG_FAILED) & ~FLAG_PAUSED;
    const bool bFollow = (m_pxBrain->GetModeFlags() & RPB::MODE_FOLLOW_OPTION) != 0;
    const auto TryMove = [&](u32 uType, float fThreshold, u32 uState) {
        // After a failure the same spot is not tried again until the target has moved far enough.
        // The threshold is squared: 2.0 is about 1.4 units for backing away and 4.0 is 2 units for
        // routing.
        if (m_ucFailedAttempt && (T - m_xFailedAttemptPosition).LengthSquared() < fThreshold)
            return;
        if (CreateMovementBehaviour(static_cast<int>(uType), T))
            SwitchToState(uState);
        else
            FailedAttempt(T);
    };
    if (bFound && bFollow)
    {
        // Between 3 and 12 units no move starts. A target at 10 units (100 squared) leaves a
        // standing NPC where it is, while an NPC already routing goes on until it is within 6
        // units.
        if (D < m_fNearRangeSq && m_uState != STATE_BACKING)
            TryMove(TYPE_GET_AWAY, 2.0f, STATE_BACKING);
        else if (D > m_fFarRangeSq && m_uState != STATE_ROUTING)
            TryMove(TYPE_GET_TO_POSITION, 4.0f, STATE_ROUTING);
    }
    m_fTimeInState += fDt;
    const Rulk_Behaviour* pxChild = GetFirstChild();
    switch (m_uState)
    {
    case STATE_START:
        m_uState = STATE_STANDING;
        m_fTimeInState = 0.0f;
        break;
    case STATE_BACKING:
        // Backing away ends beyond 13 squared, about 3.6 units, not at the 3 units that started
        // it. The gap keeps the state from flipping back and forth at the border.
        if (!bFollow || D > m_fNearRangeSq + 4.0f || !pxChild || pxChild->IsFinished())
            SwitchToState(STATE_STANDING);
        else if (pxChild->IsFailed())
            FailedAttempt(T);
        break;
    case STATE_ROUTING:
    {
        auto* pxWalk = dynamic_cast<GTP*>(GetChildWithType(this, TYPE_GET_TO_POSITION, false));
        if (!bFollow || D < m_fArriveRangeSq)
            SwitchToState(STATE_STANDING);
        else if (D <= m_fArriveRangeSq + m_fApproachBandSq)
        {
            if (!pxWalk)
                break;
            // From 61 squared (36 + 25, about 7.8 units) inwards the route is walked; if the
            // target draws away again, the branch below removes the walk flag.
            pxWalk->AddRouteFlags(GTP::ROUTE_WALK);
            if (pxWalk->IsFinished())
                SwitchToState(STATE_STANDING);
            else if (pxWalk->IsFailed())
                FailedAttempt(T);
        }
        else
        {
            if (pxWalk)
                pxWalk->SetRouteFlags(pxWalk->GetRouteFlags() & ~GTP::ROUTE_WALK);
            if (!pxChild || pxChild->IsFinished())
                SwitchToState(STATE_STANDING);
            else if (pxChild->IsFailed())
                FailedAttempt(T);
        }
        break;
    }
    case STATE_STANDING:
        m_pxBrain->StandStill();
        break;
    case STATE_DERIVED:
        break;
    default:
        // An unknown state drops both kinds of moving child before standing, as it cannot tell
        // which one it owned.
        DestroyChildWithType(TYPE_GET_TO_POSITION);
        DestroyChildWithType(TYPE_GET_AWAY);
        m_uState = STATE_STANDING;
        m_fTimeInState = 0.0f;
        break;
    }
}
