/*
 * Builds Quillon's client object from an update message and gives it fall moves beside those of
 * the common NPC.
 */
#include "game/npc/Dosk_ClientActor_Quillon.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Quillon::Dosk_ClientActor_Quillon()
{
    SetClassification(CLASSIFICATION);
    // Without a movement system the NPC keeps its class id but gets no fall moves.
    if (m_pxMovementSystem == nullptr)
        return;
    Dosk_Move* pxLand = new Dosk_Move_Land(m_pxMovementSystem);
    Dosk_Move* pxSmallFall = new Dosk_Move_SmallFall(m_pxMovementSystem);
    Dosk_Move* pxFalling = new Dosk_Move_Falling(m_pxMovementSystem);
    // The newest initial move is tried first: the fall before the NPC's own.
    m_pxMovementSystem->AddInitialMove(pxSmallFall);
    // A small fall can land or become a full fall, which can only land.
    pxSmallFall->SetNextMoves({pxLand, pxFalling});
    pxFalling->SetNextMoves({pxLand});
}

Dosk_ClientActor_Quillon* Dosk_ClientActor_Quillon::Create(const Orvan_Message* pxMessage)
{
    return CreateFromUpdate<Dosk_ClientActor_Quillon>(pxMessage);
}
