/*
 * Holds an actor in place: in each unfinished frame the pose is requested again, the brain is told
 * to stand still and the hold flag is set.
 */
#include "ai/game/Rulk_Project_Behaviour_Hollack.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Rulk_Project_Behaviour_Hollack::HandleMessage(const Orvan_Message* pxMessage)
{
    return pxMessage != nullptr && pxMessage->uType == Rulk_Project_Brain::MSG_PUSH_BEHAVIOUR;
}

void Rulk_Project_Behaviour_Hollack::Deactivate() { Rulk_Project_Shared::DestroyChildren(*this, *m_pxBrain, false); }

void Rulk_Project_Behaviour_Hollack::PerFrameUpdate(float)
{
    // Once finished, nothing is requested any more. Without an actor only the animation request is
    // skipped.
    if (IsFinished())
        return;
    if (Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor())
        pxOwner->SetAnimToPlay(ANIM);
    m_pxBrain->StandStill();
    m_pxBrain->SetCodeAnimFlags(CODE_HOLD_ANIM);
}
