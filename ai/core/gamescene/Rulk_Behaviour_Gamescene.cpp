/*
 * Moves an AI's owner through a graph of gamescene nodes and links, playing the animation
 * sequences attached to them and using cover at nodes. PerFrameUpdate runs the update of the
 * current state: walking to a node by a child behaviour, standing at a node, following a link, or
 * crossing a curve from one link to a branch. Entering a node or link goes through
 * HandleNavWidgetEntry, which sets the flags, exit timer and sequence that the updates then read.
 * Reserved end nodes keep links to them from being chosen by others, so a change of place releases
 * one reservation before it takes the next. Facing is gathered by priority during a frame and
 * written once at its end. Ending is put off: a state or message sets FLAG_END, and the next
 * update finishes the behaviour.
 */
#include "ai/core/gamescene/Rulk_Behaviour_Gamescene.h"

#include "ai/core/Rulk_Brain.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneSpline.h"
#include "ai/core/gamescene/Rulk_Gamescene_AStar_System.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "engine/physics/Orvan_Physics_Object.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using GN = Orvan_ServerNode_GamesceneNode;
using GS = Orvan_ServerNode_GamesceneSpline;
using NB = Orvan_Gamescene_Node_Base;

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
// Squared, so it stands for a distance of 0.001: shorter moves are not swept, and a swept move
// must come this close to its target.
constexpr float PLACE_EPSILON_SQ = 1.0e-6f;
// A link shorter than this is not followed; the owner goes straight to its end node.
constexpr float SHORT_LINK = 0.1f;
// Lead in seconds given to a sequence in internet play, so that the start message can go out
// before the start time it names.
constexpr float NETWORK_START_DELAY = 0.5f;
constexpr float FOOTSTEP_INTERVAL = 1.5f;
constexpr float FOOTSTEP_SPEED = 1.5f;
constexpr float COVER_CHECK = 1.0f;
// The emerge amount runs from 0 to 1 at this rate per second, so stepping out or back takes a
// third of a second.
constexpr float COVER_SPEED = 3.0f;
// Squared distance: an enemy nearer than 5 units ends the use of cover.
constexpr float COVER_ENEMY_NEAR_SQ = 25.0f;
constexpr float COVER_ENEMY_HEIGHT = 5.0f;
// Speed aimed at when returning to cover; UpdateLinkMovement turns it into a multiplier of the
// link's own speed.
constexpr float REENTER_SPEED = 5.0f;
constexpr float GROUND_PROBE_RAISE = 1.0f;
constexpr float GROUND_PROBE_LENGTH = 10.0f;
constexpr float GROUND_CLEARANCE = 0.01f;
// The first displacements tried to end a gamescene on a valid place.
constexpr Orvan_Vector_3 VALID_POSITION_STEPS[] = {
    {0.0f, 0.0f, 0.0f}, {0.0f, -0.025f, 0.0f}, {0.0f, -0.05f, 0.0f}, {0.05f, -0.02f, 0.0f}};

Orvan_Matrix_3x3 EulerMatrix(const Orvan_Euler_3& xAngles)
{
    Orvan_Matrix_3x3 M;
    xAngles.ToMatrix(M);
    return M;
}

// For a rotation the transpose is the inverse, which is how RigidStart uses it.
Orvan_Matrix_3x3 Transposed(const Orvan_Matrix_3x3& M)
{
    return {M[0], M[3], M[6], M[1], M[4], M[7], M[2], M[5], M[8]};
}

// Reads big-endian word uIndex of the message data with no length check, so callers must test
// HasData first: word 1 needs 8 bytes.
u32 Word(const Orvan_Message* pxMessage, u32 uIndex) { return Orvan_BE_ReadU32(pxMessage->GetData() + 4 * uIndex); }
} // namespace

Rulk_Behaviour_Gamescene::Rulk_Behaviour_Gamescene(Rulk_Brain* pxBrain)
    : Rulk_Behaviour(TYPE), m_pxBrain(pxBrain), m_uOwnerGUID(pxBrain ? pxBrain->GetOwnerGUID() : 999)
{
}

u32 Rulk_Behaviour_Gamescene::GetOwnerGUID() const { return m_uOwnerGUID; }

// Looks the owner up by GUID on each call instead of keeping a pointer, so an entity that has gone
// gives null and callers have to test for it.
Orvan_ServerEntity_PhysicalObject* Rulk_Behaviour_Gamescene::Owner() const
{
    return m_uOwnerGUID == 999 ? nullptr : Orvan_ServerEntity_PhysicalObject::FindEntity(m_uOwnerGUID);
}

Orvan_ServerNode_GamesceneNode* Rulk_Behaviour_Gamescene::FindNode(u32 uGUID)
{
    return uGUID == 999 ? nullptr : GN::s_xGamesceneNodeList.FindLive(uGUID);
}

Orvan_ServerNode_GamesceneSpline* Rulk_Behaviour_Gamescene::FindLink(u32 uGUID)
{
    return uGUID == 999 ? nullptr : GS::s_xGamesceneSplineList.FindLive(uGUID);
}

// The current place is one GUID that may name a node or a link; the node list is tried first, then
// the links. Null when it is in neither.
Orvan_ServerEntity_Node* Rulk_Behaviour_Gamescene::CurrentWidget() const
{
    if (Orvan_ServerEntity_Node* pxNode = FindNode(m_uCurrentWidgetGUID))
        return pxNode;
    return FindLink(m_uCurrentWidgetGUID);
}

// Uses a GUID of its own, normally equal to the current widget's. UpdateState_AttractedToNode
// points it at the pending link for a moment, so that the exit conditions of that link are tested.
Orvan_Gamescene_Node_Base* Rulk_Behaviour_Gamescene::CurrentWidgetBase() const
{
    if (GN* pxNode = FindNode(m_uWidgetBaseGUID))
        return pxNode;
    return FindLink(m_uWidgetBaseGUID);
}

Orvan_ServerNode_GamesceneNode* Rulk_Behaviour_Gamescene::CurrentNode() const { return FindNode(m_uCurrentWidgetGUID); }

Orvan_ServerNode_GamesceneSpline* Rulk_Behaviour_Gamescene::CurrentLink() const
{
    return FindLink(m_uCurrentWidgetGUID);
}

// Frees the node if it still exists and sets the GUID to 999 either way, so a second call does
// nothing.
void Rulk_Behaviour_Gamescene::Release(u32& ruGUID)
{
    if (GN* pxNode = FindNode(ruGUID))
        pxNode->SetReserved(false);
    ruGUID = 999;
}

// Overwrites ruGUID without freeing the node it named, so callers must Release it first. A null
// node leaves the GUID as it was.
void Rulk_Behaviour_Gamescene::Reserve(Orvan_ServerNode_GamesceneNode* pxNode, u32& ruGUID)
{
    if (!pxNode)
        return;
    pxNode->SetReserved(true);
    ruGUID = pxNode->GetGUID();
}

float Rulk_Behaviour_Gamescene::RandomFloat() const { return Orvan_Random::s_xSharedGenerator.GetFloat01(); }

// Ends the behaviour as failed from whatever state it is in. Both reservations are freed here, as
// later updates return at once for a failed behaviour and would not do it.
void Rulk_Behaviour_Gamescene::Fail()
{
    SetFailed();
    m_uFlags |= FLAG_STATIONARY;
    Release(m_uReservedNextNodeGuid);
    Release(m_uReservedNodeGuid);
    m_eState = STATE_ENDED;
    SetFinished();
}

void Rulk_Behaviour_Gamescene::RequestOrientation(const Orvan_Matrix_3x3& xOrientation, u32 uPriority)
{
    // An equal priority replaces the earlier request, a lower one is dropped. After a request at 3
    // for a playing sequence, a request at 2 from the link changes nothing until the next frame
    // resets the priority to 0.
    if (m_uOrientationPriority > uPriority)
        return;
    m_uOrientationPriority = uPriority;
    m_xDesiredOrientation = xOrientation;
}

// Sends the data to the owner itself: sender and destination are the same GUID. When no message
// can be created, nothing is sent and the caller is not told.
void Rulk_Behaviour_Gamescene::SendSequence(const Rulk_Gamescene_AnimSequenceData& rxData) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_SEQUENCE, Rulk_Gamescene_AnimSequenceData::BYTES, 0, nullptr);
    if (!pxMessage)
        return;
    rxData.Write(pxMessage->GetData());
    pxMessage->uDestination = pxMessage->uSender = m_uOwnerGUID;
    Orvan_Network::Send(pxMessage, true, true);
}

void Rulk_Behaviour_Gamescene::ResetFields()
{
    m_eState = STATE_NONE;
    m_fFrameTime = 0.0f;
    // 999 is the GUID of no entity throughout, so GUID fields are reset to it and not to 0.
    m_uCurrentWidgetGUID = m_uWidgetBaseGUID = 999;
    m_uFlags = 0;
    m_fExitTimer = m_fTransitionDistance = m_fLinkTime = m_fLinkDistance = 0.0f;
    m_fTimeInWidget = m_fTransitionLength = m_fLastOwnerHeight = 0.0f;
    for (Orvan_Vector_3& rxPoint : m_axTransitionPoints)
        rxPoint = {0.0f, 0.0f, 0.0f};
    m_xLastOwnerPosition = {0.0f, 0.0f, 0.0f};
    m_uPendingLinkGuid = m_uReservedNodeGuid = m_uReservedNextNodeGuid = 999;
    m_uForcedNextLinkGuid = m_uDestinationNodeGuid = 999;
    m_eAnimState = ANIM_NONE;
    m_uAnimTemplateID = Rulk_Gamescene_AnimTemplate::NO_ID;
    m_fSequenceStartTime = 0.0f;
    m_uSequenceEntryTag = 0;
    m_eCoverState = COVER_NONE;
    m_iCoverEmergeType = 0;
    m_fCoverEmergeAmount = m_fCoverTimer = m_fFootstepTimer = 0.0f;
    m_uOrientationPriority = 0;
    m_xDesiredOrientation = Orvan_Maths::IdentityMatrix3x3;
}

// The life of the behaviour.

bool Rulk_Behaviour_Gamescene::Activate()
{
    // While the owner is attracted to a node the child behaviour walks it as an ordinary actor, so
    // the body must keep its actor type then.
    if (m_eState != STATE_ATTRACTED)
        SetOwnerPhysicsForGamescene();
    return true;
}

void Rulk_Behaviour_Gamescene::Deactivate()
{
    for (Rulk_Behaviour* pxChild = GetFirstChild(); pxChild;)
    {
        // Read before the child is unlinked and destroyed, after which its sibling pointer may no
        // longer be used.
        Rulk_Behaviour* pxNext = pxChild->GetNextSibling();
        UnlinkChild(pxChild);
        m_pxBrain->DestroyBehaviour(pxChild);
        pxChild = pxNext;
    }
    m_uFlags |= FLAG_STATIONARY;
    // The reservations have to go before ResetFields, which sets their GUIDs to 999 and would
    // leave the nodes reserved with nobody to free them.
    Release(m_uReservedNextNodeGuid);
    Release(m_uReservedNodeGuid);
    m_eState = STATE_ENDED;
    SetFinished();
    ResetOwnerPhysicsAfterGamescene();
    ResetNPCCollisionsAfterGamescene();
    ResetFields();
}

// Gives the body and the NPC collisions back to ordinary behaviour but leaves state, reservations
// and timers alone, so Unpause can carry on from the same place.
void Rulk_Behaviour_Gamescene::Pause()
{
    ResetOwnerPhysicsAfterGamescene();
    ResetNPCCollisionsAfterGamescene();
}

void Rulk_Behaviour_Gamescene::Unpause()
{
    SetOwnerPhysicsForGamescene();
    const NB* pxBase = CurrentWidgetBase();
    // The collision setting is worked out again from the current widget's flags, because Pause has
    // reset it. Without a widget the collisions stay enabled.
    DisableNPCCollisions(pxBase && (pxBase->m_uGamesceneFlags & NB::FLAG_NO_NPC_COLLISIONS));
}

// The body is switched to the externally controlled type while this behaviour sets the owner's
// position itself. Without an owner or a body nothing happens.
void Rulk_Behaviour_Gamescene::SetOwnerPhysicsForGamescene()
{
    if (Orvan_ServerEntity_PhysicalObject* pxOwner = Owner())
        if (Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject())
            pxBody->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
}

void Rulk_Behaviour_Gamescene::ResetOwnerPhysicsAfterGamescene()
{
    if (Orvan_ServerEntity_PhysicalObject* pxOwner = Owner())
        if (Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject())
            pxBody->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
}

// The order matters: pending end, reset of the orientation priority, state update, then one write
// of the orientation. States must make their facing requests between the reset and the write.
void Rulk_Behaviour_Gamescene::PerFrameUpdate(float fDt)
{
    if (IsFinishedOrFailed())
        return;
    // Runs on the first update, and again after a load, since DescribeRecord clears the flag. What
    // the actor was told before is sent once more: the running sequence and the cover animation.
    if (!(m_uFlags & FLAG_STARTED))
    {
        if (CurrentWidget() && m_eAnimState >= ANIM_WAITING && m_eAnimState <= ANIM_PLAYING_RIGID)
            InformActorOfSequenceStart();
        // The record holds neither the emerge amount nor the cover timer, so a resting cover state
        // is resumed through the moving state beside it, which sets the timer and the animation:
        // out becomes returning, in becomes emerging.
        if (m_eCoverState == COVER_OUT || m_eCoverState == COVER_RETURNING)
            EnterCoverState(COVER_RETURNING);
        else if (m_eCoverState == COVER_EMERGING || m_eCoverState == COVER_IN)
            EnterCoverState(COVER_EMERGING);
        m_uFlags |= FLAG_STARTED;
    }
    // Set by messages and by states that may end, usually in an earlier frame. The result decides
    // between finished and failed, and no state update runs any more.
    if (m_uFlags & FLAG_END)
    {
        if (TeleportToValidDynamicsPosition())
            SetFinished();
        else
            SetFailed();
        return;
    }
    // Kept in a field because the movement, cover and exit timer code called below reads it
    // instead of taking a parameter.
    m_fFrameTime = fDt;
    m_uOrientationPriority = 0;
    CalculateDesiredOrientation();
    switch (m_eState)
    {
    case STATE_ATTRACTED:
        UpdateState_AttractedToNode();
        break;
    case STATE_AT_NODE:
        UpdateState_AtNode();
        break;
    case STATE_ON_LINK:
        UpdateState_OnLink();
        break;
    case STATE_TRANSITION:
        // Exit conditions are not tested on the curve between two links; they count again once the
        // new link is reached.
        UpdateMovement();
        if (m_uFlags & FLAG_KEEP_GROUNDED)
            GroundStep(true);
        break;
    default:
        break;
    }
    m_fTimeInWidget += fDt;
    // The state is read after the update, so on the frame of arrival the orientation is already
    // written here. During the walk the child behaviour is left to turn the owner.
    if (m_eState != STATE_ATTRACTED)
        SetOwnerOrientation(m_xDesiredOrientation, m_uOrientationPriority);
    // The height at the end of this frame is what GroundStep falls back on when its probe hits
    // nothing.
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(xPosition);
    m_fLastOwnerHeight = xPosition.y;
}

// Leaves the current state without choosing the next one; callers follow it with an EnterState
// call or with FLAG_END. States not listed, such as one already ended, are left as they are.
void Rulk_Behaviour_Gamescene::ExitCurrentState()
{
    switch (m_eState)
    {
    case STATE_ATTRACTED:
        ExitState_AttractedToNode();
        break;
    case STATE_AT_NODE: {
        m_eState = STATE_CHANGING;
        m_uFlags &= ~FLAG_LEAVING;
        m_fLinkTime = m_fLinkDistance = 0.0f;
        GN* pxNode = CurrentNode();
        // The node may have gone while the owner stood on it; the reservation, the sequence and
        // the state are still cleared up.
        if (pxNode)
            pxNode->ExitNode();
        Release(m_uReservedNodeGuid);
        if (auto* pxAttractor = dynamic_cast<Orvan_ServerNode_GamesceneAttractor*>(pxNode))
            if (pxAttractor->m_uAttracted == m_uOwnerGUID)
                pxAttractor->m_uAttracted = 999;
        InformActorOfSequenceEnd();
        m_eAnimState = ANIM_NONE;
        break;
    }
    case STATE_ON_LINK:
        m_eState = STATE_CHANGING;
        m_fLinkTime = m_fLinkDistance = 0.0f;
        InformActorOfSequenceEnd();
        m_eAnimState = ANIM_NONE;
        break;
    case STATE_TRANSITION:
        // Leaving the curve early counts as having crossed it: the link time is put at the point
        // where the curve joins the link.
        if (const GS* pxLink = CurrentLink())
            m_fLinkTime = pxLink->GetTransitionEntryTime();
        m_fLinkDistance = 0.0f;
        m_eState = STATE_CHANGING;
        break;
    default:
        break;
    }
}

// Messages.

bool Rulk_Behaviour_Gamescene::HandleMessage(const Orvan_Message* pxMessage)
{
    const u16 uType = pxMessage->uType;
    if (uType < MSG_END || uType > MSG_ATTRACT_FROM_NODE)
        return false;
    // These numbers lie inside the range tested above but are not handled here, so they are passed
    // on.
    if (uType == MSG_SEQUENCE || (uType >= MSG_ARRIVED && uType <= 75) || uType == 77 || uType == 80 ||
        (uType >= 82 && uType <= 88))
        return false;
    // The node's GUID is the second word, so 8 bytes are needed before it may be read. The node
    // stays null for short messages and for GUIDs that name no live node.
    const bool bHasNode = pxMessage->HasData(8);
    GN* pxNode = bHasNode ? FindNode(Word(pxMessage, 1)) : nullptr;
    // Tells whether the owner's current place is a node; exit requests that arrive elsewhere are
    // ignored.
    const auto WidgetIsNode = [&]() {
        const Orvan_ServerEntity_Node* pxWidget = CurrentWidget();
        return pxWidget && (pxWidget->IsBaseOrDerivativeOf(GN::CLASS_ID) ||
                            pxWidget->IsBaseOrDerivativeOf(Orvan_ServerNode_GamesceneAttractor::CLASS_ID));
    };
    switch (uType)
    {
    case MSG_END:
        ExitCurrentState();
        m_uFlags |= FLAG_END;
        break;
    case MSG_DESTINATION: {
        // The destination is taken only if a way to it exists from the current place. The link
        // found is thrown away, because ChooseLink asks again when it is time to leave.
        u32 uLink = 999;
        if (bHasNode &&
            Rulk_Gamescene_AStar_System::GetNextLinkToTake(CurrentWidget(), Word(pxMessage, 1), uLink, false))
            m_uDestinationNodeGuid = Word(pxMessage, 1);
        break;
    }
    case MSG_RELEASE:
        // A release lifts the hold and then asks for the exit as well, hence the fall through.
        m_uFlags &= ~FLAG_HOLD;
        [[fallthrough]];
    case MSG_EXIT:
    case MSG_EXIT_LINK:
        if (WidgetIsNode())
            m_uFlags |= FLAG_EXIT_REQUESTED;
        break;
    case MSG_EXIT_AT:
        // Counts only if the message names the node the owner is at, so a late message cannot push
        // it off a later node.
        if (bHasNode && WidgetIsNode() && m_uCurrentWidgetGUID == Word(pxMessage, 1))
            m_uFlags |= FLAG_EXIT_REQUESTED;
        break;
    case MSG_TELEPORT:
        if (pxNode)
        {
            ExitCurrentState();
            EnterState_AtNode(pxNode);
            TeleportToNode(pxNode);
        }
        break;
    case MSG_ATTRACT:
        // Accepted only before any place has been entered. The speed is a float at byte 24, hence
        // the 28 bytes.
        if (m_eState == STATE_NONE && pxNode && pxMessage->HasData(28))
        {
            ExitCurrentState();
            EnterState_AttractedToNode(pxNode, nullptr, Orvan_BE_ReadF32(pxMessage->GetData() + 24));
        }
        break;
    case MSG_CANCEL:
        if (m_eState == STATE_ATTRACTED ||
            (m_eState == STATE_AT_NODE && dynamic_cast<Orvan_ServerNode_GamesceneAttractor*>(CurrentWidget())))
        {
            ExitCurrentState();
            m_uFlags |= FLAG_END;
        }
        break;
    case MSG_RESTART:
    case MSG_ATTRACT_FROM_NODE:
        // Unlike MSG_ATTRACT this works from any state, and the speed stands at byte 8, so 12
        // bytes are enough.
        if (pxNode && pxMessage->HasData(12))
        {
            ExitCurrentState();
            EnterState_AttractedToNode(pxNode, nullptr, Orvan_BE_ReadF32(pxMessage->GetData() + 8));
        }
        break;
    case MSG_HOLD:
        // A hold also withdraws an exit request that has not been acted on yet.
        m_uFlags = (m_uFlags | FLAG_HOLD) & ~FLAG_EXIT_REQUESTED;
        break;
    default:
        break;
    }
    return true;
}

// Nodes, attraction and link choice.

void Rulk_Behaviour_Gamescene::DrawExitTimer()
{
    // Draws evenly between the widget's two waits: with 2 and 6 and a draw of 0.25 the timer is 2
    // + 4 * 0.25 = 3 seconds. Without a widget it is 0.
    const NB* pxBase = CurrentWidgetBase();
    const float fMin = pxBase ? pxBase->m_fMinimumWait : 0.0f;
    const float fMax = pxBase ? pxBase->m_fMaximumWait : 0.0f;
    m_fExitTimer = fMin + (fMax - fMin) * RandomFloat();
}

// The common entry to nodes and links. The caller sets the state; this sets what depends on the
// widget. A null widget is allowed and gives the defaults.
void Rulk_Behaviour_Gamescene::HandleNavWidgetEntry(Orvan_ServerEntity_Node* pxWidget)
{
    // Must come first: CurrentWidgetBase and DrawExitTimer below find the new widget through these
    // GUIDs.
    m_uCurrentWidgetGUID = m_uWidgetBaseGUID = pxWidget ? pxWidget->GetGUID() : 999;
    // Exit requests and met conditions belong to the widget being left and must not carry over to
    // the new one.
    m_uFlags &= ~(FLAG_EXIT_REQUESTED | FLAG_EXIT_MET);
    const NB* pxBase = CurrentWidgetBase();
    const u32 uSettings = pxBase ? pxBase->m_uGamesceneFlags : 0;
    if ((uSettings & NB::FLAG_KEEP_GROUNDED) && !(uSettings & NB::FLAG_NOT_GROUNDED))
        m_uFlags |= FLAG_KEEP_GROUNDED;
    else
        m_uFlags &= ~FLAG_KEEP_GROUNDED;
    m_uFlags &= ~FLAG_MOVEMENT_PAUSED;
    m_fTimeInWidget = 0.0f;
    DrawExitTimer();
    // The destination is reached, so link choice goes back to chance.
    if (m_uDestinationNodeGuid == m_uCurrentWidgetGUID)
        m_uDestinationNodeGuid = 999;
    const bool bCrouch = (uSettings & NB::FLAG_CROUCH) != 0;
    // Exactly one of the two flags decides the stance. With both or neither it is drawn: a third
    // crouches, a third stands and a third keeps the present stance.
    if (bCrouch != ((uSettings & NB::FLAG_STAND) != 0))
        SetCrouched(bCrouch);
    else
    {
        const u32 uDraw = Orvan_Random::s_xSharedGenerator.GetRandom31() % 3;
        if (uDraw == 0)
            SetCrouched(true);
        else if (uDraw == 1)
            SetCrouched(false);
    }
    DisableNPCCollisions((uSettings & NB::FLAG_NO_NPC_COLLISIONS) != 0);
    const Rulk_Gamescene_AnimTemplate* pxTemplate =
        pxBase ? Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(pxBase->m_uAnimTemplateID) : nullptr;
    if (!pxTemplate)
    {
        // A widget without a template has to stop the sequence of the one before, which would
        // otherwise go on playing on the actor.
        InformActorOfSequenceEnd();
        m_eAnimState = ANIM_NONE;
        return;
    }
    m_uAnimTemplateID = pxTemplate->m_uUniqueID;
    if (Orvan_Network::s_bIsPlayingOnInternet)
    {
        // In internet play the sequence waits for a start time half a second ahead; the updates
        // change the state to playing when the clock gets there. Movement along a link stands
        // still until then.
        m_eAnimState = ANIM_WAITING;
        m_fSequenceStartTime = Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence() + NETWORK_START_DELAY;
    }
    else
    {
        m_eAnimState = pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_RIGID ? ANIM_PLAYING_RIGID : ANIM_PLAYING;
        m_fSequenceStartTime = Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence();
    }
    // Last, because the message is built from the template ID and the start time set just above.
    InformActorOfSequenceStart();
}

// Starts a child behaviour that walks the owner to the node. The node is reserved as the current
// one at once, since UpdateState_AttractedToNode finds it again through that GUID on arrival.
void Rulk_Behaviour_Gamescene::EnterState_AttractedToNode(Orvan_ServerNode_GamesceneNode* pxNode,
                                                          Orvan_ServerNode_GamesceneSpline* pxLink, float fSpeed)
{
    m_uFlags &= ~(FLAG_EXIT_REQUESTED | FLAG_EXIT_MET | FLAG_STATIONARY);
    Release(m_uReservedNodeGuid);
    Reserve(pxNode, m_uReservedNodeGuid);
    if (auto* pxAttractor = dynamic_cast<Orvan_ServerNode_GamesceneAttractor*>(pxNode))
        pxAttractor->m_uAttracted = m_uOwnerGUID;
    m_eState = STATE_ATTRACTED;
    // With a link the child gets the link and its final speed, and fSpeed is ignored; without one
    // it gets the node and fSpeed.
    GetToBehaviourParams xParams = pxLink ? GetToBehaviourParams{2, pxNode, pxLink, pxLink->GetFinalSpeed()}
                                          : GetToBehaviourParams{1, pxNode, nullptr, fSpeed};
    Rulk_Behaviour* pxChild = CreateGetToBehaviour(xParams);
    bool bActivated = pxChild != nullptr;
    // The child is activated here only if this behaviour is already active. One that refuses is
    // deactivated and destroyed, and the gamescene fails.
    if (IsActive() && pxChild && !pxChild->DoActivate())
    {
        pxChild->DoDeactivate();
        bActivated = false;
    }
    // Once linked, the child is owned through the child list and taken off it by
    // ExitState_AttractedToNode or Deactivate. An unlinked one has to be destroyed here.
    if (bActivated)
        LinkChild(pxChild);
    else
    {
        if (pxChild)
            DestroyGetToBehaviour(pxChild);
        Fail();
    }
    // The child moves the owner as an actor, so the externally controlled type is taken back.
    // ExitState_AttractedToNode sets it again.
    ResetOwnerPhysicsAfterGamescene();
}

void Rulk_Behaviour_Gamescene::UpdateState_AttractedToNode()
{
    Rulk_Behaviour* pxChild = GetFirstChild();
    if (pxChild && !pxChild->IsFinished())
    {
        // A pending link remains set while a walked link is being followed, so the exit conditions
        // of that link are tested although the owner is not on its curve.
        if (FindLink(m_uPendingLinkGuid))
        {
            const u32 uSaved = m_uWidgetBaseGUID;
            m_uWidgetBaseGUID = m_uPendingLinkGuid;
            UpdateExitConditions();
            const NB* pxBase = CurrentWidgetBase();
            const bool bMayEnd = pxBase && (pxBase->m_uGamesceneFlags & NB::FLAG_MAY_END);
            // Put back before anything else runs, as the other code expects the base and the
            // current widget to agree.
            m_uWidgetBaseGUID = uSaved;
            if ((m_uFlags & FLAG_EXIT_MET) && bMayEnd)
            {
                ExitCurrentState();
                m_uFlags |= FLAG_END;
                return;
            }
        }
    }
    if (!pxChild || pxChild->IsFinishedOrFailed())
    {
        // This may fail and then frees the reserved node and sets its GUID to 999, so the failure
        // is tested before the node is looked up and entered.
        ExitState_AttractedToNode();
        if (!IsFailed())
            EnterState_AtNode(FindNode(m_uReservedNodeGuid));
    }
}

void Rulk_Behaviour_Gamescene::ExitState_AttractedToNode()
{
    SetOwnerPhysicsForGamescene();
    // Takes the facing the walk ended with as this frame's request, so the write at the end of
    // PerFrameUpdate does not turn the owner to an older one. A request above 2 is kept.
    if (Owner() && m_uOrientationPriority <= 2)
    {
        Orvan_Matrix_3x3 xOrientation;
        GetOwnerOrientation(xOrientation);
        Orvan_Quat xQuat;
        xQuat.FromMatrix(xOrientation);
        xQuat.ToMatrix(xOrientation);
        m_uOrientationPriority = 2;
        m_xDesiredOrientation = xOrientation;
    }
    GN* pxNode = FindNode(m_uReservedNodeGuid);
    if (!pxNode)
    {
        Fail();
        return;
    }
    if (dynamic_cast<Orvan_ServerNode_GamesceneAttractor*>(pxNode))
    {
        if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Orvan_ServerNode_GamesceneAttractor::MSG_ARRIVED, 0, 0, nullptr))
        {
            pxMessage->uDestination = pxNode->GetGUID();
            pxMessage->uSender = m_uOwnerGUID;
            Orvan_Network::Send(pxMessage, true, true);
        }
    }
    Rulk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        Fail();
        return;
    }
    // Read before the child is destroyed, as it decides whether the whole gamescene fails with it.
    const bool bChildFailed = pxChild->IsFailed();
    UnlinkChild(pxChild);
    pxChild->DoDeactivate();
    DestroyGetToBehaviour(pxChild);
    if (bChildFailed)
        Fail();
}

// Enters the node and, unless something holds the owner there, goes straight on to a link in the
// same call. On return the state may therefore be at the node, on a link, attracted or ended. A
// null node fails the behaviour.
void Rulk_Behaviour_Gamescene::EnterState_AtNode(Orvan_ServerNode_GamesceneNode* pxNode)
{
    if (!pxNode)
    {
        Fail();
        return;
    }
    HandleNavWidgetEntry(pxNode);
    if (!(m_uFlags & FLAG_NO_END_RESERVATION))
    {
        // Both GUIDs can name this very node, for instance after a walked link. Freeing both
        // before reserving it keeps the flag set; the other order would clear it again.
        Release(m_uReservedNextNodeGuid);
        Release(m_uReservedNodeGuid);
        Reserve(pxNode, m_uReservedNodeGuid);
    }
    m_eState = STATE_AT_NODE;
    m_uFlags &= ~FLAG_GROUNDED;
    pxNode->EnterNode(m_uOwnerGUID);
    // EnterNode is a call out of this class. If the state or the widget is no longer this node
    // when it returns, the rest of the entry must not run.
    if (m_eState != STATE_AT_NODE || m_uCurrentWidgetGUID != pxNode->GetGUID())
        return;
    // UpdateExitConditions takes the frame time off a running timer. Adding it first makes entry
    // cost nothing: a wait of 3.0 at a frame of 0.1 goes to 3.1 and back to 3.0.
    m_fExitTimer += m_fFrameTime;
    UpdateExitConditions();

    // A held node keeps its guest until the node itself is marked released.
    const bool bHeld = (pxNode->GetGamesceneNodeFlags() & GN::NODE_HELD) && !(pxNode->GetGamesceneNodeFlags() & GN::NODE_RELEASED);
    const bool bWaits = bHeld || (m_uFlags & FLAG_HOLD);
    GS* pxLink = nullptr;
    if (bWaits)
    {
        // A waiting owner may still go on at once if an exit is asked for or met, or if it is
        // bound for a destination.
        const bool bReason = (m_uFlags & (FLAG_EXIT_REQUESTED | FLAG_EXIT_MET)) || m_uDestinationNodeGuid != 999;
        if (!(m_uFlags & FLAG_LEAVING) && bReason)
            pxLink = ChooseLink();
        if (!pxLink)
        {
            // Stays at the node: the wait is drawn afresh, and the owner is placed now instead of
            // in the next update.
            m_uFlags |= FLAG_STATIONARY;
            DrawExitTimer();
            Orvan_Vector_3 xPlaced;
            PlaceAtNode(pxNode, xPlaced);
            return;
        }
    }
    else
    {
        // A node with no usable link is a dead end. The exit counts as met, so UpdateState_AtNode
        // ends the gamescene there if the node's flags allow it, and otherwise keeps looking for a
        // link.
        bool bAnyPasses = false;
        for (u32 i = 0; i < pxNode->GetLinkCount() && !bAnyPasses; ++i)
            bAnyPasses = PassesLinkTest(FindLink(pxNode->GetLink(i)));
        if (!bAnyPasses)
        {
            m_uFlags |= FLAG_EXIT_MET | FLAG_STATIONARY;
            return;
        }
        pxLink = ChooseLink();
        if (!pxLink)
            return;
    }
    // Taking the link at the node.
    m_uFlags = pxLink->m_uLinkFlags & GS::LINK_NO_END_RESERVATION ? (m_uFlags | FLAG_NO_END_RESERVATION)
                                                                    : (m_uFlags & ~FLAG_NO_END_RESERVATION);
    // The reservation for the previous choice is freed before the new end node is taken, since the
    // field holds one GUID.
    Release(m_uReservedNextNodeGuid);
    if (!(m_uFlags & FLAG_NO_END_RESERVATION))
        Reserve(FindNode(pxLink->GetEndNode()), m_uReservedNextNodeGuid);
    // A walked link keeps this set during the walk, so that its exit conditions are found;
    // StartOnLink clears it again.
    m_uPendingLinkGuid = pxLink->GetGUID();
    m_eState = STATE_CHANGING;
    m_uFlags &= ~FLAG_LEAVING;
    m_fLinkTime = m_fLinkDistance = 0.0f;
    pxNode->ExitNode();
    Release(m_uReservedNodeGuid);
    if (auto* pxAttractor = dynamic_cast<Orvan_ServerNode_GamesceneAttractor*>(pxNode))
        if (pxAttractor->m_uAttracted == m_uOwnerGUID)
            pxAttractor->m_uAttracted = 999;
    if (pxLink->m_uLinkFlags & GS::LINK_WALKED)
    {
        EnterState_AttractedToNode(FindNode(pxLink->GetEndNode()), pxLink, 1.0f);
        return;
    }
    StartOnLink(pxLink);
}

// Puts the owner on the node and hands back the place aimed at, which cover uses as its base. With
// FLAG_KEEP_GROUNDED the owner's own height is kept, so that GroundStep has the say over y.
void Rulk_Behaviour_Gamescene::PlaceAtNode(Orvan_ServerNode_GamesceneNode* pxNode, Orvan_Vector_3& rxPlaced)
{
    rxPlaced = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(rxPlaced);
    rxPlaced.x = pxNode->GetPosition().x;
    rxPlaced.z = pxNode->GetPosition().z;
    if (!(m_uFlags & FLAG_KEEP_GROUNDED))
        rxPlaced.y = pxNode->GetPosition().y;
    SetOwnerPosition(rxPlaced, !(pxNode->m_uGamesceneFlags & NB::FLAG_NO_SWEEP));
}

// A link that names its successor forces that one, and PassesLinkTest lets a chain link through
// only when it is the forced one. If the link taken is itself a chain link, the force is lifted.
// Links that name none leave it unchanged.
void Rulk_Behaviour_Gamescene::ApplyChainRule(const Orvan_ServerNode_GamesceneSpline* pxLink)
{
    if (!(pxLink->GetSplineFlags() & GS::SPLINE_NAMES_NEXT))
        return;
    m_uForcedNextLinkGuid = pxLink->GetFirstGUID();
    if (pxLink->GetSplineFlags() & GS::SPLINE_CHAIN_LINK)
        m_uForcedNextLinkGuid = 999;
}

void Rulk_Behaviour_Gamescene::StartOnLink(Orvan_ServerNode_GamesceneSpline* pxLink)
{
    m_uFlags &= ~FLAG_STATIONARY;
    ApplyChainRule(pxLink);
    HandleNavWidgetEntry(pxLink);
    m_uPendingLinkGuid = 999;
    m_eState = STATE_ON_LINK;
}

// Runs a frame at a node: placing, sequence, exit conditions, link choice, cover, and only then
// leaving. A chosen link may wait several frames until cover has been given up.
void Rulk_Behaviour_Gamescene::UpdateState_AtNode()
{
    GN* pxNode = CurrentNode();
    if (!pxNode)
    {
        Fail();
        return;
    }
    Orvan_Vector_3 xPlaced;
    // Done every frame before UpdateCover, which shifts the owner sideways from this place; the
    // shift therefore does not add up.
    PlaceAtNode(pxNode, xPlaced);
    if (m_eAnimState == ANIM_PLAYING || m_eAnimState == ANIM_PLAYING_RIGID)
        UpdateAnimState_Playing();
    else if (m_eAnimState == ANIM_WAITING &&
             Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence() >= m_fSequenceStartTime)
    {
        const Rulk_Gamescene_AnimTemplate* pxTemplate = Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(m_uAnimTemplateID);
        m_eAnimState = pxTemplate && pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_RIGID ? ANIM_PLAYING_RIGID
                                                                                                    : ANIM_PLAYING;
    }
    UpdateSpecialActions();
    UpdateExitConditions();
    // The node's facing is asked for at 2, after the sequence, so a facing requested at 3 by a
    // playing sequence stands.
    if (m_uOrientationPriority <= 2)
    {
        m_uOrientationPriority = 2;
        m_xDesiredOrientation = EulerMatrix(pxNode->GetOrientation());
    }
    GS* pxChosen = nullptr;
    // FLAG_LEAVING makes the choice happen once: the link and its end node are then fixed while
    // cover winds down.
    if (!(m_uFlags & FLAG_LEAVING) &&
        ((m_uFlags & (FLAG_EXIT_REQUESTED | FLAG_EXIT_MET)) || m_uDestinationNodeGuid != 999))
    {
        pxChosen = ChooseLink();
        if (pxChosen)
        {
            m_uFlags |= FLAG_LEAVING;
            m_uPendingLinkGuid = pxChosen->GetGUID();
            m_uFlags = (pxChosen->m_uLinkFlags & GS::LINK_NO_END_RESERVATION) ? (m_uFlags | FLAG_NO_END_RESERVATION)
                                                                            : (m_uFlags & ~FLAG_NO_END_RESERVATION);
            Release(m_uReservedNextNodeGuid);
            if (!(m_uFlags & FLAG_NO_END_RESERVATION))
                Reserve(FindNode(pxChosen->GetEndNode()), m_uReservedNextNodeGuid);
        }
    }
    // Has to follow the choice: FLAG_LEAVING makes StopUsingCover answer true, so the owner starts
    // going back in on the same frame.
    UpdateCover(xPlaced);
    // Shared by the two ways out below. It frees the node and the attractor but neither chooses
    // the next place nor ends the sequence.
    const auto LeaveNode = [&]() {
        m_eState = STATE_CHANGING;
        m_uFlags &= ~FLAG_LEAVING;
        m_fLinkTime = m_fLinkDistance = 0.0f;
        pxNode->ExitNode();
        Release(m_uReservedNodeGuid);
        if (auto* pxAttractor = dynamic_cast<Orvan_ServerNode_GamesceneAttractor*>(pxNode))
            if (pxAttractor->m_uAttracted == m_uOwnerGUID)
                pxAttractor->m_uAttracted = 999;
    };
    if ((m_uFlags & FLAG_LEAVING) && m_eCoverState == COVER_NONE)
    {
        LeaveNode();
        // When the choice was made in an earlier frame only its GUID is left, and the link may
        // have gone since; that and a missing end node fail the gamescene.
        GS* pxLink = pxChosen ? pxChosen : FindLink(m_uPendingLinkGuid);
        GN* pxEnd = pxLink ? FindNode(pxLink->GetEndNode()) : nullptr;
        if (!pxLink || !pxEnd)
            Fail();
        else if (pxLink->GetLength() < SHORT_LINK)
            EnterState_AtNode(pxEnd);
        else if (pxLink->m_uLinkFlags & GS::LINK_WALKED)
            EnterState_AttractedToNode(pxEnd, pxLink, 1.0f);
        else
            StartOnLink(pxLink);
        return;
    }
    if ((m_uFlags & FLAG_KEEP_GROUNDED) && !(m_uFlags & FLAG_GROUNDED))
    {
        // The ground is probed once per stay, as PlaceAtNode keeps the height found here.
        GroundStep(true);
        m_uFlags |= FLAG_GROUNDED;
    }
    // Reached only when the owner is not leaving by a link, so ending here is the second choice.
    if ((m_uFlags & (FLAG_EXIT_REQUESTED | FLAG_EXIT_MET)) && (pxNode->m_uGamesceneFlags & NB::FLAG_MAY_END) &&
        m_eCoverState == COVER_NONE)
    {
        LeaveNode();
        InformActorOfSequenceEnd();
        m_eAnimState = ANIM_NONE;
        m_uFlags |= FLAG_END;
    }
}

// Tells whether a link may be taken now. ChooseLink applies it to its candidates, and
// UpdateState_OnLink to the link being followed.
bool Rulk_Behaviour_Gamescene::PassesLinkTest(const Orvan_ServerNode_GamesceneSpline* pxLink) const
{
    if (!pxLink || (pxLink->GetSplineFlags() & GS::SPLINE_NEVER_CHOSEN) ||
        !(pxLink->GetNodeFlags() & Orvan_ServerEntity_Node::FLAG_ACTIVE))
        return false;
    // Every move onto a link needs its end node.
    const GN* pxEnd = FindNode(pxLink->GetEndNode());
    // An end node reserved by this behaviour as its next one does not count as taken; otherwise
    // the owner would be shut out by its own reservation.
    if (!pxEnd || (pxEnd->IsReserved() && pxEnd->GetGUID() != m_uReservedNextNodeGuid))
        return false;
    if ((pxLink->GetSplineFlags() & GS::SPLINE_CHAIN_LINK) && pxLink->GetGUID() != m_uForcedNextLinkGuid)
        return false;
    // Links into cover are open only while the owner wants to get back into cover.
    if ((pxLink->m_uLinkFlags & GS::LINK_COVER) && !ShouldReEnterCover())
        return false;
    return true;
}

// Picks a link away from the current place: the one on the way to a destination if there is one,
// else a chain or cover link, else one by chance. Null when none can be taken.
Orvan_ServerNode_GamesceneSpline* Rulk_Behaviour_Gamescene::ChooseLink()
{
    Orvan_ServerEntity_Node* pxWidget = CurrentWidget();
    if (!pxWidget)
        return nullptr;
    if (m_uDestinationNodeGuid != 999)
    {
        u32 uLink = 999;
        if (!Rulk_Gamescene_AStar_System::GetNextLinkToTake(pxWidget, m_uDestinationNodeGuid, uLink, false))
        {
            // No way leads there any more, so the destination is dropped and the next call chooses
            // freely.
            m_uDestinationNodeGuid = 999;
            return nullptr;
        }
        GS* pxLink = FindLink(uLink);
        // A link that is blocked for now gives null but keeps the destination, so it is asked for
        // again later.
        return PassesLinkTest(pxLink) ? pxLink : nullptr;
    }
    u32 uCount = 0;
    u32 uMask = 0;
    GS* pxForced = nullptr;
    for (u32 i = 0; i < pxWidget->GetLinkCount(); ++i)
    {
        GS* pxLink = FindLink(pxWidget->GetLink(i));
        if (!PassesLinkTest(pxLink))
            continue;
        ++uCount;
        if (i < 32)
            uMask |= 1u << i;
        // Such a link passed the test because it was called for, so it beats the draw. With
        // several, the last one in the list wins.
        if ((pxLink->GetSplineFlags() & GS::SPLINE_CHAIN_LINK) || (pxLink->m_uLinkFlags & GS::LINK_COVER))
            pxForced = pxLink;
    }
    if (uCount == 0)
        return nullptr;
    if (pxForced)
        return pxForced;
    // Counts down over the set bits. With links 0, 2 and 5 passing and a pick of 1, bit 0 lowers
    // the pick to 0 and bit 2 is taken.
    u32 uPick = Orvan_Random::s_xSharedGenerator.GetRandom31() % uCount;
    for (u32 i = 0; i < 32; ++i)
        if ((uMask & (1u << i)) && uPick-- == 0)
            return FindLink(pxWidget->GetLink(i));
    return nullptr;
}

void Rulk_Behaviour_Gamescene::UpdateExitConditions()
{
    // Once met, a condition stays met until another widget is entered or a walk begins, even if
    // its cause has passed.
    if (m_uFlags & FLAG_EXIT_MET)
        return;
    const NB* pxBase = CurrentWidgetBase();
    if (!pxBase)
        return;
    bool bMet = false;
    switch (pxBase->m_uExitConditionKind)
    {
    case 1:
        bMet = HasBeenAlerted();
        break;
    case 2:
        // Only the ordinary end of a sequence counts; a rigid one ends in another state, which
        // UpdateMovement answers by going to the end node.
        bMet = m_eAnimState == ANIM_FINISHED;
        break;
    case 3:
        // GetDistanceToActor gives a huge distance for an actor that is missing, so the condition
        // is then not met.
        bMet = pxBase->m_uExitActor != 999 && GetDistanceToActor(pxBase->m_uExitActor) < pxBase->m_fExitDistance;
        break;
    case 4:
        // The timer runs down by a frame on each call, so calling this twice in a frame would
        // halve the wait.
        m_fExitTimer -= m_fFrameTime;
        bMet = m_fExitTimer <= 0.0f;
        break;
    case 5:
        bMet = HasSpottedEnemy();
        break;
    case 6:
        bMet = HasSpottedAlly();
        break;
    case 7:
        bMet = pxBase->m_uExitActor != 999 && HasSpottedSpecificGuid(pxBase->m_uExitActor);
        break;
    default:
        break;
    }
    if (bMet)
        m_uFlags |= FLAG_EXIT_MET;
}

// Link movement.

void Rulk_Behaviour_Gamescene::UpdateState_OnLink()
{
    UpdateExitConditions();
    GS* pxLink = CurrentLink();
    if (!pxLink)
    {
        Fail();
        return;
    }
    // A link can have links of its own to branch onto. The owner stays as long as this link still
    // passes the test, no exit is met and no destination is set; otherwise a branch is looked for.
    GS* pxBranch = nullptr;
    if (pxLink->GetLinkCount() > 0 &&
        !(PassesLinkTest(pxLink) && !(m_uFlags & FLAG_EXIT_MET) && m_uDestinationNodeGuid == 999))
    {
        pxBranch = ChooseLink();
        if (pxBranch)
        {
            Release(m_uReservedNextNodeGuid);
            m_uFlags = (pxBranch->m_uLinkFlags & GS::LINK_NO_END_RESERVATION) ? (m_uFlags | FLAG_NO_END_RESERVATION)
                                                                            : (m_uFlags & ~FLAG_NO_END_RESERVATION);
            if (!(m_uFlags & FLAG_NO_END_RESERVATION))
                Reserve(FindNode(pxBranch->GetEndNode()), m_uReservedNextNodeGuid);
        }
    }
    if (pxBranch)
    {
        m_fLinkTime = m_fLinkDistance = 0.0f;
        m_eState = STATE_CHANGING;
        // Four points of a smoothed curve: the track point behind, the owner's place, and two
        // points given by the branch. The owner travels the section between the two middle ones.
        pxLink->GetPreviousTrackPointPos(m_axTransitionPoints[0], 0.0f);
        GetOwnerPosition(m_axTransitionPoints[1]);
        pxBranch->GetTransitionPoints(m_axTransitionPoints[2], m_axTransitionPoints[3]);
        m_fTransitionLength = LengthOfTrackSection(m_axTransitionPoints, 0);
        m_uFlags &= ~FLAG_STATIONARY;
        ApplyChainRule(pxBranch);
        // The branch becomes the current widget before the curve is crossed, so the transition
        // code takes its speed and its sweep flag from the new link.
        HandleNavWidgetEntry(pxBranch);
        m_fLinkTime = m_fLinkDistance = m_fTimeInWidget = m_fTransitionDistance = 0.0f;
        m_eState = STATE_TRANSITION;
    }
    UpdateMovement();
    // The rest belongs to a link: a step that reached the end node leaves
    // the node's own update to the next frame.
    if (m_eState != STATE_ON_LINK && m_eState != STATE_TRANSITION)
        return;
    if (m_uFlags & FLAG_KEEP_GROUNDED)
        GroundStep(true);
    if (m_eAnimState == ANIM_PLAYING || m_eAnimState == ANIM_PLAYING_RIGID)
        UpdateAnimState_Playing();
    else if (m_eAnimState == ANIM_WAITING &&
             Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence() >= m_fSequenceStartTime)
    {
        const Rulk_Gamescene_AnimTemplate* pxTemplate = Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(m_uAnimTemplateID);
        m_eAnimState = pxTemplate && pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_RIGID ? ANIM_PLAYING_RIGID
                                                                                                    : ANIM_PLAYING;
    }
    const NB* pxBase = CurrentWidgetBase();
    if ((m_uFlags & FLAG_EXIT_MET) && pxBase && (pxBase->m_uGamesceneFlags & NB::FLAG_MAY_END))
    {
        ExitCurrentState();
        m_uFlags |= FLAG_END;
    }
}

bool Rulk_Behaviour_Gamescene::IsStopped() const
{
    // Waiting for the start of a sequence also stops the owner, so that movement and animation
    // begin together.
    return (m_uFlags & (FLAG_STATIONARY | FLAG_MOVEMENT_PAUSED)) || m_eAnimState == ANIM_WAITING;
}

void Rulk_Behaviour_Gamescene::UpdatePauseStatus()
{
    const GS* pxLink = CurrentLink();
    if (pxLink)
    {
        // Starts from the present state, because condition 3 only ever sets the pause: once the
        // actor has come near, the owner stays paused until a new widget clears the flag.
        // Conditions 1 and 2 follow their test each frame.
        bool bPaused = (m_uFlags & FLAG_MOVEMENT_PAUSED) != 0;
        switch (pxLink->m_uPauseCondition)
        {
        case 0:
            bPaused = false;
            break;
        case 1:
            bPaused = HasBeenAlerted();
            break;
        case 2:
            bPaused = HasSpottedEnemy();
            break;
        case 3:
            if (pxLink->m_uPauseActor != 999 && GetDistanceToActor(pxLink->m_uPauseActor) < pxLink->m_fPauseDistance)
                bPaused = true;
            break;
        default:
            break;
        }
        m_uFlags = bPaused ? (m_uFlags | FLAG_MOVEMENT_PAUSED) : (m_uFlags & ~FLAG_MOVEMENT_PAUSED);
    }
    if (!CanUpdateMovement())
        m_uFlags |= FLAG_MOVEMENT_PAUSED;
}

void Rulk_Behaviour_Gamescene::UpdateMovement()
{
    if (Orvan_Timers::s_bSystemPause || Orvan_Timers::GetGameTimeScale() == 0.0f || !CanUpdateMovement())
        return;
    // A rigid sequence has carried the owner along the link, so its end means arrival at the end
    // node, whatever the link time says. With the link gone, the null node fails the gamescene.
    if (m_eAnimState == ANIM_RIGID_FINISHED)
    {
        const GS* pxLink = CurrentLink();
        m_eState = STATE_CHANGING;
        m_fLinkTime = m_fLinkDistance = 0.0f;
        EnterState_AtNode(pxLink ? FindNode(pxLink->GetEndNode()) : nullptr);
        return;
    }
    UpdatePauseStatus();
    if (IsStopped())
        return;
    // The share of this frame not yet used. Each step lowers it, so an owner that reaches the end
    // of a link halfway through a frame spends the other half on the next one.
    float fRemaining = 1.0f;
    // Links of no time could be passed without end: a frame takes at most
    // this many steps.
    constexpr u32 MAX_STEPS_PER_FRAME = 64;
    for (u32 uSteps = 0; !IsStopped() && fRemaining > 0.0f && uSteps < MAX_STEPS_PER_FRAME; ++uSteps)
    {
        // The state is read again for each step, as a step may end a link and start another. At a
        // node the loop stops.
        if (m_eState == STATE_ON_LINK)
            UpdateLinkMovement(fRemaining);
        else if (m_eState == STATE_TRANSITION)
            UpdateTransitionMovement(fRemaining);
        else
            break;
    }
    Orvan_Vector_3 xNew = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(xNew);
    const GS* pxLink = CurrentLink();
    // A link that does not orient with its spline faces the owner along the way it really moved
    // since the last update, measured in the horizontal plane.
    if (m_eState == STATE_ON_LINK && pxLink && !(pxLink->m_uLinkFlags & GS::LINK_ORIENT_WITH_SPLINE))
    {
        Orvan_Vector_3 d = xNew - m_xLastOwnerPosition;
        d.y = 0.0f;
        if (pxLink->m_uLinkFlags & GS::LINK_FACE_BACKWARDS)
            d = -d;
        // Compares a squared length: at a frame of 0.02 s, moves under about 0.0045 units are too
        // small to give a steady direction and leave the facing alone.
        if (d.LengthSquared() > 0.001f * m_fFrameTime)
        {
            Orvan_Matrix_3x3 m;
            Orvan_Maths::OrientationFromDirection(m, d);
            RequestOrientation(m, 1);
            if (m_eAnimState == ANIM_PLAYING || m_eAnimState == ANIM_PLAYING_RIGID)
                RequestOrientation(m, 3);
        }
    }
    m_xLastOwnerPosition = xNew;
}

// Moves the owner one step along the link and leaves in rfRemaining the share of the frame still
// to be used. The speed comes from the animation, from a custom movement or from the link's own
// timing, in that order.
void Rulk_Behaviour_Gamescene::UpdateLinkMovement(float& rfRemaining)
{
    GS* pxLink = CurrentLink();
    if (!pxLink)
    {
        rfRemaining = 0.0f;
        Fail();
        return;
    }
    float fStep = m_fFrameTime * rfRemaining;
    float fExcess = 0.0f;
    float fDistance = 0.0f;
    Orvan_Vector_3 xPosition;
    Orvan_Quat xRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 xVelocity = {0.0f, 0.0f, 0.0f};
    // Goes by distance and turns what lies beyond the end into time. From 9.8 at speed 2 for 0.2 s
    // the target is 10.2; if the link ends at 10, the excess is 0.2 / 2 = 0.1 s.
    const auto ByDistance = [&](float fSpeed) {
        fDistance = m_fLinkDistance + fSpeed * fStep;
        const float fReached = pxLink->GetPositionFromDistance(fDistance, xPosition, &xRotation);
        fExcess = fSpeed > 0.0f ? (fDistance - fReached) / fSpeed : 0.0f;
    };
    if ((pxLink->m_uLinkFlags & GS::LINK_ANIMATION_SPEED) && Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(m_uAnimTemplateID))
    {
        GetOwnerAnimationVelocity(xVelocity);
        ByDistance(xVelocity.Length());
    }
    else if (CalculateCustomLinkMovement(pxLink, fStep, xVelocity))
        ByDistance(xVelocity.Length());
    else
    {
        float fMultiplier = 1.0f;
        if (ShouldKeepWithinRange())
            fMultiplier = GetKeepWithinRangeLinkMovementMultiplier();
        else if (ShouldReEnterCover())
        {
            const float v = pxLink->GetSpeedFromTime(m_fLinkTime);
            // Speeds the owner up to 5 but never slows it: a link speed of 2 gives 2.5, a speed of
            // 8 gives 0.625 and is raised to 1.
            if (v > 0.0f)
                fMultiplier = Orvan_Maths::ClampToRange(REENTER_SPEED / v, 1.0f, 500.0f);
        }
        // The link's time is stretched instead of its speed, so the link's own changes of speed
        // are kept.
        fStep *= fMultiplier;
        fExcess = pxLink->GetPositionFromTime(m_fLinkTime + fStep, xPosition, &xRotation);
    }
    // A blocked move leaves the link time and distance as they were, so the same step is tried
    // again next frame, and the rest of this frame is dropped.
    if (!SetOwnerPosition(xPosition, !(pxLink->m_uGamesceneFlags & NB::FLAG_NO_SWEEP)))
    {
        rfRemaining = 0.0f;
        return;
    }
    if (pxLink->m_uLinkFlags & GS::LINK_ORIENT_WITH_SPLINE)
    {
        Orvan_Matrix_3x3 m;
        xRotation.ToMatrix(m);
        RequestOrientation(m, 2);
        if (m_eAnimState == ANIM_PLAYING || m_eAnimState == ANIM_PLAYING_RIGID)
            RequestOrientation(m, 3);
    }
    // Time left over means the end was passed. A rigid sequence is left to finish first, and
    // UpdateMovement then enters the end node. With a step of 0.2 s and an excess of 0.1 s, half
    // of the remaining share is passed on.
    if (fExcess > 0.0f && m_eAnimState != ANIM_PLAYING_RIGID)
    {
        // The share of the frame the link did not use goes on to what comes next.
        rfRemaining = fStep > 0.0f ? rfRemaining * Orvan_Maths::Min(fExcess / fStep, 1.0f) : 0.0f;
        m_eState = STATE_CHANGING;
        m_fLinkTime = m_fLinkDistance = 0.0f;
        EnterState_AtNode(FindNode(pxLink->GetEndNode()));
        return;
    }
    m_fLinkTime += fStep;
    m_fLinkDistance = fDistance;
    rfRemaining = 0.0f;
    // Faster links make a sound the AI can hear every 1.5 seconds of movement; slower ones neither
    // sound nor run the timer.
    if (pxLink->GetAverageLinkSpeed() > FOOTSTEP_SPEED)
    {
        m_fFootstepTimer += m_fFrameTime;
        if (m_fFootstepTimer > FOOTSTEP_INTERVAL)
        {
            m_fFootstepTimer = 0.0f;
            MakeFootStepSoundForAI();
        }
    }
}

// Moves the owner along the curve from the old link to the new one at the new link's average
// speed. When the curve ends, the link is entered as if from a node.
void Rulk_Behaviour_Gamescene::UpdateTransitionMovement(float& rfRemaining)
{
    GS* pxLink = CurrentLink();
    if (!pxLink)
    {
        rfRemaining = 0.0f;
        Fail();
        return;
    }
    const float fStep = m_fFrameTime * pxLink->GetAverageLinkSpeed();
    float fDistance = m_fTransitionDistance + fStep;
    const bool bReached = fDistance > m_fTransitionLength;
    if (bReached)
        fDistance = m_fTransitionLength;
    // A curve of no length is crossed at once.
    const float t = m_fTransitionLength > 0.0f ? fDistance / m_fTransitionLength : 1.0f;
    Orvan_Vector_3 xOnCurve;
    SmoothTrackPosition(m_axTransitionPoints, t, &xOnCurve);
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(xPosition);
    // The curve gives x and z only; the height is the owner's own, which GroundStep corrects where
    // the link asks for it.
    xPosition.x = xOnCurve.x;
    xPosition.z = xOnCurve.z;
    if (!SetOwnerPosition(xPosition, !(pxLink->m_uGamesceneFlags & NB::FLAG_NO_SWEEP)))
    {
        rfRemaining = 0.0f;
        return;
    }
    if (!bReached)
    {
        m_fTransitionDistance = fDistance;
        rfRemaining = 0.0f;
        return;
    }
    // Takes off the part of the step the curve needed: from 1.8 to a length of 2.0 with a step of
    // 0.5 uses 0.4 of the frame, so 1.0 becomes 0.6.
    rfRemaining = fStep > 0.0f ? rfRemaining - (fDistance - m_fTransitionDistance) / fStep : 0.0f;
    // The link is joined where the curve met it, not at its start. HandleNavWidgetEntry below
    // leaves this time alone.
    m_fLinkTime = pxLink->GetTransitionEntryTime();
    m_fLinkDistance = 0.0f;
    m_eState = STATE_CHANGING;
    m_uFlags &= ~FLAG_STATIONARY;
    ApplyChainRule(pxLink);
    HandleNavWidgetEntry(pxLink);
    m_uPendingLinkGuid = 999;
    m_eState = STATE_ON_LINK;
}

void Rulk_Behaviour_Gamescene::GroundStep(bool bSweep)
{
    Orvan_Vector_3 p = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(p);
    Orvan_LOS_InputData xRay;
    // The probe runs towards larger y over 10 units, from a start that the next line moves back by
    // 1, so a surface slightly on the other side of the owner is found too.
    xRay.Initialise(p, {0.0f, 1.0f, 0.0f}, 999, GROUND_PROBE_LENGTH, false, 8);
    xRay.m_xStart.y -= GROUND_PROBE_RAISE;
    const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEnvironment(&xRay);
    if (pxHit->m_ucEnvironmentHit)
        p.y += pxHit->m_fFraction - GROUND_PROBE_RAISE - GROUND_CLEARANCE;
    else
        p.y = m_fLastOwnerHeight;
    SetOwnerPosition(p, bSweep);
}

bool Rulk_Behaviour_Gamescene::TeleportToValidDynamicsPosition()
{
    // Takes the first displacement that SetOwnerPosition accepts. If the owner has gone none is
    // accepted, and PerFrameUpdate ends the behaviour as failed.
    Orvan_Vector_3 p = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(p);
    for (const Orvan_Vector_3& rxStep : VALID_POSITION_STEPS)
        if (SetOwnerPosition(p + rxStep, true))
            return true;
    return false;
}

// Sequences.

bool Rulk_Behaviour_Gamescene::RigidStart(Orvan_Vector_3& rxStart, Orvan_Matrix_3x3& rxFrame) const
{
    // Finds where a rigid sequence starts and the frame its movement is turned by, so that the
    // template's total movement points along the link's start direction. False when the link or
    // the template has no start to give.
    const GS* pxLink = CurrentLink();
    const Rulk_Gamescene_AnimTemplate* pxTemplate = Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(m_uAnimTemplateID);
    Orvan_Matrix_3x3 R;
    if (!pxLink || !pxTemplate || !pxLink->GetAnimTemplateStartPos(rxStart, R))
        return false;
    Orvan_Vector_3 E;
    Orvan_Matrix_3x3 xTurn;
    // A time beyond the end of any sequence asks for the whole movement.
    pxTemplate->GetMovementOffset(1.0e30f, E, xTurn);
    // A template that does not move keeps the link's start frame.
    Orvan_Matrix_3x3 D = Orvan_Maths::IdentityMatrix3x3;
    if (E.LengthSquared() > 0.0f)
        Orvan_Maths::OrientationFromDirection(D, E);
    // The transpose turns the template's own direction of travel to the forward axis, and R then
    // turns it to the link's direction. Using R alone would send a template that moves sideways
    // off the link.
    rxFrame = R * Transposed(D);
    return true;
}

// Sends the template, the start time, the place and the heading; tilt is not sent. If no start can
// be found the message is left out.
void Rulk_Behaviour_Gamescene::InformActorOfSequenceStart() const
{
    const Rulk_Gamescene_AnimTemplate* pxTemplate = Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(m_uAnimTemplateID);
    if (!pxTemplate)
        return;
    Rulk_Gamescene_AnimSequenceData xData;
    const GN* pxNode = CurrentNode();
    const GS* pxLink = CurrentLink();
    if (pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_RIGID)
    {
        Orvan_Matrix_3x3 M;
        if (!RigidStart(xData.xPosition, M))
            return;
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(M);
        xData.fHeading = xAngles.y;
    }
    else if (pxNode)
    {
        // At a node every kind starts from the node's own place and heading.
        xData.xPosition = pxNode->GetPosition();
        xData.fHeading = pxNode->GetOrientation().y;
    }
    else
    {
        Orvan_Matrix_3x3 R;
        if (!pxLink || !pxLink->GetAnimTemplateStartPos(xData.xPosition, R))
            return;
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(R);
        xData.fHeading = xAngles.y;
    }
    xData.iTemplateID = static_cast<i32>(pxTemplate->m_uUniqueID);
    xData.fStartTime = m_fSequenceStartTime;
    SendSequence(xData);
}

void Rulk_Behaviour_Gamescene::InformActorOfSequenceEnd()
{
    m_uSequenceEntryTag = 0;
    // Default data, without a template filled in, is what tells the actor that the sequence is
    // over.
    SendSequence(Rulk_Gamescene_AnimSequenceData());
}

void Rulk_Behaviour_Gamescene::UpdateAnimState_Playing()
{
    const Rulk_Gamescene_AnimTemplate* pxTemplate = Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(m_uAnimTemplateID);
    if (!pxTemplate)
        return;
    // The time into the sequence follows from the shared clock and the start time, not from summed
    // frame times, so the playing does not drift.
    const float t = Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence() - m_fSequenceStartTime;
    const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = pxTemplate->GetCurrentEntry(t);
    const bool bRigid = pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_RIGID;
    // No entry at this time means the sequence has run out. The two end states differ on purpose:
    // the ordinary one can meet an exit condition, the rigid one makes UpdateMovement go to the
    // end node.
    if (!pxEntry)
    {
        InformActorOfSequenceEnd();
        m_eAnimState = bRigid ? ANIM_RIGID_FINISHED : ANIM_FINISHED;
        return;
    }
    if (pxEntry->m_uFlags & Rulk_Gamescene_AnimTemplate_Entry::FLAG_TAGGED)
        m_uSequenceEntryTag = pxEntry->m_auWords[0];
    if (pxTemplate->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_STATIC)
    {
        if (const GN* pxNode = CurrentNode())
            RequestOrientation(EulerMatrix(pxNode->GetOrientation()), 3);
    }
    else if (bRigid)
    {
        Orvan_Vector_3 S;
        Orvan_Matrix_3x3 M;
        if (!RigidStart(S, M))
            return;
        Orvan_Vector_3 O;
        Orvan_Matrix_3x3 Q;
        pxTemplate->GetMovementOffset(t, O, Q);
        // The template's offset and turn are taken from the start of the sequence and turned into
        // the link's frame, so each frame is placed afresh and errors do not add up.
        SetOwnerPosition(S + M * O, true);
        RequestOrientation(M * Q, 3);
    }
}

// Cover.

void Rulk_Behaviour_Gamescene::EnterCoverState(RULK_COVER_STATE eState)
{
    // Sets the timer, the amount and the animation of a cover state on entry; UpdateCover runs
    // them. Entering the same state again restarts it, which PerFrameUpdate relies on after a
    // load.
    m_eCoverState = eState;
    switch (eState)
    {
    case COVER_NONE:
        m_fCoverEmergeAmount = 0.0f;
        m_fCoverTimer = COVER_CHECK;
        SetCoverAnimState(COVER_ANIM_NONE);
        break;
    case COVER_EMERGING:
        m_fCoverEmergeAmount = 0.0f;
        m_fCoverTimer = 0.0f;
        // The three emerge animations follow each other in the enum, as do the three for
        // returning, so the type from 0 to 2 is added to the first.
        SetCoverAnimState(static_cast<RULK_COVER_ANIMATION>(COVER_ANIM_EMERGE + m_iCoverEmergeType));
        // Type 2 emerges by standing up rather than by stepping aside, so returning has to crouch
        // again.
        if (m_iCoverEmergeType == 2)
            SetCrouched(false);
        break;
    case COVER_OUT:
        m_fCoverEmergeAmount = 1.0f;
        // Stays out for 3 to 6 seconds, drawn each time.
        m_fCoverTimer = 3.0f + 3.0f * RandomFloat();
        break;
    case COVER_RETURNING:
        // The emerge amount is left alone here, because UpdateCover counts down from wherever the
        // owner had got to.
        m_fCoverTimer = 0.0f;
        SetCoverAnimState(static_cast<RULK_COVER_ANIMATION>(COVER_ANIM_RETURN + m_iCoverEmergeType));
        if (m_iCoverEmergeType == 2)
            SetCrouched(true);
        break;
    case COVER_IN:
        m_fCoverEmergeAmount = 0.0f;
        m_fCoverTimer = 3.0f + 3.0f * RandomFloat();
        break;
    }
}

// True when cover makes no sense now: leaving, a sequence under way, no known enemy, an enemy too
// near or more than 5 units higher or lower, or one outside the arc the node covers.
bool Rulk_Behaviour_Gamescene::StopUsingCover()
{
    if ((m_uFlags & FLAG_LEAVING) || (m_eAnimState >= ANIM_WAITING && m_eAnimState <= ANIM_PLAYING_RIGID))
        return true;
    Orvan_Vector_3 e;
    if (!GetEnemyPosition(e))
        return true;
    Orvan_Vector_3 xOwner = {0.0f, 0.0f, 0.0f};
    GetOwnerPosition(xOwner);
    const Orvan_Vector_3 d = e - xOwner;
    if (d.LengthSquared() < COVER_ENEMY_NEAR_SQ || std::fabs(d.y) > COVER_ENEMY_HEIGHT)
        return true;
    const GN* pxNode = CurrentNode();
    if (!pxNode)
        return true;
    // Angle from the node's heading to the enemy, brought between -PI and PI so that it can be
    // compared with the arcs. A bearing of 3.0 against a heading of -3.0 gives 6.0, which becomes
    // about -0.28 and is tested against the right arc.
    float a = std::fmod(std::atan2(d.x, d.z) - pxNode->GetOrientation().y, TWO_PI);
    if (a < -PI)
        a += TWO_PI;
    if (a >= PI)
        a -= TWO_PI;
    return a > 0.0f ? a > pxNode->m_fCoverArcLeft : -a > pxNode->m_fCoverArcRight;
}

// Draws one of the ways out that the node offers for its allowed stances and starts it. When it
// offers none, the cover state stays as it was.
void Rulk_Behaviour_Gamescene::ChooseNewCoverEmerge()
{
    const GN* pxNode = CurrentNode();
    const NB* pxBase = CurrentWidgetBase();
    if (!pxNode || !pxBase)
        return;
    const u32 uNode = pxNode->GetGamesceneNodeFlags();
    i32 aiCrouch[3], aiStand[2];
    u32 uCrouch = 0, uStand = 0;
    if (pxBase->m_uGamesceneFlags & NB::FLAG_CROUCH)
    {
        const u32 auBits[] = {GN::NODE_COVER_CROUCH_0, GN::NODE_COVER_CROUCH_1, GN::NODE_COVER_CROUCH_2};
        for (i32 i = 0; i < 3; ++i)
            if (uNode & auBits[i])
                aiCrouch[uCrouch++] = i;
    }
    if (pxBase->m_uGamesceneFlags & NB::FLAG_STAND)
    {
        const u32 auBits[] = {GN::NODE_COVER_STAND_0, GN::NODE_COVER_STAND_1};
        for (i32 i = 0; i < 2; ++i)
            if (uNode & auBits[i])
                aiStand[uStand++] = i;
    }
    // Also keeps the draws below from dividing by zero.
    if (uCrouch == 0 && uStand == 0)
        return;
    bool bUseCrouch = uCrouch > 0;
    if (uCrouch > 0 && uStand > 0)
    {
        // Weighted by number, so that each way out is equally likely: with three crouching and one
        // standing, crouching is drawn three times in four.
        bUseCrouch = Orvan_Random::s_xSharedGenerator.GetRandom31() % (uCrouch + uStand) < uCrouch;
        SetCrouched(bUseCrouch);
    }
    const u32 uPick = Orvan_Random::s_xSharedGenerator.GetRandom31() % (bUseCrouch ? uCrouch : uStand);
    m_iCoverEmergeType = bUseCrouch ? aiCrouch[uPick] : aiStand[uPick];
    EnterCoverState(COVER_EMERGING);
}

void Rulk_Behaviour_Gamescene::UpdateCover(const Orvan_Vector_3& xPlacement)
{
    // Shared by the emerging, out and in states: go back or stay in if cover is to be re-entered
    // or is of no more use.
    const auto ExitTest = [&]() { return ShouldReEnterCover() || StopUsingCover(); };
    switch (m_eCoverState)
    {
    case COVER_NONE:
        m_fCoverTimer -= m_fFrameTime;
        if (m_fCoverTimer < 0.0f)
        {
            // Whether cover can be used is looked at once a second rather than every frame.
            m_fCoverTimer = COVER_CHECK;
            if (!StopUsingCover())
                ChooseNewCoverEmerge();
        }
        break;
    case COVER_EMERGING:
        if (ExitTest())
            EnterCoverState(COVER_RETURNING);
        else
        {
            m_fCoverEmergeAmount += COVER_SPEED * m_fFrameTime;
            if (m_fCoverEmergeAmount >= 1.0f)
            {
                m_fCoverEmergeAmount = 1.0f;
                EnterCoverState(COVER_OUT);
            }
        }
        break;
    case COVER_OUT:
        m_fCoverTimer -= m_fFrameTime;
        if (m_fCoverTimer < 0.0f || ExitTest())
            EnterCoverState(COVER_RETURNING);
        break;
    case COVER_RETURNING:
        // Counts down from the amount reached, so an owner called back halfway out returns in half
        // the time.
        m_fCoverEmergeAmount -= COVER_SPEED * m_fFrameTime;
        if (m_fCoverEmergeAmount <= 0.0f)
        {
            m_fCoverEmergeAmount = 0.0f;
            EnterCoverState(COVER_IN);
        }
        break;
    case COVER_IN:
        // Giving up cover sets the timer to 1 second, so the emerge below is not started on the
        // same frame unless that frame is longer than that.
        if (StopUsingCover())
            EnterCoverState(COVER_NONE);
        m_fCoverTimer -= m_fFrameTime;
        if (m_fCoverTimer < 0.0f && !ExitTest())
            ChooseNewCoverEmerge();
        break;
    }
    const GN* pxNode = CurrentNode();
    if (m_fCoverEmergeAmount > 0.0f && m_iCoverEmergeType != 2 && pxNode)
    {
        // Type 0 steps to negative x of the node and type 1 to positive x, by at most one unit.
        // Type 2 only stands up and needs no shift.
        const float fSide = m_iCoverEmergeType == 0 ? -m_fCoverEmergeAmount : m_fCoverEmergeAmount;
        SetOwnerPosition(xPlacement + EulerMatrix(pxNode->GetOrientation()) * Orvan_Vector_3(fSide, 0.0f, 0.0f), true);
    }
}

// The owner.

void Rulk_Behaviour_Gamescene::GetOwnerPosition(Orvan_Vector_3& rxPosition) const
{
    // Without an owner the argument is left untouched, so callers that need a defined value set
    // one first.
    if (const Orvan_ServerEntity_PhysicalObject* pxOwner = Owner())
        rxPosition = pxOwner->GetPosition();
}

void Rulk_Behaviour_Gamescene::GetOwnerOrientation(Orvan_Matrix_3x3& rxOrientation) const
{
    if (const Orvan_ServerEntity_PhysicalObject* pxOwner = Owner())
        rxOrientation = pxOwner->GetOrientation();
}

void Rulk_Behaviour_Gamescene::SetOwnerOrientation(const Orvan_Matrix_3x3& xOrientation, unsigned int uPriority)
{
    if (Orvan_ServerEntity_PhysicalObject* pxOwner = Owner())
        pxOwner->SetOrientation(xOrientation);
}

void Rulk_Behaviour_Gamescene::GetOwnerAnimationVelocity(Orvan_Vector_3& rxVelocity) const
{
    // With no speed, distance movement stands still and reports no excess, so the link is not
    // ended by it.
    rxVelocity = {0.0f, 0.0f, 0.0f};
}

float Rulk_Behaviour_Gamescene::GetDistanceToActor(unsigned int uGUID)
{
    const Orvan_ServerEntity_PhysicalObject* pxOwner = Owner();
    const Orvan_ServerEntity_PhysicalObject* pxOther =
        uGUID == 999 ? nullptr : Orvan_ServerEntity_PhysicalObject::FindEntity(uGUID);
    if (!pxOwner || !pxOther)
        return 1.0e30f;
    return (pxOther->GetPosition() - pxOwner->GetPosition()).Length();
}

// Places the owner, either directly or only if its bounding box can be swept the whole way without
// being stopped. False means that the owner has gone or the way is blocked, and the position is
// then unchanged.
bool Rulk_Behaviour_Gamescene::SetOwnerPosition(const Orvan_Vector_3& xPosition, bool bSweep)
{
    Orvan_ServerEntity_PhysicalObject* pxOwner = Owner();
    if (!pxOwner)
        return false;
    const Orvan_Vector_3 xFrom = pxOwner->GetPosition();
    const Orvan_Vector_3 xDisplacement = xPosition - xFrom;
    // Moves under 0.001 are set directly: a sweep that short has hardly a direction.
    if (xDisplacement.LengthSquared() < PLACE_EPSILON_SQ)
        bSweep = false;
    if (!bSweep)
    {
        pxOwner->SetPosition(xPosition);
        return true;
    }
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
    if (!pxShape)
        return true;
    const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
    const Orvan_Matrix_3x3 xOrientation = pxOwner->GetOrientation();
    // Half sizes and centre of the shape's box in the body's own axes: from 0 to 2 in height gives
    // a half size of 1 and a centre at 1. The centre is then turned with the owner, as it need not
    // lie on the origin.
    const Orvan_Vector_3 xHalf(0.5f * (b.fMaxX - b.fMinX), 0.5f * (b.fMaxY - b.fMinY), 0.5f * (b.fMaxZ - b.fMinZ));
    const Orvan_Vector_3 xCentre = xOrientation * Orvan_Vector_3(0.5f * (b.fMaxX + b.fMinX), 0.5f * (b.fMaxY + b.fMinY),
                                                                 0.5f * (b.fMaxZ + b.fMinZ));
    const Orvan_AMatrix3x3 xBoxOrientation(xOrientation);
    const Orvan_OBB xBox(Orvan_AVector3(xHalf), Orvan_AVector3(xCentre), xBoxOrientation);
    Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(xFrom), Orvan_AVector3(xDisplacement), xBox, 0, 0xFFFF, true, true,
                                       true, true, false, false, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The box starts inside the owner's own body, which would stop the sweep at once.
    xQuery.SetHandleToIgnore(pxBody->GetHandle());
    const Orvan_Physics_MovementQuery_Results xResults(xQuery);
    // All or nothing: a move cut short by more than about 0.001 is refused as a whole, so the
    // owner never stops partway.
    if ((xResults.m_xMoved - Orvan_AVector3(xDisplacement)).LengthSquared() >= PLACE_EPSILON_SQ)
        return false;
    pxOwner->SetPosition(xPosition);
    return true;
}

void Rulk_Behaviour_Gamescene::TeleportToNode(Orvan_ServerNode_GamesceneNode* pxNode)
{
    // The move is swept and may be refused; the facing is set in either case.
    SetOwnerPosition(pxNode->GetPosition(), true);
    SetOwnerOrientation(EulerMatrix(pxNode->GetOrientation()), 2);
}

// The save record.

void Rulk_Behaviour_Gamescene::DescribeRecord(Orvan_RecordCodec& c)
{
    // One pass serves reading and writing. Version 2 has the base class part in front and adds the
    // link distance; version 1 has the base part at the end; version 0 has none.
    const float fClock = Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence();
    i32 iVersion = c.Version(RECORD_VERSION);
    if (iVersion == 2)
        Rulk_Behaviour::DescribeRecord(c);
    // An unknown version leaves the fields of this class as they are, apart from the started flag.
    // A newer one still gets its base part read, which stands first from version 2 on.
    if (iVersion < 0 || iVersion > 2)
    {
        if (iVersion > 2)
            Rulk_Behaviour::DescribeRecord(c);
        if (c.IsReading())
        {
            m_uFlags &= ~FLAG_STARTED;
            SetOwnerPhysicsForGamescene();
        }
        return;
    }
    // Everything goes through local copies, so a read that breaks off does not leave these fields
    // half changed.
    i32 iState = m_eState, iAnim = m_eAnimState, iCover = m_eCoverState, iEmerge = m_iCoverEmergeType;
    u32 uWidget = m_uCurrentWidgetGUID, uFlags = m_uFlags, uTemplate = m_uAnimTemplateID, uTag = m_uSequenceEntryTag;
    f32 fExit = m_fExitTimer, fTrans = m_fTransitionDistance, fLinkTime = m_fLinkTime, fLinkDistance = m_fLinkDistance;
    f32 fTransLength = m_fTransitionLength, fHeight = m_fLastOwnerHeight, fInWidget = m_fTimeInWidget;
    // The start is stored relative to the clock, which may stand elsewhere after a load: a start
    // of 97 at clock 100 is saved as -3 and becomes 17 when loaded at clock 20.
    f32 fStart = m_fSequenceStartTime - fClock;
    Orvan_Vector_3 axPoints[4] = {m_axTransitionPoints[0], m_axTransitionPoints[1], m_axTransitionPoints[2],
                                  m_axTransitionPoints[3]};
    Orvan_Vector_3 xLast = m_xLastOwnerPosition;
    u32 auGuids[5] = {m_uPendingLinkGuid, m_uReservedNodeGuid, m_uReservedNextNodeGuid, m_uForcedNextLinkGuid,
                      m_uDestinationNodeGuid};
    // These two keep their places in the record: zeros are written, and whatever is read is
    // dropped.
    i32 iSavedState = 0;
    Orvan_Vector_3 xSavedPosition = {0.0f, 0.0f, 0.0f};
    c.I32(iState).U32(uWidget).U32(uFlags).F32(fExit).F32(fTrans).F32(fLinkTime);
    if (iVersion == 2)
        c.F32(fLinkDistance);
    c.F32(fTransLength).F32(fHeight).F32(fInWidget);
    for (Orvan_Vector_3& rxPoint : axPoints)
        c.Vector(rxPoint);
    c.Vector(xLast);
    for (u32& ruGUID : auGuids)
        c.U32(ruGUID);
    c.I32(iAnim).U32(uTemplate).F32(fStart).U32(uTag).I32(iCover).I32(iEmerge).I32(iSavedState).Vector(xSavedPosition);
    if (iVersion == 1)
        Rulk_Behaviour::DescribeRecord(c);
    if (!c.IsReading() || !c.Ok())
        return;

    m_eState = iState;
    m_uCurrentWidgetGUID = m_uWidgetBaseGUID = uWidget;
    m_uFlags = uFlags;
    m_fExitTimer = fExit;
    m_fTransitionDistance = fTrans;
    m_fLinkTime = fLinkTime;
    if (iVersion == 2)
        m_fLinkDistance = fLinkDistance;
    m_fTransitionLength = fTransLength;
    m_fLastOwnerHeight = fHeight;
    m_fTimeInWidget = fInWidget;
    for (u32 i = 0; i < 4; ++i)
        m_axTransitionPoints[i] = axPoints[i];
    m_xLastOwnerPosition = xLast;
    m_uPendingLinkGuid = auGuids[0];
    m_uReservedNodeGuid = auGuids[1];
    m_uReservedNextNodeGuid = auGuids[2];
    m_uForcedNextLinkGuid = auGuids[3];
    m_uDestinationNodeGuid = auGuids[4];
    m_eAnimState = iAnim;
    m_uAnimTemplateID = uTemplate;
    m_fSequenceStartTime = fStart + fClock;
    m_uSequenceEntryTag = uTag;
    // Values out of range are brought back to defaults, because the state selects a case and the
    // type is added to an animation number.
    m_eCoverState = iCover >= COVER_NONE && iCover <= COVER_IN ? static_cast<RULK_COVER_STATE>(iCover) : COVER_NONE;
    m_iCoverEmergeType = iEmerge >= 0 && iEmerge <= 2 ? iEmerge : 0;
    // Only a gamescene node or link can be the current place.
    if (m_eState != STATE_NONE && !CurrentWidget())
    {
        m_uCurrentWidgetGUID = m_uWidgetBaseGUID = 999;
        // Fail also frees the reservations just read, so it has to come after they are set.
        Fail();
    }
    // The saved flags may contain this one. Clearing it after they are copied makes the next
    // update send the sequence again and resume the cover state.
    m_uFlags &= ~FLAG_STARTED;
    SetOwnerPhysicsForGamescene();
}
