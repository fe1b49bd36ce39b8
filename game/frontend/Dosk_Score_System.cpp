/*
 * Keeps the scores and gas of two players and animates the points they win or lose. Points arrive
 * through ProcessMessage or AddScoreToActivePlayer and end in AddScore, which changes the total
 * and, on the server, fires triggers when the leader or the score band changes. In game type 5 it
 * also starts a number that Render moves across the screen. Initialise looks up the characters the
 * numbers fly from, so they must exist before it runs. The id 999 stands for nobody throughout.
 */
#include "game/frontend/Dosk_Score_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <cmath>
#include <cstdint>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_Score Dosk_Score_System::s_axScore[2];
i32 Dosk_Score_System::s_iCurrentHotSeatPlayer = 0;
bool Dosk_Score_System::s_bIsQuickDraw = false;
// A lead has to exceed these to count: with 200 and 500, a lead of 200 is band 0, 201 is band 1
// and 501 is band 2.
i32 Dosk_Score_System::s_iScoreBand1 = 200;
i32 Dosk_Score_System::s_iScoreBand2 = 500;
Dosk_Score_System::Score_Cache_Data Dosk_Score_System::s_axScoreCache[CACHE_ENTRIES] = {};
// Index 0 belongs to LOCAL_PLAYER_1, index 1 to the other player. While an entry is 999 the
// numbers start from a fixed screen place.
u32 Dosk_Score_System::s_auSourceGUID[2] = {999, 999};

namespace
{
// Screen places (0 to 1) of the flying numbers.
constexpr f32 END_X = 0.3f, END_Y = 0.14f;
// Given for the first player; ShowNumber mirrors x for the second, so 0.35 becomes 0.65 and the
// end at 0.3 becomes 0.7.
constexpr f32 START_X = 0.35f, START_Y = 0.55f;
constexpr f32 QUICK_DRAW_X = 0.5f, QUICK_DRAW_Y[2] = {0.28f, 0.85f};
constexpr u32 PRINT_FLAGS = 0x3045;

bool IsType(u32 uLow, u32 uHigh) { return Dosk_Settings::s_eGameType >= uLow && Dosk_Settings::s_eGameType <= uHigh; }
bool IsHotSeat() { return IsType(7, 8); }

// The first character a local player controls.
Dosk_ServerEntity_Player* ActiveCharacter()
{
    Dosk_ServerEntity_Player* pxFound = nullptr;
    Dosk_ServerEntity_Player::s_xList.ForEach([&pxFound](Dosk_ServerEntity_Player* p) {
        // ForEach goes on after a match, so the test on pxFound is what keeps the first one.
        if (!pxFound && !p->IsDestroyed() && p->GetControllingPlayer() != 999)
            pxFound = p;
    });
    return pxFound;
}
} // namespace

void Dosk_Score_System::AddConsoleVars()
{
    const auto R = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;
    Orvan_CommandConsole::AddVar(u"VelaMoments.SuperFood.ScoreBand1", &s_iScoreBand1, 0, 1000000, R, 0);
    Orvan_CommandConsole::AddVar(u"VelaMoments.SuperFood.ScoreBand2", &s_iScoreBand2, 0, 1000000, R, 0);
}

void Dosk_Score_System::Initialise()
{
    for (Score_Cache_Data& e : s_axScoreCache)
        e = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, NUMBER_SPEED, 0, 0};
    for (Dosk_Score& s : s_axScore)
        s = Dosk_Score();
    s_iCurrentHotSeatPlayer = 0;
    s_auSourceGUID[0] = s_auSourceGUID[1] = 999;
    s_bIsQuickDraw = false;
    if (Dosk_Settings::s_eGameType != 5)
        return;
    const char* pszLevel = Dosk_Settings::s_acLevelName;
    const char* pcDot = std::strchr(pszLevel, '.');
    // Quick draw is told by a 'd' or 'D' right before the first dot of the level name, as in
    // "arena_d.lvl". Refusing an empty name or a leading dot keeps pcDot[-1] inside the string.
    s_bIsQuickDraw = pszLevel[0] && pszLevel[0] != '.' && pcDot && (pcDot[-1] == 'd' || pcDot[-1] == 'D');
    // The characters the numbers fly from, by their blueprints; the last
    // found wins.
    Dosk_ServerActor_NPC::s_xList.ForEach([](Dosk_ServerActor_NPC* pxNPC) {
        if (pxNPC->IsDestroyed())
            return;
        const u32 uBlueprint = pxNPC->GetBlueprintHash();
        if (uBlueprint == SOURCE_BLUEPRINT_PLAYER_1)
            s_auSourceGUID[0] = pxNPC->GetGUID();
        for (u32 uHash : SOURCE_BLUEPRINTS_PLAYER_2)
            if (uBlueprint == uHash)
                s_auSourceGUID[1] = pxNPC->GetGUID();
    });
}

// Leaves the totals in s_axScore alone, so they can still be read until the next Initialise clears
// them.
void Dosk_Score_System::Shutdown()
{
    s_iCurrentHotSeatPlayer = 0;
    for (Score_Cache_Data& e : s_axScoreCache)
        e.ucActive = 0;
    s_auSourceGUID[0] = s_auSourceGUID[1] = 999;
}

void Dosk_Score_System::RequestRestart()
{
    Initialise();
    Dosk_Game_Core::ResetForceEnableControls();
}

// False means that another hot seat player still has a turn. With two players the first call moves
// the index from 0 to 1 and returns false; the second reaches 2, is set back to 1 and returns
// true. Stepping back keeps the index on a real player, since Receiver goes on using it.
bool Dosk_Score_System::RequestWinFail(bool)
{
    if (!IsType(5, 8))
        return true;
    if (!IsHotSeat())
    {
        s_iCurrentHotSeatPlayer = 0;
        return true;
    }
    ++s_iCurrentHotSeatPlayer;
    if (s_iCurrentHotSeatPlayer < static_cast<i32>(Dosk_Settings::s_uNumberOfLocalPlayers))
        return false;
    s_iCurrentHotSeatPlayer = static_cast<i32>(Dosk_Settings::s_uNumberOfLocalPlayers) - 1;
    return true;
}

Dosk_Score* Dosk_Score_System::FindScore(unsigned int uGUID, bool bCreate)
{
    for (Dosk_Score& s : s_axScore)
        if (s.uPlayerGUID == uGUID)
            return &s;
    if (!bCreate)
        return nullptr;
    // A new player takes over the first slot marked 999. When both slots belong to others the
    // result is null, even with bCreate, and AddScore then drops the points.
    for (Dosk_Score& s : s_axScore)
    {
        if (s.uPlayerGUID == 999)
        {
            s = Dosk_Score();
            s.uPlayerGUID = uGUID;
            return &s;
        }
    }
    return nullptr;
}

int Dosk_Score_System::GetScore(unsigned int uGUID)
{
    const Dosk_Score* pxScore = FindScore(uGUID, false);
    return pxScore ? pxScore->iScore : 0;
}

int Dosk_Score_System::Leader()
{
    // A single hot seat player has no rival, so nobody leads. Otherwise the result is 1 when
    // LOCAL_PLAYER_1 is ahead, -1 when behind and 0 for a tie, and AddScore relies on that range.
    if (!IsType(5, 8) || (IsHotSeat() && Dosk_Settings::s_uNumberOfLocalPlayers == 1))
        return 0;
    const int a = GetScore(LOCAL_PLAYER_1), b = GetScore(LOCAL_PLAYER_2);
    return a > b ? 1 : (a < b ? -1 : 0);
}

int Dosk_Score_System::GetScoreBand()
{
    if (Dosk_Settings::s_eGameType != 5)
        return 0;
    // Subtracted in 64 bits because the totals may sit at opposite ends of the int range. The
    // larger band is tested first, since a lead beyond it is beyond the smaller one too.
    const i64 d = static_cast<i64>(GetScore(LOCAL_PLAYER_1)) - GetScore(LOCAL_PLAYER_2);
    if (d > s_iScoreBand2)
        return 2;
    if (d > s_iScoreBand1)
        return 1;
    if (d < -static_cast<i64>(s_iScoreBand2))
        return -2;
    if (d < -static_cast<i64>(s_iScoreBand1))
        return -1;
    return 0;
}

void Dosk_Score_System::AddScore(int iPoints, unsigned int uGUID)
{
    // Both must be read before the total changes, as the triggers below depend on comparing before
    // with after.
    const int iLeader = Leader();
    const int iBand = GetScoreBand();
    Dosk_Score* pxScore = FindScore(uGUID, true);
    if (!pxScore)
        return;
    // Points from messages can be anything: the total holds at its range's ends.
    const i64 iTotal = static_cast<i64>(pxScore->iScore) + iPoints;
    pxScore->iScore = static_cast<int>(iTotal > INT32_MAX ? INT32_MAX : (iTotal < INT32_MIN ? INT32_MIN : iTotal));
    // Game type 5 is the one that lets a total go below zero.
    if (Dosk_Settings::s_eGameType != 5 && pxScore->iScore < 0)
        pxScore->iScore = 0;
    if (Dosk_Settings::s_bIsServer)
    {
        const int iNewLeader = Leader();
        // The offsets turn -1 to 1 and -2 to 2 into array indices from 0. Going from 150 to 550
        // against 0 leaves the leader alone but moves the band from 0 to 2, which fires
        // BAND_TRIGGERS[4] once and nothing for band 1.
        if (iNewLeader != iLeader)
            Dosk_ServerEntity_InteractionTrigger::Trigger(LEAD_TRIGGERS[iNewLeader + 1]);
        const int iNewBand = GetScoreBand();
        if (iNewBand != iBand)
            Dosk_ServerEntity_InteractionTrigger::Trigger(BAND_TRIGGERS[iNewBand + 2]);
    }
    if (Dosk_Settings::s_eGameType == 5)
        ShowNumber(iPoints, uGUID);
}

void Dosk_Score_System::ShowNumber(int iPoints, unsigned int uGUID)
{
    Score_Cache_Data* pxEntry = nullptr;
    for (Score_Cache_Data& e : s_axScoreCache)
        if (!e.ucActive && !pxEntry)
            pxEntry = &e;
    // With every entry in flight, the one furthest along is reused, so the number cut short is the
    // one closest to its end.
    if (!pxEntry)
    {
        pxEntry = &s_axScoreCache[0];
        for (Score_Cache_Data& e : s_axScoreCache)
            if (e.fProgress > pxEntry->fProgress)
                pxEntry = &e;
    }
    // Any id but LOCAL_PLAYER_1 counts as the second player.
    const bool bSecond = uGUID != LOCAL_PLAYER_1;
    Score_Cache_Data& e = *pxEntry;
    e.ucActive = 1;
    e.fProgress = 0.0f;
    e.iPoints = iPoints;
    e.fSpeed = NUMBER_SPEED;
    e.fEndX = bSecond ? 1.0f - END_X : END_X;
    e.fEndY = END_Y;
    e.fStartX = bSecond ? 1.0f - START_X : START_X;
    e.fStartY = START_Y;
    e.ucSecondPlayer = bSecond ? 1 : 0;
    if (s_bIsQuickDraw)
    {
        e.fStartX = QUICK_DRAW_X;
        e.fStartY = QUICK_DRAW_Y[bSecond ? 1 : 0];
    }
    // From the character on screen when there is one: above its feet and,
    // unless in quick draw, a step ahead of it.
    const u32 uSource = s_auSourceGUID[bSecond ? 1 : 0];
    const Dosk_ServerActor_NPC* pxSource = uSource != 999 ? Dosk_ServerActor_NPC::s_xList.FindLive(uSource) : nullptr;
    // The fixed start place set above stays in force here, and also when the projection below
    // gives no finite position.
    if (!pxSource || Orvan_Camera::s_pxCurrentCamera == nullptr)
        return;
    Orvan_Vector_3 xAt = pxSource->GetPosition();
    xAt.y -= 1.1f;
    if (!s_bIsQuickDraw)
    {
        const Orvan_Matrix_3x3& R = pxSource->GetOrientation();
        xAt = xAt + Orvan_Vector_3(R[2], R[5], R[8]);
    }
    Orvan_Camera::ProjectWorldCoordsToScreenSpace(xAt, false);
    if (std::isfinite(xAt.x) && std::isfinite(xAt.y))
    {
        e.fStartX = xAt.x;
        e.fStartY = xAt.y;
    }
}

unsigned int Dosk_Score_System::Receiver(unsigned int uGUID)
{
    // In hot seat the players take turns, so the points go to whoever's turn it is and the
    // controlling player's id is ignored.
    return IsHotSeat() ? LOCAL_PLAYER_1 + static_cast<u32>(s_iCurrentHotSeatPlayer) : uGUID;
}

void Dosk_Score_System::AddScoreToActivePlayer(int iPoints)
{
    if (const Dosk_ServerEntity_Player* pxCharacter = ActiveCharacter())
        AddScore(iPoints, Receiver(pxCharacter->GetControllingPlayer()));
}

int Dosk_Score_System::GetScoreForActivePlayer()
{
    const Dosk_ServerEntity_Player* pxCharacter = ActiveCharacter();
    return pxCharacter ? GetScore(Receiver(pxCharacter->GetControllingPlayer())) : 0;
}

int Dosk_Score_System::GetGas(unsigned int uGUID)
{
    // In game type 5 gas lives in console variables and not in the score slots, so the changes
    // ProcessMessage makes to iGas don't show here.
    if (Dosk_Settings::s_eGameType == 5)
        return Orvan_CommandConsole_VarRepository::GetIntValue(uGUID == LOCAL_PLAYER_1 ? GAS_VAR_PLAYER_1
                                                                                        : GAS_VAR_PLAYER_2);
    const Dosk_Score* pxScore = FindScore(uGUID, false);
    return pxScore ? pxScore->iGas : 50;
}

void Dosk_Score_System::ProcessMessage(const u8* pucPayload, u32 uSize)
{
    // The payload is three big-endian words: points, change of gas, flags. Anything shorter is
    // ignored, anything longer is read up to there.
    if (!pucPayload || uSize < 12)
        return;
    const i32 iPoints = static_cast<i32>(Orvan_BE_ReadU32(pucPayload));
    const i32 iGasChange = static_cast<i32>(Orvan_BE_ReadU32(pucPayload + 4));
    const u32 uFlags = Orvan_BE_ReadU32(pucPayload + 8);
    // The top bit of the flags picks the player: 0 gives LOCAL_PLAYER_1, 1 the id after it. Hot
    // seat ignores the bit.
    const u32 uReceiver = IsHotSeat() ? LOCAL_PLAYER_1 + static_cast<u32>(s_iCurrentHotSeatPlayer)
                                      : LOCAL_PLAYER_1 + (uFlags >> 31);
    if (Dosk_Score* pxScore = FindScore(uReceiver, true))
    {
        // Added in 64 bits so that an extreme change can't wrap before it is limited to 0 to 100;
        // 90 plus 30 ends at 100.
        const i64 iGas = static_cast<i64>(pxScore->iGas) + iGasChange;
        pxScore->iGas = static_cast<i32>(iGas < 0 ? 0 : (iGas > 100 ? 100 : iGas));
    }
    AddScore(iPoints, uReceiver);
}

void Dosk_Score_System::Render()
{
    if (Dosk_Settings::s_eGameType != 5)
        return;
    Orvan_Font_System::SetFont(0);
    for (Score_Cache_Data& e : s_axScoreCache)
    {
        if (!e.ucActive)
            continue;
        // Progress advances here, so numbers move only while Render is called. Past 1 the entry is
        // freed for ShowNumber.
        e.fProgress += Orvan_Timers::GetGameTimeSlice() * e.fSpeed;
        if (e.fProgress > 1.0f)
        {
            e.ucActive = 0;
            continue;
        }
        // Squaring makes the number start slowly and speed up: halfway through its time it has
        // covered a quarter of the way, from y 0.55 towards 0.14 that is 0.4475.
        const f32 u = e.fProgress * e.fProgress;
        const f32 x = e.fStartX * (1.0f - u) + e.fEndX * u;
        const f32 y = e.fStartY * (1.0f - u) + e.fEndY * u;
        // Grows from nothing to full size over the first half of the flight, so progress 0.25
        // gives scale 0.5.
        const f32 fScale = e.fProgress < 0.5f ? e.fProgress / 0.5f : 1.0f;
        // Zero points take the same colour as a loss.
        Orvan_Font_System::Print(x, y, fScale, e.iPoints > 0 ? 0xFF00FF00u : 0xFFFF0000u, PRINT_FLAGS, u"%d", e.iPoints);
    }
}
