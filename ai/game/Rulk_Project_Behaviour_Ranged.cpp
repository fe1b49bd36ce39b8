/*
 * Drives a ranged attacker from the moment a threat is picked until it is lost or the owner dies.
 * Activate takes a threat and stores the weapon's range limits squared; Update then sorts the
 * target into near, in range or far and steps the state machine. Approach and retreat run as child
 * behaviours, which ChangeState removes when their state ends. Fire is reached from the attack
 * state and may change the target or finish the behaviour. The target GUID is held both here and
 * in the brain, so the two have to be changed together.
 */
#include "ai/game/Rulk_Project_Behaviour_Ranged.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using NS = Rulk_Project_NPCState;
using RPB = Rulk_Project_Brain;

namespace
{
// Null when there is no actor or NPC state; the callers then use 0 for the row's values.
const NS::WeaponRow* RangedRow(const Rulk_Project_Actor* pxActor)
{
    const NS* pxNPC = pxActor ? pxActor->GetNPCState() : nullptr;
    return pxNPC ? &pxNPC->axWeapons[NS::WEAPON_RANGED] : nullptr;
}

void SetNPCFlags(Rulk_Project_Actor* pxActor, u32 uBits, bool bOn)
{
    if (NS* pxNPC = pxActor ? pxActor->GetNPCState() : nullptr)
        pxNPC->uFlags = bOn ? (pxNPC->uFlags | uBits) : (pxNPC->uFlags & ~uBits);
}
} // namespace

// Turns the offset to a point into pitch and yaw, the yaw relative to the body's heading. An
// offset of (3, 5, 4) has a flat length of 5, so the pitch is -45 degrees and the yaw about 36.9;
// with the body heading at 30 degrees, 6.9 remain. The angles are stored in radians. A zero offset
// has no direction, so the previous angles are kept.
void Rulk_Project_Behaviour_Ranged::Aim(const Orvan_Vector_3& xPoint)
{
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Orvan_Vector_3 v = xPoint - pxOwner->GetPosition();
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return;
    const float fYaw = std::atan2(v.x, v.z);
    const float fPitch = -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    pxOwner->SetAimAngles(Orvan_Euler_3(fPitch, fYaw - pxOwner->GetOrientation().Heading(), 0.0f));
    SetNPCFlags(pxOwner, NPC_AIM, true);
}

bool Rulk_Project_Behaviour_Ranged::Activate()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxKnowledge || !pxOwner)
        return false;
    // The brain's current target is passed in, but the threat that comes back may be another one,
    // so its GUID is written to both places.
    const Rulk_Knowledge* pxThreat = pxKnowledge->GetThreatToFight(m_pxBrain->GetTargetGUID(), true);
    if (!pxThreat)
        return false;
    m_uTargetGuid = pxThreat->uGUID;
    m_pxBrain->SetTargetGUID(m_uTargetGuid);
    const NS::WeaponRow* pxRow = RangedRow(pxOwner);
    const float fMax = pxRow ? pxRow->fMaxRange : 0.0f;
    const float fMin = pxRow ? pxRow->fMinRange : 0.0f;
    // Squared once here, so Update can compare squared distances without a root: a band of 5 to 20
    // becomes 25 to 400.
    m_fMaxRangeSq = fMax * fMax;
    m_fMinRangeSq = fMin * fMin;
    SetNPCFlags(pxOwner, NPC_READY, true);
    m_bTargetLocked = 1;
    Aim(pxThreat->xPosition);
    return true;
}

void Rulk_Project_Behaviour_Ranged::Deactivate()
{
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    SetNPCFlags(pxOwner, NPC_AIM | NPC_ENGAGED, false);
    // The ready flag is dropped just for an NPC that also has the melee capability; others keep it
    // after the attack.
    if (m_pxBrain->GetCapabilityFlags() & RPB::CAP_MELEE)
        SetNPCFlags(pxOwner, NPC_READY, false);
    m_uTargetGuid = 999;
    m_pxBrain->SetTargetGUID(999);
    DestroyChildBehaviours(false);
    Rulk_Project_Behaviour_Strafe::Deactivate();
}

void Rulk_Project_Behaviour_Ranged::Pause() { m_pxBrain->StandStill(); }

// Activation runs again in full, because the threat may have changed or gone during the pause. If
// it finds none, the behaviour finishes instead of resuming with an old target.
void Rulk_Project_Behaviour_Ranged::Unpause()
{
    if (!m_pxBrain->IsActive() || !Activate())
        SetFinished();
}

void Rulk_Project_Behaviour_Ranged::PerFrameUpdate(float fDt)
{
    if (!IsFinished())
        StrafePerFrameUpdate(fDt, m_uTargetGuid, false);
}

// Leaves the old state before entering the new one. Callers create the new movement child first
// and then call this; that works because approach and retreat use different child types, so going
// from one to the other removes the old child and spares the new one. The old state must be tested
// before it is overwritten.
void Rulk_Project_Behaviour_Ranged::ChangeState(u32 uState)
{
    if (m_uState == STATE_APPROACH && GetChildWithType(this, TYPE_GET_TO_POSITION, false))
        DestroyChildWithType(TYPE_GET_TO_POSITION);
    else if (m_uState == STATE_RETREAT && GetChildWithType(this, TYPE_GET_AWAY, false))
        DestroyChildWithType(TYPE_GET_AWAY);
    // The fire timer restarts, so the first shot comes a full interval after entering the attack.
    if (uState == STATE_ATTACK)
    {
        m_fFireTime = 0.0f;
        m_pxBrain->StandStill();
    }
    m_uState = uState;
    m_fStateTime = 0.0f;
}

// Goes through ChangeState so that a running movement child is removed too. The target is left
// alone, and the caller sets a new one afterwards.
void Rulk_Project_Behaviour_Ranged::ResetState()
{
    ChangeState(STATE_CHOOSE);
    m_fStateTime = 0.0f;
    m_fFireTime = 0.0f;
    m_uFlags &= ~(FLAG_FINISHED | FLAG_FAILED);
    m_bTargetLocked = 0;
    m_fTargetLockTime = 0.0f;
}

bool Rulk_Project_Behaviour_Ranged::Approach(const Rulk_Project_Actor& rxTarget)
{
    return CreateMovementBehaviour(TYPE_GET_TO_POSITION, rxTarget.GetPosition(), m_uTargetGuid, -1.0f);
}

bool Rulk_Project_Behaviour_Ranged::Retreat(const Rulk_Project_Actor& rxTarget, float fMinRange)
{
    return CreateMovementBehaviour(TYPE_GET_AWAY, rxTarget.GetPosition(), m_uTargetGuid, fMinRange);
}

// Fires if the line is clear, otherwise looks for another threat and finishes when there is none.
// Owner and target are both shifted by one unit on y, so the tested ray runs parallel to the line
// between their positions.
void Rulk_Project_Behaviour_Ranged::Fire(const Rulk_Project_Actor& rxOwner, const Rulk_Project_Actor& rxTarget,
                                         float fInterval)
{
    Orvan_Vector_3 xStart = rxOwner.GetPosition();
    Orvan_Vector_3 xEnd = rxTarget.GetPosition();
    xStart.y -= 1.0f;
    xEnd.y -= 1.0f;
    if (!ClearLineExceptActors(rxOwner.GetGUID(), xStart, xEnd - xStart))
    {
        const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
        const Rulk_Project_Sense_Vision* pxVision = pxKnowledge ? pxKnowledge->GetGameVision() : nullptr;
        const Rulk_Knowledge* pxOther = pxVision ? pxVision->GetClosestThreatKnowledge(m_uTargetGuid) : nullptr;
        if (!pxOther)
            return SetFinished();
        m_uTargetGuid = pxOther->uGUID;
        m_pxBrain->SetTargetGUID(m_uTargetGuid);
        // Leaves half a second before the next try: with an interval of 2 the timer stands at 1.5.
        m_fFireTime = fInterval - 0.5f;
        return;
    }
    m_pxBrain->SetTargetGUID(m_uTargetGuid);
    const bool bStrafe = (m_pxBrain->GetModeFlags() & RPB::MODE_MAY_MOVE) && m_pxBrain->CanStrafe();
    // The shot is held back while the NPC keeps aiming. The fire timer is not reset, so the next
    // update that is in range tries again at once.
    if (bStrafe && StrafeAbort())
    {
        m_pxBrain->SetCodeAnimFlags(CODE_AIM);
        return;
    }
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    // An NPC with a second weapon fires through its animation flags, any other through an actor
    // request.
    if (rxOwner.GetSecondWeapon() != 0)
    {
        m_pxBrain->ClearCodeAnimFlag(CODE_AIM);
        m_pxBrain->AddCodeAnimFlag(CODE_FIRE);
    }
    else if (pxOwner)
        pxOwner->AddActorRequest(ACTOR_FIRE);
    m_fFireTime = 0.0f;
}

void Rulk_Project_Behaviour_Ranged::Update(float fDt)
{
    if (IsFinished())
        return;
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    // Death finishes the behaviour, while being out of action just skips the update and keeps the
    // state.
    if (pxOwner->GetHealth() <= 0.0f)
        return SetFinished();
    if (pxOwner->IsOutOfAction())
        return;
    const Rulk_Project_Actor* pxTarget = FindTargetToFight(*pxOwner, m_uTargetGuid);
    if (!pxTarget)
        return;
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    const Orvan_Vector_3 xTarget = pxTarget->GetPosition();
    const float D2 = (xTarget - xOwn).LengthSquared();
    const bool bMayMove = (m_pxBrain->GetModeFlags() & RPB::MODE_MAY_MOVE) != 0;
    // An NPC that may not move cannot back away, so the minimum range is ignored for it. With a
    // band of 5 to 20 and a target at 3, a moving NPC is too near and a fixed one is in range.
    bool bInRange = bMayMove ? (m_fMinRangeSq <= D2 && D2 <= m_fMaxRangeSq) : D2 < m_fMaxRangeSq;
    const bool bTooFar = bMayMove && D2 > m_fMaxRangeSq;
    const bool bTooNear = bMayMove && D2 < m_fMinRangeSq;
    // Blocking suppresses the attack but leaves the far and near results as they are, so the NPC
    // can still approach or retreat.
    if (pxOwner->IsBlocking())
        bInRange = false;

    if (m_bTargetLocked)
    {
        m_fTargetLockTime += fDt;
        if (m_fTargetLockTime >= Rulk_Project_Tactical_System::s_fSwitchTargetTime)
            m_bTargetLocked = 0;
    }
    // Touch's nearest takes over from a target the NPC is not trading blows
    // with: once the lock is off, or at once when it stands nearer.
    {
        const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
        if (const Rulk_Knowledge* pxToucher =
                pxKnowledge ? pxKnowledge->GetToucherInsteadOf(m_uTargetGuid, m_bTargetLocked != 0) : nullptr)
        {
            const u32 uToucher = pxToucher->uGUID;
            ResetState();
            m_uTargetGuid = uToucher;
            m_pxBrain->SetTargetGUID(uToucher);
        }
    }
    Aim(xTarget);
    m_fStateTime += fDt;
    const NS::WeaponRow* pxRow = RangedRow(pxOwner);
    const float fMinRange = pxRow ? pxRow->fMinRange : 0.0f;
    const float fInterval = pxRow ? pxRow->fInterval : 0.0f;
    const float fRetreatLimit = pxRow ? pxRow->fStrafeTime : 0.0f;
    // Read after the possible target switch, since ResetState can destroy the child.
    const Rulk_Behaviour* pxChild = GetFirstChild();

    switch (m_uState)
    {
    case STATE_CHOOSE:
        SetNPCFlags(pxOwner, NPC_ENGAGED, true);
        // Nothing is chosen until the ranged weapon is in use; the state simply waits.
        if (!pxOwner->IsUsingRangedWeapon())
            return;
        m_pxBrain->StandStill();
        if (bInRange)
            ChangeState(STATE_ATTACK);
        else if (bTooFar)
        {
            // If no path can be started, the state stays and the next update tries again. When too
            // near, a failed retreat leads to fighting on the spot instead.
            if (Approach(*pxTarget))
                ChangeState(STATE_APPROACH);
        }
        else if (bTooNear)
            ChangeState(Retreat(*pxTarget, fMinRange) ? STATE_RETREAT : STATE_ATTACK);
        break;
    case STATE_APPROACH:
        if (bInRange)
            ChangeState(STATE_ATTACK);
        else if (bTooNear)
            ChangeState(Retreat(*pxTarget, fMinRange) ? STATE_RETREAT : STATE_CHOOSE);
        else if (!pxChild || pxChild->IsFinished())
        {
            m_pxBrain->StandStill();
            ChangeState(STATE_CHOOSE);
        }
        else if (pxChild->IsFailed())
            ChangeState(STATE_CHOOSE);
        break;
    case STATE_RETREAT:
        if (bInRange)
            ChangeState(STATE_ATTACK);
        else if (bTooFar)
            ChangeState(Approach(*pxTarget) ? STATE_APPROACH : STATE_CHOOSE);
        else if (!pxChild || pxChild->IsFinished())
        {
            m_pxBrain->StandStill();
            ChangeState(STATE_CHOOSE);
        }
        else if (pxChild->IsFailed())
            ChangeState(STATE_CHOOSE);
        else if (m_fStateTime > fRetreatLimit)
        {
            m_pxBrain->SetTargetGUID(m_uTargetGuid);
            ChangeState(STATE_CORNERED);
            m_pxBrain->StandStill();
            m_pxBrain->ClearCodeAnimFlag(RPB::CODE_STAND);
            m_pxBrain->AddCodeAnimFlag(CODE_AIM);
        }
        break;
    case STATE_ATTACK:
    {
        const bool bStrafe = bMayMove && m_pxBrain->CanStrafe();
        bool bFacing = true;
        // A strafing NPC skips the turn and counts as facing. One that stands must turn first, and
        // 0.9 allows about 26 degrees of error.
        if (!bStrafe)
        {
            m_pxBrain->StandStill();
            const Orvan_Vector_3 d = FlatDirection(xTarget - xOwn);
            if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
                pxTactical->RotateToDirection(d, fDt, 1.0f);
            bFacing = FlatForward(*pxOwner).Dot(d) >= 0.9f;
        }
        if (bTooNear)
        {
            if (Retreat(*pxTarget, fMinRange))
            {
                ChangeState(STATE_RETREAT);
                return;
            }
            // With no way to back off, the NPC fights below its minimum range unless it is
            // blocking.
            bInRange = !pxOwner->IsBlocking();
        }
        if (bInRange && bFacing)
        {
            // The timer runs just while the target is in range and faced, so time spent turning
            // does not count toward the next shot.
            m_fFireTime += fDt;
            m_pxBrain->AddCodeAnimFlag(CODE_AIM);
            if (m_fFireTime > fInterval)
                Fire(*pxOwner, *pxTarget, fInterval);
            else if (bStrafe)
                StrafeControlRanged(xOwn, xTarget, fDt);
        }
        else if (bTooFar && Approach(*pxTarget))
            ChangeState(STATE_APPROACH);
        break;
    }
    case STATE_CORNERED:
        m_pxBrain->AddCodeAnimFlag(CODE_AIM);
        // After a second of aiming the shot goes out without the range and line tests of the
        // attack state.
        if (m_fStateTime >= 1.0f)
        {
            if (pxOwner->GetSecondWeapon() != 0)
            {
                ChangeState(STATE_CHOOSE);
                m_pxBrain->StandStill();
                m_pxBrain->ClearCodeAnimFlag(RPB::CODE_STAND);
                m_pxBrain->AddCodeAnimFlag(CODE_FIRE);
            }
            else
                pxOwner->AddActorRequest(ACTOR_FIRE);
        }
        break;
    default:
        m_uState = STATE_CHOOSE;
        m_fStateTime = 0.0f;
        break;
    }
}
