/*
 * Steps two charging attacks as state machines, one state per update, on a shared base that picks
 * the target, starts the walk child and keeps the state timer. Activate stores the threat's GUID
 * in both the behaviour and the brain; each later update first goes through CheckTarget, and a
 * null result skips the frame. State changes pass through ChangeState, which lets the state being
 * left drop its walk before the next one begins. Range, timing and damage come from the owner's
 * weapon row. Deactivate clears the brain's target and destroys the children.
 */
#include "ai/game/Rulk_Project_Behaviour_Dash.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using NS = Rulk_Project_NPCState;

namespace
{
constexpr u32 NPC_SECOND_WEAPON = 0x10000000u;
constexpr u16 MSG_MOVE_START = 0x8040;
constexpr u16 MSG_MOVE_ABORT = 0x8041;

// Null when there is no actor or no NPC state. The callers then take range, interval and damage as
// zero, so the attack still passes through its states.
const NS::WeaponRow* Row(const Rulk_Project_Actor* pxActor, int iKind)
{
    const NS* pxNPC = pxActor ? pxActor->GetNPCState() : nullptr;
    return pxNPC ? &pxNPC->axWeapons[iKind] : nullptr;
}

// Changes one bit and keeps the other flags; without an NPC state it does nothing. The first state
// of each attack calls it, returns, and looks again at the next update until IsUsingRangedWeapon
// agrees.
void SetSecondWeapon(Rulk_Project_Actor& rxOwner, bool bOn)
{
    if (NS* pxNPC = rxOwner.GetNPCState())
        pxNPC->uFlags = bOn ? (pxNPC->uFlags | NPC_SECOND_WEAPON) : (pxNPC->uFlags & ~NPC_SECOND_WEAPON);
}

void ReportCollisions(const Rulk_Project_Actor& rxOwner, bool bOn)
{
    if (Orvan_Physics_Object* pxBody = const_cast<Orvan_ServerEntity_PhysicalObject&>(rxOwner.GetBody()).GetPhysicsObject())
        pxBody->SetReportObjectCollisions(bOn);
}
} // namespace

// Shared.

void Rulk_Project_Behaviour_RunningAttack::Pause() { m_pxBrain->StandStill(); }

// With no knowledge system or no threat the old target stays as it was and the false result makes
// Activate fail.
bool Rulk_Project_Behaviour_RunningAttack::TakeClosestThreat()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (!pxKnowledge)
        return false;
    const Rulk_Knowledge* pxThreat = pxKnowledge->GetThreatToFight(m_pxBrain->GetTargetGUID(), false);
    if (!pxThreat)
        return false;
    m_uTargetGUID = pxThreat->uGUID;
    m_pxBrain->SetTargetGUID(m_uTargetGUID);
    return true;
}

// True does not promise a walk: if the brain creates no child the result is still true. The
// walking state then finds no child and goes back, the dash to STATE_APPROACH and the berserk
// attack to STATE_PREPARE.
bool Rulk_Project_Behaviour_RunningAttack::CreateGetToBehaviour(const Orvan_Vector_3& xDestination, u32 uTargetGUID)
{
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = xDestination;
    xRequest.fReachRange = 1.0f;
    xRequest.uGUID = uTargetGUID;
    xRequest.uFlags = m_uWalkFlags;
    Orvan_Message* pxMessage = xRequest.Make();
    if (!pxMessage)
        return false;
    Rulk_Behaviour* pxChild = m_pxBrain->CreateBehaviour(TYPE_GET_TO_POSITION, pxMessage);
    // The message still belongs to this method once the child has been created, so it is destroyed
    // here whether or not there is a child.
    Orvan_Network::DestroyMessage(pxMessage);
    return !pxChild || ActivateAndLinkChild(pxChild);
}

// An owner that is dead or out of action ends the behaviour here, so the states below can count on
// one that can act.
const Rulk_Project_Actor* Rulk_Project_Behaviour_RunningAttack::CheckTarget()
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner || pxOwner->GetHealth() <= 0.0f || pxOwner->IsOutOfAction())
    {
        SetFinished();
        return nullptr;
    }
    return FindTargetToFight(*pxOwner, m_uTargetGUID);
}

// LeavingState must see the old state, so it runs before m_iState changes. The timer restarts at
// zero unless m_bResetTimer is false, which a flinch uses to carry the elapsed time through the
// step back and forward again.
void Rulk_Project_Behaviour_RunningAttack::ChangeState(i32 iState)
{
    LeavingState(m_iState);
    m_iState = iState;
    if (m_bResetTimer)
        m_fStateTime = 0.0f;
}

// Dash.

void Rulk_Project_Behaviour_Dash::LeavingState(i32 iState)
{
    if (iState == STATE_MOVING)
        DestroyChildWithType(TYPE_GET_TO_POSITION);
}

bool Rulk_Project_Behaviour_Dash::Activate()
{
    if (!TakeClosestThreat())
        return false;
    // Reached only with a target, so a failed Activate leaves avoidance untouched. It stays off
    // until Deactivate turns it on.
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->SetAvoidance(false);
    return true;
}

void Rulk_Project_Behaviour_Dash::Deactivate()
{
    if (const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
        ReportCollisions(*pxOwner, false);
    m_pxBrain->SetTargetGUID(999);
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->SetAvoidance(true);
    Rulk_Project_Move xMove;
    const Rulk_Project_ClientActor* pxClient = m_pxBrain->GetClientActor();
    // Only a charge or run still playing is aborted. In STATE_DONE the hit or miss move has
    // already been sent and is left to play out.
    if (m_iState != STATE_DONE && m_pxBrain->IsActive() && pxClient && pxClient->GetCurrentMove(xMove) &&
        (xMove.uHash == MOVE_CHARGE || xMove.uHash == MOVE_RUN))
        if (Orvan_Message* pxAbort = Orvan_Network::CreateMessage(MSG_MOVE_ABORT, 4, 0, nullptr))
        {
            std::memset(pxAbort->GetData(), 0, 4);
            pxAbort->uDestination = pxAbort->uSender = m_pxBrain->GetOwnerGUID();
            pxAbort->UseGuaranteedDelivery();
            Orvan_Network::Send(pxAbort, true, true);
        }
    DestroyChildren(*this, *m_pxBrain, false);
}

// The payload is 40 bytes, zeroed first so that the fields not written stay zero: the move at
// offset 4, a flag word at 8 and the target's GUID at 36, all big-endian. It goes to the sender's
// own client with guaranteed delivery.
void Rulk_Project_Behaviour_Dash::SendMove(u32 uMove) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_MOVE_START, 40, 0, nullptr);
    if (!pxMessage)
        return;
    u8* p = pxMessage->GetData();
    std::memset(p, 0, 40);
    Orvan_BE_WriteU32(p + 4, uMove);
    Orvan_BE_WriteU32(p + 8, 0x80000000u);
    Orvan_BE_WriteU32(p + 36, m_uTargetGUID);
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = m_pxBrain->GetOwnerGUID();
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

void Rulk_Project_Behaviour_Dash::PerFrameUpdate(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxTarget = CheckTarget();
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxTarget || !pxOwner)
        return;
    const NS::WeaponRow* pxRow = Row(pxOwner, NS::WEAPON_DASH);
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    const Orvan_Vector_3 xTarget = pxTarget->GetPosition();
    switch (m_iState)
    {
    case STATE_APPROACH:
    {
        if (pxOwner->IsUsingRangedWeapon())
        {
            SetSecondWeapon(*pxOwner, false);
            return;
        }
        const float fMax = pxRow ? pxRow->fMaxRange : 0.0f;
        // Beyond range it walks to the point fMax short of the target on the owner's side: with a
        // range of 4 and a target 10 away, it walks about 6. If the walk can't be made the state
        // stays here and the next update tries again, and a later success clears the failed flag.
        if ((xOwn - xTarget).Length() > fMax)
        {
            if (CreateGetToBehaviour(xTarget + Unit(xOwn - xTarget) * fMax, m_uTargetGUID))
            {
                ChangeState(STATE_MOVING);
                m_uFlags &= ~FLAG_FAILED;
            }
            else
                SetFailed();
        }
        else
            ChangeState(STATE_START_CHARGE);
        break;
    }
    case STATE_MOVING:
    {
        // A finished walk leads to the charge without measuring the range again. A failed or
        // missing one returns to STATE_APPROACH, which plans from the current positions.
        const Rulk_Behaviour* pxWalk = GetChildWithType(this, TYPE_GET_TO_POSITION, false);
        if (pxWalk && pxWalk->IsFinished())
            ChangeState(STATE_START_CHARGE);
        else if (!pxWalk || pxWalk->IsFailed())
            ChangeState(STATE_APPROACH);
        break;
    }
    case STATE_START_CHARGE:
        if (m_pxBrain->IsFlinching())
            break;
        SendMove(MOVE_CHARGE);
        ChangeState(STATE_CHARGING);
        break;
    case STATE_CHARGING:
    {
        if (m_pxBrain->IsFlinching())
        {
            // A flinch sends the charge move again but keeps the time already served: after 0.5 of
            // a 2 second interval, 1.5 seconds remain. The flag goes back to true once charging
            // resumes, so the run starts from zero.
            m_bResetTimer = false;
            ChangeState(STATE_START_CHARGE);
            return;
        }
        m_bResetTimer = true;
        m_fStateTime += fDt;
        if (m_fStateTime > (pxRow ? pxRow->fInterval : 0.0f))
        {
            float fSpeed = DEFAULT_RUN_SPEED;
            if (const Rulk_Project_ClientActor* pxClient = m_pxBrain->GetClientActor())
            {
                float fAnim = 0.0f;
                if (pxClient->GetAverageAnimSpeed(RUN_ANIM, fAnim))
                    fSpeed = fAnim;
            }
            // A run animation that does not move would make the run endless.
            if (!(fSpeed > 0.0f))
                fSpeed = DEFAULT_RUN_SPEED;
            // The run time is fixed from the distance at this moment, plus 0.2 seconds of slack.
            // At the default speed a target 18.982 away gives 2.2 seconds, however it moves
            // afterwards.
            m_fRunTime = (xOwn - xTarget).Length() / fSpeed + 0.2f;
            SendMove(MOVE_RUN);
            ReportCollisions(*pxOwner, true);
            ChangeState(STATE_RUN);
        }
        break;
    }
    case STATE_RUN:
    {
        m_fStateTime += fDt;
        // Time is checked before collisions, so a contact first seen on the update that runs out
        // of time counts as a miss.
        if (m_fStateTime > m_fRunTime)
        {
            SendMove(MOVE_MISS);
            ReportCollisions(*pxOwner, false);
            ChangeState(STATE_DONE);
            break;
        }
        const Orvan_Physics_Object* pxBody = pxOwner->GetBody().GetPhysicsObject();
        if (!pxBody || !pxBody->HasHitSomething())
            break;
        const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
        for (const Orvan_Physics_ObjectCollisionReport* pxReport = pxBody->GetObjectCollisionReportList(); pxReport;
             pxReport = pxReport->GetNextReport())
        {
            // Reports from things that are not actors are skipped and the run goes on. The first
            // actor found takes the hit, even if it is not the target, and the break keeps the
            // others in the list from being hit.
            const Rulk_Project_Actor* pxHit = rxWorld.FindActor(pxReport->GetEntityGuid());
            if (!pxHit)
                continue;
            const Orvan_Vector_3 xDirection = FlatDirection(pxHit->GetPosition() - xOwn);
            SendMove(MOVE_HIT);
            // The damage type depends on the owner's relation to the one hit: 13 when it is 0,
            // otherwise 0. The top bit of the weapon row's flags picks 0x100 over 1.
            const u32 uType = pxOwner->GetRelation(pxHit->GetAllegiance()) == 0 ? DAMAGE_TYPE_UNRELATED : 0;
            const u32 uFlags = (pxRow && (pxRow->uFlags & 0x80000000u)) ? 0x100u : 1u;
            rxWorld.DealDamage(pxOwner->GetGUID(), pxHit->GetGUID(), xDirection, pxRow ? pxRow->fDamage : 0.0f, uType,
                               uFlags);
            ReportCollisions(*pxOwner, false);
            ChangeState(STATE_DONE);
            break;
        }
        break;
    }
    case STATE_DONE:
        SetFinished();
        break;
    default:
        ChangeState(STATE_APPROACH);
        break;
    }
}

// Berserk.

void Rulk_Project_Behaviour_Berserk::LeavingState(i32 iState)
{
    if (iState == STATE_RUNNING)
    {
        // Runs on every way out of STATE_RUNNING, so the strike starts with no walk child left to
        // move the owner.
        DestroyChildWithType(TYPE_GET_TO_POSITION);
        m_pxBrain->StandStill();
    }
}

void Rulk_Project_Behaviour_Berserk::Deactivate()
{
    m_pxBrain->SetTargetGUID(999);
    DestroyChildren(*this, *m_pxBrain, false);
}

void Rulk_Project_Behaviour_Berserk::PerFrameUpdate(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxTarget = CheckTarget();
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxTarget || !pxOwner)
        return;
    const NS::WeaponRow* pxRow = Row(pxOwner, NS::WEAPON_BERSERK);
    switch (m_iState)
    {
    case STATE_PREPARE:
        // The reverse of the dash: the wind-up waits until the second weapon is in use.
        if (!pxOwner->IsUsingRangedWeapon())
        {
            SetSecondWeapon(*pxOwner, true);
            return;
        }
        m_pxBrain->StandStill();
        ChangeState(STATE_WIND_UP);
        break;
    case STATE_WIND_UP:
        m_fStateTime += fDt;
        if (m_fStateTime > (pxRow ? pxRow->fInterval : 0.0f))
        {
            // The timer is not reset when this fails, so the next update tries again at once
            // instead of winding up anew.
            if (CreateGetToBehaviour(pxTarget->GetPosition(), m_uTargetGUID))
            {
                ChangeState(STATE_RUNNING);
                m_uFlags &= ~FLAG_FAILED;
            }
            else
                SetFailed();
        }
        break;
    case STATE_RUNNING:
    {
        const Rulk_Behaviour* pxWalk = GetChildWithType(this, TYPE_GET_TO_POSITION, false);
        // Being closer than 1.5 is tested first. A walk that ended, even by failing, still leads
        // to the strike where the owner stands; only a missing walk starts over.
        if ((pxOwner->GetPosition() - pxTarget->GetPosition()).Length() < STRIKE_RANGE)
            ChangeState(STATE_STRIKE);
        else if (pxWalk && pxWalk->IsFinishedOrFailed())
            ChangeState(STATE_STRIKE);
        else if (!pxWalk)
            ChangeState(STATE_PREPARE);
        break;
    }
    case STATE_STRIKE:
        if (m_pxBrain->IsFlinching())
            break;
        if (pxOwner->GetSecondWeapon() != 0)
            m_pxBrain->AddCodeAnimFlag(0x20);
        else
            pxOwner->AddActorRequest(ACTOR_STRIKE);
        ChangeState(STATE_EXPLODE);
        break;
    case STATE_EXPLODE:
    {
        if (m_pxBrain->IsFlinching())
        {
            // The strike is requested again after the flinch, but the time waited is kept, so
            // repeated flinches do not each add a full second.
            m_bResetTimer = false;
            ChangeState(STATE_STRIKE);
            return;
        }
        m_bResetTimer = true;
        // The explosion waits for the strike move to end, for one second at most. With no move in
        // progress it follows at once.
        if (m_pxBrain->IsMoveInProgress())
        {
            m_fStateTime += fDt;
            if (m_fStateTime < 1.0f)
                break;
        }
        if (pxOwner->IsUsingRangedWeapon())
            SetSecondWeapon(*pxOwner, false);
        const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
        const u32 uOwner = pxOwner->GetGUID();
        const Orvan_Vector_3 xPosition = pxOwner->GetPosition();
        rxWorld.Explode(uOwner, xPosition, EXPLOSION_RADIUS, pxRow ? pxRow->fDamage : 0.0f, DAMAGE_TYPE);
        const Orvan_Vector_3 xDown = {0.0f, -1.0f, 0.0f};
        const Orvan_Vector_3 xEffectAt = {xPosition.x, xPosition.y - 0.5f, xPosition.z};
        if (pxOwner->GetSecondWeapon() == BOMB_WEAPON)
        {
            rxWorld.CreateEffect(xEffectAt, xDown, BOMB_EFFECT, 15);
            // The damage to itself has an amount of 0; what differs between the two branches is
            // the flags, 0x11 here and 0x50 below.
            rxWorld.DealDamage(uOwner, uOwner, xDown, 0.0f, DAMAGE_TYPE, 0x11);
        }
        else
        {
            if (pxOwner->GetBody().GetSkinHash() == SKIN_WITH_EFFECT)
                rxWorld.CreateEffect(xEffectAt, xDown, SKIN_EFFECT, 15);
            rxWorld.DealDamage(uOwner, uOwner, xDown, 0.0f, DAMAGE_TYPE, 0x50);
        }
        ChangeState(STATE_DONE);
        break;
    }
    case STATE_DONE:
        SetFinished();
        break;
    default:
        ChangeState(STATE_PREPARE);
        break;
    }
}
