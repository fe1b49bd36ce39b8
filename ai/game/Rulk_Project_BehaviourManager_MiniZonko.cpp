/*
 * Drives a boss's minion that fights in melee but clears off when it stands within 8 m of the
 * boss. Activate finds the boss and keeps its GUID; Update then measures minion and target against
 * the boss's present position, lets those distances override the state, and passes what remains to
 * the inherited quiet states or to its own switch. ChooseMeleeAttack and RequestMelee start the
 * attack, CreateFleeBehaviour the retreat, and SwitchTarget looks for a threat farther from the
 * boss. The boss must be found in Activate first, since Update finishes the manager without it.
 */
#include "ai/game/Rulk_Project_BehaviourManager_MiniZonko.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using NS = Rulk_Project_NPCState;
using RPB = Rulk_Project_Brain;

Rulk_Project_BehaviourManager_MiniZonko::Rulk_Project_BehaviourManager_MiniZonko(Rulk_Project_Brain* pxBrain)
    : Rulk_Project_BehaviourManager_Grunt(pxBrain, TYPE)
{
    // Disturbances near the last one given up are therefore taken up again, which the grunt's
    // default would ignore.
    m_bFilterDisturbances = false;
}

// Numbers 7 and 8 are the grunt's berserk and ranged states, reused here for fleeing and for a
// target near the boss. They must be caught before the call to the base, which would name the
// child of its own meaning.
u32 Rulk_Project_BehaviourManager_MiniZonko::ChildOfState(i32 iState) const
{
    switch (iState)
    {
    case STATE_FLEEING:
        return TYPE_GET_AWAY;
    case STATE_TARGET_NEAR_BOSS:
    case STATE_DASH:
    case STATE_DODGE:
    case STATE_STUNNED:
        return 0;
    default:
        return Rulk_Project_BehaviourManager_Grunt::ChildOfState(iState);
    }
}

bool Rulk_Project_BehaviourManager_MiniZonko::Activate()
{
    // 999 stands for no GUID. Clearing it first makes a second activation search afresh instead of
    // keeping an earlier boss. The walk goes on while the lambda returns true and stops at the
    // first NPC of the boss's class.
    m_uBossGUID = 999;
    Rulk_Project_World::Get().WalkNPCs([&](Rulk_Project_Actor* pxNPC) {
        if (pxNPC->GetClassification() != BOSS_CLASS)
            return true;
        m_uBossGUID = pxNPC->GetGUID();
        return false;
    });
    return m_uBossGUID != 999;
}

i32 Rulk_Project_BehaviourManager_MiniZonko::ChooseMeleeAttack(const Rulk_Project_Actor* pxTarget,
                                                               const Orvan_Vector_3& xOffset, bool bMayMove,
                                                               bool bInCombat) const
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const NS* pxNPC = pxOwner ? pxOwner->GetNPCState() : nullptr;
    if (!pxTarget || !pxNPC || !bMayMove || !(m_pxBrain->GetCapabilityFlags() & RPB::CAP_MELEE))
        return 0;
    const float d = xOffset.Length();
    const NS::WeaponRow& rxMelee = pxNPC->axWeapons[NS::WEAPON_MELEE];
    if (rxMelee.fMinRange < d && d < rxMelee.fMaxRange)
        return STATE_MELEE;
    // Out of weapon range, an NPC already in combat gets 0, while one starting a fight still gets
    // melee. With a range of 1 to 3 and a target 10 away, bInCombat false gives STATE_MELEE and
    // true gives 0.
    return bInCombat ? 0 : STATE_MELEE;
}

bool Rulk_Project_BehaviourManager_MiniZonko::RequestMelee(i32 iType)
{
    return iType == STATE_MELEE && RequestAttack(iType);
}

bool Rulk_Project_BehaviourManager_MiniZonko::CreateFleeBehaviour(const Orvan_Vector_3& xFrom)
{
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = xFrom;
    // The reach range carries the distance to run, 15, well past the 8 m that sets off the flight,
    // so a minion that gets there does not start fleeing again at once.
    xRequest.fReachRange = FLEE_DISTANCE;
    xRequest.uGUID = m_uBossGUID;
    Orvan_Message* pxMessage = xRequest.Make();
    if (!pxMessage)
        return false;
    Rulk_Behaviour* pxMade = m_pxBrain->CreateBehaviour(TYPE_GET_AWAY, pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
    if (!pxMade || !ActivateAndLinkChild(pxMade))
        return false;
    if (auto* pxAway = dynamic_cast<Rulk_Project_Behaviour_Shared_GetAwayFromPosition*>(pxMade))
        pxAway->AddAwayFlags(Rulk_Project_Behaviour_Shared_GetAwayFromPosition::AWAY_THIRD_STYLE);
    return true;
}

bool Rulk_Project_BehaviourManager_MiniZonko::SwitchTarget(const Orvan_Vector_3& xBoss)
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (!pxKnowledge)
        return false;
    const u32 uTarget = m_pxBrain->GetTargetGUID();
    const auto Take = [&](const Rulk_Knowledge* pxRecord) {
        // The test is strict to match Update's <= test: a threat at exactly 8 m (64 squared) is
        // refused, as it would send the state straight back to STATE_TARGET_NEAR_BOSS. One record
        // is tried from sight, then one from hearing.
        if (!pxRecord || !(FlatDistanceSq(pxRecord->xPosition, xBoss) > BOSS_RANGE_SQ))
            return false;
        m_pxBrain->SetTargetGUID(pxRecord->uGUID);
        ResetStateTo(STATE_TARGET_ACQUIRED);
        return true;
    };
    if (const Rulk_Project_Sense_Vision* pxVision = pxKnowledge->GetGameVision())
        if (Take(pxVision->GetClosestThreatKnowledge(uTarget)))
            return true;
    if (const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge->GetGameHearing())
        if (Take(pxHearing->GetClosestThreatKnowledge(uTarget)))
            return true;
    return false;
}

void Rulk_Project_BehaviourManager_MiniZonko::Update(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    if (pxOwner->GetHealth() <= 0.0f)
        return ResetState();
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const u32 uTarget = m_pxBrain->GetTargetGUID();
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : rxWorld.FindActor(uTarget);
    if (uTarget != 999 && !pxTarget)
    {
        ResetStateTo(STATE_IDLE);
        m_pxBrain->SetTargetGUID(999);
    }
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    const Orvan_Vector_3 xOffset = pxTarget ? xOwn - pxTarget->GetPosition() : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    const u32 uMode = m_pxBrain->GetModeFlags();
    const bool bMayMove = (uMode & RPB::MODE_MAY_MOVE) != 0;
    const bool bMayFire = (uMode & (RPB::MODE_MAY_MOVE | RPB::MODE_MAY_FIRE)) != 0;
    const bool bDazed = pxOwner->IsOutOfAction();
    bool bBlocking = pxOwner->IsBlocking();
    const bool bOutsideZone = m_pxBrain->IsTooFarOutsideGuardZone();

    // A boss taken out of the level ends the manager.
    const Rulk_Project_Actor* pxBoss = m_uBossGUID == 999 ? nullptr : rxWorld.FindActor(m_uBossGUID);
    if (!pxBoss)
    {
        // The finished flag is set after the reset, so the reset cannot undo it.
        ResetState();
        return SetFinished();
    }
    const Orvan_Vector_3 xBoss = pxBoss->GetPosition();
    const float A = FlatDistanceSq(xOwn, xBoss);
    // Without a target the distance is 1.0e30, so the near-boss state is not entered, and a minion
    // already in it leaves for STATE_TARGET_ACQUIRED, where the missing target resets it.
    const float B = pxTarget ? FlatDistanceSq(xBoss, pxTarget->GetPosition()) : 1.0e30f;
    if (m_iState != STATE_FLEEING && A <= BOSS_RANGE_SQ)
    {
        if (CreateFleeBehaviour(xBoss))
            ResetStateTo(STATE_FLEEING);
    }
    else if (pxTarget && m_iState != STATE_TARGET_NEAR_BOSS && B <= BOSS_RANGE_SQ)
        ResetStateTo(STATE_TARGET_NEAR_BOSS);

    if (bDazed && m_iState != STATE_DAZED)
        EnterDazedState(STATE_DAZED);
    else
        bBlocking = BlockTargetsAttack(*m_pxBrain, pxTarget, bBlocking, m_bTargetWasAttacking);
    // Tested before the state time advances and before blocking, so a minion that gives up the
    // fight does nothing more in this update.
    if (LeaveFight(pxTarget, bMayMove, bMayFire, bOutsideZone))
        return;
    m_fStateTime += fDt;
    if (bBlocking)
        return TurnToTarget(*m_pxBrain, pxTarget, xOwn, fDt);
    if (UpdateQuietState(bMayMove, bOutsideZone, bDazed))
        return;
    // Read after the steps above, which may have replaced the children; a pointer taken earlier
    // could be stale.
    const Rulk_Behaviour* pxChild = GetFirstChild();
    switch (m_iState)
    {
    case STATE_TARGET_ACQUIRED:
        if (!RequestMelee(ChooseMeleeAttack(pxTarget, xOffset, bMayMove, false)))
            ResetState();
        break;
    case STATE_MELEE:
        if (!bMayMove || !pxChild || pxChild->IsFinishedOrFailed())
            return ResetState();
        if (pxTarget && (pxTarget->IsTooFarOutsideWaypoints() || pxTarget->TooManyAttackersRejection(pxOwner)))
        {
            Forget(pxTarget);
            ResetState();
        }
        break;
    case STATE_FLEEING:
        if (!pxChild || pxChild->IsFinishedOrFailed())
            ResetState();
        break;
    case STATE_TARGET_NEAR_BOSS:
        if (B > BOSS_RANGE_SQ)
            ResetStateTo(STATE_TARGET_ACQUIRED);
        else if (!SwitchTarget(xBoss))
            m_pxBrain->AddCodeAnimFlag(0x1);
        break;
    default:
        // The grunt's dash, dodge and stunned states have no case here, so a minion found in one
        // goes back to idle.
        ResetStateTo(STATE_IDLE);
        break;
    }
}
