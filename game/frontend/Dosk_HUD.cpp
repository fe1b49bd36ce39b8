/*
 * Opens, draws and closes the HUD page that two of the game types have, and copies scores, gas and
 * hot-seat state from the score system into statics that double as console variables. Initialise
 * resets the mirrors and registers them, StartHUD and StopHUD bracket the page's life, and Update
 * and Render run in between. The page is looked up afresh from the settings at each step, so the
 * game type and the widescreen flag have to stay the same from StartHUD to StopHUD.
 */
#include "game/frontend/Dosk_HUD.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Score_System.h"

#include <climits>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_HUD::m_bHUDOpened = false;
int Dosk_HUD::s_aiScore[2] = {};
int Dosk_HUD::s_aiGas[2] = {};
int Dosk_HUD::s_iActivePlayerScore = 0;
int Dosk_HUD::s_iHotSeatPlayer = 0;
bool Dosk_HUD::s_bIsHotSeatGame = false;
bool Dosk_HUD::s_bIsQuickDraw = false;
bool Dosk_HUD::s_bIsVelaMoment = false;

namespace
{
constexpr u32 GAME_TYPE_GAS = 5;
constexpr u32 GAME_TYPE_WINGS = 7;
constexpr u32 GAME_TYPE_HOT_SEAT_FIRST = 7;
constexpr u32 GAME_TYPE_HOT_SEAT_LAST = 8;
constexpr u32 LOCAL_PLAYER_GUIDS[2] = {1000, 1001};

// Has to cover the same game types as GetVelaMomentPageID: once that ID is non-zero, this result
// goes to the loader without a null test.
const char* VelaMomentPageFile()
{
    switch (Dosk_Settings::s_eGameType)
    {
    case GAME_TYPE_GAS: return "GUIMenu\\Superfood_HUD.guiBE";
    case GAME_TYPE_WINGS: return "GUIMenu\\PimmWings_HUD.guiBE";
    default: return nullptr;
    }
}
} // namespace

u32 Dosk_HUD::GetVelaMomentPageID()
{
    const bool bWide = Orvan_Camera::s_bIsWidescreen;
    switch (Dosk_Settings::s_eGameType)
    {
    case GAME_TYPE_GAS: return bWide ? PAGE_SUPERFOOD_WIDE : PAGE_SUPERFOOD;
    case GAME_TYPE_WINGS: return bWide ? PAGE_PIMM_WINGS_WIDE : PAGE_PIMM_WINGS;
    default: return 0;
    }
}

void Dosk_HUD::Initialise()
{
    m_bHUDOpened = false;
    s_iActivePlayerScore = 0;
    s_aiScore[0] = s_aiScore[1] = 0;
    s_aiGas[0] = s_aiGas[1] = 0;
    s_bIsHotSeatGame = false;
    Dosk_Menus::Initialise();
    constexpr auto K = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;
    Orvan_CommandConsole::AddVar(u"HUD.Score.Player1", &s_aiScore[0], INT_MIN, INT_MAX, K, 0);
    Orvan_CommandConsole::AddVar(u"HUD.Score.Player2", &s_aiScore[1], INT_MIN, INT_MAX, K, 0);
    Orvan_CommandConsole::AddVar(u"HUD.Score.ActivePlayer", &s_iActivePlayerScore, INT_MIN, INT_MAX, K, 0);
    Orvan_CommandConsole::AddVar(u"HUD.HotSeatPlayer", &s_iHotSeatPlayer, INT_MIN, INT_MAX, K, 0);
    Orvan_CommandConsole::AddVar(u"HUD.IsHotSeatGame", &s_bIsHotSeatGame, K, 0);
    Orvan_CommandConsole::AddVar(u"HUD.IsQuickDraw", &s_bIsQuickDraw, K, 0);
    Orvan_CommandConsole::AddVar(u"HUD.IsVelaMoment", &s_bIsVelaMoment, K, 0);
}

void Dosk_HUD::Shutdown() { Dosk_Menus::Shutdown(); }

void Dosk_HUD::StartHUD()
{
    if (m_bHUDOpened)
        return;
    StartStopVelaMomentHUD(true);
    // Set even when the game type has no page, so StartHUD and StopHUD stay paired in every game
    // type.
    m_bHUDOpened = true;
}

void Dosk_HUD::StopHUD()
{
    if (!m_bHUDOpened)
        return;
    StartStopVelaMomentHUD(false);
    m_bHUDOpened = false;
}

void Dosk_HUD::StartStopVelaMomentHUD(bool bStart)
{
    const u32 uPage = GetVelaMomentPageID();
    if (!uPage)
        return;
    if (bStart)
    {
        // A page that already exists is not loaded again, but its data is initialised either way.
        if (!Orvan_GUIMenu_System::DoesMenuPageExist(uPage))
            Orvan_ChunkLoading_System::LoadOrvanFile(VelaMomentPageFile());
        Orvan_GUIMenu_System::InitMenuPageData(uPage, false);
    }
    else
    {
        Orvan_GUIMenu_System::DeInitMenuPageData(uPage);
        Orvan_GUIMenu_System::DestroyMenuPage(uPage, false);
    }
}

void Dosk_HUD::Update()
{
    Dosk_Menus::Update();
    s_bIsQuickDraw = Dosk_Score_System::s_bIsQuickDraw;
    s_bIsVelaMoment = Dosk_Settings::IsVelaMoment();
    // Outside a mini-game only the two flags above are refreshed; scores, gas and hot-seat state
    // keep their last values.
    if (!s_bIsVelaMoment)
        return;
    for (int i = 0; i < 2; ++i)
    {
        const int iScore = Dosk_Score_System::GetScore(LOCAL_PLAYER_GUIDS[i]);
        if (s_aiScore[i] != iScore)
            s_aiScore[i] = iScore;
        SetPlayerGas(Dosk_Score_System::GetGas(LOCAL_PLAYER_GUIDS[i]), i);
    }
    s_iActivePlayerScore = Dosk_Score_System::GetScoreForActivePlayer();
    s_iHotSeatPlayer = Dosk_Score_System::s_iCurrentHotSeatPlayer;
    const u32 uType = Dosk_Settings::s_eGameType;
    // Type 7 with two local players counts as hot seat; type 7 with one player, or type 5 with
    // two, does not.
    s_bIsHotSeatGame = uType >= GAME_TYPE_HOT_SEAT_FIRST && uType <= GAME_TYPE_HOT_SEAT_LAST &&
                       Dosk_Settings::s_uNumberOfLocalPlayers > 1;
}

void Dosk_HUD::SetPlayerGas(int iGas, int iPlayer)
{
    // The cached value limits posts to real changes. After Initialise the cache holds 0, so a
    // first gas of 0 posts nothing.
    if (Dosk_Settings::s_eGameType != GAME_TYPE_GAS || iPlayer < 0 || iPlayer > 1 || s_aiGas[iPlayer] == iGas)
        return;
    s_aiGas[iPlayer] = iGas;
    const bool bWide = Orvan_Camera::s_bIsWidescreen;
    const u32 uBar = iPlayer == 0 ? (bWide ? GAS_BAR_PLAYER_1_WIDE : GAS_BAR_PLAYER_1)
                                  : (bWide ? GAS_BAR_PLAYER_2_WIDE : GAS_BAR_PLAYER_2);
    // A gas of 45 gives 0.45 and 130 is held to 1. The cache keeps the raw number, so going from
    // 130 to 140 posts a full bar again.
    f32 fFraction = static_cast<f32>(iGas) / 100.0f;
    fFraction = fFraction < 0.0f ? 0.0f : (fFraction > 1.0f ? 1.0f : fFraction);
    Dosk_HUD_System::PostProgressPercent(uBar, fFraction);
}

void Dosk_HUD::Render()
{
    if (!Dosk_Settings::IsVelaMoment() || Dosk_Game_Core::IsPaused())
        return;
    Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_System::GetMenuPageByID(GetVelaMomentPageID());
    if (!pxPage)
        return;
    // Camera 0 is selected before its settings are applied, and it stays selected afterwards.
    if (Orvan_Camera::GetCameraIndex() != 0)
        Orvan_Camera::SetCameraIndex(0);
    Orvan_Render::ApplyCameraSettings();
    // The page advances here rather than in Update, so the early return for a paused game also
    // holds the page still.
    pxPage->Update(Orvan_Timers::s_fFrameTime);
    pxPage->Render(0);
    Orvan_GUIMenu_Draw::FlushDisplay();
}
