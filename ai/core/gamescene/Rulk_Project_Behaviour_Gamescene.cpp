/*
 * Runs a gamescene on an NPC through the game brain. PerFrameUpdate lets the base behaviour
 * advance the sequence and then chooses between walking, running and standing still, while Update
 * turns the NPC towards a spotted enemy and fires. The position hook raises m_bBlockedByActor or
 * m_bDisplacedAtNode, and PerFrameUpdate reads them to hold the NPC or walk it back to its node.
 * HasSpottedEnemy picks the enemy and passes it on as the brain's target. A GUID of 999 means
 * nobody throughout.
 */
#include "ai/core/gamescene/Rulk_Project_Behaviour_Gamescene.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/Rulk_System.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneSpline.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Compared with the uHash of the client actor's current move, so it must match the hash that move
// carries.
constexpr u32 MOVE_LIGHT_FLINCH = 0xC6B8B83E;
constexpr u32 GET_TO_FLAGS = 0x80000000u;
constexpr float GET_TO_REACH = 0.5f;
// The last field written starts at byte 24 and takes 4 bytes, hence 28.
constexpr u32 GET_TO_BYTES = 28;

// Takes the vector by value, so the caller's copy keeps its height.
Orvan_Vector_3 Horizontal(Orvan_Vector_3 v)
{
    v.y = 0.0f;
    return v;
}
} // namespace

Rulk_Project_Behaviour_Gamescene::Rulk_Project_Behaviour_Gamescene(Rulk_Project_Brain* pxBrain)
    : Rulk_Behaviour_Gamescene(pxBrain), m_pxProjectBrain(pxBrain)
{
}

// Look-at messages end here and never reach the base behaviour, even when the payload is too short
// to use. In that case the old look-at GUID stays.
bool Rulk_Project_Behaviour_Gamescene::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_LOOK_AT)
        return Rulk_Behaviour_Gamescene::HandleMessage(pxMessage);
    // The GUID is big-endian: bytes 00 00 07 E6 give 2022, which SetOwnerOrientation treats as a
    // player. Sending 999 ends the looking.
    if (pxMessage->HasData(4))
        m_uLookAtGuid = Orvan_BE_ReadU32(pxMessage->GetData());
    return true;
}

bool Rulk_Project_Behaviour_Gamescene::Activate()
{
    // Strafing is switched off only once the base has accepted the activation, so a refused one
    // leaves the brain's strafe control alone.
    if (!Rulk_Behaviour_Gamescene::Activate())
        return false;
    m_pxProjectBrain->SetStrafeControl(false, {0.0f, 0.0f, 0.0f});
    return true;
}

void Rulk_Project_Behaviour_Gamescene::Deactivate()
{
    Rulk_Behaviour_Gamescene::Deactivate();
    // The member and the brain's target are cleared together. A target left in the brain would
    // keep SetOwnerOrientation from turning an NPC that has the gamescene combat capability.
    m_uEnemyGuid = 999;
    m_pxProjectBrain->SetTargetGUID(999);
}

void Rulk_Project_Behaviour_Gamescene::Unpause()
{
    Rulk_Behaviour_Gamescene::Unpause();
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    if (pxActor && pxActor->GetClassification() == CLASS_BEVVY)
        m_pxProjectBrain->AddCodeAnimFlag(CODE_PLAY_ANIM);
}

// Avoidance is off while the sequence places the owner, so that it does not steer against the
// scripted path. PerFrameUpdate also calls this when a walk back to the node ends.
void Rulk_Project_Behaviour_Gamescene::SetOwnerPhysicsForGamescene()
{
    Rulk_Behaviour_Gamescene::SetOwnerPhysicsForGamescene();
    if (Rulk_Project_Tactical_System* pxTactics = m_pxProjectBrain->GetTacticalSystem())
        pxTactics->SetAvoidance(false);
}

// The counterpart of SetOwnerPhysicsForGamescene. SetOwnerPosition calls it in mid-sequence too,
// since a displaced NPC has to walk back under its ordinary physics with avoidance on.
void Rulk_Project_Behaviour_Gamescene::ResetOwnerPhysicsAfterGamescene()
{
    Rulk_Behaviour_Gamescene::ResetOwnerPhysicsAfterGamescene();
    if (Rulk_Project_Tactical_System* pxTactics = m_pxProjectBrain->GetTacticalSystem())
        pxTactics->SetAvoidance(true);
}

// A flinch counts as a stagger only when the client actor reports a current move and that move is
// not the light flinch. With no client actor or no move the gamescene carries on.
bool Rulk_Project_Behaviour_Gamescene::IsStaggered() const
{
    if (!m_pxProjectBrain->IsFlinching())
        return false;
    Rulk_Project_Move xMove;
    const Rulk_Project_ClientActor* pxClient = m_pxProjectBrain->GetClientActor();
    return pxClient && pxClient->GetCurrentMove(xMove) && xMove.uHash != MOVE_LIGHT_FLINCH;
}

void Rulk_Project_Behaviour_Gamescene::PerFrameUpdate(float fDt)
{
    // Without this mode flag nothing advances, and even the death check below waits.
    if (!(m_pxProjectBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE))
        return;
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    if (!pxActor)
        return;
    if (!(pxActor->GetHealth() > 0.0f))
    {
        // The test keeps the end of the sequence from being reported again on each later frame of
        // a dead owner.
        if (!IsFinished())
        {
            SetFinished();
            InformActorOfSequenceEnd();
        }
        return;
    }
    // Returning before the base update freezes the sequence during the stagger, and it resumes
    // from the same point afterwards.
    if (IsStaggered())
        return;
    Rulk_Behaviour_Gamescene::PerFrameUpdate(fDt);
    // Set by SetOwnerPosition when the NPC stands too far from its node. While it holds, the NPC
    // walks by animation and both placement hooks refuse to act.
    if (m_bDisplacedAtNode)
    {
        const Orvan_ServerNode_GamesceneNode* pxNode = CurrentNode();
        // The sequence has left the node or lost its widget, so there is nothing to walk back to.
        // Gamescene physics must be restored here as well, or avoidance would stay on for the rest
        // of the sequence.
        if (m_eState != STATE_AT_NODE || !CurrentWidget() || !pxNode)
        {
            m_bDisplacedAtNode = false;
            SetOwnerPhysicsForGamescene();
            m_pxProjectBrain->ClearCodeAnimFlag(CODE_WALK);
            return;
        }
        m_pxProjectBrain->AddCodeAnimFlag(CODE_WALK);
        const Orvan_Vector_3 d = Horizontal(pxNode->GetPosition() - pxActor->GetPosition());
        if (Rulk_Project_Tactical_System* pxTactics = m_pxProjectBrain->GetTacticalSystem())
            pxTactics->RotateToDirection(d, fDt, 1.0f);
        // The same limit starts and ends the walk: 0.02 squared is about 0.14 units on the ground.
        // An offset of 0.1 by 0.05 gives 0.0125 and ends it, while 0.2 along one axis gives 0.04
        // and keeps it going.
        if (d.LengthSquared() <= DISPLACED_SQ)
        {
            m_bDisplacedAtNode = false;
            SetOwnerPhysicsForGamescene();
            m_pxProjectBrain->ClearCodeAnimFlag(CODE_WALK);
        }
        return;
    }
    // The mode flag is tested a second time because the base update has run since the first test
    // and may have changed it.
    if (IsStopped() || m_bBlockedByActor || !(m_pxProjectBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE))
    {
        m_pxProjectBrain->StandStill();
        return;
    }
    const Orvan_ServerNode_GamesceneSpline* pxLink = CurrentLink();
    // Only a link with no animation of its own needs a gait from here. The link's speed at the
    // current time decides: 4.0 still walks, 4.5 runs.
    if (m_eAnimState == ANIM_NONE && m_eState == STATE_ON_LINK && pxLink &&
        !(pxLink->m_uLinkFlags & Orvan_ServerNode_GamesceneSpline::LINK_ANIMATION_SPEED))
        m_pxProjectBrain->AddCodeAnimFlag(pxLink->GetSpeedFromTime(m_fLinkTime) <= WALK_SPEED_LIMIT ? CODE_WALK : CODE_RUN);
}

// Handles the ranged attack alone; the sequence itself advances in PerFrameUpdate. Each early
// return is a condition for the shot, and the aim timer grows only on updates that pass them all.
void Rulk_Project_Behaviour_Gamescene::Update(float fDt)
{
    Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    if (!pxActor)
        return;
    if (!(pxActor->GetHealth() > 0.0f))
    {
        SetFinished();
        return;
    }
    if (IsStaggered() || IsFinished())
        return;
    constexpr u32 NEEDED = Rulk_Project_Brain::CAP_GAMESCENE_COMBAT | Rulk_Project_Brain::CAP_RANGED;
    // Both capabilities are required, not either one. HasSpottedEnemy comes last because it has
    // side effects: it may change m_uEnemyGuid and the brain's target.
    if ((m_pxProjectBrain->GetCapabilityFlags() & NEEDED) != NEEDED || !HasSpottedEnemy())
        return;
    Rulk_Project_NPCState* pxNPC = pxActor->GetNPCState();
    // The flag is raised before the weapon test, so an NPC that is not yet using its ranged weapon
    // still has the attack requested and only the aiming waits.
    if (pxNPC)
        pxNPC->uFlags |= Rulk_Project_NPCState::FLAG_RANGED_ATTACK;
    if (!pxActor->IsUsingRangedWeapon())
        return;
    const Rulk_Project_Actor* pxEnemy =
        m_uEnemyGuid == 999 ? nullptr : Rulk_Project_World::Get().FindActor(m_uEnemyGuid);
    // Knowledge of a threat can outlast the threat, so the actor itself is checked. Dropping the
    // GUID here lets the next HasSpottedEnemy choose another enemy.
    if (!pxEnemy || !(pxEnemy->GetHealth() > 0.0f) || !pxEnemy->IsInPlay() || pxEnemy->IsOutOfAction())
    {
        m_uEnemyGuid = 999;
        m_pxProjectBrain->SetTargetGUID(999);
        return;
    }
    // Without NPC state both limits stay 0 and no distance passes the test below, so such an owner
    // never fires.
    float fMin = 0.0f, fMax = 0.0f;
    if (pxNPC)
    {
        fMin = pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fMinRange;
        fMax = pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fMaxRange;
    }
    const float fDistanceSq = (pxEnemy->GetPosition() - pxActor->GetPosition()).LengthSquared();
    // Squares are compared to save a root, and both ends are exclusive. With limits 2 and 10, a
    // distance of 5 gives 25, between 4 and 100, while exactly 2 is refused.
    if (!(fMin * fMin < fDistanceSq && fDistanceSq < fMax * fMax))
        return;
    Orvan_Vector_3 xDirection = Horizontal(pxEnemy->GetPosition() - pxActor->GetPosition());
    xDirection.Normalise();
    if (Rulk_Project_Tactical_System* pxTactics = m_pxProjectBrain->GetTacticalSystem())
        pxTactics->RotateToDirection(xDirection, fDt, 1.0f);
    const Orvan_Vector_3 xFacing = Horizontal(pxActor->GetOrientation().GetForward());
    // For a level forward vector of unit length, 0.9 allows about 26 degrees off the enemy. The
    // height is dropped without normalising again, so a tilted owner has to face closer.
    if (xFacing.Dot(xDirection) < AIM_FACING)
        return;
    m_fAimTimer += fDt;
    // The timer is not cleared when an earlier test fails, so time spent aiming adds up across
    // interruptions. With an interval of 2 seconds the shot comes on the first update that takes
    // the sum above 2.
    if (m_fAimTimer > (pxNPC ? pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fInterval : 0.0f))
    {
        m_pxProjectBrain->SetTargetGUID(m_uEnemyGuid);
        m_pxProjectBrain->AddCodeAnimFlag(CODE_FIRE);
        m_fAimTimer = 0.0f;
    }
}

// Packs the node's position into a go-to message and has the brain build the child from it.
// Returns null when there is no node or no message could be made, so the caller must be ready for
// no child.
Rulk_Behaviour* Rulk_Project_Behaviour_Gamescene::CreateGetToBehaviour(const GetToBehaviourParams& rxParams)
{
    if (!rxParams.pxNode)
        return nullptr;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_GET_TO, GET_TO_BYTES, 0, nullptr);
    if (!pxMessage)
        return nullptr;
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteF32(p + 0, rxParams.pxNode->GetPosition().x);
    Orvan_BE_WriteF32(p + 4, rxParams.pxNode->GetPosition().y);
    Orvan_BE_WriteF32(p + 8, rxParams.pxNode->GetPosition().z);
    // The reach follows the three position floats, so it sits at byte 12. All fields are
    // big-endian, and their offsets must agree with what the go-to behaviour reads.
    Orvan_BE_WriteF32(p + 12, GET_TO_REACH);
    Orvan_BE_WriteU32(p + 16, 999);
    Orvan_BE_WriteU32(p + 24, GET_TO_FLAGS);
    Rulk_Behaviour* pxChild = m_pxProjectBrain->CreateBehaviour(TYPE_GET_TO, pxMessage);
    // The message belongs to this function, and its payload is gone after this line.
    Orvan_Network::DestroyMessage(pxMessage);
    return pxChild;
}

void Rulk_Project_Behaviour_Gamescene::DestroyGetToBehaviour(Rulk_Behaviour* pxChild)
{
    m_pxProjectBrain->DestroyBehaviour(pxChild);
}

// Keeps the present enemy as long as sight or hearing still knows of it, which stops the NPC from
// switching targets whenever another comes closer. Otherwise it takes the closest threat seen,
// then the closest heard. Finding none clears the enemy here and in the brain.
bool Rulk_Project_Behaviour_Gamescene::HasSpottedEnemy()
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxProjectBrain->GetKnowledgeSystem();
    Rulk_Project_Sense_Vision* pxVision = pxKnowledge ? pxKnowledge->GetGameVision() : nullptr;
    Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge ? pxKnowledge->GetGameHearing() : nullptr;
    // Both senses must exist; an NPC with only one of them spots nobody.
    if (pxVision && pxHearing)
    {
        if (pxVision->GetThreatKnowledgeOnGuid(m_uEnemyGuid) || pxHearing->GetThreatKnowledgeOnGuid(m_uEnemyGuid))
            return true;
        const Rulk_Knowledge* pxThreat = pxVision->GetClosestThreatKnowledge(999);
        if (!pxThreat)
            pxThreat = pxHearing->GetClosestThreatKnowledge(999);
        if (pxThreat)
        {
            m_uEnemyGuid = pxThreat->uGUID;
            m_pxProjectBrain->SetTargetGUID(m_uEnemyGuid);
            return true;
        }
    }
    m_uEnemyGuid = 999;
    m_pxProjectBrain->SetTargetGUID(999);
    return false;
}

// Leaves rxPosition as the caller had it when there is no actor, and GetOwnerOrientation does the
// same with its matrix.
void Rulk_Project_Behaviour_Gamescene::GetOwnerPosition(Orvan_Vector_3& rxPosition) const
{
    if (const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor())
        rxPosition = pxActor->GetPosition();
}

void Rulk_Project_Behaviour_Gamescene::GetOwnerOrientation(Orvan_Matrix_3x3& rxOrientation) const
{
    if (const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor())
        rxOrientation = pxActor->GetOrientation();
}

// True means the owner is where the sequence wants it or has been moved there. False means it is
// being walked back to its node or another actor is in the way.
bool Rulk_Project_Behaviour_Gamescene::SetOwnerPosition(const Orvan_Vector_3& xPosition, bool bSweep)
{
    if (m_bDisplacedAtNode)
        return false;
    // Only a swept move is tested against other actors. An unswept one clears the blocked flag and
    // goes ahead.
    if (bSweep && !TestDynamicsPosition(xPosition))
    {
        m_bBlockedByActor = true;
        return false;
    }
    m_bBlockedByActor = false;
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    const Orvan_ServerNode_GamesceneNode* pxNode = CurrentNode();
    // At a node the actor is not moved at all, only measured against the node, so a pushed NPC
    // walks back instead of snapping into place. The CLASS_BEVVY actors are exempt and are placed
    // directly.
    if (m_eState == STATE_AT_NODE && pxNode && pxActor && pxActor->GetClassification() != CLASS_BEVVY)
    {
        if (Horizontal(pxNode->GetPosition() - pxActor->GetPosition()).LengthSquared() > DISPLACED_SQ)
        {
            m_bDisplacedAtNode = true;
            ResetOwnerPhysicsAfterGamescene();
            return false;
        }
        return true;
    }
    m_pxProjectBrain->SetPosition(xPosition);
    return true;
}

void Rulk_Project_Behaviour_Gamescene::SetOwnerOrientation(const Orvan_Matrix_3x3& xOrientation, unsigned int uPriority)
{
    if (m_bDisplacedAtNode)
        return;
    // An NPC with a combat target is turned by Update, and letting the sequence turn it too would
    // make the two fight over its facing. Priority 3 overrides this.
    if (uPriority != 3 && (m_pxProjectBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_GAMESCENE_COMBAT) &&
        m_pxProjectBrain->GetTargetGUID() != 999)
        return;
    const float fDt = Orvan_Timers::s_fGameTime;
    Rulk_Project_Tactical_System* pxTactics = m_pxProjectBrain->GetTacticalSystem();
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    // Looking at something replaces the sequence's orientation, but only at a node; on a link the
    // NPC keeps to the path.
    if (m_uLookAtGuid != 999 && m_eState == STATE_AT_NODE && pxActor)
    {
        const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
        Orvan_Vector_3 xTarget = {0.0f, 0.0f, 0.0f};
        bool bFound = false;
        const u32 u = m_uLookAtGuid;
        const Rulk_Project_Actor* pxFound = nullptr;
        if (u >= 2020 && u <= 2023)
            pxFound = rxWorld.FindPlayerForMetaGUID(u);
        else if (u >= 2010 && u <= 2013)
        {
            pxFound = rxWorld.FindPlayerForMetaGUID(u);
            // For 2010 to 2013 the buddy of that id stands in when the player is missing or
            // inactive. The range 2020 to 2023 has no such fallback.
            if (!pxFound || !pxFound->IsActive())
                pxFound = rxWorld.FindBuddyForMetaGUID(u);
        }
        else if (u == 2030)
            rxWorld.WalkBuddies([&](Rulk_Project_Actor* pxBuddy) {
                // The walk is not cut short, so with several active buddies the last one visited
                // is looked at.
                if (pxBuddy->IsActive())
                    pxFound = pxBuddy;
                return true;
            });
        else if (const Orvan_ServerEntity_PhysicalObject* pxObject = Orvan_ServerEntity_PhysicalObject::FindEntity(u))
        {
            xTarget = pxObject->GetPosition();
            bFound = true;
        }
        if (pxFound)
        {
            xTarget = pxFound->GetPosition();
            bFound = true;
        }
        if (bFound)
        {
            Orvan_Vector_3 d = Horizontal(xTarget - pxActor->GetPosition());
            d.Normalise();
            if (pxTactics)
                pxTactics->RotateToDirection(d, fDt, 1.0f);
            return;
        }
        // The target could not be found, so looking ends for good and the sequence's orientation
        // applies again from this call on.
        m_uLookAtGuid = 999;
    }
    // At a node the NPC turns gradually through the tactical system. On a link, or without that
    // system, the orientation is set at once.
    if (m_eState == STATE_AT_NODE && pxTactics)
        pxTactics->RotateToOrientation(xOrientation, fDt, 1.0f);
    else
        m_pxProjectBrain->SetOrientation(xOrientation);
}

void Rulk_Project_Behaviour_Gamescene::GetOwnerAnimationVelocity(Orvan_Vector_3& rxVelocity) const
{
    rxVelocity = {0.0f, 0.0f, 0.0f};
    if (Rulk_Project_ClientActor* pxClient = m_pxProjectBrain->GetClientActor())
        if (!pxClient->GetRootMotionVelocity(rxVelocity))
            rxVelocity = {0.0f, 0.0f, 0.0f};
}

void Rulk_Project_Behaviour_Gamescene::MakeFootStepSoundForAI()
{
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    if (Rulk_System::s_pxSoundRegistry && pxActor)
        Rulk_System::s_pxSoundRegistry->RegisterSound(pxActor->GetGUID(), pxActor->GetClassification(),
                                                      pxActor->GetPosition(), FOOTSTEP_RADIUS,
                                                      Rulk_Sound_Registry::SOUND_FOOTSTEP);
}

float Rulk_Project_Behaviour_Gamescene::GetDistanceToActor(unsigned int uGUID)
{
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    const Rulk_Project_Actor* pxOther = uGUID == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uGUID);
    // Zero is also the answer when the owner has no actor, so a caller cannot tell it from two
    // actors at the same spot.
    if (!pxActor || !pxOther)
        return 0.0f;
    return (pxOther->GetPosition() - pxActor->GetPosition()).Length();
}

void Rulk_Project_Behaviour_Gamescene::DisableNPCCollisions(bool bDisable)
{
    m_pxProjectBrain->DisableNPCCollisions(bDisable);
}

// Turns collisions back on whatever their state was before the gamescene.
void Rulk_Project_Behaviour_Gamescene::ResetNPCCollisionsAfterGamescene()
{
    m_pxProjectBrain->DisableNPCCollisions(false);
}

void Rulk_Project_Behaviour_Gamescene::UpdateExitConditions()
{
    // A met condition stays met; nothing here clears the flag.
    if (m_uFlags & FLAG_EXIT_MET)
        return;
    const Orvan_Gamescene_Node_Base* pxBase = CurrentWidgetBase();
    const Rulk_Project_Actor* pxActor = m_pxProjectBrain->GetActor();
    // The kinds 1000 to 1007 belong to the game, and all others go to the base.
    if (!pxBase || pxBase->m_uExitConditionKind < 1000 || pxBase->m_uExitConditionKind > 1007)
    {
        Rulk_Behaviour_Gamescene::UpdateExitConditions();
        return;
    }
    // Each call takes a frame off the timer, so where it stands in the conditions below matters:
    // && and || skip it once the left side has decided.
    const auto TimerRunsOut = [&]() {
        m_fExitTimer -= m_fFrameTime;
        return m_fExitTimer <= 0.0f;
    };
    const bool bHurt = pxActor && pxActor->GetHealth() < pxActor->GetFullHealth();
    bool bMet = false;
    switch (pxBase->m_uExitConditionKind)
    {
    case 1000:
        bMet = HasBeenAlerted() || TimerRunsOut();
        break;
    case 1001:
        // The timer runs only while the NPC is alerted. With 2 seconds on it and an alert at 5,
        // this is met at about 7.
        bMet = HasBeenAlerted() && TimerRunsOut();
        break;
    case 1002:
        bMet = HasSpottedEnemy() || TimerRunsOut();
        break;
    case 1003:
        bMet = HasSpottedEnemy() && TimerRunsOut();
        break;
    case 1004:
        // Here the timer always runs and the alert is looked at only once it is out. With the same
        // 2 seconds and alert at 5, this is met at 5.
        bMet = TimerRunsOut() && HasBeenAlerted();
        break;
    case 1005:
        // HasSpottedEnemy can change the target, and in this order it is not called before the
        // time is up.
        bMet = TimerRunsOut() && HasSpottedEnemy();
        break;
    case 1006:
        bMet = bHurt;
        break;
    case 1007:
        bMet = bHurt || TimerRunsOut();
        break;
    default:
        break;
    }
    if (bMet)
        m_uFlags |= FLAG_EXIT_MET;
}

// Compares bounding boxes moved to each actor's position, without turning them. An owner with no
// actor or no collision shape is never blocked.
bool Rulk_Project_Behaviour_Gamescene::TestDynamicsPosition(const Orvan_Vector_3& xPosition) const
{
    const Rulk_Project_Actor* pxOwner = m_pxProjectBrain->GetActor();
    const Orvan_Collision_Object* pxShape = m_pxProjectBrain->GetCollisionObject();
    if (!pxOwner || !pxShape)
        return true;
    const Orvan_Bounding_Box& a = pxShape->GetBoundingBox();
    bool bFree = true;
    Rulk_Project_World::Get().WalkActors([&](Rulk_Project_Actor* pxOther) {
        // The owner would always overlap itself, and inactive actors do not block.
        if (pxOther->GetGUID() == pxOwner->GetGUID() || !pxOther->IsActive())
            return true;
        const Orvan_Physics_Object* pxBody = pxOther->GetBody().GetPhysicsObject();
        const Orvan_Collision_Object* pxOtherShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
        if (!pxOtherShape)
            return true;
        const Orvan_Bounding_Box& b = pxOtherShape->GetBoundingBox();
        const Orvan_Vector_3 o = pxOther->GetPosition();
        // Boxes overlap only if their spans meet on all three axes. An owner at x 1 reaching 0.5
        // and another at x 2 reaching -0.5 meet at 1.5, which counts as overlap on that axis.
        const bool bOverlap = xPosition.x + a.fMinX <= o.x + b.fMaxX && o.x + b.fMinX <= xPosition.x + a.fMaxX &&
                              xPosition.y + a.fMinY <= o.y + b.fMaxY && o.y + b.fMinY <= xPosition.y + a.fMaxY &&
                              xPosition.z + a.fMinZ <= o.z + b.fMaxZ && o.z + b.fMinZ <= xPosition.z + a.fMaxZ;
        if (bOverlap)
            bFree = false;
        return bFree;
    });
    return bFree;
}
