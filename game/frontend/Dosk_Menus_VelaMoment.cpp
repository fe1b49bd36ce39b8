// The mini-game menus: the front end's five pages that choose a mini-game
// and its players, the question asked when a level's transition leads to
// one (which also unlocks the mini-games of the episode), and the game-over
// and next-player pages.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"
#include "engine/input/Orvan_Input.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Episode_Descriptions.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"
#include "game/frontend/Dosk_PlayerProfile.h"

#include <cstdio>
#include <cstring>

// Console commands move the player through numbered menus, and the menu number, the cursor, the
// chosen level and the quick-draw flag carry the choice from one to the next. Opening a menu first
// stores what the old one had chosen, then places the new cursor from the stored choices.
// UpdateVelaMomentSelect checks the highlighted entry against the levels unlocked in profile 0 and
// notes a confirmed choice, and closing menu 4 with that note set starts the level.
// StartVelaMomentDialog sets those unlock bits, by the episode just played.
i32 Dosk_Menus::s_eVelaMomentMenu = -1;
i32 Dosk_Menus::s_iVelaMomentSelection = 1;
i32 Dosk_Menus::s_eVelaMomentLevel = -1;
bool Dosk_Menus::s_bVelaMomentQuickDraw = true;

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

constexpr i32 NO_MENU = -1;
// Indices into LEVEL_NAMES: 0 to 2 are hot seat, 3 to 6 quick draw and 7 to 10 side by side, so a
// place's two levels lie four apart.
constexpr i32 FIRST_QUICK_DRAW = 3;
constexpr i32 FIRST_SIDE_BY_SIDE = 7;
constexpr u32 GAME_TYPE_SHOOT_OUT = 5;
constexpr u32 GAME_TYPE_HOT_SEAT = 7;

// The fourth character of each name is its game type's: 'b' hot seat, 's'
// shoot-out; the quick-draw names end in 'd'.
constexpr const char* LEVEL_NAMES[M::NUM_VELA_MOMENT_LEVELS] = {
    "wm_bo1",           "wm_bo2",           "wm_bo3",           "wm_sf_mill_qd",
    "wm_sf_yard_qd",    "wm_sf_roof_qd",    "wm_sf_pier_qd",    "wm_sf_mill_sbs",
    "wm_sf_yard_sbs",   "wm_sf_roof_sbs",   "wm_sf_pier_sbs"};

// The mini-games each episode's question unlocks, by episode index.
struct Unlock
{
    unsigned int uEpisode;
    u32 uLevels;
};
// Each mask holds level indices as bits: episode 0 gives levels 3 and 7, one place in both
// shoot-out styles, while 0x7 for episode 12 gives the three hot-seat levels. Episodes 7 and 8
// share a mask, so either one is enough.
constexpr Unlock UNLOCKS[] = {{0, 1u << 3 | 1u << 7},  {2, 1u << 4 | 1u << 8},  {7, 1u << 5 | 1u << 9},
                              {8, 1u << 5 | 1u << 9},  {12, 0x7u},               {15, 1u << 6 | 1u << 10}};

bool Active(u32 uPage) { return GUISys::IsMenuPageHashActive(uPage); }

bool Help(bool bHelp, const char* pszText) { return M::PrintHelp(bHelp, nullptr, pszText); }

i32 ShootOutBase() { return M::s_bVelaMomentQuickDraw ? FIRST_QUICK_DRAW : FIRST_SIDE_BY_SIDE; }

// The levels the highlighted entry of the shown menu leads to, as bits.
u32 HighlightedLevels()
{
    const i32 iSelection = M::s_iVelaMomentSelection;
    const auto Single = [](i32 iLevel) {
        return iLevel >= 0 && iLevel < static_cast<i32>(M::NUM_VELA_MOMENT_LEVELS) ? 1u << iLevel : 0u;
    };
    switch (M::s_eVelaMomentMenu)
    {
    // 0x7F8 is bits 3 to 10, the shoot-out levels, and 0x7 is bits 0 to 2, the hot-seat ones. Menu
    // 1 splits the first mask into 0x78, bits 3 to 6, and 0x780, bits 7 to 10.
    case 0: return iSelection == 1 ? 0x7F8u : (iSelection == 2 ? 0x7u : 0u);
    case 1: return iSelection == 1 ? 0x78u : (iSelection == 2 ? 0x780u : 0u);
    case 2: return Single(iSelection - 1);
    case 3: return Single(ShootOutBase() + iSelection - 1);
    default: return 0;
    }
}

// What was chosen in the menu being left.
void CommitChoice(i32 iMenu)
{
    // The cursor still holds the entry of the menu being left, so this must run before PlaceCursor
    // overwrites it. Menus 0 and 4, and no menu at all, store nothing; in menus 2 and 3 a cursor
    // outside the entries falls back to the first level.
    const i32 iSelection = M::s_iVelaMomentSelection;
    if (iMenu == 1)
        M::s_bVelaMomentQuickDraw = iSelection == 1;
    else if (iMenu == 2)
        M::s_eVelaMomentLevel = iSelection >= 1 && iSelection <= 3 ? iSelection - 1 : 0;
    else if (iMenu == 3)
        M::s_eVelaMomentLevel = ShootOutBase() + (iSelection >= 1 && iSelection <= 4 ? iSelection - 1 : 0);
}

// Where the cursor of the menu being entered starts.
void PlaceCursor(i32 iMenu, i32 iPrevious)
{
    const i32 iLevel = M::s_eVelaMomentLevel;
    switch (iMenu)
    {
    case 0:
        M::s_iVelaMomentSelection = 1;
        if (Dosk_Settings::IsVelaMoment())
            Dosk_Settings::s_eGameType = 0;
        // Coming from no menu starts afresh; coming back from a later one keeps the level, and
        // puts the cursor on entry 2 if it was a hot-seat one.
        if (iPrevious == NO_MENU)
        {
            M::s_eVelaMomentLevel = -1;
            M::s_bVelaMomentQuickDraw = true;
        }
        else if (iLevel >= 0 && iLevel <= 2)
            M::s_iVelaMomentSelection = 2;
        break;
    case 1: M::s_iVelaMomentSelection = M::s_bVelaMomentQuickDraw ? 1 : 2; break;
    case 2:
        M::s_iVelaMomentSelection = iLevel >= 0 && iLevel <= 2 ? iLevel + 1 : 1;
        Dosk_Settings::s_eGameType = GAME_TYPE_HOT_SEAT;
        break;
    case 3:
        // Both styles list the same places in the same order, so a level maps to its entry
        // whichever style is now chosen: level 4 gives 4 - 2 = 2 and level 8 gives 8 - 6 = 2.
        if (iLevel >= FIRST_QUICK_DRAW && iLevel < FIRST_SIDE_BY_SIDE)
            M::s_iVelaMomentSelection = iLevel - 2;
        else if (iLevel >= FIRST_SIDE_BY_SIDE && iLevel <= 10)
            M::s_iVelaMomentSelection = iLevel - 6;
        else
            M::s_iVelaMomentSelection = 1;
        Dosk_Settings::s_eGameType = GAME_TYPE_SHOOT_OUT;
        break;
    case 4: M::s_iVelaMomentSelection = 1; break;
    default: break;
    }
}

// Menus 1 and 2 show their own background in place of the front end's.
void SwapBackgrounds(i32 iMenu, i32 iPrevious)
{
    const auto MenuBackground = [](i32 i) -> u32 {
        return i == 1 ? M::PAGE_VELA_MOMENT_BACKGROUND_1 : (i == 2 ? M::PAGE_VELA_MOMENT_BACKGROUND_2 : 0u);
    };
    if (Active(M::PAGE_BACKGROUND))
    {
        const u32 uOwn = MenuBackground(iMenu);
        // A missing page leaves the front end's background up, so the screen is not left without
        // one.
        if (uOwn && GUISys::DoesMenuPageExist(uOwn))
        {
            GUISys::CloseMenuPage(M::PAGE_BACKGROUND);
            GUISys::OpenMenuPage(uOwn, false, false);
        }
        return;
    }
    const u32 uPrevious = MenuBackground(iPrevious);
    if (iMenu == 0 && uPrevious && Active(uPrevious))
    {
        GUISys::CloseMenuPage(uPrevious);
        GUISys::OpenMenuPage(M::PAGE_BACKGROUND, false, false);
    }
}

bool Cmd_OpenMenu(unsigned int uMenu, bool bNoArgument, bool bHelp)
{
    if (Help(bHelp || bNoArgument, "Initialised the vela moment select menu data and title."))
        return true;
    // Taken before the number is overwritten, because CommitChoice needs the menu being left. If a
    // close has already reset it to NO_MENU, nothing is committed, so the new menu has to open
    // before the old one closes.
    const i32 iPrevious = M::s_eVelaMomentMenu;
    const i32 iMenu = static_cast<i32>(uMenu); // 0 to 10, as registered
    M::s_eTitleType = 0;
    M::s_eVelaMomentMenu = iMenu;
    M::s_bEpisodeSelected = false;
    CommitChoice(iPrevious);
    PlaceCursor(iMenu, iPrevious);
    SwapBackgrounds(iMenu, iPrevious);
    return true;
}

bool Cmd_CloseMenu(unsigned int uMenu, bool bNoArgument, bool bHelp)
{
    if (Help(bHelp || bNoArgument, "choose Vela moment selection"))
        return true;
    // Menu 4 starts the level only after UpdateVelaMomentSelect has seen the select button; closed
    // in any other way it just leaves. Level 4 gives the name envs\wm_sf_yard_qd plus the
    // platform's extension.
    if (uMenu == 4 && M::s_bEpisodeSelected)
    {
        M::s_eVelaMomentMenu = NO_MENU;
        if (const char* pszName = M::GetVelaMomentLevelName(M::s_eVelaMomentLevel))
            std::snprintf(M::s_acStartLevelName, sizeof(M::s_acStartLevelName), "envs\\%s.%s", pszName,
                          M::Platform_GetLevelExtension());
        Dosk_Settings::SetLevelName(M::s_acStartLevelName);
        Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
    }
    // The new menu may have opened before this close arrives: with menu 2 open, closing menu 1
    // must not wipe the number 2.
    if (uMenu <= 10 && M::s_eVelaMomentMenu == static_cast<i32>(uMenu))
        M::s_eVelaMomentMenu = NO_MENU;
    M::s_bEpisodeSelected = false;
    return true;
}

bool Cmd_SetNumPlayers(unsigned int uPlayers, bool bNoArgument, bool bHelp)
{
    if (Help(bHelp || bNoArgument, "set Vela moment number of players"))
        return true;
    // A game has one or two players, as registered.
    const unsigned int uCount = uPlayers;
    // Each player needs a controller. With too few, the notice opens, the player count stays as it
    // was and this command closes nothing.
    if (uCount <= Orvan_Input::GetNumConnectedControllers())
    {
        Dosk_Settings::SetNumberOfLocalPlayers(uCount);
        GUISys::CloseMenuPage(GUISys::GetFocusedMenuByID());
    }
    else
        GUISys::OpenMenuPageIfPresent(M::PAGE_TOO_FEW_CONTROLLERS, true, true);
    return true;
}

bool Cmd_GameOverReplay(bool bHelp)
{
    if (Help(bHelp, "replay Vela moment game"))
        return true;
    GUISys::CloseMenuPage(M::PAGE_VELA_MOMENT_GAME_OVER);
    Dosk_Game_Core::s_bRequestRestart = true;
    return true;
}

bool Cmd_GameOverQuit(bool bHelp)
{
    if (Help(bHelp, "quit Vela moment game"))
        return true;
    GUISys::CloseMenuPage(M::PAGE_VELA_MOMENT_GAME_OVER);
    Dosk_Settings::s_eGameType = 0;
    // With a level pending, quitting the mini-game goes on to it; with none, the only way out is
    // the front end.
    if (!Dosk_Settings::s_szPendingLevelName[0])
        M::ExitToFrontEnd();
    else
        Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
    return true;
}

bool Cmd_NextPlayerPlay(bool bHelp)
{
    if (Help(bHelp, "next player"))
        return true;
    // Undoes the control map 1 that OpenVelaMomentNextPlayerMenu set for the page, before play
    // resumes.
    GUISys::SetControlMapIndexToUse(0);
    GUISys::CloseMenuPage(M::PAGE_VELA_MOMENT_NEXT_PLAYER);
    Dosk_Game_Core::RequestCheckpointLoad();
    return true;
}

} // namespace

// Registers the mini-game menus' commands and variables.
void Dosk_Menus_RegisterVelaMomentConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    Cmd(u"Menu.VelaMoment.GameOver.Replay", Cmd_GameOverReplay);
    Cmd(u"Menu.VelaMoment.GameOver.Quit", Cmd_GameOverQuit);
    Cmd(u"Menu.VelaMoment.NextPlayer.Play", Cmd_NextPlayerPlay);
    Cmd(u"Menu.VelaMoment.OpenMenu", Cmd_OpenMenu, {.dMin = 0, .dMax = 10});
    Cmd(u"Menu.VelaMoment.CloseMenu", Cmd_CloseMenu, {.dMin = 0, .dMax = 10});
    Cmd(u"Menu.VelaMoment.SetNumPlayers", Cmd_SetNumPlayers, {.dMin = 1, .dMax = 2});
    // The limits are wider than any menu's entries, so HighlightedLevels and CommitChoice do their
    // own range checks. The menu number starts at -1 to admit NO_MENU.
    Var(u"Menu.VelaMoment.Selection", &M::s_iVelaMomentSelection, 1, 100);
    Var(u"Menu.VelaMoment.MenuNumber", &M::s_eVelaMomentMenu, -1, 10);
}

const char* Dosk_Menus::GetVelaMomentLevelName(int iLevel)
{
    return iLevel >= 0 && iLevel < static_cast<int>(NUM_VELA_MOMENT_LEVELS) ? LEVEL_NAMES[iLevel] : nullptr;
}

void Dosk_Menus::LoadVelaMomentMenus()
{
    if (GUISys::DoesMenuPageExist(PAGE_VELA_MOMENT_GAME_OVER) && GUISys::DoesMenuPageExist(PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT) &&
        GUISys::DoesMenuPageExist(PAGE_VELA_MOMENT_NEXT_PLAYER))
        return;
    Orvan_ChunkLoading_System::LoadOrvanFile("GUIMenu\\VelaMoments.guiBE");
}

void Dosk_Menus::OpenVelaMomentGameOverMenu()
{
    GUISys::SetControlMapIndexToUse(0);
    const u32 uPage = Dosk_Settings::s_eGameType == GAME_TYPE_HOT_SEAT ? u32(PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT)
                                                                       : u32(PAGE_VELA_MOMENT_GAME_OVER);
    GUISys::OpenMenuPageIfPresent(uPage, true, true);
}

void Dosk_Menus::OpenVelaMomentNextPlayerMenu()
{
    GUISys::SetControlMapIndexToUse(1);
    GUISys::OpenMenuPageIfPresent(PAGE_VELA_MOMENT_NEXT_PLAYER, true, true);
}

bool Dosk_Menus::IsVelaMomentMenuOpen()
{
    // The quit box serves other questions too, so it counts only while its type is the mini-game
    // one.
    return Active(PAGE_VELA_MOMENT_NEXT_PLAYER) || Active(PAGE_VELA_MOMENT_GAME_OVER) ||
           Active(PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT) || (Active(PAGE_QUIT_BOX) && s_eQuitType == QUIT_START_VELA_MOMENT);
}

void Dosk_Menus::StartVelaMomentDialog()
{
    const char* pszPending = Dosk_Settings::s_szPendingLevelName;
    if (std::strlen(pszPending) < 4)
        return;
    const char* pszKey = nullptr;
    switch (pszPending[3])
    {
    // For "wm_sf_mill_qd" the character is 's'. No name in LEVEL_NAMES has 'h' there.
    case 'b': pszKey = "vela_MENU_WM_PLAY_HOTSEAT"; break;
    case 'h': pszKey = "vela_MENU_WM_PLAY_STANDOFF"; break;
    case 's': pszKey = "vela_MENU_WM_PLAY_SHOOTOUT"; break;
    default: return;
    }
    StartQuitDialog(Orvan_GetHashID(pszKey), QUIT_START_VELA_MOMENT, TEXT_PAGE_SYSTEM);
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    if (!pxProfile)
        return;
    // The unlock happens as the question is asked, so refusing the mini-game keeps it unlocked.
    // The row is looked up by the level still current, not by the pending one.
    const unsigned int uEpisode = Dosk_Episode_Descriptions::GetEpisodeNumber(Dosk_Settings::s_acLevelName);
    for (const Unlock& x : UNLOCKS)
        if (x.uEpisode == uEpisode)
            for (unsigned int n = 0; n < NUM_VELA_MOMENT_LEVELS; ++n)
                if (x.uLevels >> n & 1u)
                    pxProfile->UnlockVelaMomentLevel(n);
}

void Dosk_Menus::UpdateVelaMomentSelect()
{
    if (!Active(PAGE_EPISODE_SELECT) && s_eVelaMomentMenu != NO_MENU)
    {
        const u32 uLevels = HighlightedLevels();
        const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
        const u32 uUnlocked = pxProfile ? pxProfile->GetVelaMomentLevels() : 0;
        // One unlocked level behind an entry is enough: 0x7F8 with only bit 3 unlocked gives 0x8
        // and stays open. An entry leading to no particular level, as in menu 4, is never locked;
        // without a profile every entry with levels is.
        s_bEpisodeLocked = uLevels != 0 && (uLevels & uUnlocked) == 0;
        if ((GUISys::s_uButtonInput & GUIINPUT_SELECT) && !s_bEpisodeLocked)
            s_bEpisodeSelected = true;
    }
    if (Dosk_Settings::IsVelaMoment() && Active(PAGE_VELA_MOMENT_GAME_OVER))
        s_bIsExitEnabled = Dosk_Settings::s_szPendingLevelName[0] != '\0';
}
