/*
 * Carries out a mob order against one target, either an NPC to attack or an object to destroy,
 * build or wait at. The order sets the target, Activate picks the first state from the distance,
 * and PerFrameUpdate then checks the target again, lets a touching threat take over and moves
 * between routing, walking and acting. Counters on a target NPC record who aims at it and who
 * attacks it, and the world keeps the slots at an object. Both are given back through
 * m_uTargetGuid, so that must happen before the GUID changes.
 */
#include "ai/game/Rulk_Project_Behaviour_MobAction.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_MobGetTo.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_LOS.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using RPB = Rulk_Project_Brain;
using RT = Rulk_Project_Tactical_System;
using NPC = Rulk_Project_NPCState;
using MobGetTo = Rulk_Project_Behaviour_MobGetTo;

namespace
{
constexpr u32 NO_GUID = 999;
constexpr float LINE_OF_SIGHT_DROP = 1.5f;
constexpr float OWN_HEIGHT_DROP = 0.1f;
constexpr float FACING_TOLERANCE = 0.000001f;

// The NPC of the GUID (found even when it can no longer fight).
Rulk_Project_Actor* FindNPC(u32 uGUID)
{
    Rulk_Project_Actor* pxActor = uGUID == NO_GUID ? nullptr : Rulk_Project_World::Get().FindActor(uGUID);
    return pxActor && pxActor->GetNPCState() ? pxActor : nullptr;
}

bool Usable(const Rulk_Project_Actor* pxActor)
{
    // A null actor is unusable, so the result of FindNPC can be passed straight in.
    return pxActor && pxActor->IsInPlay() && pxActor->GetHealth() > 0.0f && !pxActor->IsOutOfAction();
}

bool FindObject(u32 uGUID, Rulk_Project_MobObject& rxObject)
{
    return uGUID != NO_GUID && Rulk_Project_World::Get().FindMobObject(uGUID, rxObject);
}

Orvan_Vector_3 ObjectPosition(const Rulk_Project_MobObject& rxObject)
{
    return {rxObject.afPosition[0], rxObject.afPosition[1], rxObject.afPosition[2]};
}

void CountDown(u32& ruCount)
{
    // The counts are unsigned: going below 0 would wrap to a huge number, and a target's attacker
    // count would then look full.
    if (ruCount > 0)
        --ruCount;
}

bool LeaderAtTopLevel() { return Rulk_Project_World::Get().GetMobLevel() == 2; }
} // namespace

NPC* Rulk_Project_Behaviour_MobAction::MemberState() const
{
    Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    return pxActor ? pxActor->GetNPCState() : nullptr;
}

NPC* Rulk_Project_Behaviour_MobAction::TargetState() const
{
    Rulk_Project_Actor* pxTarget = FindNPC(m_uTargetGuid);
    return pxTarget ? pxTarget->GetNPCState() : nullptr;
}

float Rulk_Project_Behaviour_MobAction::MeleeRangeSq() const
{
    // The fallback is returned as a squared value already, while the weapon's range is squared
    // here: 2 becomes 4.
    const NPC* pxNPC = MemberState();
    if (!pxNPC)
        return RT::s_fMeleeRangeSq;
    const float r = pxNPC->axWeapons[NPC::WEAPON_MELEE].fMaxRange;
    return r * r;
}

float Rulk_Project_Behaviour_MobAction::RangedValue(int iWord) const
{
    const NPC* pxNPC = MemberState();
    if (!pxNPC)
        return 0.0f;
    const NPC::WeaponRow& rxRow = pxNPC->axWeapons[NPC::WEAPON_RANGED];
    // Word 2 is the maximum range and any other word the minimum; the callers here pass 3 for it.
    return iWord == 2 ? rxRow.fMaxRange : rxRow.fMinRange;
}

u32 Rulk_Project_Behaviour_MobAction::StateForKind(u32 uKind)
{
    switch (uKind)
    {
    case 0:
        return STATE_DESTROYING;
    case 1:
        return STATE_BUILDING;
    case 3:
        return STATE_BUILDING_TO_FULL;
    default:
        return STATE_WAITING;
    }
}

bool Rulk_Project_Behaviour_MobAction::Slot(Orvan_Vector_3& rxPosition, Orvan_Euler_3* pxOrientation) const
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const u32 uOwner = m_pxBrain->GetOwnerGUID();
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
    float afOrientation[3] = {0.0f, 0.0f, 0.0f};
    // A member without a slot is added to the object's group and asks once more; false means there
    // is still no place. Although const, the call can therefore change the world's membership,
    // which Deactivate and ResetState undo.
    if (!rxWorld.GetMobSlot(m_uTargetGuid, uOwner, afPosition, afOrientation))
    {
        rxWorld.AddMobMember(m_uTargetGuid, uOwner);
        if (!rxWorld.GetMobSlot(m_uTargetGuid, uOwner, afPosition, afOrientation))
            return false;
    }
    rxPosition = {afPosition[0], afPosition[1], afPosition[2]};
    if (pxOrientation)
        *pxOrientation = {afOrientation[0], afOrientation[1], afOrientation[2]};
    return true;
}

bool Rulk_Project_Behaviour_MobAction::HandleMessage(const Orvan_Message* pxMessage)
{
    // The message must not be null. An order with fewer than 12 bytes is still taken but leaves
    // the target as it was; otherwise the target is the big-endian word at offset 8.
    if (pxMessage->uType != MSG_ORDER)
        return false;
    if (pxMessage->HasData(12))
        SetTargetGuid(Orvan_BE_ReadU32(pxMessage->GetData() + 8));
    return true;
}

// Tries the GUID as an NPC first and as an object second. An object with no health left finishes
// the behaviour, and a GUID that is neither finishes it and marks it failed.
void Rulk_Project_Behaviour_MobAction::SetTargetGuid(u32 uGUID)
{
    m_uTargetGuid = uGUID;
    if (Rulk_Project_Actor* pxNPC = FindNPC(uGUID))
    {
        if (Usable(pxNPC))
        {
            m_uMobFlags &= ~TARGET_IS_OBJECT;
            m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() & ~MobGetTo::CAP_OBJECT_TARGET);
            m_pxBrain->SetTargetGUID(uGUID);
            m_uMobFlags |= TARGET_LOCKED;
        }
        // Counted even for an NPC that can no longer fight, since LeaveTarget later takes one off
        // for the same GUID without asking about its condition.
        ++pxNPC->GetNPCState()->uMobTargetCount;
        return;
    }
    Rulk_Project_MobObject xObject;
    const bool bObject = FindObject(uGUID, xObject);
    if (bObject && xObject.fHealth > 0.0f)
    {
        m_uMobFlags |= TARGET_IS_OBJECT;
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | MobGetTo::CAP_OBJECT_TARGET);
        m_pxBrain->SetTargetGUID(uGUID);
        return;
    }
    SetFinished();
    if (!bObject)
        SetFailed();
}

void Rulk_Project_Behaviour_MobAction::SwitchToState(u32 uState)
{
    // Repeating a state must do nothing: PerFrameUpdate asks for STATE_ATTACKING in each frame
    // spent in range, and the attacker count would otherwise keep rising.
    if (uState == m_uState)
        return;
    // The old state is left by way of m_uTargetGuid, so callers may change the target only after
    // the switch, or the count comes off the wrong NPC.
    if (m_uState == STATE_ATTACKING)
    {
        if (NPC* pxTarget = TargetState())
            CountDown(pxTarget->uMobAttackerCount);
    }
    else if (m_uState == STATE_WALKING)
    {
        m_pxBrain->StandStill();
        if (Rulk_Behaviour* pxWalk = GetChildWithType(this, TYPE_GET_TO_POSITION, false))
        {
            UnlinkChild(pxWalk);
            // A walk made by Activate is linked without being activated there, so it may still be
            // inactive.
            if (pxWalk->IsActive())
                pxWalk->DoDeactivate();
            m_pxBrain->DestroyBehaviour(pxWalk);
        }
    }
    NPC* pxMember = MemberState();
    if (uState == STATE_ATTACKING)
        if (NPC* pxTarget = TargetState())
            ++pxTarget->uMobAttackerCount;
    // The range test needs the acting states, from attacking to waiting, to stay neighbours in the
    // enum.
    if (uState >= STATE_ATTACKING && uState <= STATE_WAITING)
    {
        // A random start spreads the members' first actions: in a melee attack with a pause of 2,
        // a draw of 0.25 starts the timer at 0.5 and leaves 1.5 to go.
        m_fActionTimer = Unit01() * RT::s_fMobMeleePauseTime;
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() & ~RPB::CAP_DRIVES_PHYSICS);
        m_pxBrain->SetCodeAnimFlags(0);
        u32 uLine = LINE_WAITING;
        u32 uBits = NPC::MOB_WAITING;
        if (uState == STATE_ATTACKING || uState == STATE_DESTROYING)
        {
            uLine = uState == STATE_ATTACKING ? LINE_ATTACKING : LINE_DESTROYING;
            uBits = NPC::MOB_ACTING;
        }
        else if (uState != STATE_WAITING)
        {
            uLine = LINE_BUILDING;
            uBits = NPC::MOB_ACTING | NPC::MOB_BUILDING;
        }
        if (const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor())
            pxActor->PlayDialogueEvent(uLine);
        if (pxMember)
            pxMember->uFlags |= uBits;
    }
    else
    {
        if (pxMember)
            pxMember->uFlags &= ~(NPC::MOB_ACTING | NPC::MOB_BUILDING | NPC::MOB_WAITING);
        // Acting switches this capability off, so routing and walking must restore it. AT_SLOT
        // goes too, as a member on the move no longer stands in its place.
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_DRIVES_PHYSICS);
        m_uMobFlags &= ~AT_SLOT;
    }
    m_uState = uState;
}

bool Rulk_Project_Behaviour_MobAction::CreateGetToBehaviour(const Orvan_Vector_3& xPosition, bool bActivate)
{
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = xPosition;
    xRequest.fReachRange = RT::s_fDefaultReachedTargetRange;
    xRequest.uGUID = m_uTargetGuid;
    xRequest.uFlags = Rulk_GetToRequest::STAND_ON_ARRIVAL;
    Orvan_Message* pxMessage = xRequest.Make();
    Rulk_Behaviour* pxWalk = m_pxBrain->CreateBehaviour(TYPE_MOB_GET_TO, pxMessage);
    if (pxMessage)
        Orvan_Network::DestroyMessage(pxMessage);
    if (!pxWalk)
        return false;
    // A walk that refuses to activate is cleaned up before linking, so false leaves no child
    // behind. With bActivate false the walk is linked as it is.
    if (bActivate && !pxWalk->DoActivate())
    {
        pxWalk->DoDeactivate();
        m_pxBrain->DestroyBehaviour(pxWalk);
        return false;
    }
    LinkChild(pxWalk);
    return true;
}

bool Rulk_Project_Behaviour_MobAction::Activate()
{
    const Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    if (!pxMember)
        return false;
    const Orvan_Vector_3 S = pxMember->GetPosition();
    float R = MeleeRangeSq();
    if (!(m_uMobFlags & TARGET_IS_OBJECT))
    {
        const Rulk_Project_Actor* pxTarget = FindNPC(m_uTargetGuid);
        if (!Usable(pxTarget) || !pxMember->IsHostileTowards(pxTarget->GetAllegiance()))
            return false;
        const Orvan_Vector_3 T = pxTarget->GetPosition();
        const float d2 = (T - S).LengthSquared();
        // With ranges of 3 to 10 and the ranged flag set, a target 7 away gives 49 > 9, so R, a
        // squared range, becomes 100 and the attack starts on the spot. At 2 away the ranged flags
        // are dropped and the melee range decides.
        if (NPC* pxNPC = MemberState(); pxNPC && (pxNPC->uFlags & NPC::MOB_USES_RANGED))
        {
            const float fMin = RangedValue(3);
            if (d2 > fMin * fMin)
            {
                const float fMax = RangedValue(2);
                R = fMax * fMax;
                pxNPC->uFlags |= NPC::MOB_RANGED_IN_USE;
            }
            else
                pxNPC->uFlags &= ~(NPC::MOB_USES_RANGED | NPC::MOB_RANGED_IN_USE);
        }
        if (d2 <= R)
        {
            SwitchToState(STATE_ATTACKING);
            return true;
        }
        if (!CreateGetToBehaviour(T, false))
            return false;
        SwitchToState(STATE_WALKING);
        return true;
    }
    Rulk_Project_MobObject xObject;
    if (!FindObject(m_uTargetGuid, xObject))
        return false;
    if (NPC* pxNPC = MemberState())
        pxNPC->uFlags &= ~NPC::MOB_USES_RANGED;
    Orvan_Vector_3 T;
    if (xObject.fHealth <= 0.0f || !Slot(T, nullptr))
        return false;
    // For an object the distance that matters is the one to the member's own slot, not to the
    // object itself.
    if ((T - S).LengthSquared() <= R)
    {
        // Set before the switch, which leaves it alone for acting states and clears it for the
        // others.
        m_uMobFlags |= AT_SLOT;
        SwitchToState(StateForKind(xObject.uActionKind));
        return true;
    }
    if (!CreateGetToBehaviour(T, false))
        return false;
    SwitchToState(STATE_WALKING);
    return true;
}

void Rulk_Project_Behaviour_MobAction::Pause() { m_pxBrain->StandStill(); }

void Rulk_Project_Behaviour_MobAction::LeaveTarget(bool bAttacking)
{
    // bAttacking must be true only when SwitchToState has not already given the attacker count
    // back. ResetState switches first and passes false; Deactivate writes m_uState directly, so it
    // passes whether the member was attacking. An object has no NPC state, and nothing is counted
    // for it.
    if (NPC* pxTarget = TargetState())
    {
        CountDown(pxTarget->uMobTargetCount);
        if (bAttacking)
            CountDown(pxTarget->uMobAttackerCount);
    }
}

void Rulk_Project_Behaviour_MobAction::ResetState()
{
    // Has to come first: it leaves the old state while the old target's GUID is still known.
    SwitchToState(STATE_NEEDS_ROUTE);
    Rulk_Project_MobObject xObject;
    if ((m_uMobFlags & TARGET_IS_OBJECT) && FindObject(m_uTargetGuid, xObject))
        Rulk_Project_World::Get().RemoveMobMember(m_uTargetGuid, m_pxBrain->GetOwnerGUID());
    // The brain's target is cleared only while it is still this one, so a target set by something
    // else survives.
    if (m_pxBrain->GetTargetGUID() == m_uTargetGuid)
        m_pxBrain->SetTargetGUID(NO_GUID);
    LeaveTarget(false);
    m_uTargetGuid = NO_GUID;
    m_uMobFlags &= ~TARGET_LOCKED;
    m_fTargetLockTime = 0.0f;
}

void Rulk_Project_Behaviour_MobAction::Deactivate()
{
    Rulk_Project_MobObject xObject;
    if ((m_uMobFlags & TARGET_IS_OBJECT) && FindObject(m_uTargetGuid, xObject))
        Rulk_Project_World::Get().RemoveMobMember(m_uTargetGuid, m_pxBrain->GetOwnerGUID());
    else
        LeaveTarget(m_uState == STATE_ATTACKING);
    if (m_pxBrain->GetTargetGUID() == m_uTargetGuid)
        m_pxBrain->SetTargetGUID(NO_GUID);
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_DRIVES_PHYSICS);
    if (NPC* pxMember = MemberState())
        pxMember->uFlags &= ~(NPC::MOB_ACTING | NPC::MOB_BUILDING | NPC::MOB_WAITING | NPC::MOB_USES_RANGED |
                                 NPC::MOB_AIMING | NPC::MOB_RANGED_IN_USE);
    // Waiting lies outside this range, so a member that merely waited says nothing. The state must
    // be read before it is reset below.
    if (m_uState >= STATE_ATTACKING && m_uState <= STATE_BUILDING_TO_FULL)
        if (const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor())
            pxActor->PlayDialogueEvent(LINE_TASK_COMPLETE);
    DestroyChildren(*this, *m_pxBrain, false);
    m_uState = STATE_NEEDS_ROUTE;
    m_uTargetGuid = NO_GUID;
    m_uMobFlags &= ~(TARGET_IS_OBJECT | AT_SLOT);
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() & ~MobGetTo::CAP_OBJECT_TARGET);
    m_fActionTimer = 0.0f;
}

void Rulk_Project_Behaviour_MobAction::CheckTouchKnowledge()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    if (!pxTouch)
        return;
    // A target under attack that touches the member is kept. Otherwise the closest toucher takes
    // over, even when it is the present target, which then needs a new route.
    if (m_uState == STATE_ATTACKING && pxTouch->GetThreatKnowledgeOnGuid(m_uTargetGuid))
        return;
    const Rulk_Knowledge* pxThreat = pxTouch->GetClosestThreatKnowledge();
    if (!pxThreat)
        return;
    const u32 uGUID = pxThreat->uGUID;
    const float fDistance = pxThreat->fDistance;
    // ResetState gives the old target's counts back; SetTargetGuid then counts the new one and, if
    // it can fight, locks it.
    ResetState();
    SetTargetGuid(uGUID);
    if (NPC* pxMember = MemberState())
    {
        const float fMin = RangedValue(3);
        if (fDistance * fDistance > fMin * fMin && LeaderAtTopLevel())
            pxMember->uFlags |= NPC::MOB_USES_RANGED;
        else
            pxMember->uFlags &= ~NPC::MOB_USES_RANGED;
    }
}

void Rulk_Project_Behaviour_MobAction::PerFrameUpdate(float fDt)
{
    if (IsFinished())
        return;
    Rulk_Project_Actor* pxMember = m_pxBrain->GetActor();
    if (!pxMember)
        return;
    NPC* pxNPC = pxMember->GetNPCState();
    const Orvan_Vector_3 S = pxMember->GetPosition() + Orvan_Vector_3{0.0f, -OWN_HEIGHT_DROP, 0.0f};
    Orvan_Vector_3 T = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 P = T;
    Orvan_Euler_3 O = {0.0f, 0.0f, 0.0f};
    bool bInRange = false;
    Rulk_Project_MobObject xObject;
    const bool bObjectTarget = (m_uMobFlags & TARGET_IS_OBJECT) != 0;
    if (!bObjectTarget)
    {
        const Rulk_Project_Actor* pxTarget = FindNPC(m_uTargetGuid);
        if (!Usable(pxTarget))
            return SetFinished();
        P = T = pxTarget->GetPosition();
        const float d2 = (T - S).LengthSquared();
        float R = MeleeRangeSq();
        const float fMin = RangedValue(3);
        const bool bBeyondMin = d2 > fMin * fMin;
        if (pxNPC)
        {
            if (bBeyondMin && LeaderAtTopLevel())
                pxNPC->uFlags |= NPC::MOB_USES_RANGED;
            else
                pxNPC->uFlags &= ~NPC::MOB_USES_RANGED;
        }
        if (pxNPC && (pxNPC->uFlags & NPC::MOB_USES_RANGED))
        {
            // The ray is cast once per interval and its result kept in LINE_OF_SIGHT between
            // casts. With ranges of 3 to 10 and a target 8 away, a clear line makes R 100 and the
            // member attacks; a blocked one leaves the melee range in force.
            m_fLineOfSightTimer += fDt;
            if (m_fLineOfSightTimer >= LINE_OF_SIGHT_INTERVAL)
            {
                m_fLineOfSightTimer = 0.0f;
                const Orvan_Vector_3 xDrop = {0.0f, LINE_OF_SIGHT_DROP, 0.0f};
                const Orvan_Vector_3 xDelta = T - S;
                const float fLength = xDelta.Length();
                bool bClear = true;
                // Without a distance there is no direction to normalise, so the line counts as
                // clear.
                if (fLength > 0.0f)
                {
                    const Orvan_LOS_InputData xRay(S - xDrop, xDelta * (1.0f / fLength), m_pxBrain->GetOwnerGUID(),
                                                   fLength);
                    bClear = !Orvan_LOS::TestAgainstEnvironment(&xRay)->m_ucEnvironmentHit;
                }
                if (bClear)
                    m_uMobFlags |= LINE_OF_SIGHT;
                else
                    m_uMobFlags &= ~LINE_OF_SIGHT;
            }
            if (m_uMobFlags & LINE_OF_SIGHT)
            {
                const float fMax = RangedValue(2);
                R = fMax * fMax;
                const Orvan_Vector_3 D = T - S;
                if (D.LengthSquared() > 0.0f)
                {
                    const float fYaw = std::atan2(D.x, D.z);
                    const float fPitch = std::atan2(D.y, std::sqrt(D.x * D.x + D.z * D.z));
                    const Orvan_Matrix_3x3 M = pxMember->GetOrientation();
                    const float m2 = M.m[2];
                    const float m8 = M.m[8];
                    const float fHeading = (m2 == 0.0f && m8 == 0.0f) ? 0.0f : std::atan2(m2, m8);
                    pxMember->SetAimAngles({-fPitch, fYaw - fHeading, 0.0f});
                    pxNPC->uFlags |= NPC::MOB_AIMING;
                }
            }
            else
                pxNPC->uFlags &= ~NPC::MOB_USES_RANGED;
        }
        if (d2 <= R)
        {
            bInRange = true;
            SwitchToState(STATE_ATTACKING);
        }
        else if (pxNPC && LeaderAtTopLevel() && bBeyondMin && (m_uMobFlags & LINE_OF_SIGHT))
            pxNPC->uFlags |= NPC::MOB_USES_RANGED;
    }
    else
    {
        if (!FindObject(m_uTargetGuid, xObject))
            return SetFinished();
        if (m_uState == STATE_BUILDING_TO_FULL && xObject.fHealth >= xObject.fFullHealth)
            return SetFinished();
        // P stays at the object, while Slot moves T to the member's place; the route and the
        // distance test below use T.
        P = T = ObjectPosition(xObject);
        // An object at zero health ends the order in any state, so this is also how destroying
        // completes.
        if (xObject.fHealth <= 0.0f || !Slot(T, &O))
            return SetFinished();
        // A finished walk puts the member at its slot and starts the work for the object's kind; a
        // failed one sends it back to routing. pxChild must not be used after either switch, which
        // may destroy it.
        if (const Rulk_Behaviour* pxChild = GetFirstChild())
        {
            if (pxChild->IsFinished())
            {
                m_uMobFlags |= AT_SLOT;
                SwitchToState(StateForKind(xObject.uActionKind));
            }
            else if (pxChild->IsFailed())
            {
                m_uMobFlags &= ~AT_SLOT;
                SwitchToState(STATE_NEEDS_ROUTE);
            }
        }
        // An acting member too far from its slot, measured flat, loses its place and has to walk
        // again.
        if (m_uState >= STATE_DESTROYING && m_uState <= STATE_WAITING &&
            FlatDistanceSq(T, S) >= RT::s_fMobReaquireRangeSq)
        {
            m_uMobFlags &= ~AT_SLOT;
            SwitchToState(STATE_NEEDS_ROUTE);
        }
        Rulk_Project_World::Get().UpdateMobMemberStatus(m_uTargetGuid, m_pxBrain->GetOwnerGUID(),
                                                        (m_uMobFlags & AT_SLOT) != 0);
    }

    // SetTargetGuid locks only NPC targets, so a member sent to an object can be drawn away by a
    // toucher at once.
    if (m_uMobFlags & TARGET_LOCKED)
    {
        m_fTargetLockTime += fDt;
        if (m_fTargetLockTime >= RT::s_fSwitchTargetTime)
            m_uMobFlags &= ~TARGET_LOCKED;
    }
    if (!(m_uMobFlags & TARGET_LOCKED))
    {
        const u32 uBefore = m_uTargetGuid;
        CheckTouchKnowledge();
        // A new target is taken up from the next frame.
        if (m_uTargetGuid != uBefore || IsFinished())
            return;
    }

    const Orvan_Vector_3 xZero = {0.0f, 0.0f, 0.0f};
    Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem();
    switch (m_uState)
    {
    case STATE_NEEDS_ROUTE:
        // On failure the state stays and the next frame tries again; the first route that works
        // clears the failed mark.
        if (CreateGetToBehaviour(T, true))
        {
            SwitchToState(STATE_WALKING);
            m_uFlags &= ~FLAG_FAILED;
        }
        else
            SetFailed();
        break;
    case STATE_WALKING:
    {
        if (!bObjectTarget)
        {
            const NPC* pxTarget = TargetState();
            // A walking member is not in the attacker count itself, so once MAX_ATTACKERS others
            // are busy with the target it gives up instead of queueing.
            if (!pxTarget || pxTarget->uMobAttackerCount >= MAX_ATTACKERS)
                return SetFinished();
        }
        const Rulk_Behaviour* pxWalk = GetChildWithType(this, TYPE_GET_TO_POSITION, false);
        if (!pxWalk)
            SwitchToState(STATE_NEEDS_ROUTE);
        else if (pxWalk->IsFinishedOrFailed())
        {
            m_pxBrain->StandStill();
            SwitchToState(STATE_NEEDS_ROUTE);
        }
        break;
    }
    case STATE_ATTACKING:
        m_pxBrain->SetLinVelocity(xZero);
        if (pxTactical)
            pxTactical->RotateToDirection(FlatDirection(P - pxMember->GetPosition()), fDt, 1.0f);
        if (!bInRange)
        {
            SwitchToState(STATE_NEEDS_ROUTE);
            break;
        }
        m_fActionTimer += fDt;
        m_pxBrain->AddCodeAnimFlag(CODE_READY);
        if (m_fActionTimer > ((pxNPC && (pxNPC->uFlags & NPC::MOB_USES_RANGED)) ? RT::s_fMobRangedPauseTime
                                                                                    : RT::s_fMobMeleePauseTime))
        {
            // The ready flag is swapped for the attack flag in the frame the pause runs out, and
            // the next pause is counted from 0.
            m_pxBrain->ClearCodeAnimFlag(CODE_READY);
            m_pxBrain->AddCodeAnimFlag(CODE_MOB_ATTACK);
            m_fActionTimer = 0.0f;
        }
        break;
    case STATE_DESTROYING:
    case STATE_BUILDING:
    case STATE_BUILDING_TO_FULL:
    {
        m_pxBrain->SetLinVelocity(xZero);
        if (pxTactical)
            pxTactical->RotateToOrientation(O, fDt, 1.0f);
        if (pxNPC)
            pxNPC->uFlags &= ~NPC::MOB_USES_RANGED;
        Orvan_Matrix_3x3 xFacing;
        O.ToMatrix(xFacing);
        // Work waits until the body matches the slot's orientation almost exactly, and the timer
        // stands still while it turns.
        if (!pxMember->GetOrientation().ApproximatelyEquals(xFacing, FACING_TOLERANCE))
        {
            m_pxBrain->AddCodeAnimFlag(CODE_READY);
            break;
        }
        if (!(m_uMobFlags & AT_SLOT))
        {
            SwitchToState(STATE_NEEDS_ROUTE);
            break;
        }
        const u32 uAction = m_uState == STATE_DESTROYING ? CODE_MOB_ATTACK : CODE_MOB_BUILD;
        m_fActionTimer += fDt;
        // The action flag goes up when the pause runs out, and the else branch takes it down again
        // on the following frame.
        if (m_fActionTimer > RT::s_fMobBuildRepairPauseTime)
        {
            m_pxBrain->ClearCodeAnimFlag(CODE_READY);
            m_pxBrain->AddCodeAnimFlag(uAction);
            m_fActionTimer = 0.0f;
        }
        else
        {
            m_pxBrain->ClearCodeAnimFlag(uAction);
            m_pxBrain->AddCodeAnimFlag(CODE_READY);
        }
        break;
    }
    case STATE_WAITING:
        m_pxBrain->SetLinVelocity(xZero);
        m_pxBrain->AddCodeAnimFlag(CODE_READY);
        // Waiting is reached through StateForKind, so the target is an object and xObject was
        // filled earlier in this frame.
        if (xObject.bWaitOver)
            SetFinished();
        break;
    default:
        SwitchToState(STATE_NEEDS_ROUTE);
        break;
    }
}
