/*
 * Runs a boss's attack as a timed state machine, advanced once a frame by PerFrameUpdate. A push
 * message supplies the target and rest time; the choosing state then leads to the two shots, a
 * search for a target, a plain rest or a pause. The target's position is looked up afresh each
 * frame, and losing it during the wind-up or between shots ends the cycle. The end state marks the
 * behaviour finished and goes back to choosing, but nothing more runs until the finished flag is
 * cleared, as ResetState does.
 */
#include "ai/game/Rulk_Project_Behaviour_Bevvy.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Quillon.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

namespace
{
constexpr u32 HOLD_FLAGS = 0x100;
constexpr u32 MOVE_FLAGS = 0x80;
} // namespace

bool Rulk_Project_Behaviour_Bevvy::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != Rulk_Project_Brain::MSG_PUSH_BEHAVIOUR)
        return false;
    // The payload is big-endian, with the target's GUID at byte 8 and the rest time at byte 12. A
    // push message without it is still accepted, and the old values stay.
    if (pxMessage->HasData(16))
    {
        m_uTargetGuid = Orvan_BE_ReadU32(pxMessage->GetData() + 8);
        m_fRestTime = Orvan_BE_ReadF32(pxMessage->GetData() + 12);
    }
    return true;
}

void Rulk_Project_Behaviour_Bevvy::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_Bevvy::ResetState()
{
    m_uState = STATE_CHOOSE;
    m_uSubState = 0;
    m_fStateTime = 0.0f;
    m_fRestTime = 0.0f;
    // With no target and a rest time of 0, a cycle run without a new order searches for its own
    // target.
    m_uTargetGuid = 999;
    m_uFlags &= ~(FLAG_FINISHED | FLAG_FAILED);
}

void Rulk_Project_Behaviour_Bevvy::ToState(u32 uState)
{
    m_uState = uState;
    m_uSubState = 0;
    // The time thresholds in PerFrameUpdate count from the entry to a state, so the clock must
    // restart with each change.
    m_fStateTime = 0.0f;
}

void Rulk_Project_Behaviour_Bevvy::Rest(float fDt)
{
    m_fRestTime -= fDt;
    if (m_fRestTime < 0.0f)
    {
        // Set back to 0 because the choosing state reads a negative rest as an order to pause. A
        // rest of 0.5 with frames of 0.2 runs 0.3, 0.1, -0.1, and then ends the cycle with 0
        // stored.
        m_fRestTime = 0.0f;
        ToState(STATE_END);
    }
}

void Rulk_Project_Behaviour_Bevvy::Request(u32 uHash) const
{
    if (Rulk_Project_Actor* pxBoss = m_pxBrain->GetActor())
        pxBoss->SetAnimToPlay(uHash);
    m_pxBrain->StandStill();
    m_pxBrain->SetCodeAnimFlags(HOLD_FLAGS);
}

void Rulk_Project_Behaviour_Bevvy::IdlePose() const { Request(ANIM_IDLE); }

u32 Rulk_Project_Behaviour_Bevvy::GetPlayerTarget() const
{
    const Rulk_Project_Actor* pxBoss = m_pxBrain->GetActor();
    Orvan_Vector_3 xAim(0.0f, 0.0f, 0.0f);
    if (pxBoss != nullptr)
    {
        const Orvan_Matrix_3x3 m = pxBoss->GetOrientation();
        // Distance is measured from a point 15 ahead of the boss, not from the boss. A foe 20
        // ahead is 5 from that point and beats one 4 ahead, which is 11 from it.
        xAim = pxBoss->GetPosition() + Orvan_Vector_3(m.m[2], m.m[5], m.m[8]) * AIM_DISTANCE;
    }
    u32 uBest = 999;
    float fBest = AIM_DISTANCE * AIM_DISTANCE;
    Rulk_Project_World::Get().WalkActors([&](Rulk_Project_Actor* pxActor) {
        if (pxActor == pxBoss || !pxActor->IsInPlay() || !(pxActor->GetHealth() > 0.0f))
            return true;
        if (pxBoss != nullptr && !pxBoss->IsHostileTowards(pxActor->GetAllegiance()))
            return true;
        const float fDistanceSq = (pxActor->GetPosition() - xAim).LengthSquared();
        // The strict test starts from 225, so an actor exactly 15 from the aim point is not
        // picked, and of two equally near the first one walked is kept.
        if (fDistanceSq < fBest)
        {
            fBest = fDistanceSq;
            uBest = pxActor->GetGUID();
        }
        return true;
    });
    return uBest;
}

void Rulk_Project_Behaviour_Bevvy::MobMemberSays(u32 uGUID, u32 uAction) const
{
    Rulk_Project_World::Get().WalkMob([&](Rulk_Project_Actor* pxMember) {
        // A GUID outside the mob matches nobody, so no line is played.
        if (pxMember->GetGUID() != uGUID)
            return true;
        pxMember->PlayDialogueEvent(uAction);
        return false;
    });
}

void Rulk_Project_Behaviour_Bevvy::SendCommentLine() const
{
    // One random bit picks both the speaker's line and the destination below, so the two must stay
    // paired.
    const bool bDorb = (Orvan_Random::s_xSharedGenerator.GetRandom31() & 1u) != 0;
    const Rulk_Project_Actor* pxBoss = m_pxBrain->GetActor();
    const u32 uHash = Rulk_Project_World::Get().FindDialogueEventHash(bDorb ? "Dorb" : "Trune", "bevvy_start_attack");
    if (pxBoss == nullptr || uHash == 0)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_DIALOGUE, 12, pxBoss->GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    std::memset(pxMessage->GetData(), 0, 12);
    Orvan_BE_WriteU32(pxMessage->GetData(), uHash);
    pxMessage->uSender = pxBoss->GetGUID();
    pxMessage->uDestination = bDorb ? 2010 : 2013;
    Orvan_Network::Send(pxMessage, true, true);
}

void Rulk_Project_Behaviour_Bevvy::PerFrameUpdate(float fDt)
{
    if (IsFinished())
    {
        m_pxBrain->AddCodeAnimFlag(HOLD_FLAGS);
        return;
    }
    m_fStateTime += fDt;
    Rulk_Project_Actor* pxBoss = m_pxBrain->GetActor();
    Orvan_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    const bool bTarget = FindObjectPosition(m_uTargetGuid, xTarget);
    const auto Fire = [&](u32 uMuzzle) {
        if (auto* pxShooter = dynamic_cast<Rulk_Project_BossActor*>(pxBoss))
            pxShooter->Fire(xTarget, uMuzzle);
    };
    u32 uFlags = 0;
    switch (m_uState)
    {
    case STATE_CHOOSE:
        uFlags = HOLD_FLAGS;
        IdlePose();
        // The rest time is tested before the target, so a negative one pauses even when a valid
        // target was ordered. The state chosen here first runs on the next frame.
        if (m_fRestTime < 0.0f)
            ToState(STATE_PAUSE);
        else if (!bTarget)
            ToState(STATE_FIND_TARGET);
        else if (Rulk_Project_World::Get().IsDestructibleBelowThreshold(m_uTargetGuid))
            ToState(STATE_TARGET_BROKEN);
        else
            ToState(STATE_WIND_UP);
        break;
    case STATE_WIND_UP:
        uFlags = bTarget ? MOVE_FLAGS : HOLD_FLAGS;
        if (!bTarget)
        {
            ToState(STATE_END);
            break;
        }
        if (pxBoss != nullptr)
            if (const Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
                pxTactical->RotateToDirection(Unit(xTarget - pxBoss->GetPosition()), fDt, 0.5f);
        Request(ANIM_WIND_UP);
        // This state lasts one frame; the wait for the wind-up is the 1.0 second counted in the
        // first-shot state.
        ToState(STATE_FIRST_SHOT);
        MobMemberSays(m_uTargetGuid, LINE_READY);
        break;
    case STATE_FIRST_SHOT:
        uFlags = MOVE_FLAGS;
        if (!bTarget)
            ToState(STATE_END);
        else if (m_fStateTime >= 1.0f)
        {
            Fire(MUZZLE_FIRST);
            ToState(STATE_SECOND_SHOT);
        }
        break;
    case STATE_SECOND_SHOT:
        uFlags = MOVE_FLAGS;
        if (!bTarget)
            ToState(STATE_END);
        else if (m_fStateTime >= 0.15f)
        {
            Fire(MUZZLE_SECOND);
            ToState(STATE_REST);
            // Only an actor as the target draws a remark; a target that is not an actor is shot
            // without one.
            if (Rulk_Project_World::Get().FindActor(m_uTargetGuid) != nullptr)
                SendCommentLine();
        }
        break;
    case STATE_REST:
        uFlags = MOVE_FLAGS;
        // The firing pose is held for 0.517 seconds before idling. The rest runs from the start of
        // the state, so a rest of 0.3 ends first, and the end state sets the idle pose.
        if (m_fStateTime > 0.517f)
        {
            IdlePose();
            uFlags = HOLD_FLAGS;
        }
        Rest(fDt);
        break;
    case STATE_FIND_TARGET:
        uFlags = HOLD_FLAGS;
        m_uTargetGuid = GetPlayerTarget();
        MobMemberSays(m_uTargetGuid, LINE_PICKED);
        ToState(m_uTargetGuid != 999 ? STATE_WIND_UP : STATE_END);
        break;
    case STATE_TARGET_BROKEN:
        uFlags = HOLD_FLAGS;
        // The ordered rest is still waited out, though nothing is fired.
        Rest(fDt);
        break;
    case STATE_PAUSE:
        uFlags = MOVE_FLAGS;
        if (m_uSubState == 0)
        {
            Request(ANIM_WIND_UP);
            m_uSubState = 1;
        }
        else if (m_uSubState == 1)
        {
            // The clock is not restarted between the steps of the pause, so both 0.067 and 2.0
            // count from its beginning.
            if (m_fStateTime >= 0.067f)
            {
                if (pxBoss != nullptr)
                    pxBoss->SetAnimToPlay(0);
                m_pxBrain->StandStill();
                m_pxBrain->SetCodeAnimFlags(0);
                m_uSubState = 2;
            }
        }
        else if (m_uSubState == 2)
        {
            uFlags = 0;
            if (m_fStateTime >= 2.0f)
            {
                // The sign is turned so that the pause is not chosen again: -3 becomes 3, which
                // the choosing state takes for an ordinary rest time.
                m_fRestTime = -m_fRestTime;
                ToState(STATE_END);
            }
        }
        else
            ToState(STATE_CHOOSE);
        break;
    case STATE_END:
        uFlags = HOLD_FLAGS;
        SetFinished();
        ToState(STATE_CHOOSE);
        IdlePose();
        break;
    default:
        SetFinished();
        ToState(STATE_CHOOSE);
        break;
    }
    // The state's flags are added only while the boss has an animation running.
    if (pxBoss != nullptr)
        if (const auto* pxAnimated = dynamic_cast<const Rulk_Project_BossActor*>(pxBoss);
            pxAnimated != nullptr && pxAnimated->GetAnimationID() != 0)
            m_pxBrain->AddCodeAnimFlag(uFlags);
}
