/*
 * Remembers the hash of the animation a boss was last asked to play and looks it up on the client
 * actor's model, so that a behaviour can poll for its end.
 */
#include "game/npc/Dosk_ServerActor_Boss.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerActor_Boss::Dosk_ServerActor_Boss(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
{
}

void Dosk_ServerActor_Boss::SetAnimToPlay(u32 uHash)
{
    Dosk_ServerActor_NPC::SetAnimToPlay(uHash);
    m_uAnimationID = uHash;
}

bool Dosk_ServerActor_Boss::FindRequestedAnimation(bool& rbFinished) const
{
    const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    const Orvan_Animation* pxModel = pxClient != nullptr ? pxClient->GetAnimation() : nullptr;
    const Orvan_AnimationController_Animation* pxController =
        pxModel != nullptr ? pxModel->GetControllerAnimationFromHash(m_uAnimationID) : nullptr;
    // With no client actor, model or matching controller, rbFinished is left untouched, so a
    // caller must test the returned value before reading it.
    if (pxController == nullptr)
        return false;
    rbFinished = pxController->IsFinished();
    return true;
}
