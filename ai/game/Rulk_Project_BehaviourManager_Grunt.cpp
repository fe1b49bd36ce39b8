/*
 * Runs an NPC's fighting state machine, in which most states have one child behaviour doing their
 * work. Update reads actor, target and mode flags, lets dodging, dazing, leaving the fight and
 * blocking go first, then steps the current state. A sight or sound leads to an investigation, a
 * touch straight to STATE_TARGET_ACQUIRED, from which ChooseAttackType picks an attack by distance
 * and RequestAttack creates its child. State changes mostly go through ResetStateTo, which removes
 * the old state's child, so the new child is created before that call. The target is held in the
 * brain as a GUID, with 999 for none.
 */
#include "ai/game/Rulk_Project_BehaviourManager_Grunt.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/game/Rulk_Project_Behaviour_Dash.h"
#include "ai/game/Rulk_Project_Behaviour_Guard.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;
using NS = Rulk_Project_NPCState;
using RPB = Rulk_Project_Brain;

namespace
{
// True when at least one sense holds a record, whoever it is about. RequestAttack uses it to
// refuse an attack when nothing at all is known. A missing knowledge system or sense counts as
// empty.
bool KnowsSomething(const Rulk_Project_Knowledge_System* pxKnowledge)
{
    if (!pxKnowledge)
        return false;
    const auto* pxVision = pxKnowledge->GetGameVision();
    const auto* pxHearing = pxKnowledge->GetGameHearing();
    const auto* pxTouch = pxKnowledge->GetGameTouch();
    return (pxVision && pxVision->GetRecords().GetCount() > 0) ||
           (pxHearing && pxHearing->GetRecords().GetCount() > 0) || (pxTouch && pxTouch->GetRecords().GetCount() > 0);
}
} // namespace

// Maps a state to the child type that ResetStateTo must destroy on leaving it. Dazed and stunned
// share one type. States without a child of their own, such as idle and target acquired, give 0,
// which callers take as nothing to destroy.
u32 Rulk_Project_BehaviourManager_Grunt::ChildOfState(i32 iState) const
{
    switch (iState)
    {
    case STATE_DAZED:
    case STATE_STUNNED:
        return TYPE_DAZED;
    case STATE_GUARDING:
        return TYPE_GUARD;
    case STATE_INVESTIGATING:
        return TYPE_INVESTIGATE;
    case STATE_MELEE:
        return TYPE_MELEE;
    case STATE_DASH:
        return TYPE_DASH;
    case STATE_BERSERK:
        return TYPE_BERSERK;
    case STATE_RANGED:
        return TYPE_RANGED;
    case STATE_DODGE:
        return TYPE_DODGE;
    default:
        return 0;
    }
}

void Rulk_Project_BehaviourManager_Grunt::DestroyAllChildren() { DestroyChildren(*this, *m_pxBrain, true); }

// Sets the fields directly instead of calling ResetState, so the brain's target GUID is left as it
// was.
void Rulk_Project_BehaviourManager_Grunt::Deactivate()
{
    DestroyAllChildren();
    m_iState = STATE_IDLE;
    m_fStateTime = 0.0f;
}

void Rulk_Project_BehaviourManager_Grunt::Pause() { m_pxBrain->StandStill(); }

void Rulk_Project_BehaviourManager_Grunt::ResetState()
{
    ResetStateTo(STATE_IDLE);
    m_pxBrain->SetTargetGUID(999);
}

// The common way from one state to another. A caller that needs a child for the new state creates
// it first, since this removes only a child of the old state's type.
void Rulk_Project_BehaviourManager_Grunt::ResetStateTo(i32 iState)
{
    // Looks up the child by the state being left, so this must run before m_iState is overwritten
    // below.
    if (const u32 uChild = ChildOfState(m_iState))
        DestroyChildWithType(uChild);
    m_pxBrain->StandStill();
    m_fStateTime = 0.0f;
    m_iState = iState;
    // Allies are told the target and the sense that found it, so callers must set the target GUID
    // and m_iAlertSense before asking for this state.
    if (iState == STATE_TARGET_ACQUIRED)
        if (const Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
            pxTactical->InformNearbyAlliesAboutTarget(m_pxBrain->GetTargetGUID(), m_iAlertSense);
}

// Drops what is known about the given actor, or about the brain's current target when the pointer
// is null. In the second case it must run before the target is set back to 999, or the wrong GUID
// is looked up.
void Rulk_Project_BehaviourManager_Grunt::Forget(const Rulk_Project_Actor* pxTarget)
{
    if (Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem())
        pxKnowledge->DestroyKnowledgeByGuid(pxTarget ? pxTarget->GetGUID() : m_pxBrain->GetTargetGUID());
}

// Starts an investigation of a sight or sound. With m_bFilterDisturbances set, a record close to
// where the last target was given up is ignored, so that the NPC does not turn straight back to
// what it could not attack. The distance is compared squared, which spares a square root.
bool Rulk_Project_BehaviourManager_Grunt::TakeUp(const Rulk_Knowledge* pxRecord)
{
    if (!pxRecord ||
        (m_bFilterDisturbances && (pxRecord->xPosition - m_xLastDisturbance).LengthSquared() < DISTURBANCE_RANGE_SQ))
        return false;
    return Investigate(*pxRecord);
}

bool Rulk_Project_BehaviourManager_Grunt::Investigate(const Rulk_Knowledge& rxRecord)
{
    Orvan_Message* pxMessage = Rulk_Project_Behaviour_Investigate::MakeConfig(rxRecord);
    if (!pxMessage)
        return false;
    // The child comes before the state change, so a failed creation leaves the present state and
    // its child running. The message is released below in both cases.
    if (CreateChildWithType(TYPE_INVESTIGATE, pxMessage))
    {
        ResetStateTo(STATE_INVESTIGATING);
        // Remembers the latest strike number, so that UpdateInvestigating can tell a blow landed
        // during this investigation from an older one.
        m_uInvestigatingSince = Rulk_Project_Sense_Touch::GetLastStrike();
    }
    Orvan_Network::DestroyMessage(pxMessage);
    return true;
}

const Rulk_Knowledge* Rulk_Project_BehaviourManager_Grunt::GetStrikerSince(u32 uStrike) const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    return pxTouch ? pxTouch->GetClosestStrikerKnowledge(uStrike) : nullptr;
}

bool Rulk_Project_BehaviourManager_Grunt::CheckVisionKnowledge()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Vision* pxVision = pxKnowledge ? pxKnowledge->GetGameVision() : nullptr;
    return pxVision && TakeUp(pxVision->GetClosestThreatKnowledge(999));
}

bool Rulk_Project_BehaviourManager_Grunt::CheckHearingKnowledge()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge ? pxKnowledge->GetGameHearing() : nullptr;
    return pxHearing && TakeUp(pxHearing->GetClosestThreatKnowledge(999));
}

// Unlike sight and sound, a touch skips the investigation and makes the toucher the target at
// once. A striker since m_uGaveUpAt is tried first and bypasses the distance filter; if there is
// none, the closest touch is taken subject to it.
bool Rulk_Project_BehaviourManager_Grunt::CheckTouchKnowledge()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    // One who struck or shot it since it last gave a target up is fought
    // wherever it stands; other touches near where that target stood are
    // ignored.
    const Rulk_Knowledge* pxRecord = GetStrikerSince(m_uGaveUpAt);
    if (!pxRecord)
    {
        pxRecord = pxTouch ? pxTouch->GetClosestThreatKnowledge() : nullptr;
        if (!pxRecord ||
            (m_bFilterDisturbances && (pxRecord->xPosition - m_xLastDisturbance).LengthSquared() < DISTURBANCE_RANGE_SQ))
            return false;
    }
    // Target and sense are set before the state change because ResetStateTo passes both on to the
    // allies.
    m_pxBrain->SetTargetGUID(pxRecord->uGUID);
    m_iAlertSense = Rulk_Knowledge::SENSE_TOUCH;
    ResetStateTo(STATE_TARGET_ACQUIRED);
    return true;
}

// Tries the senses in order and stops at the first that leads to a change. If a toucher comes
// first but CheckTouchKnowledge turns it down, sight, hearing and touch still get their turn.
bool Rulk_Project_BehaviourManager_Grunt::CheckDisturbances()
{
    // The one who struck or shot it goes before what it sees or hears,
    // unless one of those stands at hand nearer.
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (pxKnowledge && pxKnowledge->GetToucherFirst() && CheckTouchKnowledge())
        return true;
    return CheckVisionKnowledge() || CheckHearingKnowledge() || CheckTouchKnowledge();
}

// Lets an NPC in melee or ranged combat break off for another threat closer than its target. It
// calls Investigate directly, so the filter around the last disturbance does not apply here.
bool Rulk_Project_BehaviourManager_Grunt::CheckNearbyThreats()
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const u32 uTarget = m_pxBrain->GetTargetGUID();
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : rxWorld.FindActor(uTarget);
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (!Rulk_Project_Tactical_System::s_bGruntCheckNearbyThreats || !pxOwner || !pxTarget || !pxKnowledge)
        return false;
    const Rulk_Knowledge* pxBest = nullptr;
    // Also the outer limit: a threat counts only when strictly closer than 4, and the second sense
    // must beat the first. With sight at 3.5 and hearing at 3, the heard one is kept.
    float fBest = 4.0f;
    const auto Consider = [&](const Rulk_Knowledge* pxRecord) {
        if (pxRecord && pxRecord->uGUID != uTarget && pxRecord->fDistance < fBest)
        {
            pxBest = pxRecord;
            fBest = pxRecord->fDistance;
        }
    };
    if (const Rulk_Project_Sense_Vision* pxVision = pxKnowledge->GetGameVision())
        Consider(pxVision->GetClosestThreatKnowledge(999));
    if (const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge->GetGameHearing())
        Consider(pxHearing->GetClosestThreatKnowledge(999));
    // The threat must also be nearer than the present target. A threat at 3 wins over a target at
    // 3.5 but not over one at 2.5. The NPC also stays on its target while a child of type
    // TYPE_GET_AWAY exists.
    if (!pxBest || !(fBest < (pxOwner->GetPosition() - pxTarget->GetPosition()).Length()) ||
        GetChildWithType(this, TYPE_GET_AWAY, true))
        return false;
    const Rulk_Project_Actor* pxThreat = rxWorld.FindActor(pxBest->uGUID);
    // Only a player, a buddy or an actor in the mob is worth leaving the target for.
    if (!rxWorld.FindPlayer(pxBest->uGUID) && !rxWorld.IsBuddy(pxBest->uGUID) && !(pxThreat && pxThreat->IsInMob()))
        return false;
    return Investigate(*pxBest);
}

// Takes the result of ChooseAttackType as it comes: 0 and states that are not attacks fall to the
// default case and give false. On false the present state and child are untouched, so callers can
// keep the old attack or give up.
bool Rulk_Project_BehaviourManager_Grunt::RequestAttack(i32 iType)
{
    if (!KnowsSomething(m_pxBrain->GetKnowledgeSystem()))
        return false;
    u32 uChild = 0;
    switch (iType)
    {
    case STATE_MELEE:
    case STATE_DASH:
    case STATE_BERSERK:
    case STATE_RANGED:
        uChild = ChildOfState(iType);
        break;
    default:
        return false;
    }
    if (!CreateChildWithType(uChild, nullptr))
        return false;
    // The new child is linked last: the old attack's child goes first.
    ResetStateTo(iType);
    return true;
}

// Tests whether the owner can walk to the target by building a throwaway walking behaviour,
// activating it and destroying it again; it is never linked as a child. With bMeasure the route
// must also not be too long a detour. This is far more work than a distance check, so callers ask
// only once the distance fits.
bool Rulk_Project_BehaviourManager_Grunt::ValidRoute(const Rulk_Project_Actor* pxTarget, bool bMeasure) const
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxTarget || !pxOwner || pxTarget->IsTooFarOutsideWaypoints())
        return false;
    Rulk_GetToRequest xRequest;
    xRequest.xPosition = pxTarget->GetPosition();
    xRequest.fReachRange = 1.0f;
    xRequest.uGUID = pxTarget->GetGUID();
    Orvan_Message* pxMessage = xRequest.Make();
    if (!pxMessage)
        return false;
    Rulk_Behaviour* pxMade = m_pxBrain->CreateBehaviour(TYPE_GET_TO_POSITION, pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
    bool bValid = false;
    if (auto* pxWalk = dynamic_cast<Rulk_Project_Behaviour_Shared_GetToPosition*>(pxMade))
    {
        if (pxWalk->DoActivate())
        {
            bValid = true;
            if (bMeasure)
            {
                const float fStraight = (pxWalk->GetTargetPosition() - pxOwner->GetPosition()).Length();
                // The route is compared with the straight line to the walk's own target position.
                // For a straight distance of 10, a route longer than 10 times DASH_ROUTE_FACTOR is
                // refused.
                if (pxWalk->GetRouteLength() > DASH_ROUTE_FACTOR * fStraight)
                    bValid = false;
            }
        }
        pxWalk->DoDeactivate();
    }
    m_pxBrain->DestroyBehaviour(pxMade);
    return bValid;
}

// Plans the route at most once per ChooseAttackType call: the caller owns both flags, and once
// rbTested is set the stored answer is returned. A caller may preset them to skip the test.
bool Rulk_Project_BehaviourManager_Grunt::IsDashAttackValidHere(const Rulk_Project_Actor* pxTarget, bool& rbTested,
                                                                 bool& rbValid) const
{
    if (rbTested)
        return rbValid;
    rbTested = true;
    rbValid = ValidRoute(pxTarget, true);
    return rbValid;
}

// Works like the dash test but with its own pair of flags and without measuring, so a berserk
// attack accepts a long way round as long as a route exists.
bool Rulk_Project_BehaviourManager_Grunt::IsBerserkAttackValidHere(const Rulk_Project_Actor* pxTarget,
                                                                    bool& rbTested, bool& rbValid) const
{
    if (rbTested)
        return rbValid;
    rbTested = true;
    rbValid = ValidRoute(pxTarget, false);
    return rbValid;
}

// Returns the state of the attack to use, or 0 for none. Attacks whose range holds the distance
// come first, in the order melee, dash, berserk, ranged. Out of combat it then settles for one
// whose range does not fit; in combat it only considers a different attack whose minimum range has
// not been reached. It changes no state itself.
i32 Rulk_Project_BehaviourManager_Grunt::ChooseAttackType(const Rulk_Project_Actor* pxTarget,
                                                          const Orvan_Vector_3& xOffset, bool bMayMove, bool bMayFire,
                                                          bool bInCombat)
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    const NS* pxNPC = pxOwner ? pxOwner->GetNPCState() : nullptr;
    if (!pxTarget || !pxNPC)
        return 0;
    const float d = xOffset.Length();
    const u32 uCaps = m_pxBrain->GetCapabilityFlags();
    // The three tests split the distance without overlap when the minimum is below the maximum,
    // because the limits belong to the outer two. For a weapon from 2 to 10, a distance of 2 is
    // Within, 5 is Inside and 10 is Beyond.
    const auto Inside = [&](int k) { return pxNPC->axWeapons[k].fMinRange < d && d < pxNPC->axWeapons[k].fMaxRange; };
    const auto Beyond = [&](int k) { return d >= pxNPC->axWeapons[k].fMaxRange; };
    const auto Within = [&](int k) { return d <= pxNPC->axWeapons[k].fMinRange; };
    const bool bMelee = bMayMove && (uCaps & RPB::CAP_MELEE);
    const bool bDash = bMayMove && (uCaps & RPB::CAP_DASH);
    const bool bBerserk = bMayMove && (uCaps & RPB::CAP_BERSERK);
    const bool bRanged = bMayFire && (uCaps & RPB::CAP_RANGED);
    bool bDashTested = false, bDashValid = false, bBerserkTested = false, bBerserkValid = false;
    // The level skips the attacks ranked before the current one. A running dash starts at 1, so
    // melee range alone does not end it, and its route counts as already proven. A berserk attack
    // starts at 4, which skips all four in-range choices.
    int iLevel = 0;
    if (bInCombat && m_iState == STATE_DASH)
    {
        iLevel = 1;
        bDashTested = bDashValid = true;
    }
    else if (bInCombat && m_iState == STATE_BERSERK)
        iLevel = 4;
    const auto DashValid = [&]() { return IsDashAttackValidHere(pxTarget, bDashTested, bDashValid); };
    const auto BerserkValid = [&]() { return IsBerserkAttackValidHere(pxTarget, bBerserkTested, bBerserkValid); };

    if (iLevel <= 0 && bMelee && Inside(NS::WEAPON_MELEE))
        return STATE_MELEE;
    if (iLevel <= 1 && bDash && Inside(NS::WEAPON_DASH) && DashValid())
        return STATE_DASH;
    if (iLevel <= 2 && bBerserk && Inside(NS::WEAPON_BERSERK) && BerserkValid())
        return STATE_BERSERK;
    if (iLevel <= 3 && bRanged && Inside(NS::WEAPON_RANGED))
        return STATE_RANGED;
    // For a fresh target almost any attack will do. With melee from 0 to 2 and ranged from 5 to 20
    // as the only attacks, a distance of 30 gives ranged, while 3 lies in neither range and gives
    // melee.
    if (!bInCombat)
    {
        if (bRanged && Beyond(NS::WEAPON_RANGED))
            return STATE_RANGED;
        if (bBerserk && Beyond(NS::WEAPON_BERSERK) && BerserkValid())
            return STATE_BERSERK;
        if (bDash && Beyond(NS::WEAPON_DASH) && DashValid())
            return STATE_DASH;
        if (bMelee && (Beyond(NS::WEAPON_MELEE) || Within(NS::WEAPON_MELEE)))
            return STATE_MELEE;
        if (bDash && Within(NS::WEAPON_DASH) && DashValid())
            return STATE_DASH;
        if (bBerserk && Within(NS::WEAPON_BERSERK) && BerserkValid())
            return STATE_BERSERK;
        if (bRanged && Within(NS::WEAPON_RANGED))
            return STATE_RANGED;
        return 0;
    }
    // From here on, 0 tells the caller to keep the present attack. With the same two weapons at
    // distance 3, an NPC in melee changes to ranged, and one already in ranged gets 0 and stays.
    if (m_iState != STATE_MELEE && bMelee && Within(NS::WEAPON_MELEE))
        return STATE_MELEE;
    if (m_iState != STATE_DASH && bDash && Within(NS::WEAPON_DASH) && DashValid())
        return STATE_DASH;
    if (m_iState != STATE_BERSERK && bBerserk && Within(NS::WEAPON_BERSERK) && BerserkValid())
        return STATE_BERSERK;
    if (m_iState != STATE_RANGED && bRanged && Within(NS::WEAPON_RANGED))
        return STATE_RANGED;
    return 0;
}

// Tries another attack for the same target and otherwise gives the target up, noting where it
// stood and the latest strike number. Those notes keep later checks from going straight back to
// it, while a new blow still brings a reaction.
void Rulk_Project_BehaviourManager_Grunt::AttackFailed(const Rulk_Project_Actor* pxTarget, const Orvan_Vector_3& xOffset,
                                                       bool bMayMove, bool bMayFire)
{
    if (RequestAttack(ChooseAttackType(pxTarget, xOffset, bMayMove, bMayFire, true)))
        return;
    if (pxTarget)
        m_xLastDisturbance = pxTarget->GetPosition();
    m_uGaveUpAt = Rulk_Project_Sense_Touch::GetLastStrike();
    ResetState();
}

// The striker test before CheckTouchKnowledge matters: it makes sure that method takes its striker
// branch, so a mere touch outside the zone is not answered.
bool Rulk_Project_BehaviourManager_Grunt::CheckDisturbancesWhere(bool bOutsideZone)
{
    // Outside its zone it heeds nothing but a blow.
    return bOutsideZone ? GetStrikerSince(m_uGaveUpAt) && CheckTouchKnowledge() : CheckDisturbances();
}

void Rulk_Project_BehaviourManager_Grunt::UpdateGuarding(bool bMayMove, bool bOutsideZone)
{
    if (!bMayMove)
        return ResetState();
    // The result is not needed: a disturbance that is taken up has already changed the state and
    // removed the guard child.
    CheckDisturbancesWhere(bOutsideZone);
}

// While the child runs, only touch can interrupt it. Once it has finished or is gone, the GUID it
// found becomes the target, and 999 sends the NPC back to idle.
void Rulk_Project_BehaviourManager_Grunt::UpdateInvestigating()
{
    const Rulk_Behaviour* pxChild = GetFirstChild();
    const auto* pxInvestigate = dynamic_cast<const Rulk_Project_Behaviour_Investigate*>(pxChild);
    // An investigation taken away from outside found nothing. Struck or
    // shot since it began, or touched by another than the one looked for,
    // it fights that one.
    if (pxChild && !pxChild->IsFinished())
    {
        const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
        const Rulk_Knowledge* pxToucher = pxKnowledge ? pxKnowledge->GetToucherFirst() : nullptr;
        if (GetStrikerSince(m_uInvestigatingSince) ||
            (pxToucher && pxInvestigate && pxToucher->uGUID != pxInvestigate->GetKnowledgeGUID()))
            CheckTouchKnowledge();
        return;
    }
    const u32 uFound = pxInvestigate ? pxInvestigate->GetFoundGUID() : 999;
    m_pxBrain->SetTargetGUID(uFound);
    if (uFound != 999)
    {
        // Must be read before ResetStateTo, which destroys the child that pxInvestigate points to.
        m_iAlertSense = pxInvestigate->GetSenseType();
        ResetStateTo(STATE_TARGET_ACQUIRED);
    }
    else
        ResetState();
}

// True means the state has been reset and Update must stop for this step. It happens when the NPC
// may neither move nor fire, or when it is outside its zone with a target that has not struck it.
bool Rulk_Project_BehaviourManager_Grunt::LeaveFight(const Rulk_Project_Actor* pxTarget, bool bMayMove, bool bMayFire,
                                                     bool bOutsideZone)
{
    if (!bMayMove && !bMayFire)
    {
        ResetState();
        return true;
    }
    // Outside its zone it still fights back one who struck or shot it.
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge ? pxKnowledge->GetGameTouch() : nullptr;
    if (!pxTarget || !bOutsideZone || (pxTouch && pxTouch->HasStruck(pxTarget->GetGUID())))
        return false;
    Forget(pxTarget);
    m_pxBrain->SetTargetGUID(999);
    ResetState();
    return true;
}

// Sets the state directly, not through ResetStateTo. Dazed and stunned share a child type, so
// going from one to the other that way would destroy the child just created. If no child can be
// made, the state stays as it was and the next update may try again.
void Rulk_Project_BehaviourManager_Grunt::EnterDazedState(i32 iState)
{
    DestroyAllChildren();
    if (CreateChildWithType(TYPE_DAZED, nullptr))
    {
        m_fStateTime = 0.0f;
        m_iState = iState;
    }
}

// Handles the states in which no attack is under way and returns true for them, so that Update
// stops there. False leaves the state to the switch in Update.
bool Rulk_Project_BehaviourManager_Grunt::UpdateQuietState(bool bMayMove, bool bOutsideZone, bool bDazed)
{
    switch (m_iState)
    {
    case STATE_IDLE:
        if (CheckDisturbancesWhere(bOutsideZone))
            return true;
        // Creating the guard child before the state change is fine because idle has no child type
        // for ResetStateTo to destroy.
        if (bMayMove && m_pxBrain->GetGuardZoneGUID() != 999 && CreateChildWithType(TYPE_GUARD, nullptr))
            ResetStateTo(STATE_GUARDING);
        else
            m_pxBrain->StandStill();
        return true;
    case STATE_DAZED:
        if (!bDazed)
            ResetStateTo(STATE_IDLE);
        return true;
    case STATE_GUARDING:
        UpdateGuarding(bMayMove, bOutsideZone);
        return true;
    case STATE_INVESTIGATING:
        UpdateInvestigating();
        return true;
    default:
        return false;
    }
}

// The order of the checks sets their priority. Health and a lost target come first, then dodging,
// dazing and the reasons to leave the fight; blocking holds back the state step itself. The target
// pointer and offset are taken once and stay the same even if a later step changes the state.
void Rulk_Project_BehaviourManager_Grunt::Update(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    if (pxOwner->GetHealth() <= 0.0f)
        return ResetState();
    if (pxOwner->GetDefaultBehaviourType() == TYPE_BUDDY && m_pxBrain->GetGuardZoneGUID() == 999)
    {
        ResetState();
        SetFinished();
        return;
    }
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const u32 uTarget = m_pxBrain->GetTargetGUID();
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : rxWorld.FindActor(uTarget);
    if (uTarget != 999 && !pxTarget)
    {
        ResetStateTo(STATE_IDLE);
        m_pxBrain->SetTargetGUID(999);
    }
    // Without a target the offset is zero, which is not mistaken for point-blank range because
    // ChooseAttackType returns 0 for a null target.
    const Orvan_Vector_3 xOffset =
        pxTarget ? pxOwner->GetPosition() - pxTarget->GetPosition() : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    const u32 uMode = m_pxBrain->GetModeFlags();
    const bool bMayMove = (uMode & RPB::MODE_MAY_MOVE) != 0;
    // Permission to move includes permission to fire, so an NPC that may not fire may not move
    // either.
    const bool bMayFire = (uMode & (RPB::MODE_MAY_MOVE | RPB::MODE_MAY_FIRE)) != 0;
    const bool bStunned = pxOwner->GetStunTime() > 0.0f;
    const bool bDazed = pxOwner->IsOutOfAction();
    bool bBlocking = pxOwner->IsBlocking();
    const bool bOutsideZone = m_pxBrain->IsTooFarOutsideGuardZone();

    // Dash, berserk, dodge, dazed and stunned are not interrupted by a new dodge. As the old state
    // is never dodge here, ResetStateTo removes the old child and leaves the new dodge child
    // alone.
    if (m_pxBrain->CanStrafe() && m_iState != STATE_DAZED && m_iState != STATE_DASH && m_iState != STATE_BERSERK &&
        m_iState != STATE_DODGE && m_iState != STATE_STUNNED)
    {
        Orvan_Vector_3 xDirection = {0.0f, 0.0f, 0.0f};
        if (m_pxBrain->NeedToDodge(xDirection, true) && RequestDodgeBehaviour(xDirection, true))
            ResetStateTo(STATE_DODGE);
    }

    if (bDazed && m_iState != STATE_DAZED)
        EnterDazedState(STATE_DAZED);
    else if (bStunned && m_iState != STATE_STUNNED)
        EnterDazedState(STATE_STUNNED);
    else
        bBlocking = BlockTargetsAttack(*m_pxBrain, pxTarget, bBlocking, m_bTargetWasAttacking);

    if (LeaveFight(pxTarget, bMayMove, bMayFire, bOutsideZone))
        return;
    m_fStateTime += fDt;
    // A blocking NPC only turns to its target. Its state is not stepped, though the state time
    // above still advances.
    if (bBlocking)
        return TurnToTarget(*m_pxBrain, pxTarget, pxOwner->GetPosition(), fDt);

    if (UpdateQuietState(bMayMove, bOutsideZone, bDazed))
        return;
    const Rulk_Behaviour* pxChild = GetFirstChild();
    switch (m_iState)
    {
    case STATE_STUNNED:
        if (!bStunned)
            ResetStateTo(STATE_IDLE);
        break;
    case STATE_TARGET_ACQUIRED:
        // Passing false for combat allows an attack whose range does not fit yet. The state is
        // reached in one update and acted on in a later one, since the quiet states return before
        // this switch.
        if (!RequestAttack(ChooseAttackType(pxTarget, xOffset, bMayMove, bMayFire, false)))
            ResetState();
        break;
    case STATE_MELEE:
    case STATE_RANGED:
    {
        const bool bRanged = m_iState == STATE_RANGED;
        if (bRanged ? !bMayFire : !bMayMove)
            return ResetState();
        if (pxChild && pxChild->IsFinished())
            return ResetState();
        if (pxChild && pxChild->IsFailed())
            AttackFailed(pxTarget, xOffset, bMayMove, bMayFire);
        if (!bRanged && pxTarget && pxTarget->IsTooFarOutsideWaypoints())
        {
            Forget(pxTarget);
            return ResetState();
        }
        // The record is dropped along with the target, so the NPC does not pick the same crowded
        // target again from what it already knew.
        if (pxTarget && pxTarget->TooManyAttackersRejection(pxOwner))
        {
            Forget(pxTarget);
            return ResetState();
        }
        if (CheckNearbyThreats())
            return;
        const i32 iType = ChooseAttackType(pxTarget, xOffset, bMayMove, bMayFire, true);
        // Both 0 and the current type mean carry on; without the second test the attack child
        // would be replaced on every update.
        if (iType != 0 && iType != m_iState)
            RequestAttack(iType);
        break;
    }
    case STATE_DASH:
    {
        if (!bMayMove)
            return ResetState();
        if (pxTarget && pxTarget->IsTooFarOutsideWaypoints())
        {
            Forget(pxTarget);
            return ResetState();
        }
        if (pxChild && pxChild->IsFinished())
            return ResetState();
        if (pxChild && pxChild->IsFailed())
            AttackFailed(pxTarget, xOffset, bMayMove, bMayFire);
        // Fetched again because AttackFailed may have destroyed the child that pxChild points to.
        const auto* pxDash = dynamic_cast<const Rulk_Project_Behaviour_Dash*>(GetFirstChild());
        // Up to the run the NPC may still change its mind; from STATE_RUN on, this choice is no
        // longer made.
        if (pxDash && pxDash->GetState() < Rulk_Project_Behaviour_Dash::STATE_RUN)
        {
            const i32 iType = ChooseAttackType(pxTarget, xOffset, bMayMove, bMayFire, true);
            if (iType != 0 && iType != m_iState)
                RequestAttack(iType);
        }
        break;
    }
    // There is no new choice of attack by distance here: the berserk attack goes on until its
    // child finishes or fails, or moving is no longer allowed.
    case STATE_BERSERK:
        if (!bMayMove)
            return ResetState();
        if (pxChild && pxChild->IsFinished())
            return ResetState();
        if (pxChild && pxChild->IsFailed())
            AttackFailed(pxTarget, xOffset, bMayMove, bMayFire);
        break;
    case STATE_DODGE:
        // A dodge ends in idle with the target cleared, so the NPC has to notice its opponent
        // again through the senses.
        if (!pxChild || pxChild->IsFinishedOrFailed())
            ResetState();
        break;
    default:
        ResetStateTo(STATE_IDLE);
        break;
    }
}
