/*
 * Layers a second, small state machine over the base follow behaviour: m_uState belongs to
 * following, while m_eMobState tells whether a short walk toward the shared mob centre is under
 * way. PerFrameUpdate does the quick reactions, stepping away from a close character and turning
 * toward the followed actor. Update passes on threats, runs the base follow, and starts or ends
 * the walk, which may begin only while m_uState is standing. The walk is a child behaviour tracked
 * by id, so m_eMobState, m_uWalkChildID and the child have to change together.
 */
#include "ai/game/Rulk_Project_Behaviour_MobFollowActor.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Plain distances, squared where Update compares them. The untrigger range must stay the larger
// one, or a character between the two would set off the line again and again.
float Rulk_Project_Behaviour_MobFollowActor::s_fDialogueMobFollowTriggerRange = 8.0f;
float Rulk_Project_Behaviour_MobFollowActor::s_fDialogueMobFollowUntriggerRange = 9.0f;

using namespace Rulk_Project_Shared;
using RPB = Rulk_Project_Brain;

namespace
{
// The playable characters in the order they are looked at: Dorb, Trune,
// Pimm, Yela.
constexpr u32 CHARACTER_ORDER[] = {2010, 2013, 2011, 2012};
constexpr u32 TRUNE = 2013;

const Rulk_Project_Actor* ActiveCharacter(u32 uMetaGUID)
{
    const Rulk_Project_Actor* pxActor = Rulk_Project_World::Get().FindPlayerForMetaGUID(uMetaGUID);
    return pxActor && pxActor->IsActive() ? pxActor : nullptr;
}
} // namespace

Rulk_Project_Behaviour_MobFollowActor::Rulk_Project_Behaviour_MobFollowActor(Rulk_Project_Brain* pxBrain)
    : Rulk_Project_Behaviour_FollowActor(pxBrain, TYPE)
{
    const float u1 = Unit01();
    const float u2 = Unit01();
    const float u3 = Unit01();
    // Squared distances, drawn per member so that a mob does not move in step. With draws from 0
    // to 1 they span 9 to 12 units for far, 2 to 4 for near and about 4.5 to 8.5 for arrival. The
    // spans don't overlap, so near < arrival < far holds for every draw.
    m_fFarRangeSq = 81.0f + 63.0f * u1;
    m_fNearRangeSq = 4.0f + 12.0f * u2;
    m_fArriveRangeSq = 20.0f + 52.0f * u3;
}

void Rulk_Project_Behaviour_MobFollowActor::StopWalk()
{
    m_eMobState = MOB_FOLLOWING;
    for (Rulk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetNextSibling())
        if (pxChild->GetUniqueID() == m_uWalkChildID)
        {
            // Unlinking comes first because the child is destroyed here; the loop then has to
            // break, as pxChild can no longer give its next sibling.
            UnlinkChild(pxChild);
            pxChild->DoDeactivate();
            m_pxBrain->DestroyBehaviour(pxChild);
            break;
        }
    m_uWalkChildID = 0;
}

void Rulk_Project_Behaviour_MobFollowActor::ResetState()
{
    // Goes before the base reset so that the walk child is still looked up by its recorded id.
    StopWalk();
    Rulk_Project_Behaviour_FollowActor::ResetState();
}

void Rulk_Project_Behaviour_MobFollowActor::Deactivate()
{
    Rulk_Project_Behaviour_FollowActor::Deactivate();
    m_eMobState = MOB_FOLLOWING;
    m_uWalkChildID = 0;
}

// Walks to m_xWalkTarget, which the caller sets beforehand. The id is recorded only once the child
// is active and linked; on false the caller must leave m_eMobState as it was.
bool Rulk_Project_Behaviour_MobFollowActor::WalkToMobCentre()
{
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = m_xWalkTarget;
    xRequest.fReachRange = 0.01f;
    xRequest.uFlags = Rulk_GetToRequest::STAND_ON_ARRIVAL | Rulk_GetToRequest::WALK;
    Orvan_Message* pxMessage = xRequest.Make();
    if (!pxMessage)
        return false;
    Rulk_Behaviour* pxWalk = m_pxBrain->CreateBehaviour(TYPE_GET_TO_POSITION, pxMessage);
    // The request message is ours to destroy, whether or not a behaviour came out of it.
    Orvan_Network::DestroyMessage(pxMessage);
    if (!pxWalk || !ActivateAndLinkChild(pxWalk))
        return false;
    m_uWalkChildID = pxWalk->GetUniqueID();
    return true;
}

void Rulk_Project_Behaviour_MobFollowActor::PerFrameUpdate(float fDt)
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    // Stays this large when no character is active, which counts as nobody near and lets a running
    // get-away end below.
    float fBest = 1.0e30f;
    Orvan_Vector_3 P = {0.0f, 0.0f, 0.0f};
    for (u32 uMeta : CHARACTER_ORDER)
        if (const Rulk_Project_Actor* pxCharacter = ActiveCharacter(uMeta))
        {
            const float d = (pxCharacter->GetPosition() - xOwn).LengthSquared();
            if (d < fBest)
            {
                fBest = d;
                P = pxCharacter->GetPosition();
            }
        }
    if (fBest < 4.0f && m_uState != STATE_DERIVED)
    {
        // The limit of 4 is squared, so 2 units. The state changes only if the movement was
        // created; otherwise the next frame tries again.
        if (CreateMovementBehaviour(static_cast<int>(TYPE_GET_AWAY), P))
            SwitchToState(STATE_DERIVED);
    }
    else if (fBest >= 4.0f && m_uState == STATE_DERIVED)
        SwitchToState(STATE_START);
    if (m_uState != STATE_STANDING || m_eMobState != MOB_FOLLOWING)
        return;
    const float fCentreSq = (Rulk_Project_Route_Manager::s_xMobCentre - xOwn).LengthSquared();
    // Same test as the one that starts a walk in Update, so a member due to walk back is not
    // turned on the spot first.
    if (fCentreSq > CENTRE_RANGE_SQ && m_fTimeInState > 2.0f)
        return;
    Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem();
    // Update switches avoidance on at each run, so it is switched off again every frame during the
    // first half second of standing.
    if (m_fTimeInState <= 0.5f && pxTactical)
        pxTactical->SetAvoidance(false);
    const Rulk_Project_Actor* pxFollowed =
        m_uTargetGuid == 999 ? nullptr : Rulk_Project_World::Get().FindActor(m_uTargetGuid);
    if (pxFollowed && pxTactical)
        pxTactical->RotateToDirection(pxFollowed->GetPosition() - xOwn, fDt, 1.0f);
}

void Rulk_Project_Behaviour_MobFollowActor::Update(float fDt)
{
    if (!(m_pxBrain->GetModeFlags() & RPB::MODE_MAY_MOVE))
        return;
    Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem();
    if (pxTactical)
        pxTactical->SetAvoidance(true);
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    // An order that is taken ends this update at once, before any following or walking is done.
    if (const Rulk_Knowledge* pxThreat = pxTouch ? pxTouch->GetClosestThreatKnowledge() : nullptr)
        if (m_pxBrain->HandleMobOrder(pxThreat->uGUID))
            return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    if (m_eMobState == MOB_WALKING)
    {
        const Rulk_Project_Actor* pxFollowed = m_uTargetGuid == 999 ? nullptr : rxWorld.FindActor(m_uTargetGuid);
        // During a walk the base follow runs only once the followed actor is beyond the far range,
        // so ordinary following does not cut the walk short.
        if (pxFollowed && pxOwner &&
            (pxFollowed->GetPosition() - pxOwner->GetPosition()).LengthSquared() > m_fFarRangeSq)
            Rulk_Project_Behaviour_FollowActor::Update(fDt);
    }
    else
        Rulk_Project_Behaviour_FollowActor::Update(fDt);
    if (!pxOwner)
        return;
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    const Orvan_Vector_3 xCentre = Rulk_Project_Route_Manager::s_xMobCentre;
    // Read after the base update, which may have changed m_uState; a walk that no longer fits is
    // then stopped below in the same call.
    const bool bStanding = m_uState == STATE_STANDING;
    const bool bFollowFlag = (m_pxBrain->GetModeFlags() & RPB::MODE_FOLLOW_OPTION) != 0;
    if (bStanding && m_eMobState == MOB_FOLLOWING)
    {
        // A centre that failed is skipped until it has moved by the square root of 5, about 2.2
        // units: a shift of 2 gives 4 and is still skipped, a shift of 3 gives 9 and is tried.
        if ((xCentre - xOwn).LengthSquared() > CENTRE_RANGE_SQ && m_fTimeInState > 2.0f &&
            !(m_bCentreUnreachable && (xCentre - m_xUnreachableCentre).LengthSquared() < 5.0f))
        {
            m_ucFailedAttempt = 0;
            m_xWalkTarget = xCentre;
            // At most 30 for a draw up to 1, the same as CENTRE_RANGE_SQ, so a walk never starts
            // already arrived. The spread makes members stop at different distances from the
            // centre.
            m_fWalkArrivalDistSq = 1.0f + 29.0f * Unit01();
            if (bFollowFlag && WalkToMobCentre())
            {
                m_eMobState = MOB_WALKING;
                m_fWalkTime = 0.0f;
                m_pxBrain->ClearCodeAnimFlag(RPB::CODE_STAND_IN_MOB);
            }
            else
            {
                // Also reached when the follow option is off, not just when the walk could not be
                // created.
                m_bCentreUnreachable = 1;
                m_xUnreachableCentre = xCentre;
            }
        }
    }
    else if (!bStanding && m_eMobState == MOB_WALKING)
        StopWalk();
    else if (bStanding && m_eMobState == MOB_WALKING)
    {
        if (!bFollowFlag)
            return StopWalk();
        m_fWalkTime += fDt;
        const Rulk_Behaviour* pxChild = GetFirstChild();
        // Three seconds is the upper limit for one walk. StopWalk leaves m_uState alone, so a
        // member still too far out can set off again on a later update toward the centre's newer
        // position.
        if ((m_xWalkTarget - xOwn).LengthSquared() <= m_fWalkArrivalDistSq ||
            (pxChild && pxChild->IsFinishedOrFailed()) || m_fWalkTime >= 3.0f)
        {
            StopWalk();
            if (pxTactical)
                pxTactical->SetAvoidance(false);
        }
        else
            m_pxBrain->ClearCodeAnimFlag(RPB::CODE_STAND_IN_MOB);
    }
    if (const Rulk_Project_Actor* pxTrune = ActiveCharacter(TRUNE))
    {
        // Between the two ranges nothing changes: at 8.5 units D is 72.25, neither below 64 nor
        // above 81, so the line is neither said nor made ready again.
        const float D = (pxTrune->GetPosition() - xOwn).LengthSquared();
        if (m_bDialogueSaid)
        {
            if (D > s_fDialogueMobFollowUntriggerRange * s_fDialogueMobFollowUntriggerRange)
                m_bDialogueSaid = 0;
        }
        else if (D < s_fDialogueMobFollowTriggerRange * s_fDialogueMobFollowTriggerRange)
        {
            pxOwner->PlayDialogueEvent(LINE_MOB_FOLLOW);
            m_bDialogueSaid = 1;
        }
    }
}
