/*
 * Sets up a flying client NPC with four damage moves, two heavy and recovering and two medium, and
 * makes its instances from an update message through CreateFromUpdate.
 */
#include "game/npc/Dosk_ClientActor_Bevvy.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/npc/Dosk_NPC_Moves.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Bevvy::Dosk_ClientActor_Bevvy()
{
    SetClassification(CLASSIFICATION);
    if (m_pxMovementSystem == nullptr)
        return;
    Dosk_Move* pxHeavy = new Dosk_NPC_Move_HoverDamageHeavy(m_pxMovementSystem);
    Dosk_Move* pxRecover = new Dosk_NPC_Move_HoverDamageRecover(m_pxMovementSystem);
    new Dosk_NPC_Move_FlyDamageMedium(m_pxMovementSystem);
    new Dosk_NPC_Move_HoverDamageMedium(m_pxMovementSystem);
    // The heavy hit leads on to the recover move, so both must exist before this call links them.
    pxHeavy->SetNextMoves({pxRecover});
}

Dosk_ClientActor_Bevvy* Dosk_ClientActor_Bevvy::Create(const Orvan_Message* pxMessage)
{
    return CreateFromUpdate<Dosk_ClientActor_Bevvy>(pxMessage);
}
