/*
 * Moves the owner out of danger by walking DODGE_LENGTH along a direction that arrives by message.
 * State 0 starts the walk child and state 1 watches it, asking the brain on each update whether a
 * dodge is still needed and turning the walk if the direction has changed enough. Avoidance is
 * forced on meanwhile and put back by Deactivate.
 */
#include "ai/game/Rulk_Project_Behaviour_Dodge.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Rulk_Project_Shared;

bool Rulk_Project_Behaviour_Dodge::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_DODGE)
        return false;
    // Three big-endian floats and one flag byte make 13 bytes. A shorter message is still taken as
    // handled, but the earlier direction stays.
    if (pxMessage->HasData(13))
    {
        const u8* p = pxMessage->GetData();
        m_xDirection = {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
        m_ucDodgeFlag = p[12];
    }
    return true;
}

bool Rulk_Project_Behaviour_Dodge::Activate()
{
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
    {
        m_bSavedAvoidance = (pxTactical->GetFlags() & Rulk_Project_Tactical_System::FLAG_AVOIDANCE) != 0;
        pxTactical->SetAvoidance(true);
    }
    return true;
}

void Rulk_Project_Behaviour_Dodge::Deactivate()
{
    if (Rulk_Project_Tactical_System* pxTactical = m_pxBrain->GetTacticalSystem())
        pxTactical->SetAvoidance(m_bSavedAvoidance);
    DestroyChildBehaviours(false);
    Rulk_Project_Behaviour_Strafe::Deactivate();
}

void Rulk_Project_Behaviour_Dodge::Pause() { m_pxBrain->StandStill(); }

void Rulk_Project_Behaviour_Dodge::PerFrameUpdate(float)
{
    if (IsFinished())
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner || pxOwner->GetHealth() <= 0.0f || pxOwner->IsOutOfAction())
        return SetFinished();
    const Orvan_Vector_3 P = pxOwner->GetPosition();
    if (m_uState == 0)
    {
        if (CreateMovementBehaviour(TYPE_GET_TO_POSITION, P + m_xDirection * DODGE_LENGTH, 999, -1.0f))
            m_uState = 1;
        else
            SetFailed();
        return;
    }
    auto* pxWalk =
        dynamic_cast<Rulk_Project_Behaviour_Shared_GetToPosition*>(GetChildWithType(this, TYPE_GET_TO_POSITION, false));
    const bool bWalkOver = !pxWalk || pxWalk->IsFinishedOrFailed();
    Orvan_Vector_3 xNew = {0.0f, 0.0f, 0.0f};
    // Once the danger has passed, a walk under way is left to reach its end before the behaviour
    // finishes.
    if (!m_pxBrain->NeedToDodge(xNew, m_ucDodgeFlag != 0))
    {
        if (bWalkOver)
            SetFinished();
        return;
    }
    if (bWalkOver)
    {
        m_xDirection = xNew;
        // The old walk is over but danger remains, so the next update starts a new walk from state
        // 0.
        m_uState = 0;
        return;
    }
    // The comparison is with the direction last walked, not last seen, so small drifts add up
    // until they pass the threshold and turn the walk.
    if ((xNew - m_xDirection).LengthSquared() < REAIM_SQ)
        return;
    m_xDirection = xNew;
    // The new end point is measured from the current position, and the route must be set after it
    // to lead there.
    pxWalk->SetTargetPosition(P + xNew * DODGE_LENGTH);
    if (!pxWalk->SetRoute())
        SetFailed();
}
