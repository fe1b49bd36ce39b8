/*
 * Builds the graph of moves for an actor driven by AI requests: punches, flinches, knockdown,
 * jump, fling and ladders. Moves are constructed against the movement system first, then joined
 * with SetNextMoves, so a heavy flinch can lead through landing and dazed to getting up. The first
 * punch alone is registered here as an initial move.
 */
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_DeathVolume_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Melee_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/npc/Dosk_NPC_Ladder_Moves.h"
#include "game/npc/Dosk_NPC_Moves.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_SetupFlinchAndKnockdownMoves(Dosk_Movement_System* S)
{
    // Light and medium flinches need no local pointer, as nothing is chained to them;
    // SetFlinchSounds later finds them in the system by hash.
    new Dosk_Move_LightFlinch(S);
    new Dosk_Move_MediumFlinch(S);
    Dosk_Move* pxHeavy = new Dosk_Move_HeavyFlinch(S);
    Dosk_Move* pxKnockdownLand = new Dosk_Move_KnockdownLand(S);
    Dosk_Move* pxDazed = new Dosk_Move_KnockdownDazed(S);
    Dosk_Move* pxGetUp = new Dosk_Move_KnockdownGetUp(S);
    new Dosk_Move_DeathVolume(S);
    pxHeavy->SetNextMoves({pxKnockdownLand});
    pxKnockdownLand->SetNextMoves({pxDazed});
    pxDazed->SetNextMoves({pxGetUp});
}

void Dosk_ClientEntity_Actor::SetupBuddyMoves()
{
    // A failed allocation leaves the pointer null, and the actor then has no moves.
    if (m_pxMovementSystem == nullptr)
        m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    Dosk_Movement_System* S = m_pxMovementSystem;
    if (S == nullptr)
        return;
    // The punches follow the AI's requests rather than a controller.
    Dosk_Move_Punch* pxPunch = new Dosk_Move_Punch(S);
    Dosk_Move_Punch_Combo_2* pxCombo2 = new Dosk_Move_Punch_Combo_2(S);
    Dosk_Move_Punch_Combo_3* pxCombo3 = new Dosk_Move_Punch_Combo_3(S);
    pxPunch->m_bAIControlled = pxCombo2->m_bAIControlled = pxCombo3->m_bAIControlled = true;
    Dosk_SetupFlinchAndKnockdownMoves(S);
    Dosk_Move* pxJump = new Dosk_NPC_Move_Jump(S);
    Dosk_Move* pxLand = new Dosk_NPC_Move_Land(S);
    Dosk_Move* pxFlung = new Dosk_Move_Flung(S);
    Dosk_SetupNPCLadderMoves(S);
    pxPunch->SetNextMoves({pxCombo2});
    pxCombo2->SetNextMoves({pxCombo3});
    // Jump and fling share one landing move.
    pxJump->SetNextMoves({pxLand});
    pxFlung->SetNextMoves({pxLand});
    // Everything else starts by message.
    S->AddInitialMove(pxPunch);
}
