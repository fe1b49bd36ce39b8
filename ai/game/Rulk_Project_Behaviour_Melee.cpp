/*
 * Fights one target at a time. Update measures the offset to the target, runs the recovery and
 * lock clocks, lets a toucher replace the target, aims, and then advances the state: approaching
 * creates a walk, moving waits for it, striking counts up to a blow, and strafing lasts until its
 * time is up and leads back to approaching. One timer, m_fAttackTimer, serves both striking and
 * strafing, so SwitchToState adjusts it on entry to either. Activate has to succeed first, since
 * it picks the target and caches the squared strike range.
 */
#include "ai/game/Rulk_Project_Behaviour_Melee.h"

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
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Rulk_Project_Behaviour_Melee::s_bDorbOrPimmSeenMiniZonkoes = false;

using namespace Rulk_Project_Shared;
using NS = Rulk_Project_NPCState;
using RT = Rulk_Project_Tactical_System;

namespace
{
constexpr u16 DORB_CLASS = 0x800A;
constexpr u16 PIMM_CLASS = 0x8009;

const NS::WeaponRow* MeleeRow(const Rulk_Project_Actor* pxActor)
{
    const NS* pxNPC = pxActor ? pxActor->GetNPCState() : nullptr;
    return pxNPC ? &pxNPC->axWeapons[NS::WEAPON_MELEE] : nullptr;
}

// The position raised by the lowest y of the collision box.
Orvan_Vector_3 AimPoint(const Rulk_Project_Actor& rxActor)
{
    Orvan_Vector_3 p = rxActor.GetPosition();
    const Orvan_Physics_Object* pxBody = rxActor.GetBody().GetPhysicsObject();
    if (const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr)
        p.y += pxShape->GetBoundingBox().fMinY;
    return p;
}
} // namespace

void Rulk_Project_Behaviour_Melee::Aim(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo)
{
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const Orvan_Vector_3 d = xTo - xFrom;
    if (!pxOwner || (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f))
        return;
    const float fYaw = std::atan2(d.x, d.z);
    const float fPitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // Yaw is measured from +z towards +x and then made relative to the body: an offset of (1, 0,
    // 1) gives 0.785, and a heading of 0.5 leaves 0.285 for the aim. The pitch changes sign on its
    // way into the angles.
    const float fHeading = pxOwner->GetOrientation().Heading();
    pxOwner->SetAimAngles(Orvan_Euler_3(-fPitch, fYaw - fHeading, 0.0f));
    if (NS* pxNPC = pxOwner->GetNPCState())
        pxNPC->uFlags |= NPC_AIM;
}

float Rulk_Project_Behaviour_Melee::StrafeTime() const
{
    const NS::WeaponRow* pxRow = MeleeRow(m_pxBrain->GetActor());
    const Rulk_Project_Actor* pxTarget =
        m_uTargetGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(m_uTargetGUID);
    const float w = pxRow ? pxRow->fStrafeTime : 0.0f;
    const u32 uClass = pxTarget ? pxTarget->GetEvasionClass() : 0;
    // The target's evasion class scales the weapon's strafe time: with 2.0, class 1 gives 0, class
    // 2 gives 1.0 and the others the full 2.0. A target that is not found counts as class 0.
    return uClass == 1 ? 0.0f : uClass == 2 ? 0.5f * w : w;
}

bool Rulk_Project_Behaviour_Melee::Activate()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxKnowledge || !pxOwner)
        return false;
    const Rulk_Knowledge* pxThreat = pxKnowledge->GetThreatToFight(m_pxBrain->GetTargetGUID(), true);
    if (!pxThreat)
        return false;
    // The GUID of the threat returned, not the one asked for, is kept and written back, so brain
    // and behaviour agree on the target.
    m_uTargetGUID = pxThreat->uGUID;
    m_pxBrain->SetTargetGUID(m_uTargetGUID);
    m_bTargetLock = true;
    const NS::WeaponRow* pxRow = MeleeRow(pxOwner);
    const float fStrike = pxRow ? pxRow->fStrikeRange : 0.0f;
    m_fStrikeRangeSq = fStrike * fStrike;
    Aim(pxOwner->GetPosition(), pxThreat->xPosition);
    return true;
}

void Rulk_Project_Behaviour_Melee::Deactivate()
{
    if (Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
        if (NS* pxNPC = pxOwner->GetNPCState())
            pxNPC->uFlags &= ~NPC_AIM;
    m_pxBrain->SetTargetGUID(999);
    // Striking turns avoidance off, so leaving in the middle of it must turn it back on.
    if (RT* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->SetAvoidance(true);
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() & ~Rulk_Project_Brain::CAP_MELEE_ATTACKING);
    DestroyChildBehaviours(false);
    Rulk_Project_Behaviour_Strafe::Deactivate();
}

void Rulk_Project_Behaviour_Melee::Pause() { m_pxBrain->StandStill(); }

void Rulk_Project_Behaviour_Melee::PerFrameUpdate(float fDt)
{
    if (!IsFinished())
        StrafePerFrameUpdate(fDt, m_uTargetGUID, m_uState == STATE_STRIKING);
}

void Rulk_Project_Behaviour_Melee::ResetState()
{
    // Switching first lets a running walk be destroyed, as m_uState still shows the moving state.
    // The lock is released below too, so a target taken after a reset can itself be replaced
    // without waiting.
    SwitchToState(STATE_APPROACH);
    m_uFlags2 &= ~FLAG_RECOVERY;
    m_fAttackTimer = 0.0f;
    m_uFlags &= ~(FLAG_FINISHED | FLAG_FAILED);
    m_bTargetLock = false;
    m_fLockTime = 0.0f;
}

void Rulk_Project_Behaviour_Melee::SwitchToState(u32 uState)
{
    // Tested against the state being left: the walk ends with STATE_MOVING, while one created
    // during the approach survives the switch into it.
    if (m_uState == STATE_MOVING)
        if (Rulk_Behaviour* pxWalk = GetChildWithType(this, TYPE_GET_TO_POSITION, false))
        {
            pxWalk->DoDeactivate();
            UnlinkChild(pxWalk);
            m_pxBrain->DestroyBehaviour(pxWalk);
        }
    RT* pxTactical = m_pxBrain->GetTacticalSystem();
    const NS::WeaponRow* pxRow = MeleeRow(m_pxBrain->GetActor());
    const float fInterval = pxRow ? pxRow->fInterval : 0.0f;
    if (uState == STATE_STRIKING)
    {
        // A target that stepped out of reach and back in keeps the wait
        // already had: one that keeps backing off is struck all the same.
        const float fWait = fInterval * (0.5f + 0.4f * Unit01());
        // With an interval of 2 and a draw of 0.5 the wait is 1.4, leaving 0.6 until the blow;
        // coming from the approach, a timer already at 1.7 is kept.
        m_fAttackTimer = m_uState == STATE_STRAFING ? fWait : Orvan_Maths::Max(m_fAttackTimer, fWait);
        m_pxBrain->StandStill();
        if (pxTactical)
            pxTactical->SetAvoidance(false);
    }
    else if (uState == STATE_MOVING)
    {
        const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
        // The sighting line is spoken once for all NPCs, because the flag is static. It needs an
        // owner with the matching skin and an active target that is either a player of one of two
        // classes or a buddy. bWatcher can only be true when pxTarget is not null.
        if (!s_bDorbOrPimmSeenMiniZonkoes && pxOwner && pxOwner->GetBody().GetSkinHash() == MINIZONKO_SKIN)
        {
            const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
            const Rulk_Project_Actor* pxTarget = m_uTargetGUID == 999 ? nullptr : rxWorld.FindActor(m_uTargetGUID);
            const bool bWatcher =
                pxTarget && ((rxWorld.FindPlayer(m_uTargetGUID) && (pxTarget->GetClassification() == DORB_CLASS ||
                                                                    pxTarget->GetClassification() == PIMM_CLASS)) ||
                             rxWorld.IsBuddy(m_uTargetGUID));
            if (bWatcher && pxTarget->IsActive())
            {
                pxTarget->PlayDialogueEvent(LINE_ZONKOES_SIGHTED);
                s_bDorbOrPimmSeenMiniZonkoes = true;
            }
        }
        if (pxTactical)
            pxTactical->SetAvoidance(true);
    }
    else if (uState == STATE_STRAFING)
    {
        if (pxTactical)
            pxTactical->SetAvoidance(true);
        const float w = StrafeTime();
        // Starts between minus half and plus half the strafe time, so lengths vary: with w = 2 and
        // a draw of 0.25 the timer starts at -0.5 and needs 2.5 to pass 2.
        m_fAttackTimer = -0.5f * w + w * Unit01();
    }
    m_uState = uState;
    m_fStateTime = 0.0f;
}

void Rulk_Project_Behaviour_Melee::Update(float fDt)
{
    if (IsFinished())
        return;
    // Cleared here and set again below just in the moments before a blow, so no later return can
    // leave it standing from an earlier update.
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() & ~Rulk_Project_Brain::CAP_MELEE_ATTACKING);
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    if (pxOwner->GetHealth() <= 0.0f)
        return SetFinished();
    if (pxOwner->IsOutOfAction())
        return;
    const Rulk_Project_Actor* pxTarget = FindTargetToFight(*pxOwner, m_uTargetGUID);
    if (!pxTarget)
        return;
    const NS::WeaponRow* pxRow = MeleeRow(pxOwner);
    const float fInterval = pxRow ? pxRow->fInterval : 0.0f;
    const float fMaxRange = pxRow ? pxRow->fMaxRange : 0.0f;
    const bool bBlocking = pxOwner->IsBlocking();
    Orvan_Vector_3 xOffset = pxTarget->GetPosition() - pxOwner->GetPosition();
    // Height counts half: an offset of (1, 2, 0) becomes (1, 1, 0) with a squared length of 2,
    // within a strike range of 1.5 (2.25 squared), although the true squared distance is 5.
    xOffset.y *= 0.5f;
    const bool bInRange = xOffset.LengthSquared() <= m_fStrikeRangeSq && !bBlocking;

    // True for the single update in which the recovery runs out, and the striking state needs it
    // to begin strafing.
    bool bRecoveryEnded = false;
    if (m_uFlags2 & FLAG_RECOVERY)
    {
        m_fRecoveryTime += fDt;
        if (m_fRecoveryTime > RECOVERY_TIME)
        {
            m_uFlags2 &= ~FLAG_RECOVERY;
            bRecoveryEnded = true;
        }
    }
    if (m_bTargetLock)
    {
        m_fLockTime += fDt;
        if (m_fLockTime >= RT::s_fSwitchTargetTime)
            m_bTargetLock = false;
    }
    // Touch's nearest takes over from a target the NPC is not trading blows
    // with: once the lock is off, or at once when it stands nearer.
    {
        const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
        if (const Rulk_Knowledge* pxToucher =
                pxKnowledge ? pxKnowledge->GetToucherInsteadOf(m_uTargetGUID, m_bTargetLock) : nullptr)
        {
            const u32 uToucher = pxToucher->uGUID;
            // The reset destroys a running walk to the old target and clears the attack timer. The
            // new GUID is then stored in both the behaviour and the brain.
            ResetState();
            m_uTargetGUID = uToucher;
            m_pxBrain->SetTargetGUID(uToucher);
        }
    }
    Aim(AimPoint(*pxOwner), AimPoint(*pxTarget));
    m_fStateTime += fDt;

    switch (m_uState)
    {
    case STATE_APPROACH:
    {
        if (!pxOwner->IsUsingMeleeWeapon())
        {
            if (NS* pxNPC = pxOwner->GetNPCState())
                pxNPC->uFlags &= ~NPC_SECOND_WEAPON;
            return;
        }
        if (bInRange)
            SwitchToState(STATE_STRIKING);
        else if (!bBlocking)
        {
            if (CreateMovementBehaviour(TYPE_GET_TO_POSITION, pxTarget->GetPosition(), m_uTargetGUID, -1.0f))
            {
                // The new walk is looked up as the last sibling, so this depends on children being
                // linked at the end; the cast skips a child of another type.
                Rulk_Behaviour* pxLast = GetFirstChild();
                while (pxLast && pxLast->GetNextSibling())
                    pxLast = pxLast->GetNextSibling();
                if (auto* pxWalk = dynamic_cast<Rulk_Project_Behaviour_Shared_GetToPosition*>(pxLast))
                    pxWalk->AddRouteFlags(Rulk_Project_Behaviour_Shared_GetToPosition::ROUTE_KEEP_AND_SPREAD);
                SwitchToState(STATE_MOVING);
                // A failed approach does not stop Update, which tests only for finished, so it is
                // retried and a later success has to clear the mark.
                m_uFlags &= ~FLAG_FAILED;
            }
            else
                SetFailed();
        }
        break;
    }
    case STATE_MOVING:
    {
        const Rulk_Behaviour* pxWalk = GetChildWithType(this, TYPE_GET_TO_POSITION, false);
        if (bInRange)
            SwitchToState(STATE_STRIKING);
        else if (pxWalk && pxWalk->IsFinished())
        {
            if (!bBlocking)
                m_pxBrain->StandStill();
            SwitchToState(STATE_APPROACH);
        }
        else if (!pxWalk || pxWalk->IsFailed())
            SwitchToState(STATE_APPROACH);
        break;
    }
    case STATE_STRIKING:
    {
        if (pxOwner->GetFirstWeapon() != 0)
            m_pxBrain->SetLinVelocity({0.0f, 0.0f, 0.0f});
        else
            m_pxBrain->StandStill();
        const bool bStrafe = (m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) &&
                             m_pxBrain->CanStrafe() && pxTarget->GetEvasionClass() != 1;
        // An NPC that can strafe may strike without facing; others need a dot product of 0.9,
        // which for unit vectors is about 26 degrees either side.
        const bool bFacing =
            bStrafe || FlatForward(*pxOwner).Dot(FlatDirection(pxTarget->GetPosition() - pxOwner->GetPosition())) >= 0.9f;
        if (bStrafe && bRecoveryEnded && !bBlocking &&
            StrafeStartMoveMelee(NS::WEAPON_MELEE, pxOwner->GetPosition(), pxTarget->GetPosition(),
                                 std::sqrt(m_fStrikeRangeSq), fMaxRange))
        {
            SwitchToState(STATE_STRAFING);
            return;
        }
        if (!bInRange || !bFacing)
        {
            SwitchToState(STATE_APPROACH);
            break;
        }
        m_fAttackTimer += fDt;
        m_pxBrain->AddCodeAnimFlag(CODE_READY);
        // With an interval of 2 the capability flag is up between 1.5 and 2.0, the last stretch
        // before the blow.
        if (m_fAttackTimer > fInterval - 0.5f && m_fAttackTimer < fInterval)
            m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_MELEE_ATTACKING);
        if (m_fAttackTimer > fInterval)
        {
            // Attackers share a target by turns. The one that gets its turn registers the target
            // for interval - 0.5, at least 0.25, so 1.5 for an interval of 2. One that finds it
            // taken falls back to a random part of the interval, for example 0.5 at a draw of
            // 0.25, and waits out the rest.
            if (!RT::IsTargetBeingAttacked(m_uTargetGUID))
            {
                RT::RegisterTargetBeingAttacked(m_uTargetGUID, Orvan_Maths::Max(fInterval - 0.5f, 0.25f));
                if (pxOwner->GetFirstWeapon() != 0)
                {
                    m_pxBrain->SetTargetGUID(m_uTargetGUID);
                    m_pxBrain->ClearCodeAnimFlag(CODE_READY);
                    m_pxBrain->AddCodeAnimFlag(CODE_STRIKE);
                    pxOwner->RequestPunch(true);
                    m_uFlags2 |= FLAG_RECOVERY;
                    m_fRecoveryTime = 0.0f;
                }
                m_fAttackTimer = 0.0f;
            }
            else
                m_fAttackTimer = fInterval * Unit01();
        }
        break;
    }
    case STATE_STRAFING:
    {
        if (xOffset.LengthSquared() > fMaxRange * fMaxRange)
        {
            StrafeAbort();
            m_pxBrain->StandStill();
            SwitchToState(STATE_APPROACH);
            break;
        }
        StrafeControlMelee();
        m_fAttackTimer += fDt;
        // The limit is worked out anew on each update, so a target that changes to class 1 ends
        // the strafe once the timer is above 0.
        if (m_fAttackTimer > StrafeTime())
        {
            StrafeAbort();
            m_pxBrain->StandStill();
            SwitchToState(STATE_APPROACH);
        }
        break;
    }
    default:
        SwitchToState(STATE_APPROACH);
        break;
    }
}
