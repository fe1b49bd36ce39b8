/*
 * Builds the reaction moves for one movement system and sets which moves may follow them. The
 * moves made here are linked by pointer, while moves made elsewhere are looked up by hash, so
 * those must already be in the graph when this runs.
 */
#include "game/actors/Dosk_Reaction_Graph.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_DeathVolume_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Use_Moves.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_AddPlayerReactionMoves(Dosk_Movement_System& S)
{
    // None of them is an initial move: each starts by message or follows
    // another in the knockdown chain. Moves not built yet are skipped.
    const auto M = [&S](u32 uHash) { return S.GetMove(uHash); };
    const u32 LADDER_ENTER_JUMP = 0xCAE812BC, POLE_ENTER_BOTTOM = 0xD12205E3, LEDGE_ENTER_JUMP = 0x2E920065;
    Dosk_Move* pxFlung = new Dosk_Move_Flung(&S);
    Dosk_Move* pxLight = new Dosk_Move_LightFlinch(&S);
    Dosk_Move* pxMedium = new Dosk_Move_MediumFlinch(&S);
    Dosk_Move* pxHeavy = new Dosk_Move_HeavyFlinch(&S);
    Dosk_Move* pxLand = new Dosk_Move_KnockdownLand(&S);
    Dosk_Move* pxDazed = new Dosk_Move_KnockdownDazed(&S);
    Dosk_Move* pxGetUp = new Dosk_Move_KnockdownGetUp(&S);
    new Dosk_Move_DeathVolume(&S);
    new Dosk_Move_Use(&S);
    new Dosk_Move_ReviveBuddy(&S);
    // The lookups happen now, not when the flinch ends, so a move added to the graph later is not
    // picked up here.
    pxLight->SetNextMoves({M(Dosk_Move_Falling::HASH), M(Dosk_Move_InAirJump::HASH)});
    pxMedium->SetNextMoves({M(Dosk_Move_Falling::HASH), M(Dosk_Move_InAirJump::HASH)});
    // The knockdown chain has one way through: heavy flinch, land, dazed, get up. The last gets no
    // follower here.
    pxHeavy->SetNextMoves({pxLand});
    pxLand->SetNextMoves({pxDazed});
    pxDazed->SetNextMoves({pxGetUp});
    pxFlung->SetNextMoves({M(Dosk_Move_Land::HASH), M(LADDER_ENTER_JUMP), M(POLE_ENTER_BOTTOM), M(LEDGE_ENTER_JUMP),
                           M(Dosk_Move_Falling::HASH)});
}
