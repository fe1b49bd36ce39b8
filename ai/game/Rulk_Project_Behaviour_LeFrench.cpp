/*
 * Runs a patrol as a state machine in which a walk, a flight, an investigation or a fight is
 * carried out by a child behaviour. Update first lets a sensed threat and then a nearby player
 * break into the calm states, and only afterwards advances the state it is left with.
 * SwitchToState removes the old state's child and restarts the state clock, so a child's result
 * must be read before switching. Guard points, players and targets are held by GUID, with 999 for
 * none.
 */
#include "ai/game/Rulk_Project_Behaviour_LeFrench.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/game/Rulk_Project_Behaviour_Guard.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

#include <iterator>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

bool Rulk_Project_Behaviour_LeFrench::Activate()
{
    const u32 uZone = m_pxBrain->GetGuardZoneGUID();
    const Orvan_ServerNode_GuardZone* pxZone = uZone == 999 ? nullptr : Orvan_ServerNode_GuardZone::FindZone(uZone);
    if (!pxZone)
        return false;
    m_fMinimumWait = pxZone->GetMinimumWait();
    m_fMaximumWait = pxZone->GetMaximumWait();
    u32 uCount = 0;
    Rulk_Project_World::Get().WalkActors([&](Rulk_Project_Actor* pxActor) {
        if (Rulk_Project_World::IsPlayerCharacter(pxActor->GetCharacterType()))
            m_auPlayers[uCount++] = pxActor->GetGUID();
        // The walk has to end on false: the fourth player fills m_auPlayers[3], and a fifth would
        // be written past the array. Players who appear after activation are not in the list.
        return uCount < MAX_PLAYERS;
    });
    return true;
}

void Rulk_Project_Behaviour_LeFrench::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_LeFrench::FreeCurrentPoint() const
{
    if (Orvan_ServerEntity_Node* pxPoint = Orvan_ServerNode_GuardZone::FindGuardPoint(m_uCurrentPoint))
        pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() & ~Orvan_ServerNode_GuardZone::POINT_OCCUPIED);
}

void Rulk_Project_Behaviour_LeFrench::ResetState()
{
    // In the waiting state the current point is the one being stood on, so a reset hands it back.
    // This is tested before the switch overwrites m_uState.
    if (m_uState == STATE_WAIT)
        FreeCurrentPoint();
    SwitchToState(STATE_CHOOSE);
    m_uFlags &= ~(FLAG_FINISHED | FLAG_FAILED);
}

void Rulk_Project_Behaviour_LeFrench::SwitchToState(u32 uState, const Orvan_Message* pxMessage)
{
    // Indexed by the state being left, with 0 for states that own no child: leaving STATE_WALK (2)
    // destroys the guard point walk, leaving STATE_WAIT (1) destroys nothing. That is why Update
    // can create the walk first and switch from STATE_CHOOSE afterwards without losing it.
    static const u32 s_auChild[] = {0, 0, TYPE_GET_TO_GUARD_POINT, TYPE_GET_AWAY, TYPE_INVESTIGATE, TYPE_MELEE};
    if (m_uState < std::size(s_auChild) && s_auChild[m_uState] != 0)
        DestroyChildWithType(s_auChild[m_uState]);
    m_uState = uState;
    m_fStateTime = 0.0f;
    switch (uState)
    {
    case STATE_WAIT:
        // A random length between the two waits: 3 and 6 with a draw of 0.5 give 3 + 3 * 0.5 =
        // 4.5.
        m_fWait = m_fMinimumWait + (m_fMaximumWait - m_fMinimumWait) * Orvan_Random::s_xSeededGenerator.GetFloat01();
        break;
    case STATE_FLEE:
        FreeCurrentPoint();
        if (const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
            pxOwner->PlayDialogueEvent(LINE_FLEE);
        break;
    case STATE_INVESTIGATE:
        FreeCurrentPoint();
        // Without an investigation the patrol starts again.
        if (!CreateChildWithType(TYPE_INVESTIGATE, pxMessage))
            m_uState = STATE_CHOOSE;
        break;
    case STATE_MELEE:
        if (!CreateChildWithType(TYPE_MELEE, nullptr))
            m_uState = STATE_CHOOSE;
        break;
    default:
        break;
    }
}

void Rulk_Project_Behaviour_LeFrench::Update(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    // Relies on the order of the state values: a flight can still be interrupted by a threat, an
    // investigation or a fight cannot.
    if (m_uState <= STATE_FLEE)
    {
        const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
        const Rulk_Knowledge* pxThreat = pxKnowledge ? pxKnowledge->GetClosestThreat(true) : nullptr;
        if (pxThreat)
            if (Orvan_Message* pxMessage = Rulk_Project_Behaviour_Investigate::MakeConfig(*pxThreat))
            {
                SwitchToState(STATE_INVESTIGATE, pxMessage);
                Orvan_Network::DestroyMessage(pxMessage);
            }
    }
    // m_uState is read again here: a started investigation has raised it to 4, which skips the
    // flight, while one that could not be created has dropped it to STATE_CHOOSE and a flight is
    // still possible.
    if (m_uState <= STATE_WALK)
    {
        const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
        for (u32 uPlayer : m_auPlayers)
        {
            const Rulk_Project_Actor* pxPlayer = uPlayer == 999 ? nullptr : rxWorld.FindActor(uPlayer);
            // The limit itself is outside: a player offset by (3, 0, 4) has a squared distance of
            // 9 + 16 = 25 and causes no flight.
            if (!pxPlayer || !((pxPlayer->GetPosition() - xOwn).LengthSquared() < FLEE_RANGE_SQ))
                continue;
            Rulk_GetToRequest xRequest;
            xRequest.xPosition = pxPlayer->GetPosition();
            xRequest.fReachRange = FLEE_DISTANCE;
            xRequest.uGUID = uPlayer;
            xRequest.uFlags = Rulk_GetToRequest::STAND_ON_ARRIVAL;
            if (Orvan_Message* pxMessage = xRequest.Make())
            {
                Rulk_Behaviour* pxAway = m_pxBrain->CreateBehaviour(TYPE_GET_AWAY, pxMessage);
                Orvan_Network::DestroyMessage(pxMessage);
                // The flight is activated before the patrol is disturbed, so when it fails the
                // present state and its child carry on.
                if (pxAway && pxAway->DoActivate())
                {
                    // The patrol's own child goes before the flight is linked.
                    SwitchToState(STATE_FLEE);
                    LinkChild(pxAway);
                }
                else if (pxAway)
                {
                    pxAway->DoDeactivate();
                    m_pxBrain->DestroyBehaviour(pxAway);
                }
            }
            break;
        }
    }
    m_fStateTime += fDt;
    const Rulk_Behaviour* pxChild = GetFirstChild();
    switch (m_uState)
    {
    case STATE_CHOOSE:
    {
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(Rulk_Project_Behaviour_Shared_GetToNewGuardPoint::MSG_GUARD_POINT, 8, 0, nullptr);
        if (!pxMessage)
            break;
        Orvan_BE_WriteU32(pxMessage->GetData(), m_uCurrentPoint);
        Orvan_BE_WriteU32(pxMessage->GetData() + 4, m_uPreviousPoint);
        // Only a started walk moves the current point into m_uPreviousPoint. At point 12 after
        // point 7 the message holds 12 and 7, then 12 is remembered as previous. On failure the
        // state stays STATE_CHOOSE and the next update tries again.
        if (CreateChildWithType(TYPE_GET_TO_GUARD_POINT, pxMessage))
        {
            SwitchToState(STATE_WALK);
            m_uPreviousPoint = m_uCurrentPoint;
        }
        Orvan_Network::DestroyMessage(pxMessage);
        break;
    }
    case STATE_WAIT:
    {
        if (const auto* pxPoint = dynamic_cast<const Orvan_ServerNode_OrientedNode*>(
                Orvan_ServerNode_GuardZone::FindGuardPoint(m_uCurrentPoint)))
            if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
                pxTactical->RotateToOrientation(pxPoint->GetOrientation(), fDt, 1.0f);
        if (m_fStateTime >= m_fWait)
        {
            SwitchToState(STATE_CHOOSE);
            FreeCurrentPoint();
        }
        else
            m_pxBrain->StandStill();
        break;
    }
    case STATE_WALK:
    {
        // A walk taken away from outside counts as failed.
        const auto* pxWalk = dynamic_cast<const Rulk_Project_Behaviour_Shared_GetToNewGuardPoint*>(pxChild);
        if (pxWalk && pxWalk->IsFinished())
        {
            // The new point is read before the switch, which destroys the walk holding it.
            m_uCurrentPoint = pxWalk->GetNewGuardPoint();
            SwitchToState(STATE_WAIT);
        }
        else if (!pxWalk || pxWalk->IsFailed())
            SwitchToState(STATE_CHOOSE);
        break;
    }
    case STATE_FLEE:
        if (!pxChild || pxChild->IsFinishedOrFailed())
            SwitchToState(STATE_CHOOSE);
        break;
    case STATE_INVESTIGATE:
    {
        const auto* pxInvestigate = dynamic_cast<const Rulk_Project_Behaviour_Investigate*>(pxChild);
        if (!pxInvestigate)
            SwitchToState(STATE_CHOOSE);
        else if (pxInvestigate->IsFinished())
        {
            // The fight takes its target from the brain, so it has to be set before the switch
            // creates that child. A result of 999 clears it and the patrol resumes.
            m_pxBrain->SetTargetGUID(pxInvestigate->GetFoundGUID());
            SwitchToState(pxInvestigate->GetFoundGUID() != 999 ? STATE_MELEE : STATE_CHOOSE);
        }
        break;
    }
    case STATE_MELEE:
    {
        const u32 T = m_pxBrain->GetTargetGUID();
        Rulk_Project_Actor* pxOwnerActor = m_pxBrain->GetActor();
        const Rulk_Project_Actor* pxTarget = T == 999 ? nullptr : rxWorld.FindActor(T);
        // A target of 999 does not end the fight by itself; a GUID whose actor can no longer be
        // found does.
        if (!pxChild || pxChild->IsFinishedOrFailed() || m_fStateTime > FIGHT_TIME || (T != 999 && !pxTarget) ||
            (pxTarget && (pxTarget->IsTooFarOutsideWaypoints() || pxTarget->TooManyAttackersRejection(pxOwnerActor))))
        {
            // A record left in place could be picked as the closest threat on a later update and
            // start the chase again.
            if (Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem())
                pxKnowledge->DestroyKnowledgeByGuid(T);
            if (pxTarget && pxOwnerActor)
                pxOwnerActor->SetRelation(pxTarget->GetAllegiance(), 1);
            SwitchToState(STATE_CHOOSE);
        }
        break;
    }
    default:
        SwitchToState(STATE_CHOOSE);
        break;
    }
}
