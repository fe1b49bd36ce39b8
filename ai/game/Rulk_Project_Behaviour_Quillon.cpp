/*
 * Runs a boss through one attack as a state machine stepped once per frame: choose, aim, shoot,
 * rest, change side, end. HandleMessage may supply the target and the rest time beforehand;
 * without them the choose state looks for a target by sight. Each state requests its animation
 * through Request and then polls AnimationOver, while ToState clears the sub-state and timer so
 * the next state starts fresh. The shot count is static and decides, together with the side, when
 * the boss turns.
 */
#include "ai/game/Rulk_Project_Behaviour_Quillon.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Static, so the count is shared between behaviour objects and carries over from one to the next.
u32 Rulk_Project_Behaviour_Quillon::s_uAttacksFired = 0;

using namespace Rulk_Project_Shared;

namespace
{
// The order settles ties: a later character has to be strictly nearer to replace an earlier one.
constexpr u32 CHARACTER_ORDER[] = {2010, 2013, 2011, 2012};
constexpr u32 HOLD_FLAGS = 0x100;
constexpr u32 MOVE_FLAGS = 0x80;
} // namespace

bool Rulk_Project_Behaviour_Quillon::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != Rulk_Project_Brain::MSG_PUSH_BEHAVIOUR)
        return false;
    // Target and rest time are big-endian values at bytes 8 and 12, hence the 16 bytes needed. A
    // shorter push is still accepted, with 999 for no target and no rest.
    if (pxMessage->HasData(16))
    {
        m_uTargetGuid = Orvan_BE_ReadU32(pxMessage->GetData() + 8);
        m_fRestTime = Orvan_BE_ReadF32(pxMessage->GetData() + 12);
    }
    else
    {
        m_uTargetGuid = 999;
        m_fRestTime = 0.0f;
    }
    return true;
}

void Rulk_Project_Behaviour_Quillon::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

// A buddy that exists but is not in play does not end the lookup; the player with the same meta
// GUID is tried next. The result is null when neither is in play.
const Rulk_Project_Actor* Rulk_Project_Behaviour_Quillon::Resolve(u32 uMetaGUID)
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    if (const Rulk_Project_Actor* pxBuddy = rxWorld.FindBuddyForMetaGUID(uMetaGUID); pxBuddy && pxBuddy->IsInPlay())
        return pxBuddy;
    const Rulk_Project_Actor* pxPlayer = rxWorld.FindPlayerForMetaGUID(uMetaGUID);
    return pxPlayer && pxPlayer->IsInPlay() ? pxPlayer : nullptr;
}

void Rulk_Project_Behaviour_Quillon::ToState(u32 uState)
{
    m_uState = uState;
    m_uSubState = 0;
    m_fStateTime = 0.0f;
}

void Rulk_Project_Behaviour_Quillon::Request(u32 uHash)
{
    if (Rulk_Project_Actor* pxBoss = m_pxBrain->GetActor())
        pxBoss->SetAnimToPlay(uHash);
    m_pxBrain->StandStill();
    m_pxBrain->SetCodeAnimFlags(HOLD_FLAGS);
    m_iAnimWaitFrames = ANIM_WAIT_FRAMES;
}

void Rulk_Project_Behaviour_Quillon::IdlePose() { Request(ANIM_IDLE); }

// Call this once per frame at most, because it counts down while the requested animation cannot be
// found. Starting from 10, the tenth such call returns true, so a missing animation cannot hold up
// the cycle. Once the animation is found, its own finished state decides.
bool Rulk_Project_Behaviour_Quillon::AnimationOver()
{
    const auto* pxBoss = dynamic_cast<const Rulk_Project_BossActor*>(m_pxBrain->GetActor());
    bool bFinished = false;
    if (pxBoss && pxBoss->FindRequestedAnimation(bFinished))
        return bFinished;
    return --m_iAnimWaitFrames <= 0;
}

void Rulk_Project_Behaviour_Quillon::PerFrameUpdate(float fDt)
{
    if (IsFinished())
        return;
    m_fStateTime += fDt;
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    auto* pxBoss = dynamic_cast<Rulk_Project_BossActor*>(pxOwner);
    u32 uFlags = 0;
    switch (m_uState)
    {
    case STATE_CHOOSE:
    {
        uFlags = HOLD_FLAGS;
        IdlePose();
        // A target supplied by the message skips the search.
        if (m_uTargetGuid == 999)
        {
            const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
            const Rulk_Project_Sense_Vision* pxVision = pxKnowledge ? pxKnowledge->GetGameVision() : nullptr;
            float fBest = SIGHT_RANGE;
            for (u32 uMeta : CHARACTER_ORDER)
            {
                const Rulk_Project_Actor* pxCharacter = Resolve(uMeta);
                const Rulk_Knowledge* pxRecord =
                    pxCharacter && pxVision ? pxVision->GetThreatKnowledgeOnGuid(pxCharacter->GetGUID()) : nullptr;
                // Starting from the sight range makes it the limit as well: with records at 12, 8
                // and 25, the one at 8 is taken and 25 could not be taken at all.
                if (pxRecord && pxCharacter->GetHealth() > 0.01f && pxRecord->fDistance < fBest)
                {
                    fBest = pxRecord->fDistance;
                    m_uTargetGuid = uMeta;
                }
            }
        }
        ToState(m_uTargetGuid != 999 ? STATE_AIM : STATE_END);
        break;
    }
    case STATE_AIM:
        uFlags = MOVE_FLAGS;
        // The request takes the first frame and polling begins on the next, so the wait is for
        // this animation and not the one before.
        if (m_uSubState == 0)
        {
            Request(ANIM_AIM[m_uSide]);
            m_uSubState = 1;
        }
        else if (AnimationOver())
            ToState(STATE_SHOOT);
        break;
    case STATE_SHOOT:
        uFlags = MOVE_FLAGS;
        if (m_uSubState == 0)
        {
            Request(ANIM_SHOOT[m_uSide]);
            m_uSubState = 1;
        }
        else if (m_uSubState == 1)
        {
            if (m_fStateTime > 0.35f)
            {
                // The shot counts even when the target is gone or has no client actor and no
                // projectile leaves. Sub-state 2 then keeps this to one shot per visit.
                ++s_uAttacksFired;
                const Rulk_Project_Actor* pxTarget = Resolve(m_uTargetGuid);
                if (pxTarget && pxBoss && Rulk_Project_World::Get().FindClientActor(pxTarget->GetGUID()))
                    pxBoss->Fire(pxTarget->GetPosition(), MUZZLE);
                m_uSubState = 2;
            }
        }
        else if (AnimationOver())
            ToState(STATE_REST);
        break;
    case STATE_REST:
        uFlags = HOLD_FLAGS;
        IdlePose();
        // With a rest time of 0, the first frame with a positive time step already goes below zero
        // and ends the rest.
        m_fRestTime -= fDt;
        if (m_fRestTime < 0.0f)
        {
            m_fRestTime = 0.0f;
            ToState(STATE_CHANGE_SIDE);
        }
        break;
    case STATE_CHANGE_SIDE:
        if (m_uSubState == 0)
        {
            uFlags = MOVE_FLAGS;
            // One shot is added per attack, so an object starting on side 0 with a count of 0
            // turns after its third attack, then turns back after the fourth. Both turns restart
            // the count.
            if (m_uSide == 0 && s_uAttacksFired == 3)
            {
                m_uSide = 1;
                s_uAttacksFired = 0;
                Request(ANIM_TO_SIDE_1);
            }
            else if (m_uSide == 1 && s_uAttacksFired == 1)
            {
                m_uSide = 0;
                s_uAttacksFired = 0;
                Request(ANIM_TO_SIDE_0);
            }
            m_uSubState = 1;
        }
        else
            ToState(STATE_END);
        break;
    case STATE_END:
        // The state is reset before finishing, so running the same object again starts with a new
        // choice.
        ToState(STATE_CHOOSE);
        if (pxOwner)
            pxOwner->SetAnimToPlay(0);
        m_pxBrain->StandStill();
        m_pxBrain->SetCodeAnimFlags(0);
        m_iAnimWaitFrames = ANIM_WAIT_FRAMES;
        SetFinished();
        break;
    default:
        ToState(STATE_CHOOSE);
        SetFinished();
        break;
    }
    // Until the client plays an animation, the hold flags set by Request stay in force; after that
    // the state's own flags take over.
    if (pxBoss && pxBoss->GetAnimationID() != 0)
        m_pxBrain->SetCodeAnimFlags(uFlags);
}
