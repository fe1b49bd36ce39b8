#pragma once
// The scores of the mini-games (game types 5 to 8): one record per local
// player with a score and a gas meter, the hot-seat turn of types 7 and 8,
// the lead and score-band changes of type 5 (which fire the level's
// interaction triggers) and, in type 5, score numbers that fly to the
// player's score display.
#include "engine/core/Orvan_Types.h"

struct Dosk_Score
{
    u32 uPlayerGUID = 999; // 999: free
    i32 iScore = 0;
    i32 iGas = 50;
};

class Dosk_Score_System
{
public:
    static constexpr u32 LOCAL_PLAYER_1 = 1000;
    static constexpr u32 LOCAL_PLAYER_2 = 1001;
    static constexpr u32 CACHE_ENTRIES = 10;
    static constexpr f32 NUMBER_SPEED = 4.0f / 3.0f;
    // Interaction codes of the lead (-1, 0, 1) and of the bands (2 to -2).
    static constexpr u32 LEAD_TRIGGERS[3] = {77, 78, 76};
    static constexpr u32 BAND_TRIGGERS[5] = {91, 89, 87, 88, 90};
    static constexpr u32 GAS_VAR_PLAYER_1 = 0x1D82F661;
    static constexpr u32 GAS_VAR_PLAYER_2 = 0x1D910DE2;
    // Blueprints of the characters the players' numbers fly from.
    static constexpr u32 SOURCE_BLUEPRINT_PLAYER_1 = 0x65ECCE87;
    static constexpr u32 SOURCE_BLUEPRINTS_PLAYER_2[3] = {0x4CAD0C1B, 0x65884B02, 0x6AB0FD73};

    // The two band variables.
    static void AddConsoleVars();
    // At level start and on restart: records free, first player's turn,
    // quick draw from the level name in type 5.
    static void Initialise();
    static void Shutdown();
    static void RequestRestart();
    // Whether the level may end now: in types 7 and 8 the next local player
    // plays it first.
    static bool RequestWinFail(bool bWin);
    // Null when missing and not made, or when both records are taken.
    static Dosk_Score* FindScore(unsigned int uGUID, bool bCreate);
    static void AddScore(int iPoints, unsigned int uGUID);
    static int GetScore(unsigned int uGUID);
    // -2 to 2 in type 5: how far player 1 leads, by the bands.
    static int GetScoreBand();
    static void AddScoreToActivePlayer(int iPoints);
    static int GetScoreForActivePlayer();
    static int GetGas(unsigned int uGUID);
    // Message 0x8027: i32 points, i32 gas change, u32 flags (bit 31 the
    // second local player). A payload shorter than that is ignored.
    static void ProcessMessage(const u8* pucPayload, u32 uSize);
    // Moves and prints the flying numbers (type 5).
    static void Render();

    struct Score_Cache_Data
    {
        f32 fStartX, fStartY, fEndX, fEndY;
        f32 fProgress;
        i32 iPoints;
        f32 fSpeed;
        u8 ucActive;
        u8 ucSecondPlayer;
    };

    static Dosk_Score s_axScore[2];
    static i32 s_iCurrentHotSeatPlayer;
    static bool s_bIsQuickDraw;
    static i32 s_iScoreBand1;
    static i32 s_iScoreBand2;
    static Score_Cache_Data s_axScoreCache[CACHE_ENTRIES];
    // The characters numbers fly from, per player (999: none).
    static u32 s_auSourceGUID[2];

private:
    static int Leader();
    static unsigned int Receiver(unsigned int uGUID);
    static void ShowNumber(int iPoints, unsigned int uGUID);
};
