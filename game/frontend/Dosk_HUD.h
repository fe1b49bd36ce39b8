#pragma once
// The HUD's life in a level: open between level start and level end, the
// mini-games' own HUD pages, their score, gas and hot-seat mirrors for the
// pages, and the menus' per-frame update.
#include "engine/core/Orvan_Types.h"

class Dosk_HUD
{
public:
    // Mini-game HUD pages and the gas bars of game type 5, by name hash.
    enum : u32
    {
        PAGE_SUPERFOOD = 0xCA07710B,
        PAGE_SUPERFOOD_WIDE = 0x57FD6290,
        PAGE_PIMM_WINGS = 0x7241A7F7,
        PAGE_PIMM_WINGS_WIDE = 0x267AB424,
        GAS_BAR_PLAYER_1 = 0x3633ECFC,
        GAS_BAR_PLAYER_1_WIDE = 0xE1F64001,
        GAS_BAR_PLAYER_2 = 0x2704F45B,
        GAS_BAR_PLAYER_2_WIDE = 0xD2C74760,
    };

    static void Initialise();
    static void Shutdown();
    // Both do nothing when the HUD already is in that state.
    static void StartHUD();
    static void StopHUD();
    static void StartStopVelaMomentHUD(bool bStart);
    static void Update();
    static void Render();
    // Posts to a player's gas bar in game type 5 when the value changed.
    static void SetPlayerGas(int iGas, int iPlayer);
    // The page of the game type (widescreen or not); 0 for none.
    static u32 GetVelaMomentPageID();

    static bool m_bHUDOpened;
    static int s_aiScore[2];
    static int s_aiGas[2];
    static int s_iActivePlayerScore;
    static int s_iHotSeatPlayer;
    static bool s_bIsHotSeatGame;
    static bool s_bIsQuickDraw;
    static bool s_bIsVelaMoment;
};
