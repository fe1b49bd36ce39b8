/*
 * Runs the ape as a state machine stepped by Update: it waits for a target, fetches a barrel,
 * holds it, then either throws or pauses and holds again. Each change goes through ToState, which
 * clears the entry flag, the fetch step and the clock the states share. GetTarget picks whom to
 * threaten and Resolve turns that choice into an actor in play. The choice is stored in the brain
 * while holding, and the throw reads it back from there.
 */
#include "ai/game/Rulk_Project_Behaviour_StubbornApe.h"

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
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

namespace
{
// The two characters the ape can pick by itself; these are meta GUIDs, which Resolve turns into
// actors.
constexpr u32 META_A = 2011;
constexpr u32 META_B = 2012;
constexpr u32 HOLD_FLAGS = 0x100;
constexpr u32 MOVE_FLAGS = 0x80;
} // namespace

// Leaves the state fields alone, so a later Update would carry on in the same state; ResetState is
// what starts the cycle afresh.
void Rulk_Project_Behaviour_StubbornApe::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_StubbornApe::ResetState()
{
    DestroyChildren(*this, *m_pxBrain, false);
    m_uApeState = STATE_SETUP;
    m_uFetchStep = 0;
    m_bStateEntered = 0;
    m_fApeStateTime = 0.0f;
}

// Every state change must come through here or ResetState: a state entered with m_bStateEntered
// still set would skip its opening animation, and one with an old clock would time out early.
void Rulk_Project_Behaviour_StubbornApe::ToState(u32 uState)
{
    m_uApeState = uState;
    m_uFetchStep = 0;
    m_bStateEntered = 0;
    m_fApeStateTime = 0.0f;
}

void Rulk_Project_Behaviour_StubbornApe::Animate(u32 uHash, u32 uFlags) const
{
    // The flags are dropped before the animation changes and set after it, so the new animation is
    // never requested under the flags of the last one.
    m_pxBrain->SetCodeAnimFlags(0);
    if (Rulk_Project_Actor* pxApe = m_pxBrain->GetActor())
        pxApe->SetAnimToPlay(uHash);
    m_pxBrain->SetCodeAnimFlags(uFlags);
}

void Rulk_Project_Behaviour_StubbornApe::RequestWalk(u32 uNode) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_GAMESCENE_REQUEST, 12, 0, nullptr);
    if (!pxMessage)
        return;
    // The approach word is not used by this walk: it stays 0.
    std::memset(pxMessage->GetData(), 0, 12);
    // The node is the second of three 32-bit words, written big-endian; the others keep the zeros
    // set above.
    Orvan_BE_WriteU32(pxMessage->GetData() + 4, uNode);
    // The ape's owner is both sender and receiver, so the request comes back to its own side.
    pxMessage->uDestination = pxMessage->uSender = m_pxBrain->GetOwnerGUID();
    Orvan_Network::Send(pxMessage, true, true);
}

const Rulk_Project_Actor* Rulk_Project_Behaviour_StubbornApe::Resolve(u32 uMetaGUID)
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    u32 uGUID = 999;
    if (const Rulk_Project_Actor* pxPlayer = rxWorld.FindPlayerForMetaGUID(uMetaGUID); pxPlayer && pxPlayer->IsInPlay())
        uGUID = pxPlayer->GetGUID();
    // Checked after the player so that it overrides: if both are in play for this character, the
    // buddy is returned.
    if (const Rulk_Project_Actor* pxBuddy = rxWorld.FindBuddyForMetaGUID(uMetaGUID); pxBuddy && pxBuddy->IsInPlay())
        uGUID = pxBuddy->GetGUID();
    return uGUID == 999 ? nullptr : rxWorld.FindActor(uGUID);
}

u32 Rulk_Project_Behaviour_StubbornApe::GetTarget() const
{
    // A forced target wins outright, with no test of range, senses or health.
    if (const Rulk_Project_Actor* pxApe = m_pxBrain->GetActor(); pxApe && pxApe->GetForcedTarget() != 999)
        return pxApe->GetForcedTarget();
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    // A character counts if it is in play, sensed, nearer than TARGET_RANGE and has health above
    // 0.01. Hearing is asked only when sight has no record at all: a character seen at 40 is
    // refused even if hearing would place it at 20.
    const auto Candidate = [&](u32 uMeta) {
        const Rulk_Project_Actor* pxCharacter = Resolve(uMeta);
        if (!pxCharacter || !pxKnowledge)
            return false;
        const Rulk_Knowledge* pxRecord = nullptr;
        if (const Rulk_Project_Sense_Vision* pxVision = pxKnowledge->GetGameVision())
            pxRecord = pxVision->GetThreatKnowledgeOnGuid(pxCharacter->GetGUID());
        if (!pxRecord)
            if (const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge->GetGameHearing())
                pxRecord = pxHearing->GetThreatKnowledgeOnGuid(pxCharacter->GetGUID());
        return pxRecord && pxRecord->fDistance < TARGET_RANGE && pxCharacter->GetHealth() > 0.01f;
    };
    const bool bA = Candidate(META_A);
    const bool bB = Candidate(META_B);
    if (!bA && !bB)
        return 999;
    if (bA != bB)
        return bA ? META_A : META_B;
    // With both available the choice is uneven: only a remainder of 2 picks META_A, so it gets
    // about one turn in three and META_B two.
    return (Orvan_Random::s_xSharedGenerator.GetRandom31() % 3u) == 2 ? META_A : META_B;
}

// Keeps its place in m_uFetchStep between calls and returns true only from the last step. It does
// not rewind itself: the ToState call that follows in Update does.
bool Rulk_Project_Behaviour_StubbornApe::UpdateGettingBarrel()
{
    switch (m_uFetchStep)
    {
    case 0:
        RequestWalk(m_uBarrelNode);
        m_uFetchStep = 1;
        return false;
    case 1:
        m_pxBrain->StandStill();
        Animate(ANIM_GRAB, MOVE_FLAGS);
        m_fApeStateTime = 0.0f;
        m_uFetchStep = 2;
        return false;
    case 2:
        if (Rulk_Project_Actor* pxApe = m_pxBrain->GetActor())
            pxApe->GrabBarrel();
        m_fApeStateTime = 0.0f;
        m_uFetchStep = 3;
        return false;
    case 3:
        m_uFetchStep = 4;
        return false;
    case 4:
        RequestWalk(m_uThrowNode);
        m_uFetchStep = 5;
        return false;
    case 5:
        m_pxBrain->StandStill();
        m_pxBrain->SetCodeAnimFlags(0);
        return true;
    default:
        return false;
    }
}

void Rulk_Project_Behaviour_StubbornApe::Update(float fDt)
{
    // Added before the state runs, so the update that enters a state already counts its own step.
    // With steps of 0.3 a throw is entered at 0.3 and released at 0.6, on the second update.
    m_fApeStateTime += fDt;
    const Rulk_Project_Actor* pxApe = m_pxBrain->GetActor();
    switch (m_uApeState)
    {
    case STATE_SETUP:
        m_uThrowNode = THROW_NODE;
        m_uBarrelNode = BARREL_NODE;
        m_pxBrain->SetTargetGUID(999);
        ToState(STATE_WAITING);
        break;
    case STATE_WAITING:
        if (!m_bStateEntered)
        {
            m_bStateEntered = 1;
            m_pxBrain->StandStill();
            Animate(ANIM_WAIT, HOLD_FLAGS);
        }
        // Only asks whether there is anyone to threaten; the answer is not kept, and holding
        // chooses again.
        if (GetTarget() != 999)
            ToState(STATE_FETCHING);
        break;
    case STATE_FETCHING:
        if (UpdateGettingBarrel())
            ToState(STATE_HOLDING);
        break;
    case STATE_HOLDING:
    {
        if (!m_bStateEntered)
        {
            m_bStateEntered = 1;
            Animate(ANIM_HOLD, HOLD_FLAGS);
            // The entry update only starts the animation; target choice and turning begin with the
            // next one.
            break;
        }
        const u32 uTarget = GetTarget();
        // Chosen anew on each update, so with two candidates it can switch during the hold. The
        // last value stored is the one the throw uses.
        m_pxBrain->SetTargetGUID(uTarget);
        // Turns towards the target until the hold time has passed, then decides once. Two random
        // bits give 0 to 3, and anything but 0 throws; a 0, or having no target, leads to a pause.
        if (m_fApeStateTime <= m_fHoldTime)
        {
            const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : Resolve(uTarget);
            if (pxTarget && pxApe)
                if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
                    pxTactical->RotateToDirection(pxTarget->GetPosition() - pxApe->GetPosition(), fDt, 0.25f);
        }
        else if (uTarget != 999 && (Orvan_Random::s_xSharedGenerator.GetRandom31() & 3u) != 0)
            ToState(STATE_THROWING);
        else
            ToState(STATE_PAUSING);
        break;
    }
    // Goes back to holding and not to fetching, as the barrel has not been thrown; the hold then
    // runs its full time again.
    case STATE_PAUSING:
        if (!m_bStateEntered)
        {
            m_bStateEntered = 1;
            Animate((Orvan_Random::s_xSharedGenerator.GetRandom31() & 1u) ? ANIM_PAUSE_1 : ANIM_PAUSE_2, MOVE_FLAGS);
        }
        else if (m_fApeStateTime > 2.0f)
            ToState(STATE_HOLDING);
        break;
    case STATE_THROWING:
        if (!m_bStateEntered)
        {
            m_bStateEntered = 1;
            Animate(ANIM_THROW, MOVE_FLAGS);
        }
        else if (m_fApeStateTime > 0.5f)
        {
            // Looked up at the moment of release, so the barrel goes to where the target is now
            // and not where it stood when the throw began.
            const Rulk_Project_Actor* pxTarget = Resolve(m_pxBrain->GetTargetGUID());
            if (pxTarget)
                if (Rulk_Project_Actor* pxThrower = m_pxBrain->GetActor())
                    pxThrower->LaunchBarrel(pxTarget->GetPosition());
            ToState(STATE_FETCHING);
        }
        break;
    // A state number outside the known ones restarts the cycle from setup.
    default:
        ToState(STATE_SETUP);
        break;
    }
}
