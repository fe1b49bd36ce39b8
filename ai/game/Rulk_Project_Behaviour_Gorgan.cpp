/*
 * Runs a boss as two nested state machines: m_eState picks the activity and m_uSubState the step
 * within it, and SwitchToState restarts the step. Each frame checks for an open flap first, then
 * for a billboard, and then runs the current state. Guarding leads to alerted by sound and to
 * attacking by sight, while an open flap ends in a change of guard zone or in death. One go-to
 * child, made in the initial state and paused while not needed, does the walking through GotoHere
 * and Stop. Targets are stored as meta GUIDs and converted to actor GUIDs on use.
 */
#include "ai/game/Rulk_Project_Behaviour_Gorgan.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

namespace
{
constexpr u32 ONCE = 0x80;
constexpr u32 HELD = 0x100;
constexpr u32 HEAVY = 0x80000000u;
constexpr float PI = 3.14159265358979323846f;
typedef Rulk_Project_Behaviour_Shared_GetToPosition GetTo;

// The position of a live server actor.
bool ActorPosition(u32 uGUID, Orvan_Vector_3& rxPosition)
{
    const Rulk_Project_Actor* pxActor = uGUID != 999 ? Rulk_Project_World::Get().FindActor(uGUID) : nullptr;
    if (pxActor == nullptr)
        return false;
    rxPosition = pxActor->GetPosition();
    return true;
}
} // namespace

Rulk_Project_Behaviour_Gorgan::Rulk_Project_Behaviour_Gorgan(Rulk_Project_Brain* pxBrain)
    : Rulk_Project_Behaviour(pxBrain, TYPE)
{
    LoadAttackRange();
}

void Rulk_Project_Behaviour_Gorgan::LoadAttackRange()
{
    // Three outcomes: no actor gives the default range, an actor without NPC state gives 0, and
    // otherwise the melee weapon row decides. PerFrameUpdate calls this again while the range is 2
    // or less, so a value read too early is replaced later.
    const Rulk_Project_Actor* pxOwner = m_pxBrain != nullptr ? m_pxBrain->GetActor() : nullptr;
    const Rulk_Project_NPCState* pxNPC = pxOwner != nullptr ? pxOwner->GetNPCState() : nullptr;
    m_fAttackRange = pxOwner == nullptr ? DEFAULT_ATTACK_RANGE
                     : pxNPC != nullptr ? pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fMaxRange
                                        : 0.0f;
    m_fAttackRangeSq = m_fAttackRange * m_fAttackRange;
}

Rulk_Project_GorganActor* Rulk_Project_Behaviour_Gorgan::Boss() const
{
    // The cast gives null both for a missing actor and for an actor of another class, so callers
    // have to test the result.
    return dynamic_cast<Rulk_Project_GorganActor*>(m_pxBrain->GetActor());
}

Rulk_Project_Behaviour_Shared_GetToPosition* Rulk_Project_Behaviour_Gorgan::GetGetToChild() const
{
    // The child is searched by its unique ID instead of being held by pointer, so a child
    // destroyed elsewhere yields null and not a dangling pointer.
    for (Rulk_Behaviour* p = GetFirstChild(); p != nullptr; p = p->GetNextSibling())
        if (p->GetUniqueID() == m_uGetToChild)
            return dynamic_cast<GetTo*>(p);
    return nullptr;
}

void Rulk_Project_Behaviour_Gorgan::Deactivate()
{
    // Gives up the occupied mark on the point the patrol was heading for.
    if (Orvan_ServerEntity_Node* pxPoint = Orvan_ServerNode_GuardZone::FindGuardPoint(m_uNextGuardPoint))
        pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() & ~Orvan_ServerNode_GuardZone::POINT_OCCUPIED);
    DestroyChildren(*this, *m_pxBrain, false);
    // A later activation makes a new child.
    m_uGetToChild = 0;
}

void Rulk_Project_Behaviour_Gorgan::SwitchToState(u32 eState)
{
    Rulk_Project_GorganActor* pxBoss = Boss();
    if (pxBoss != nullptr)
    {
        // The clean-up belongs to the state being left, so it must run before m_eState is
        // overwritten. Head aim and eye glow end with either firing state.
        if (m_eState == STATE_ATTACKING || m_eState == STATE_BILLBOARD)
        {
            pxBoss->SetUseHeadAimEuler(false);
            pxBoss->StopEyeGlow();
        }
        else if (m_eState == STATE_SWAP_ZONES)
            pxBoss->SetNextFlapAsTargetable();
    }
    m_fStateTime = 0.0f;
    m_eState = eState;
    m_uSubState = 0;
    // Without the boss actor the state still changes, but no line is played and the guard zone
    // stays the same.
    if (pxBoss == nullptr)
        return;
    if (eState == STATE_ATTACKING)
        pxBoss->PlayAnnouncedDialogueEvent(LINE_ATTACKING);
    else if (eState == STATE_ALERTED)
        pxBoss->PlayAnnouncedDialogueEvent(LINE_ALERTED);
    else if (eState == STATE_SWAP_ZONES)
        m_pxBrain->SetGuardZoneGUID(m_pxBrain->GetGuardZoneGUID() == ZONE_A ? ZONE_B : ZONE_A);
}

void Rulk_Project_Behaviour_Gorgan::PlayAnim(u32 uHash, u32 uFlags)
{
    if (Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
        pxOwner->SetAnimToPlay(uHash);
    // The old flags are cleared before the new ones are added, so flags of the previous animation
    // do not carry over. The hash is kept because HasAnimFinished asks about it.
    m_pxBrain->ResetCodeAnimFlags();
    m_uCurrentAnim = uHash;
    m_pxBrain->AddCodeAnimFlag(uFlags);
}

bool Rulk_Project_Behaviour_Gorgan::HasAnimFinished() const
{
    const Rulk_Project_GorganActor* pxBoss = Boss();
    // A missing boss counts as finished, so a step that waits for an animation does not hang.
    return pxBoss == nullptr || pxBoss->HasAnimationFinished(m_uCurrentAnim);
}

bool Rulk_Project_Behaviour_Gorgan::HasUseAnimMoveFinished() const
{
    const Rulk_Project_GorganActor* pxBoss = Boss();
    return pxBoss == nullptr || pxBoss->HasUseAnimMoveFinished();
}

u32 Rulk_Project_Behaviour_Gorgan::ConvertMetaGuidToActualGuid(u32 uMeta)
{
    if (uMeta == 999)
        return 999;
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    u32 uGUID = 999;
    // The buddy is looked up after the player and overwrites the result, so it wins when both are
    // in play. If neither is in play, 999 comes back.
    if (const Rulk_Project_Actor* pxPlayer = rxWorld.FindPlayerForMetaGUID(uMeta); pxPlayer && pxPlayer->IsInPlay())
        uGUID = pxPlayer->GetGUID();
    if (const Rulk_Project_Actor* pxBuddy = rxWorld.FindBuddyForMetaGUID(uMeta); pxBuddy && pxBuddy->IsInPlay())
        uGUID = pxBuddy->GetGUID();
    return uGUID;
}

const Rulk_Knowledge* Rulk_Project_Behaviour_Gorgan::GetTargetKnowledge(u32 uMeta, bool bUseHearing) const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (pxKnowledge == nullptr || uMeta == 999)
        return nullptr;
    const u32 uGUID = ConvertMetaGuidToActualGuid(uMeta);
    const Rulk_Knowledge* pxRecord = nullptr;
    // A sight record is preferred; hearing is asked only when sight has none and the caller allows
    // it.
    if (const Rulk_Project_Sense_Vision* pxVision = pxKnowledge->GetGameVision())
        pxRecord = pxVision->GetThreatKnowledgeOnGuid(uGUID);
    if (pxRecord == nullptr && bUseHearing)
        if (const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge->GetGameHearing())
            pxRecord = pxHearing->GetThreatKnowledgeOnGuid(uGUID);
    return pxRecord;
}

u32 Rulk_Project_Behaviour_Gorgan::GetTarget() const
{
    // A candidate needs a knowledge record, a living actor in play and a distance within
    // SENSE_RANGE. At exactly that range the slingshot target still counts and the ball target
    // does not.
    const auto Valid = [this](u32 uMeta, bool bInclusive) {
        const Rulk_Knowledge* pxRecord = GetTargetKnowledge(uMeta, true);
        if (pxRecord == nullptr)
            return false;
        const Rulk_Project_Actor* pxActor = Rulk_Project_World::Get().FindActor(pxRecord->uGUID);
        return pxActor != nullptr && pxActor->IsInPlay() && pxActor->GetHealth() > 0.01f &&
               (bInclusive ? pxRecord->fDistance <= SENSE_RANGE : pxRecord->fDistance < SENSE_RANGE);
    };
    const bool bSlingshot = Valid(META_SLINGSHOT, true);
    const bool bBall = Valid(META_BALL, false);
    // If just one candidate is valid it is taken, and if both are, one random bit decides. The
    // result is a meta GUID, so it must go through ConvertMetaGuidToActualGuid before an actor
    // lookup.
    if (bSlingshot != bBall)
        return bSlingshot ? META_SLINGSHOT : META_BALL;
    if (!bSlingshot)
        return 999;
    return (Orvan_Random::s_xSharedGenerator.GetRandom31() & 1u) != 0 ? META_SLINGSHOT : META_BALL;
}

bool Rulk_Project_Behaviour_Gorgan::Sees() const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Vision* pxVision = pxKnowledge != nullptr ? pxKnowledge->GetGameVision() : nullptr;
    const Rulk_Knowledge* pxRecord = pxVision != nullptr ? pxVision->GetClosestThreatKnowledge(999) : nullptr;
    // Sight includes the limit itself, while Hears below stops just short of it. A missing
    // knowledge system or sense counts as nothing noticed.
    return pxRecord != nullptr && pxRecord->fDistance <= SENSE_RANGE;
}

bool Rulk_Project_Behaviour_Gorgan::Hears() const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge != nullptr ? pxKnowledge->GetGameHearing() : nullptr;
    const Rulk_Knowledge* pxRecord = pxHearing != nullptr ? pxHearing->GetClosestThreatKnowledge(999) : nullptr;
    return pxRecord != nullptr && pxRecord->fDistance < SENSE_RANGE;
}

bool Rulk_Project_Behaviour_Gorgan::CreateGetToBehaviour()
{
    Rulk_GetToRequest xRequest;
    // The child starts with the boss's own position as its goal, as a placeholder until GotoHere
    // sets a real target.
    if (const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
        xRequest.xPosition = pxOwner->GetPosition();
    xRequest.fReachRange = 0.4f;
    xRequest.uGUID = 999;
    xRequest.uFlags = Rulk_GetToRequest::WALK;
    Orvan_Message* pxConfig = xRequest.Make();
    Rulk_Behaviour* pxMade = m_pxBrain->CreateBehaviour(GetTo::TYPE, pxConfig);
    if (pxConfig != nullptr)
        Orvan_Network::DestroyMessage(pxConfig);
    GetTo* pxChild = dynamic_cast<GetTo*>(pxMade);
    if (pxChild == nullptr)
    {
        // A child of the wrong type was never linked, so it is destroyed here.
        if (pxMade != nullptr)
            m_pxBrain->DestroyBehaviour(pxMade);
        return false;
    }
    pxChild->AddRouteFlags(GetTo::ROUTE_GORGAN);
    if (!ActivateAndLinkChild(pxChild))
        return false;
    // Saved only after activation has succeeded; GetGetToChild depends on this ID.
    m_uGetToChild = pxChild->GetUniqueID();
    if (!pxChild->IsPaused())
    {
        // Left paused so that the child does not steer the boss before the first GotoHere.
        pxChild->DoPause();
        m_pxBrain->StandStill();
    }
    return true;
}

bool Rulk_Project_Behaviour_Gorgan::GotoHere(const Orvan_Vector_3& xPosition, bool bGoTo)
{
    GetTo* pxChild = GetGetToChild();
    if (pxChild == nullptr)
        return false;
    pxChild->SetTargetPosition(xPosition);
    // If no route is found, the pause, the flags and the shovers stay as they were, but the child
    // already holds the new target position.
    if (!pxChild->SetRoute())
        return false;
    if (pxChild->IsPaused())
        pxChild->DoUnpause();
    // The same child serves one trip after another, so old result flags must go. Otherwise the
    // patrol would read the last trip's end as the arrival of this one.
    pxChild->ClearFinishedAndFailed();
    // Despite its name, bGoTo selects the walk flag: guarding and attacking pass true, the zone
    // swap passes false.
    pxChild->SetRouteFlags(bGoTo ? (pxChild->GetRouteFlags() | GetTo::ROUTE_WALK)
                                 : (pxChild->GetRouteFlags() & ~GetTo::ROUTE_WALK));
    if (Rulk_Project_GorganActor* pxBoss = Boss())
        pxBoss->SwitchOnShovers();
    return true;
}

bool Rulk_Project_Behaviour_Gorgan::GotoHere(u32 uGUID, bool bGoTo)
{
    Orvan_Vector_3 xPosition;
    return ActorPosition(uGUID, xPosition) && GotoHere(xPosition, bGoTo);
}

void Rulk_Project_Behaviour_Gorgan::Stop()
{
    if (GetTo* pxChild = GetGetToChild(); pxChild != nullptr && !pxChild->IsPaused())
        pxChild->DoPause();
    m_pxBrain->StandStill();
    // This clears the animation flags, so callers that start an animation call Stop first and
    // PlayAnim after it.
    m_pxBrain->ResetCodeAnimFlags();
    if (Rulk_Project_GorganActor* pxBoss = Boss())
        pxBoss->SwitchOffShovers();
}

bool Rulk_Project_Behaviour_Gorgan::ChooseTurnAnimNeeded(const Orvan_Vector_3& xPoint)
{
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (pxOwner == nullptr)
        return false;
    const Orvan_Matrix_3x3 m = pxOwner->GetOrientation();
    const Orvan_Vector_3 xForward = Unit(Orvan_Vector_3(m.m[2], 0.0f, m.m[8]));
    Orvan_Vector_3 d = xPoint - pxOwner->GetPosition();
    const float fTargetYaw = std::atan2(d.x, d.z);
    // When the forward axis points straight up or down, m[2] and m[8] carry no heading, so the yaw
    // is taken from other matrix elements.
    const float s = -m.m[5];
    const float fYaw = s >= 1.0f ? std::atan2(m.m[1], m.m[7])
                       : s <= -1.0f ? std::atan2(-m.m[6], m.m[0])
                                    : std::atan2(m.m[2], m.m[8]);
    // Brings the difference into the range from -PI up to, but not including, PI, so the shorter
    // turn is chosen. A target yaw of 3.0 and an own yaw of -3.0 give 6.0, which becomes about
    // -0.28.
    float fDelta = std::fmod(fTargetYaw - fYaw, 2.0f * PI);
    if (fDelta < -PI)
        fDelta += 2.0f * PI;
    else if (fDelta >= PI)
        fDelta -= 2.0f * PI;
    // Height is dropped so that a target above or below does not reduce the dot product.
    d.y = 0.0f;
    const float fDot = xForward.Dot(Unit(d));
    // 0.5 is the cosine of 60 degrees: a target within 60 degrees of the facing direction needs no
    // turn, and nothing is stopped.
    if (fDot > 0.5f)
        return false;
    Stop();
    // Between 60 and 90 degrees a front turn is used, from 90 degrees a back turn, and the sign of
    // the yaw difference picks the side. A difference of 1.3 radians has a cosine of about 0.27
    // and gives the positive front turn.
    const u32 uHash = fDot > 0.0f ? (fDelta > 0.0f ? ANIM_TURN_FRONT_POSITIVE : ANIM_TURN_FRONT_NEGATIVE)
                                  : (fDelta > 0.0f ? ANIM_TURN_BACK_POSITIVE : ANIM_TURN_BACK_NEGATIVE);
    // The hash is not stored in m_uCurrentAnim, so callers wait for the turn with TurnDone and not
    // with HasAnimFinished.
    pxOwner->SetAnimToPlay(uHash);
    m_pxBrain->AddCodeAnimFlag(ONCE);
    m_fStateTime = 0.0f;
    return true;
}

void Rulk_Project_Behaviour_Gorgan::PerFrameUpdate(float fDt)
{
    if (IsFinishedOrFailed())
        return;
    m_fStateTime += fDt;
    Rulk_Project_GorganActor* pxBoss = Boss();
    // Read anew from the boss each frame, so a billboard is only over once the GUID on the boss
    // has been reset to 999.
    m_uBillboardGuid = pxBoss != nullptr ? pxBoss->GetBillboardGUID() : 999;
    // Flap state 1 interrupts whichever other state is running. The switch happens before the
    // state code, so the flap state already runs in this frame.
    if (pxBoss != nullptr && pxBoss->GetFlapOpenState() == 1 && m_eState != STATE_FLAP_OPEN)
    {
        Stop();
        SwitchToState(STATE_FLAP_OPEN);
    }
    if (m_fAttackRange <= 2.0f || m_fAttackRangeSq <= 4.0f)
        LoadAttackRange();
    if (m_uBillboardGuid != 999 && m_eState != STATE_BILLBOARD)
    {
        // During an open flap or a zone swap a billboard is discarded and not kept for later: the
        // GUID is cleared on the boss as well.
        if (m_eState == STATE_FLAP_OPEN || m_eState == STATE_SWAP_ZONES)
        {
            m_uBillboardGuid = 999;
            if (pxBoss != nullptr)
                pxBoss->SetBillboardGUID(999);
        }
        else
        {
            Stop();
            SwitchToState(STATE_BILLBOARD);
        }
    }
    switch (m_eState)
    {
    case STATE_INITIAL:
        // The child is missing on the first run and after a Deactivate, which resets its ID.
        // Without it the boss could not walk, so the behaviour fails.
        if (GetGetToChild() == nullptr && !CreateGetToBehaviour())
        {
            SetFailed();
            return;
        }
        // Guarding starts only with both the move permission and a guard zone; until then the boss
        // stands and this state is tried again each frame.
        if (!(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE))
            Stop();
        else if (m_pxBrain->GetGuardZoneGUID() != 999)
            SwitchToState(STATE_GUARDING);
        else
            Stop();
        break;
    case STATE_GUARDING:
        UpdateStateGuarding(fDt);
        break;
    case STATE_ATTACKING:
        UpdateStateAttacking(fDt);
        break;
    case STATE_ALERTED:
        UpdateStateAlerted(fDt);
        break;
    case STATE_FLAP_OPEN:
        UpdateStateFlapOpen(fDt);
        break;
    case STATE_SWAP_ZONES:
        UpdateStateSwapZones(fDt);
        break;
    case STATE_BILLBOARD:
        UpdateStateFireAtBillboard(fDt);
        break;
    default:
        SwitchToState(STATE_INITIAL);
        break;
    }
}

void Rulk_Project_Behaviour_Gorgan::UpdatePatrol(bool bGoTo, bool bSwap)
{
    const Orvan_ServerNode_GuardZone* pxZone = Orvan_ServerNode_GuardZone::FindZone(m_pxBrain->GetGuardZoneGUID());
    if (pxZone == nullptr)
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    // Step 0 picks a point, 1 starts the walk, 2 waits for its end, and 3 and 4 turn the boss
    // after a failed walk. With bSwap the patrol is a single trip that ends in the initial state;
    // otherwise it goes on from point to point.
    switch (m_uSubState)
    {
    case 0:
    {
        const Orvan_ServerEntity_Node* pxPoint =
            pxOwner != nullptr ? pxZone->GetNearestGuardPoint(pxOwner->GetPosition(), bSwap) : nullptr;
        if (pxPoint == nullptr)
            return;
        m_uCurrentGuardPoint = pxPoint->GetGUID();
        // The second link gives the point to walk to. With fewer than two links, or a link of 999,
        // the nearest point itself becomes the goal.
        m_uNextGuardPoint = pxPoint->GetLinkCount() >= 2 ? pxPoint->GetLink(1) : 999;
        if (m_uNextGuardPoint == 999)
            m_uNextGuardPoint = m_uCurrentGuardPoint;
        if (bSwap)
            m_fStateTime = 0.0f;
        m_uSubState = 1;
        break;
    }
    case 1:
    {
        const Orvan_ServerEntity_Node* pxNext = Orvan_ServerNode_GuardZone::FindGuardPoint(m_uNextGuardPoint);
        if (pxNext == nullptr)
            return;
        // An unreachable point is skipped while guarding: the pair of points moves on and step 1
        // tries the next one in the following frame. A zone swap keeps trying the same point.
        if (GotoHere(pxNext->GetPosition(), bGoTo))
            m_uSubState = 2;
        else if (!bSwap)
            if (const Orvan_ServerEntity_Node* pxAfter = pxZone->GetNextGuardPoint(m_uNextGuardPoint, m_uCurrentGuardPoint))
            {
                m_uCurrentGuardPoint = m_uNextGuardPoint;
                m_uNextGuardPoint = pxAfter->GetGUID();
            }
        break;
    }
    case 2:
    {
        const Rulk_Behaviour* pxChild = GetFirstChild();
        if (pxChild == nullptr)
            return;
        if (pxChild->IsFinished())
        {
            Stop();
            if (bSwap)
            {
                SwitchToState(STATE_INITIAL);
                return;
            }
            // Both the current and the next point are passed on and then shifted by one, so the
            // zone knows where the boss came from.
            if (const Orvan_ServerEntity_Node* pxAfter = pxZone->GetNextGuardPoint(m_uNextGuardPoint, m_uCurrentGuardPoint))
            {
                m_uCurrentGuardPoint = m_uNextGuardPoint;
                m_uNextGuardPoint = pxAfter->GetGUID();
                m_uSubState = 1;
            }
        }
        else if (pxChild->IsFailed())
        {
            Stop();
            // After a failed walk the boss turns towards the brain's destination if it lies too
            // far to the side, and starts again from the nearest point otherwise.
            m_uSubState = ChooseTurnAnimNeeded(m_pxBrain->GetDestinationPoint()) ? 3 : 0;
        }
        break;
    }
    case 3:
        m_fStateTime = 0.0f;
        m_uSubState = 4;
        [[fallthrough]];
    case 4:
        if (TurnDone())
            m_uSubState = GotoHere(m_pxBrain->GetDestinationPoint(), bGoTo) ? 2 : 0;
        break;
    default:
        break;
    }
}

bool Rulk_Project_Behaviour_Gorgan::TurnDone()
{
    // The flag is added again on each call while the turn runs and cleared once it is over, so a
    // true result also ends the turn animation's flags.
    m_pxBrain->AddCodeAnimFlag(ONCE);
    if (!HasUseAnimMoveFinished())
        return false;
    m_pxBrain->ResetCodeAnimFlags();
    return true;
}

void Rulk_Project_Behaviour_Gorgan::UpdateStateGuarding(float)
{
    // Sight is tested before hearing, so a threat that is both seen and heard leads straight to
    // the attack.
    if (Sees())
    {
        m_pxBrain->SetTargetGUID(GetTarget());
        SwitchToState(STATE_ATTACKING);
        return;
    }
    if (Hears())
    {
        SwitchToState(STATE_ALERTED);
        return;
    }
    UpdatePatrol(true, false);
}

void Rulk_Project_Behaviour_Gorgan::UpdateStateSwapZones(float) { UpdatePatrol(false, true); }

void Rulk_Project_Behaviour_Gorgan::UpdateStateAlerted(float)
{
    if (Sees())
    {
        m_pxBrain->SetTargetGUID(GetTarget());
        // While the alarm of step 2 is already playing, sight must not start it again, or it would
        // never finish; the code falls through to the wait below.
        if (m_uSubState != 2)
        {
            PlayAnim(ANIM_ALARM, ONCE);
            m_uSubState = 2;
            m_fStateTime = 0.0f;
            return;
        }
    }
    switch (m_uSubState)
    {
    case 0:
        Stop();
        PlayAnim(ANIM_SEARCH, ONCE);
        m_uSubState = 1;
        break;
    case 1:
        if (m_fStateTime > 3.0f)
        {
            // After three seconds a sound confirms the suspicion and starts the alarm, but not
            // before the search animation's movement has ended.
            if (Hears() && HasUseAnimMoveFinished())
            {
                PlayAnim(ANIM_ALARM, ONCE);
                m_uSubState = 2;
                m_fStateTime = 0.0f;
                return;
            }
            Stop();
            PlayAnim(ANIM_SEARCH, ONCE);
        }
        // Counted from entry into the state, since step 0 does not reset the clock. Six seconds
        // without confirmation lead back to the patrol.
        if (m_fStateTime > 6.0f)
            SwitchToState(STATE_GUARDING);
        break;
    case 2:
        m_pxBrain->AddCodeAnimFlag(ONCE);
        // At least 0.7 must pass, so a finished report right after the start does not cut the
        // alarm short.
        if (m_fStateTime >= 0.7f && HasAnimFinished())
            SwitchToState(STATE_ATTACKING);
        break;
    default:
        break;
    }
}

void Rulk_Project_Behaviour_Gorgan::UpdateStateAttacking(float fDt)
{
    Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    Rulk_Project_GorganActor* pxBoss = Boss();
    // The brain holds a meta GUID here. This target is read before step 0 may choose another, so
    // step 0 works with its own uTarget instead of pxTarget.
    const u32 uTargetGUID = ConvertMetaGuidToActualGuid(m_pxBrain->GetTargetGUID());
    const Rulk_Project_Actor* pxTarget = uTargetGUID != 999 ? Rulk_Project_World::Get().FindActor(uTargetGUID) : nullptr;
    // Step 0 chooses, 1 to 3 are the stomp, 4 and 5 chase and fire, 6 and 7 turn, and 8 is an
    // alarm pause. Each of these paths returns to step 0 for a new choice.
    switch (m_uSubState)
    {
    case 0:
    {
        const u32 uTarget = GetTarget();
        if (uTarget == 999)
        {
            SwitchToState(STATE_ALERTED);
            return;
        }
        m_pxBrain->SetTargetGUID(uTarget);
        const Rulk_Knowledge* pxRecord = GetTargetKnowledge(uTarget, true);
        if (pxRecord == nullptr)
        {
            SwitchToState(STATE_ALERTED);
            return;
        }
        // In melee range the stomp follows. Farther away the boss turns first if needed and then
        // chases; if the actor cannot be found, the step stays 0 and the next frame chooses again.
        if (pxRecord->fDistance <= m_fAttackRange)
            m_uSubState = 1;
        else if (Orvan_Vector_3 xAt; ActorPosition(ConvertMetaGuidToActualGuid(uTarget), xAt))
            m_uSubState = ChooseTurnAnimNeeded(xAt) ? 6 : 4;
        break;
    }
    case 1:
        Stop();
        PlayAnim(ANIM_STOMP, ONCE);
        m_fStateTime = 0.0f;
        m_uSubState = 2;
        if (pxBoss != nullptr)
            pxBoss->PlayAnnouncedDialogueEvent(LINE_STOMP);
        break;
    case 2:
        m_pxBrain->AddCodeAnimFlag(ONCE);
        // The hit lands 0.9 after the animation starts, and moving to step 3 makes sure it is
        // dealt once per stomp.
        if (m_fStateTime > 0.9f && pxOwner != nullptr)
        {
            const Rulk_Project_NPCState* pxNPC = pxOwner->GetNPCState();
            const Rulk_Project_NPCState::WeaponRow xMelee =
                pxNPC != nullptr ? pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_MELEE] : Rulk_Project_NPCState::WeaponRow();
            const Orvan_Vector_3 xHere = pxOwner->GetPosition();
            const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
            // The stomp tests both possible victims, not just the current target.
            for (u32 uMeta : {META_SLINGSHOT, META_BALL})
            {
                const Rulk_Project_Actor* pxVictim = rxWorld.FindActor(ConvertMetaGuidToActualGuid(uMeta));
                if (pxVictim == nullptr)
                    continue;
                Orvan_Vector_3 xOffset = pxVictim->GetPosition() - xHere;
                // A victim more than half a unit above or below the boss is not hit, so a high
                // enough jump avoids the stomp.
                if (xOffset.y > -0.5f && xOffset.y < 0.5f)
                {
                    // Flattened for the range test, and the same horizontal offset is then passed
                    // on with the damage.
                    xOffset.y = 0.0f;
                    if (xOffset.LengthSquared() <= m_fAttackRangeSq)
                        rxWorld.DealDamage(pxOwner->GetGUID(), pxVictim->GetGUID(), xOffset, xMelee.fDamage,
                                           STOMP_DAMAGE_TYPE, (xMelee.uFlags & HEAVY) ? 0x100u : 1u);
                }
                rxWorld.CreateEffect(xHere, Orvan_Vector_3(1.0f, 0.0f, 0.0f), STOMP_EFFECT, 15);
                rxWorld.PlayRumble(STOMP_RUMBLE, xHere);
            }
            m_fStateTime = 0.0f;
            m_uSubState = 3;
        }
        break;
    case 3:
        m_pxBrain->AddCodeAnimFlag(ONCE);
        // Waits for the stomp recorded by PlayAnim, then clears the animation and its flags before
        // a new choice is made.
        if (HasAnimFinished())
        {
            if (pxOwner != nullptr)
                pxOwner->SetAnimToPlay(0);
            m_pxBrain->ResetCodeAnimFlags();
            m_fStateTime = 0.0f;
            m_uSubState = 0;
        }
        break;
    case 4:
        if (pxTarget != nullptr)
            GotoHere(pxTarget->GetPosition(), true);
        else
            GotoHere(uTargetGUID, true);
        m_fStateTime = 0.0f;
        // The first shot comes after 0.5 and later ones every 0.4, so the 2.3 limit of step 5
        // leaves room for about five: at 0.5, 0.9, 1.3, 1.7 and 2.1.
        m_fLaserCountdown = 0.5f;
        m_uSubState = 5;
        if (pxBoss != nullptr)
        {
            pxBoss->PlayAnnouncedDialogueEvent(LINE_LASER);
            pxBoss->StartEyeGlow();
        }
        break;
    case 5:
    {
        if (pxTarget == nullptr || pxOwner == nullptr)
        {
            // A target that cannot be found any more: choose again (which
            // falls back to alerted when there is none).
            if (pxBoss != nullptr)
                pxBoss->StopEyeGlow();
            m_fStateTime = 0.0f;
            m_uSubState = 0;
            break;
        }
        const Orvan_Vector_3 xAt = pxTarget->GetPosition();
        // Routed anew each frame because the target moves. A failed route does not stop the
        // firing.
        GotoHere(xAt, true);
        const Orvan_Vector_3 d = xAt - pxOwner->GetPosition();
        // With boss and target at the same spot there is no direction to aim in, so the last
        // angles stay.
        if (d.LengthSquared() > 0.0f)
        {
            const float fYaw = std::atan2(d.x, d.z);
            // Upwards is negative: a target 3 units away and 3 units higher gives about -0.79, or
            // 45 degrees up. The yaw below is relative to the body, hence the subtracted heading.
            const float fPitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
            pxOwner->SetAimAngles(Orvan_Euler_3(fPitch, fYaw - pxOwner->GetOrientation().Heading(), 0.0f));
            if (pxBoss != nullptr)
                pxBoss->SetUseHeadAimEuler(true);
        }
        m_fLaserCountdown -= fDt;
        if (m_fLaserCountdown <= 0.0f)
        {
            m_fLaserCountdown = 0.4f;
            if (pxBoss != nullptr)
                pxBoss->FireLaser(xAt);
        }
        // Height is ignored here, as in the stomp's range test. Coming into range ends the firing
        // at once and starts the stomp.
        if (FlatDistanceSq(xAt, pxOwner->GetPosition()) <= m_fAttackRangeSq)
        {
            m_uSubState = 1;
            if (pxBoss != nullptr)
                pxBoss->StopEyeGlow();
        }
        else if (m_fStateTime > 2.3f)
        {
            m_fStateTime = 0.0f;
            m_uSubState = 0;
            if (pxBoss != nullptr)
                pxBoss->StopEyeGlow();
            if (Orvan_Random::GetInt(0, 5) == 0)
            {
                // Sometimes the boss plays the alarm before choosing again; step 8 replaces the
                // step 0 set just above.
                PlayAnim(ANIM_ALARM, ONCE);
                m_uSubState = 8;
                m_fStateTime = 0.0f;
            }
        }
        break;
    }
    case 6:
        m_fStateTime = 0.0f;
        m_uSubState = 7;
        [[fallthrough]];
    case 7:
        if (pxOwner != nullptr)
            pxOwner->SetAnimToPlay(0);
        if (TurnDone())
            m_uSubState = 0;
        break;
    case 8:
        m_pxBrain->AddCodeAnimFlag(ONCE);
        if (m_fStateTime >= 0.7f && HasAnimFinished())
        {
            m_uSubState = 0;
            m_fStateTime = 0.0f;
        }
        break;
    default:
        break;
    }
}

void Rulk_Project_Behaviour_Gorgan::UpdateStateFlapOpen(float)
{
    Rulk_Project_GorganActor* pxBoss = Boss();
    switch (m_uSubState)
    {
    case 0:
        Stop();
        if (Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
            pxOwner->SetAnimToPlay(ANIM_FLAP_OPEN);
        // Set by hand because the animation is not started through PlayAnim; the check in step 1
        // needs this hash.
        m_uCurrentAnim = ANIM_FLAP_OPEN;
        m_uSubState = 1;
        m_fStateTime = 0.0f;
        break;
    case 1:
        m_pxBrain->AddCodeAnimFlag(ONCE);
        if (HasAnimFinished())
        {
            PlayAnim(ANIM_FLAP_HELD, HELD);
            m_uSubState = 2;
            m_fStateTime = 0.0f;
        }
        break;
    case 2:
    {
        // State 1 keeps the flap held open. 0 and 2 play the closing or destroyed animation, and 3
        // leads to death. A missing boss counts as 1 and goes on waiting.
        const int iFlaps = pxBoss != nullptr ? pxBoss->GetFlapOpenState() : 1;
        if (iFlaps == 0 || iFlaps == 2)
        {
            PlayAnim(iFlaps == 0 ? ANIM_FLAP_CLOSED : ANIM_FLAP_DESTROYED, ONCE);
            m_fStateTime = 0.0f;
            m_uSubState = 3;
        }
        else if (iFlaps == 3)
        {
            m_fStateTime = 0.0f;
            m_uSubState = 4;
        }
        break;
    }
    case 3:
        m_pxBrain->AddCodeAnimFlag(ONCE);
        // A flap phase that the boss survives ends in the other guard zone; leaving that swap
        // state then makes the next flap targetable.
        if (m_fStateTime > 0.5f && HasAnimFinished())
            SwitchToState(STATE_SWAP_ZONES);
        break;
    case 4:
        if (pxBoss != nullptr)
            pxBoss->Die();
        // Step 5 has no case of its own, so Die is called once and the state rests here.
        m_uSubState = 5;
        break;
    default:
        break;
    }
}

void Rulk_Project_Behaviour_Gorgan::UpdateStateFireAtBillboard(float fDt)
{
    Rulk_Project_GorganActor* pxBoss = Boss();
    const Orvan_ServerEntity_PhysicalObject* pxBillboard = Orvan_ServerEntity_PhysicalObject::FindEntity(m_uBillboardGuid);
    Orvan_Vector_3 xActorAt;
    // The same GUID is looked up twice: walking needs an actor, while turning and firing need the
    // physical object.
    const bool bActor = ActorPosition(m_uBillboardGuid, xActorAt);
    switch (m_uSubState)
    {
    case 0:
        // With the billboard gone before the firing starts, the GUID is cleared and the boss
        // changes zones instead.
        if (pxBillboard == nullptr)
        {
            if (pxBoss != nullptr)
                pxBoss->SetBillboardGUID(999);
            Stop();
            SwitchToState(STATE_SWAP_ZONES);
            return;
        }
        m_uSubState = ChooseTurnAnimNeeded(pxBillboard->GetPosition()) ? 3 : 1;
        break;
    case 1:
        if (bActor)
            GotoHere(xActorAt, true);
        m_fStateTime = 0.0f;
        m_fLaserCountdown = 0.5f;
        m_uSubState = 2;
        if (pxBoss != nullptr)
            pxBoss->StartEyeGlow();
        break;
    case 2:
        if (bActor)
            GotoHere(xActorAt, true);
        m_fLaserCountdown -= fDt;
        if (m_fLaserCountdown <= 0.0f)
        {
            m_fLaserCountdown = 0.4f;
            if (pxBillboard != nullptr && pxBoss != nullptr)
                pxBoss->FireLaser(pxBillboard->GetPosition());
        }
        if (m_fStateTime > 2.3f)
        {
            // Cleared before the switch, because PerFrameUpdate would otherwise find the GUID
            // again and return to this state in the next frame.
            if (pxBoss != nullptr)
                pxBoss->SetBillboardGUID(999);
            SwitchToState(STATE_INITIAL);
            if (pxBoss != nullptr)
                pxBoss->PlayAnnouncedDialogueEvent(LINE_BILLBOARD);
        }
        break;
    case 3:
        m_fStateTime = 0.0f;
        m_uSubState = 4;
        [[fallthrough]];
    case 4:
        // Goes back to step 0, which checks the billboard and the angle again before firing.
        if (TurnDone())
            m_uSubState = 0;
        break;
    default:
        break;
    }
}
