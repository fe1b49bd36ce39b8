/*
 * Two behaviours run as small state machines that hand their walking to a child behaviour. The
 * guard one picks a point of the brain's guard zone, walks there through a child, waits a random
 * time facing the point's way, frees the point and picks again. The investigating one receives a
 * sense type and two ids by message, looks its record up anew on each update, and turns, walks and
 * searches until the record is fresh (found) or gone (lost). State time counts up in the guard
 * behaviour but down in the investigating one.
 */
#include "ai/game/Rulk_Project_Behaviour_Guard.h"

#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

namespace
{
// An age of exactly 1.0 still counts as fresh, since the test is <=.
constexpr float FRESH_AGE = 1.0f;
constexpr float LOOK_TIME = 0.5f;

// A GUID of 999 means no zone; the lookup can fail too, so callers check for null.
const Orvan_ServerNode_GuardZone* ZoneOf(const Rulk_Project_Brain& rxBrain)
{
    return rxBrain.GetGuardZoneGUID() == 999 ? nullptr : Orvan_ServerNode_GuardZone::FindZone(rxBrain.GetGuardZoneGUID());
}

// Clears only the occupied bit and keeps the point's other flags. A GUID that finds no point is
// ignored, so this can be called before a point has been reached.
void FreePoint(u32 uGUID)
{
    if (Orvan_ServerEntity_Node* pxPoint = Orvan_ServerNode_GuardZone::FindGuardPoint(uGUID))
        pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() & ~Orvan_ServerNode_GuardZone::POINT_OCCUPIED);
}
} // namespace

// Guard.

bool Rulk_Project_Behaviour_Guard::HandleMessage(const Orvan_Message* pxMessage)
{
    // The message's data is not read. The reset takes the zone from the brain, so the brain must
    // hold the new zone before this message arrives.
    if (pxMessage->uType != Rulk_Project_Brain::MSG_GUARD_ZONE)
        return false;
    ResetState();
    return true;
}

// Refuses to start without a zone, because the wait range comes from it.
bool Rulk_Project_Behaviour_Guard::Activate()
{
    const Orvan_ServerNode_GuardZone* pxZone = ZoneOf(*m_pxBrain);
    if (!pxZone)
        return false;
    m_fMinimumWait = pxZone->GetMinimumWait();
    m_fMaximumWait = pxZone->GetMaximumWait();
    return true;
}

void Rulk_Project_Behaviour_Guard::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

// Starts the patrol afresh. The occupied bit is cleared before the point's GUID is overwritten, or
// the old point could no longer be found to free it. If there is no zone, the former wait range
// stays.
void Rulk_Project_Behaviour_Guard::ResetState()
{
    if (const Orvan_ServerNode_GuardZone* pxZone = ZoneOf(*m_pxBrain))
    {
        m_fMinimumWait = pxZone->GetMinimumWait();
        m_fMaximumWait = pxZone->GetMaximumWait();
    }
    FreePoint(m_uCurrentPoint);
    m_uCurrentPoint = m_uPreviousPoint = 999;
    if (m_iState == STATE_WALK)
        DestroyChildWithType(TYPE_GET_TO_GUARD_POINT);
    m_iState = STATE_CHOOSE;
    m_fStateTime = 0.0f;
}

void Rulk_Project_Behaviour_Guard::Update(float fDt)
{
    if (IsFinished())
        return;
    m_fStateTime += fDt;
    switch (m_iState)
    {
    case STATE_CHOOSE:
    {
        m_pxBrain->StandStill();
        // The payload is two big-endian words, current point then previous point. If the message
        // or the child can't be made, the state stays at choose and the next update tries again.
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(Rulk_Project_Behaviour_Shared_GetToNewGuardPoint::MSG_GUARD_POINT, 8, 0, nullptr);
        if (!pxMessage)
            return;
        Orvan_BE_WriteU32(pxMessage->GetData(), m_uCurrentPoint);
        Orvan_BE_WriteU32(pxMessage->GetData() + 4, m_uPreviousPoint);
        if (CreateChildWithType(TYPE_GET_TO_GUARD_POINT, pxMessage))
        {
            m_iState = STATE_WALK;
            m_fStateTime = 0.0f;
            // Moved on only after the message was filled. After walking to A and then B, the child
            // gets (B, A); after a failed walk away from A, it gets (A, A).
            m_uPreviousPoint = m_uCurrentPoint;
        }
        Orvan_Network::DestroyMessage(pxMessage);
        break;
    }
    case STATE_WAIT:
    {
        // A missing point, or one that has no orientation, gives null here: there is no turning,
        // but the wait still runs.
        const auto* pxPoint = dynamic_cast<const Orvan_ServerNode_OrientedNode*>(
            Orvan_ServerNode_GuardZone::FindGuardPoint(m_uCurrentPoint));
        if (pxPoint)
            if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
                pxTactical->RotateToOrientation(pxPoint->GetOrientation(), fDt, 1.0f);
        if (m_fStateTime < m_fWait)
            m_pxBrain->StandStill();
        else
        {
            m_iState = STATE_CHOOSE;
            m_fStateTime = 0.0f;
            FreePoint(m_uCurrentPoint);
        }
        break;
    }
    case STATE_WALK:
    {
        // A walk taken away from outside counts as failed.
        auto* pxWalk = dynamic_cast<Rulk_Project_Behaviour_Shared_GetToNewGuardPoint*>(GetFirstChild());
        if (pxWalk && pxWalk->IsFinished())
        {
            // The point must be read before the child that holds it is destroyed.
            m_uCurrentPoint = pxWalk->GetNewGuardPoint();
            DestroyChildWithType(TYPE_GET_TO_GUARD_POINT);
            // Picks evenly between the two limits: with 2 and 6, a random 0.25 gives a wait of 3.
            m_fWait = m_fMinimumWait + (m_fMaximumWait - m_fMinimumWait) *
                                           Orvan_Random::s_xSeededGenerator.GetFloat01();
            m_fStateTime = 0.0f;
            m_iState = STATE_WAIT;
        }
        else if (!pxWalk || pxWalk->IsFailed())
        {
            DestroyChildren(*this, *m_pxBrain, true);
            m_iState = STATE_CHOOSE;
            m_fStateTime = 0.0f;
        }
        break;
    }
    default:
        m_iState = STATE_CHOOSE;
        m_fStateTime = 0.0f;
        break;
    }
}

// Investigate.

Orvan_Message* Rulk_Project_Behaviour_Investigate::MakeConfig(const Rulk_Knowledge& rxRecord)
{
    // The sense type, ID and GUID go at bytes 4, 8 and 12, and the first four bytes stay zero.
    // HandleMessage reads the same offsets, so both must change together. The caller has to
    // destroy the message, and gets null if none could be made.
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CONFIG, CONFIG_BYTES, 0, nullptr);
    if (!pxMessage)
        return nullptr;
    u8* p = pxMessage->GetData();
    std::memset(p, 0, CONFIG_BYTES);
    Orvan_BE_WriteI32(p + 4, rxRecord.iSenseType);
    Orvan_BE_WriteU32(p + 8, rxRecord.uID);
    Orvan_BE_WriteU32(p + 12, rxRecord.uGUID);
    return pxMessage;
}

bool Rulk_Project_Behaviour_Investigate::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_CONFIG)
        return false;
    // A message that is too short is still taken as handled, but leaves the former ids in place.
    if (pxMessage->HasData(CONFIG_BYTES))
    {
        m_iSenseType = Orvan_BE_ReadI32(pxMessage->GetData() + 4);
        m_uKnowledgeID = Orvan_BE_ReadU32(pxMessage->GetData() + 8);
        m_uKnowledgeGUID = Orvan_BE_ReadU32(pxMessage->GetData() + 12);
    }
    return true;
}

void Rulk_Project_Behaviour_Investigate::Deactivate() { DestroyChildren(*this, *m_pxBrain, false); }

// Vision and hearing try the record's ID first, then fall back to any threat record on the same
// GUID; touch goes by GUID alone. Null, also given for an unknown sense type, makes the callers
// end as lost.
Rulk_Knowledge* Rulk_Project_Behaviour_Investigate::GetThreatKnowledge() const
{
    const Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    if (!pxKnowledge)
        return nullptr;
    switch (m_iSenseType)
    {
    case Rulk_Knowledge::SENSE_VISION:
    {
        const Rulk_Project_Sense_Vision* pxVision = pxKnowledge->GetGameVision();
        if (!pxVision)
            return nullptr;
        Rulk_Knowledge* pxRecord = pxVision->GetThreatKnowledgeWithID(m_uKnowledgeID);
        return pxRecord ? pxRecord : pxVision->GetThreatKnowledgeOnGuid(m_uKnowledgeGUID);
    }
    case Rulk_Knowledge::SENSE_HEARING:
    {
        const Rulk_Project_Sense_Hearing* pxHearing = pxKnowledge->GetGameHearing();
        if (!pxHearing)
            return nullptr;
        Rulk_Knowledge* pxRecord = pxHearing->GetThreatKnowledgeWithID(m_uKnowledgeID);
        return pxRecord ? pxRecord : pxHearing->GetThreatKnowledgeOnGuid(m_uKnowledgeGUID);
    }
    case Rulk_Knowledge::SENSE_TOUCH:
        if (const Rulk_Project_Sense_Touch* pxTouch = pxKnowledge->GetGameTouch())
            return pxTouch->GetThreatKnowledgeOnGuid(m_uKnowledgeGUID);
        return nullptr;
    default:
        return nullptr;
    }
}

// Finished covers both outcomes, so the state tells found from lost.
void Rulk_Project_Behaviour_Investigate::Found(const Rulk_Knowledge& rxRecord)
{
    m_iState = STATE_FOUND;
    SetFinished();
    m_fStateTime = 0.0f;
    m_uFoundGUID = rxRecord.uGUID;
}

// Turns towards the threat each frame, but only while looking; in the other states it does
// nothing.
void Rulk_Project_Behaviour_Investigate::PerFrameUpdate(float fDt)
{
    if (m_iState != STATE_LOOK)
        return;
    const Rulk_Knowledge* pxRecord = GetThreatKnowledge();
    if (!pxRecord)
    {
        m_iState = STATE_LOST;
        SetFinished();
        return;
    }
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->RotateToDirection(pxRecord->xDirection, fDt, 1.0f);
}

void Rulk_Project_Behaviour_Investigate::Update(float fDt)
{
    if (IsFinished())
        return;
    const Rulk_Knowledge* pxRecord = GetThreatKnowledge();
    if (!pxRecord)
    {
        m_iState = STATE_LOST;
        SetFinished();
        return;
    }
    // Counts down: from 0.5, steps of 0.2 give 0.3, 0.1 and -0.1, so the look ends on the third
    // update.
    m_fStateTime -= fDt;
    const bool bFresh = pxRecord->fAge <= FRESH_AGE;
    switch (m_iState)
    {
    case STATE_BEGIN:
        m_fStateTime = LOOK_TIME;
        m_iState = STATE_LOOK;
        break;
    case STATE_LOOK:
        if (m_fStateTime >= 0.0f)
            break;
        // A stale record is walked to only if the brain may move. Otherwise, or when the child
        // can't be made, the state stays at look and each update checks again.
        if (bFresh)
            Found(*pxRecord);
        else if (m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE)
        {
            Rulk_GetToRequest xRequest;
            xRequest.xPosition = pxRecord->xPosition;
            xRequest.fReachRange = 1.0f;
            // Something heard is approached with the walk flag, anything else without it.
            xRequest.uFlags = m_iSenseType == Rulk_Knowledge::SENSE_HEARING ? Rulk_GetToRequest::WALK : 0;
            if (Orvan_Message* pxMessage = xRequest.Make())
            {
                if (CreateChildWithType(TYPE_GET_TO_POSITION, pxMessage))
                {
                    m_iState = STATE_GO;
                    m_fStateTime = 0.0f;
                }
                Orvan_Network::DestroyMessage(pxMessage);
            }
        }
        break;
    case STATE_GO:
    {
        const Rulk_Behaviour* pxWalk = GetFirstChild();
        // Checked before the walk's own result, so a threat sensed anew ends the walk early.
        if (bFresh)
        {
            DestroyChildWithType(TYPE_GET_TO_POSITION);
            Found(*pxRecord);
        }
        else if (pxWalk && pxWalk->IsFinished())
        {
            m_pxBrain->AddCodeAnimFlag(CODE_SEARCH);
            DestroyChildWithType(TYPE_GET_TO_POSITION);
            m_iState = STATE_SEARCH;
            // The search starts at 0, so the next update with a step above zero takes it below and
            // decides between found and lost.
            m_fStateTime = 0.0f;
        }
        else if (!pxWalk || pxWalk->IsFailed())
        {
            // A failed or missing walk goes back to the start, so another look comes before the
            // next try.
            DestroyChildren(*this, *m_pxBrain, true);
            m_iState = STATE_BEGIN;
            m_fStateTime = 0.0f;
        }
        break;
    }
    case STATE_SEARCH:
        m_pxBrain->AddCodeAnimFlag(CODE_SEARCH);
        if (m_fStateTime >= 0.0f)
            break;
        if (bFresh)
            Found(*pxRecord);
        else
        {
            m_iState = STATE_LOST;
            SetFinished();
            m_fStateTime = 0.0f;
        }
        break;
    default:
        m_iState = STATE_BEGIN;
        m_fStateTime = 0.0f;
        break;
    }
}
