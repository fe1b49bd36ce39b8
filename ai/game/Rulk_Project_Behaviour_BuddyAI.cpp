/*
 * Keeps a companion near the human player and sends it against threats to either of them. Update
 * goes through being downed, a guard zone and dodging before it looks at the player, and then runs
 * the state, whose child does the actual work. From following, CanEnterCombat or a remembered foe
 * leads to Engage, which replaces the follow child with an attack; a finished attack comes back
 * through ReturnToFollowing. The remembered foe, m_uFoe, outlives state changes, so a fight broken
 * off by a dodge can be resumed. PerFrameUpdate adds the smooth turning towards the player.
 */
#include "ai/game/Rulk_Project_Behaviour_BuddyAI.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_FollowActor.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

#include <cmath>
#include <cstring>
#include <iterator>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using NS = Rulk_Project_NPCState;
using RPB = Rulk_Project_Brain;
using Follow = Rulk_Project_Behaviour_FollowActor;

Rulk_Project_Actor* Rulk_Project_Behaviour_BuddyAI::FindHumanPlayer()
{
    Rulk_Project_Actor* pxFound = nullptr;
    Rulk_Project_World::Get().WalkPlayers([&](Rulk_Project_Actor* pxPlayer) {
        // A player's character with controlling GUID 999 has nobody in control and is passed over.
        // The first controlled one ends the walk; with none the result is null, and Update stops
        // before its state switch.
        if (pxPlayer->GetControllingGUID() == 999)
            return true;
        pxFound = pxPlayer;
        return false;
    });
    return pxFound;
}

bool Rulk_Project_Behaviour_BuddyAI::ClearLineTo(const Orvan_Vector_3& xPoint) const
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return false;
    const Orvan_Vector_3 S = pxOwner->GetPosition();
    // The start is lowered by 1.0 but the offset is taken from the unlowered position, so the
    // tested line runs parallel to the direct one, 1.0 beneath it. From height 3 to a point at
    // height 3, it is tested at height 2.
    return ClearLineExceptActors(m_pxBrain->GetOwnerGUID(), {S.x, S.y - 1.0f, S.z}, xPoint - S);
}

bool Rulk_Project_Behaviour_BuddyAI::IsTouchedBy(u32 uGUID) const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    // This asks for a touch record, the kind Engage also makes for its foe, whereas IsStruckBy
    // asks whether a blow was struck.
    return uGUID != 999 && pxTouch && pxTouch->GetThreatKnowledgeOnGuid(uGUID);
}

bool Rulk_Project_Behaviour_BuddyAI::IsStruckBy(u32 uGUID) const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    return pxTouch && pxTouch->HasStruck(uGUID);
}

// The remembered foe is checked again on each call and m_uFoe is left alone when it fails. A foe
// that is out of action is thus not fought now, but counts again once it recovers.
const Rulk_Project_Actor* Rulk_Project_Behaviour_BuddyAI::FindFoe() const
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const Rulk_Project_Actor* pxFoe = m_uFoe == 999 ? nullptr : Rulk_Project_World::Get().FindActor(m_uFoe);
    if (!pxOwner || !pxFoe || !pxFoe->IsInPlay() || pxFoe->IsOutOfAction() || !(pxFoe->GetHealth() > 0.0f) ||
        !pxOwner->IsHostileTowards(pxFoe->GetAllegiance()))
        return nullptr;
    return pxFoe;
}

void Rulk_Project_Behaviour_BuddyAI::Engage(const Rulk_Project_Actor& rxFoe)
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Orvan_Vector_3 xFoe = rxFoe.GetPosition();
    const float fFoeSq = (xFoe - pxOwner->GetPosition()).LengthSquared();
    // The follow child goes before an attack child is made. If no attack can be made, the state
    // stays at none, and the next update starts following again.
    DestroyChildWithType(TYPE_FOLLOW_ACTOR);
    m_uState = STATE_NONE;
    // The attack goes for this one, and finds it known however long ago it
    // last struck (a touch, as an ally passes a target on).
    m_pxBrain->SetTargetGUID(rxFoe.GetGUID());
    if (Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem())
    {
        Orvan_Vector_3 xDirection = xFoe - pxOwner->GetPosition();
        xDirection.Normalise();
        pxKnowledge->CreateTouchKnowledge(rxFoe.GetGUID(), rxFoe.GetClassification(), 0.0f, xFoe, xDirection, 0,
                                          false);
    }
    const u32 uCaps = m_pxBrain->GetCapabilityFlags();
    bool bMelee = false;
    // With a ranged weapon, the foe's distance decides. A minimum range of 3 is kept as 9: a foe 2
    // away (4) is met in melee, one 5 away (25) is shot at, provided the line to it is clear.
    if (uCaps & RPB::CAP_RANGED)
        bMelee = fFoeSq < m_fNearRangeSq;
    else if (uCaps & RPB::CAP_MELEE)
        bMelee = true;
    else
        return;
    if (bMelee)
    {
        if (CreateChildWithType(TYPE_MELEE, nullptr))
            m_uState = STATE_MELEE;
    }
    else if (ClearLineTo(xFoe) && CreateChildWithType(TYPE_RANGED, nullptr))
        m_uState = STATE_RANGED;
}

bool Rulk_Project_Behaviour_BuddyAI::Activate()
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (const NS* pxNPC = pxOwner ? pxOwner->GetNPCState() : nullptr)
    {
        const NS::WeaponRow& rxRanged = pxNPC->axWeapons[NS::WEAPON_RANGED];
        // The ranges are kept squared so that they compare directly with squared distances,
        // without a root.
        m_fNearRangeSq = rxRanged.fMinRange * rxRanged.fMinRange;
        m_fFarRangeSq = rxRanged.fMaxRange * rxRanged.fMaxRange;
    }
    if (CreateFollowPlayerBehaviour(nullptr))
        m_uState = STATE_FOLLOWING;
    return true;
}

void Rulk_Project_Behaviour_BuddyAI::Deactivate()
{
    DestroyChildren(*this, *m_pxBrain, false);
    m_uState = STATE_NONE;
    // ResetState does not clear the foe, so this is where leaving the behaviour ends the fight for
    // good.
    m_uFoe = 999;
}

void Rulk_Project_Behaviour_BuddyAI::Pause() { m_pxBrain->StandStill(); }

void Rulk_Project_Behaviour_BuddyAI::ResetState()
{
    // Indexed by the state's number, so its order must follow the STATE_ values. A state past the
    // end has no child dropped; the NPC just stands still and the state becomes none.
    static const u32 s_auChild[] = {0, TYPE_DAZED, TYPE_FOLLOW_ACTOR, TYPE_MELEE, TYPE_RANGED, TYPE_DODGE};
    if (m_uState < std::size(s_auChild) && s_auChild[m_uState] != 0)
        DestroyChildWithType(s_auChild[m_uState]);
    m_pxBrain->StandStill();
    m_uState = STATE_NONE;
}

bool Rulk_Project_Behaviour_BuddyAI::CreateFollowPlayerBehaviour(const Rulk_Project_Actor* pxPlayer)
{
    Rulk_Behaviour* pxMade = m_pxBrain->CreateBehaviour(TYPE_FOLLOW_ACTOR, nullptr);
    auto* pxFollow = dynamic_cast<Follow*>(pxMade);
    if (!pxFollow)
    {
        m_pxBrain->DestroyBehaviour(pxMade);
        return true;
    }
    if (!pxPlayer)
        pxPlayer = FindHumanPlayer();
    if (!pxPlayer)
    {
        // Not linked to a parent yet, the new behaviour has to be given back here when there is no
        // player to follow.
        m_pxBrain->DestroyBehaviour(pxMade);
        return false;
    }
    pxFollow->SetTargetGUID(pxPlayer->GetGUID());
    LinkChild(pxFollow);
    return true;
}

bool Rulk_Project_Behaviour_BuddyAI::CanEnterCombat(const Rulk_Project_Actor* pxPlayer,
                                                    const Rulk_Knowledge*& rpxThreat) const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (!pxPlayer || !pxKnowledge)
        return false;
    // Whoever struck or shot it or the player's character is fought, from
    // wherever it did.
    if (const Rulk_Knowledge* pxToucher = pxKnowledge->GetToucherFirst())
    {
        rpxThreat = pxToucher;
        return true;
    }
    const Orvan_Vector_3 xPlayer = pxPlayer->GetPosition();
    const auto Qualifies = [&](const Rulk_Knowledge* pxRecord) {
        if (!pxRecord)
            return false;
        // Written before the distance is tested, so after a false result the caller may hold a
        // threat that did not qualify. It has meaning only together with a true result.
        rpxThreat = pxRecord;
        const float d2 = (pxRecord->xPosition - xPlayer).LengthSquared();
        if (d2 <= COMBAT_RANGE_SQ)
            return true;
        // Distance is measured from the player, but the line of fire from the companion. A threat
        // beyond the combat range is thus accepted when a ranged weapon reaches that far and
        // nothing blocks the shot.
        return (m_pxBrain->GetCapabilityFlags() & RPB::CAP_RANGED) && d2 <= m_fFarRangeSq &&
               ClearLineTo(pxRecord->xPosition);
    };
    if (const Rulk_Project_Sense_Vision* pxVision = pxKnowledge->GetGameVision())
        if (Qualifies(pxVision->GetClosestThreatKnowledge(999)))
            return true;
    if (const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge->GetGameHearing())
        if (Qualifies(pxHearing->GetClosestThreatKnowledge(999)))
            return true;
    if (const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge->GetGameTouch())
        if (Qualifies(pxTouch->GetClosestThreatKnowledge()))
            return true;
    return false;
}

void Rulk_Project_Behaviour_BuddyAI::PerFrameUpdate(float fDt)
{
    const auto* pxFollow = dynamic_cast<const Follow*>(GetFirstChild());
    // Turning is left to the follow child while it moves; here the companion turns only once that
    // child stands.
    if (m_uState != STATE_FOLLOWING || !pxFollow || pxFollow->GetState() != Follow::STATE_STANDING)
        return;
    const Rulk_Project_Actor* pxPlayer = FindHumanPlayer();
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxPlayer || !pxOwner)
        return;
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->RotateToDirection(pxPlayer->GetPosition() - pxOwner->GetPosition(), fDt, 1.0f);
}

void Rulk_Project_Behaviour_BuddyAI::ReturnToFollowing(const Rulk_Project_Actor* pxPlayer)
{
    if (!CreateFollowPlayerBehaviour(pxPlayer))
    {
        // State none makes Update try to follow again on later updates.
        m_uState = STATE_NONE;
        return;
    }
    Rulk_Behaviour* pxFollow = GetChildWithType(this, TYPE_FOLLOW_ACTOR, false);
    // The state is left as it was. The attack cases, which have already dropped their child, then
    // find none on the next update and come back here.
    if (!pxFollow)
        return;
    pxFollow->DoActivate();
    m_uState = STATE_FOLLOWING;
}

void Rulk_Project_Behaviour_BuddyAI::Update(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const bool bDowned = pxOwner->IsOutOfAction();
    if (bDowned)
    {
        // The children are dropped and the dazed child requested until the state changes, so a
        // failed creation is tried again on the next update. The movement test below is skipped
        // while downed, so losing leave to move does not cut this state short.
        if (m_uState != STATE_DOWNED)
        {
            DestroyChildren(*this, *m_pxBrain, true);
            if (CreateChildWithType(TYPE_DAZED, nullptr))
                m_uState = STATE_DOWNED;
        }
    }
    else if (!(m_pxBrain->GetModeFlags() & RPB::MODE_MAY_MOVE))
        return ResetState();
    // A companion given a guard zone stops being one: it resets and sends itself a push message
    // for the grunt behaviour, with the type at byte 4 and its own GUID at byte 8. Nothing else
    // runs in this update.
    if (m_pxBrain->GetGuardZoneGUID() != 999)
    {
        ResetState();
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(RPB::MSG_PUSH_BEHAVIOUR, 16, 0, nullptr);
        if (!pxMessage)
            return;
        u8* p = pxMessage->GetData();
        std::memset(p, 0, 16);
        Orvan_BE_WriteU32(p + 4, TYPE_GRUNT);
        Orvan_BE_WriteU32(p + 8, m_pxBrain->GetOwnerGUID());
        pxMessage->uDestination = pxMessage->uSender = m_pxBrain->GetOwnerGUID();
        Orvan_Network::Send(pxMessage, true, true);
        return;
    }
    if (m_uState != STATE_DOWNED && m_uState != STATE_DODGING)
    {
        Orvan_Vector_3 xDirection = {0.0f, 0.0f, 0.0f};
        if (m_pxBrain->NeedToDodge(xDirection, true) && RequestDodgeBehaviour(xDirection, true))
        {
            // The reset must come before the new state is set. It drops the child belonging to the
            // current state; with STATE_DODGING already in place it would drop the dodge just
            // requested.
            ResetState();
            m_uState = STATE_DODGING;
        }
    }
    const Rulk_Project_Actor* pxPlayer = FindHumanPlayer();
    if (!pxPlayer)
        return;
    const Rulk_Knowledge* pxThreat = nullptr;
    // The threat is looked for on each update that gets this far, but only the following state
    // makes use of it.
    const bool bCombat = CanEnterCombat(pxPlayer, pxThreat);
    const Orvan_Vector_3 xOwn = pxOwner->GetPosition();
    const float fPlayerSq = (pxPlayer->GetPosition() - xOwn).LengthSquared();
    // The interval timer advances only while the display is switched on, because the flag is
    // tested first.
    if (RPB::s_bShowBehaviours && (m_fSinceShown += fDt) >= SHOW_INTERVAL)
    {
        m_fSinceShown = 0.0f;
        Orvan_CommandConsole::Printf("AI %u buddy of %u at %.2f", m_pxBrain->GetOwnerGUID(), pxPlayer->GetGUID(),
                                     std::sqrt(fPlayerSq));
    }
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const u32 uCaps = m_pxBrain->GetCapabilityFlags();
    // Read after the downed and dodge steps, which may have dropped or replaced the child.
    const Rulk_Behaviour* pxChild = GetFirstChild();
    const u32 uTarget = m_pxBrain->GetTargetGUID();
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : rxWorld.FindActor(uTarget);
    // An attack that turned to one who struck is fought to the end as well.
    if ((m_uState == STATE_MELEE || m_uState == STATE_RANGED) && IsStruckBy(uTarget))
        m_uFoe = uTarget;

    switch (m_uState)
    {
    case STATE_NONE:
        // A child still linked holds this back, so that following does not start beside it.
        if (!pxChild && CreateFollowPlayerBehaviour(pxPlayer))
            if (Rulk_Behaviour* pxFollow = GetChildWithType(this, TYPE_FOLLOW_ACTOR, false))
            {
                pxFollow->DoActivate();
                m_uState = STATE_FOLLOWING;
            }
        break;
    case STATE_DOWNED:
        if (!bDowned)
        {
            DestroyChildWithType(TYPE_DAZED);
            // Recovery goes through state none, so following starts on the next update.
            m_uState = STATE_NONE;
        }
        break;
    case STATE_FOLLOWING:
    {
        // The foe it fights for first, else a threat that qualifies.
        const Rulk_Project_Actor* pxFoe = FindFoe();
        // A new threat is taken up only while the player is near, unless it has touched the
        // companion. A foe already remembered skips this test.
        if (!pxFoe && bCombat && pxThreat && (fPlayerSq <= PLAYER_RANGE_SQ || IsTouchedBy(pxThreat->uGUID)))
        {
            pxFoe = pxThreat->uGUID == 999 ? nullptr : rxWorld.FindActor(pxThreat->uGUID);
            // Only a record that carries a strike makes its owner the remembered foe. A threat
            // merely seen or heard is fought without that, and so is dropped when the player gets
            // too far away.
            if (pxFoe && pxThreat->uStrike != 0)
                m_uFoe = pxFoe->GetGUID();
        }
        if (pxFoe)
            Engage(*pxFoe);
        break;
    }
    case STATE_MELEE:
        // The player moving out of range ends the attack, unless the target is the remembered foe
        // and FindFoe still accepts it. A missing, finished or failed child ends it in either
        // case.
        if (!pxChild || pxChild->IsFinishedOrFailed() ||
            (fPlayerSq > PLAYER_RANGE_SQ && (uTarget != m_uFoe || !FindFoe())))
        {
            // A foe it failed to reach is let go once it strikes no more.
            if (pxChild && pxChild->IsFailed() && !IsStruckBy(m_uFoe))
                m_uFoe = 999;
            DestroyChildWithType(TYPE_MELEE);
            m_pxBrain->StandStill();
            ReturnToFollowing(pxPlayer);
        }
        else if (pxTarget && (uCaps & RPB::CAP_RANGED) &&
                 (pxTarget->GetPosition() - xOwn).LengthSquared() > m_fNearRangeSq &&
                 ClearLineTo(pxTarget->GetPosition()) && CreateChildWithType(TYPE_RANGED, nullptr))
        {
            DestroyChildWithType(TYPE_MELEE);
            m_pxBrain->StandStill();
            m_uState = STATE_RANGED;
        }
        break;
    case STATE_RANGED:
        if (!pxChild || pxChild->IsFinishedOrFailed() ||
            (fPlayerSq > PLAYER_RANGE_SQ && (uTarget != m_uFoe || !FindFoe())))
        {
            // The foe survives a failed shot while it counts as having struck; the following state
            // then engages it again.
            if (pxChild && pxChild->IsFailed() && !IsStruckBy(m_uFoe))
                m_uFoe = 999;
            DestroyChildWithType(TYPE_RANGED);
            m_pxBrain->StandStill();
            ReturnToFollowing(pxPlayer);
        }
        else if (pxTarget && (uCaps & RPB::CAP_MELEE) &&
                 (pxTarget->GetPosition() - xOwn).LengthSquared() < m_fNearRangeSq &&
                 CreateChildWithType(TYPE_MELEE, nullptr))
        {
            DestroyChildWithType(TYPE_RANGED);
            m_pxBrain->StandStill();
            m_uState = STATE_MELEE;
        }
        break;
    case STATE_DODGING:
        if (!pxChild || pxChild->IsFinishedOrFailed())
            ResetState();
        break;
    default:
        // A state without a case is reset to none, from which following starts again.
        ResetState();
        break;
    }
}
