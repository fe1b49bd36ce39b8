// The in-game menus: the pause sequence, the objectives, map and trophy
// pages, the modal quit box and the episode-complete page.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_ControlMap.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"
#include "game/frontend/Dosk_ThoughtBubble.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using GUISys = Orvan_GUIMenu_System;

namespace
{
// Read from the control map of the player who pauses. Any value but exactly 0 makes
// BeginPauseSequence refuse a second player's pause.
constexpr u32 CONTROL_PLAYER2_PAUSE_BLOCK = 23;
// Looked up in UpdateQuitBox when the box for starting a Vela moment is answered with 1. A guid
// with no live player is skipped.
constexpr u32 VELA_MOMENT_PLAYER_GUIDS[2] = {2000, 2001};
constexpr u32 NEW_PLAYER_RESPAWN_GUID = 999;

// A hash that matches no event plays nothing, so callers need not check that their sound exists.
void PlaySound(u32 uHash)
{
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
}

bool Active(u32 uPage) { return GUISys::IsMenuPageHashActive(uPage); }

// The two halves must pair up: BeginPauseSequence stops the sound, and Cmd_PauseDeInitOutro starts
// it again once the outro is over. BeginPauseSequence also undoes its own call when the intro page
// doesn't open.
void PauseSounds(bool bPause)
{
    if (bPause)
    {
        Orvan_Sound_System::PauseAll();
        Orvan_Phonon_System::s_bDisablePhonons = true;
        Orvan_MetaMusic_System::Pause(false);
    }
    else
    {
        Orvan_Sound_System::UnpauseAll();
        Orvan_Phonon_System::s_bDisablePhonons = false;
        Orvan_MetaMusic_System::Unpause();
    }
}

// Into the outro: its de-init ends the pause and restores the sound.
void CloseIntoOutro()
{
    GUISys::CloseMenuPage(Dosk_Menus::PAGE_PAUSE_MENU);
    GUISys::CloseMenuPage(Dosk_Menus::PAGE_BACKGROUND);
    // s_bPauseMenuOn stays set while the outro shows. Cmd_PauseDeInitOutro clears it, so code that
    // tests the flag still counts this as paused.
    GUISys::OpenMenuPage(Dosk_Menus::PAGE_PAUSE_OUTRO, true, true);
    PlaySound(Dosk_Menus::SOUND_PAUSE_CLOSE);
}


// A page that exists already counts as success and its file isn't read again, so the Load
// functions below can be called repeatedly.
bool LoadGuiFile(const char* pszName, u32 uPage)
{
    if (GUISys::DoesMenuPageExist(uPage))
        return true;
    return Orvan_ChunkLoading_System::LoadOrvanFile(pszName);
}

// Commands that return on a true result do so before changing any state, so asking for help leaves
// the menus as they were.
bool Help(bool bHelp, const char* pszLine) { return Dosk_Menus::PrintHelp(bHelp, nullptr, pszLine); }

using WLS = Dosk_Vela_LoadAndSave;

bool Cmd_PauseInit(bool bHelp)
{
    if (Help(bHelp, "Inits data specific to the pause menu."))
        return true;
    // Forgets the result of a save made in an earlier pause. UpdatePauseSave sets the flag again
    // when a new one has been written.
    Dosk_Menus::s_bPauseSaved = false;
    Dosk_Menus::s_eTitleType = 9;
    Dosk_Menus::s_eCalloutType = 1;
    return true;
}

bool Cmd_PauseOpen(bool bHelp)
{
    if (Help(bHelp, "opens the pause menu."))
        return true;
    // The pause menu isn't opened over the episode-complete page. The command still reports
    // success.
    if (Active(Dosk_Menus::PAGE_EPISODE_COMPLETE))
        return true;
    Dosk_Menus::s_eTitleType = 9;
    Dosk_Menus::s_eCalloutType = 1;
    // The background follows only when the menu page really opened (result 1), so it can't be left
    // showing without its menu.
    if (GUISys::OpenMenuPage(Dosk_Menus::PAGE_PAUSE_MENU, true, true) == 1)
        GUISys::OpenMenuPage(Dosk_Menus::PAGE_BACKGROUND, false, false);
    return true;
}

bool Cmd_PauseCloseMenu(bool bHelp)
{
    if (Help(bHelp, "Closes the pause menu."))
        return true;
    CloseIntoOutro();
    return true;
}

// The counterpart of BeginPauseSequence: it brings back the page the pause closed, the control map
// index and the sound, and clears s_bPauseMenuOn last. Leaving the pause by CloseIntoOutro relies
// on this command being run as the outro ends.
bool Cmd_PauseDeInitOutro(bool bHelp)
{
    if (Help(bHelp, "does a deinit on the pause data menus."))
        return true;
    Dosk_ThoughtBubble::s_bHidden = false;
    if (Dosk_Menus::s_bPausedWhileCheckpointScreenOn)
        GUISys::OpenMenuPageIfPresent(Dosk_Menus::PAGE_CHECKPOINT, true, false);
    if (Dosk_Menus::s_bPausedWhileTrophyScreenOn)
        GUISys::OpenMenuPageIfPresent(Dosk_Menus::PAGE_TROPHY_ROOM, true, false);
    // Cleared once used, or the next pause to end would open these pages again without having
    // closed them.
    Dosk_Menus::s_bPausedWhileCheckpointScreenOn = false;
    Dosk_Menus::s_bPausedWhileTrophyScreenOn = false;
    // BeginPauseSequence stored this index just before it switched to the map of the player who
    // paused.
    GUISys::SetControlMapIndexToUse(Dosk_Menus::s_iControlMapIndexEnteringPause);
    PlaySound(Dosk_Menus::SOUND_PAUSE_CLOSE);
    PauseSounds(false);
    Dosk_Menus::s_bPauseMenuOn = false;
    if (Orvan_CommandConsole::IsVerbose())
        Orvan_CommandConsole::Printf("Pause over");
    return true;
}

bool Cmd_PauseSaveProfile(bool bHelp)
{
    if (Help(bHelp, "Saves the current profile from the pause menu."))
        return true;
    // Cleared before the save starts and set by UpdatePauseSave only when the save has ended as
    // written, so the page can't show an old success while a new save runs.
    Dosk_Menus::s_bPauseSaved = false;
    Dosk_LoadAndSave::DoMemCardSave();
    // Tags the save just started with its reason. UpdatePauseSave gets the reason back with the
    // save's end and uses it to tell this save from one made to leave the level.
    WLS::SaveIsFor(WLS::WHY_PAUSE_SAVE);
    return true;
}

// The key is hashed to a text ID and looked up on the front-end text page. The answer doesn't come
// back here: UpdateQuitBox picks it up later and acts on the type.
void OpenQuitBox(Dosk_Menus::QuitBox_Type eType, const char* pszKey)
{
    Dosk_Menus::StartQuitDialog(Orvan_GetHashID(pszKey), eType, Dosk_Menus::TEXT_PAGE_FRONTEND);
}

void OpenQuitNoSave(bool bQuitEpisode)
{
    OpenQuitBox(Dosk_Menus::QUIT_NO_SAVE, "MENU_QUITBOX_QUITNOSAVE");
    // Tells UpdateQuitBox where a QUIT_NO_SAVE box leads when accepted: true for the hub, false
    // for out of the game. StartQuitDialog doesn't touch it, so it is set here.
    Dosk_Menus::s_bQuitEpisode = bQuitEpisode;
}

// Outside a Vela moment this only opens a box, and UpdateQuitBox does the leaving. In a Vela
// moment the pause is ended first, and a box is asked for only when a level name is pending.
bool Cmd_ExitGameOrDropOut(bool bHelp)
{
    if (Help(bHelp, "Saves the current profile from the pause menu."))
        return true;
    if (!Dosk_Settings::IsVelaMoment())
    {
        const u32 uPlayer = Dosk_Game_Core::s_uDevPausePlayerIdx;
        // Both conditions are needed: with saving off, player 0 is warned that nothing is saved,
        // while player 1 fails this test and gets the drop-out box instead.
        if (uPlayer == 0 && !Dosk_Menus::s_bSaveAllowed)
            OpenQuitNoSave(false);
        else if (uPlayer != 0)
            OpenQuitBox(Dosk_Menus::QUIT_PLAYER2_DROP_OUT, "MENU_QUITBOX_PLAYER_DROPOUT");
        else
            OpenQuitBox(Dosk_Menus::QUIT_GAME, "MENU_QUITBOX_QUITGAME");
        return true;
    }
    // From the game-over page the pause pages are closed directly, without playing the outro.
    if (Active(Dosk_Menus::PAGE_VELA_MOMENT_GAME_OVER))
        Dosk_Menus::ShutdownPauseMenu();
    else
        CloseIntoOutro();
    if (!Dosk_Settings::s_szPendingLevelName[0])
        Dosk_Menus::ExitToFrontEnd();
    else
        OpenQuitBox(Dosk_Menus::QUIT_GAME, "MENU_QUITBOX_QUITGAME");
    return true;
}

// Decides between leaving for the hub and leaving the game. A Vela moment has no hub step: it
// resets the game type, then goes to the front end, or to the transition state when a level name
// is pending.
bool Cmd_ExitEpisode(bool bHelp)
{
    if (Help(bHelp, "exits the episode and forces a level load for hubs."))
        return true;
    if (Dosk_Settings::IsVelaMoment())
    {
        CloseIntoOutro();
        Dosk_Settings::s_eGameType = 0;
        if (!Dosk_Settings::s_szPendingLevelName[0])
            Dosk_Menus::ExitToFrontEnd();
        else
            Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
        return true;
    }
    bool bHub = Dosk_Menus::s_bIsHubPause;
    const int iEpisode = Dosk_Menus::FindEpisodeFileIndex(Dosk_Settings::s_acLevelName);
    // Episode 0 counts as a hub until the profile has completed it, so there is no hub to offer
    // yet. For example, index 0 not completed falls through to the quit-game path, while index 3
    // gets the quit-episode box. Without a profile bHub stays as it was.
    if (iEpisode == 0)
    {
        const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
        if (pxProfile && !pxProfile->IsLevelComplete(0))
            bHub = true;
    }
    // A hub, or a level that matches no episode name, has no episode to leave, so the request
    // becomes one to leave the game.
    if (bHub || iEpisode < 0)
        return Cmd_ExitGameOrDropOut(false);
    if (!Dosk_Menus::s_bSaveAllowed)
        OpenQuitNoSave(true);
    else
        OpenQuitBox(Dosk_Menus::QUIT_EPISODE, "MENU_QUITBOX_QUITEPISODE");
    return true;
}

bool Cmd_QuitBoxSetResult(unsigned int uResult, bool bNoArgument, bool bHelp)
{
    // A call without its argument is handled like a request for help, so uResult isn't stored when
    // none was given.
    if (Dosk_Menus::PrintHelp(bHelp || bNoArgument, "QuitBox.SetResult",
                              "    Sets the result of which modal dialog button is clicked and exits the menu."))
        return true;
    // Only stored here. UpdateQuitBox sees the value on its next call and closes the box; 0 there
    // means no answer yet.
    Dosk_Menus::s_uQuitBoxVal = uResult; // 1 or 2, as registered
    return true;
}

bool Cmd_VyrOpen(bool bHelp)
{
    if (Help(bHelp, "exits this menu and continues the game"))
        return true;
    if (!Active(Dosk_Menus::PAGE_MAP))
        GUISys::OpenMenuPageIfPresent(Dosk_Menus::PAGE_MAP, true, true);
    return true;
}

bool Cmd_EpisodeCompleteExit(bool bHelp)
{
    Help(bHelp, "exits this menu and continues the game");
    return true;
}

bool Cmd_EpisodeCompleteFailed(bool bHelp)
{
    if (Help(bHelp, "exits this menu and continues the game"))
        return true;
    Dosk_Game_Core::RequestCheckpointLoad();
    return true;
}

// Three ways on: a failed level reloads its checkpoint, a level that isn't the final one saves and
// asks the game to continue, and the final one opens the credits roll.
bool Cmd_EpisodeCompleteContinue(bool bHelp)
{
    if (Help(bHelp, "will continue the game to the next stage"))
        return true;
    if (Dosk_Game_Core::s_bIsLevelFailed)
    {
        Dosk_Game_Core::RequestCheckpointLoad();
        return true;
    }
    if (!Dosk_Menus::IsFinalEpisodeLevel(Dosk_Settings::s_acLevelName))
    {
        // The progress is saved before the continue request is made. While the credits run the
        // save is still made, but the request is held back.
        Dosk_LoadAndSave::DoSave(true, false, false);
        Dosk_LoadAndSave::DoMemCardAutosave();
        if (!Dosk_Menus::s_bCreditsRunning)
            Dosk_Game_Core::s_bRequestContinue = true;
    }
    else if (Dosk_Menus::s_bLevelComplete)
    {
        // OpenEpisodeCompleteMenu sets this flag and it is used up here, so pressing continue
        // twice on the final level doesn't open the credits a second time.
        Dosk_Menus::s_bLevelComplete = false;
        // A roll seen from the front end before must not make this one end
        // as that one did (without the save and the way on).
        Dosk_Menus::s_bCreditsFrontend = false;
        // Without the roll the game goes on as its end does, once the box
        // that says so is closed.
        if (GUISys::OpenMenuPage(Dosk_Menus::PAGE_CREDITS_ROLL, true, true) != 1)
            Dosk_Menus::AfterPageNotLoaded(
                [] { Orvan_CommandConsole::Execute(u"Menu.DeInitCredits", nullptr, nullptr); });
    }
    return true;
}


} // namespace

// Registers the pause, quit box, map and episode-complete entries.
void Dosk_Menus_RegisterPauseConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    // Variables are bound to the address of the static itself, so a change made by menu script is
    // seen by the code at once, and the other way round.
    Var(u"Menu.Pause.IsHub", &Dosk_Menus::s_bIsHubPause);
    Var(u"Menu.Pause.Saved", &Dosk_Menus::s_bPauseSaved);
    Var(u"Menu.Pause.IsPlayer2", &Dosk_Menus::s_bIsPlayer2Pause);
    Cmd(u"Menu.Pause.Init", Cmd_PauseInit);
    Cmd(u"Menu.Pause.CloseMenu", Cmd_PauseCloseMenu);
    Cmd(u"Menu.Pause.SaveProfile", Cmd_PauseSaveProfile);
    Cmd(u"Menu.Pause.ExitGameOrDropOut", Cmd_ExitGameOrDropOut);
    Cmd(u"Menu.Pause.ExitEpisode", Cmd_ExitEpisode);
    Var(u"Menu.Pause.IsExitEnabled", &Dosk_Menus::s_bIsExitEnabled);
    Cmd(u"Menu.Pause.Open", Cmd_PauseOpen);
    Cmd(u"Menu.Pause.DeInitOutro", Cmd_PauseDeInitOutro);
    Var(u"Menu.Player2CanDropOut", &Dosk_Menus::s_bCanDropOut);
    Var(u"Menu.EpisodeComplete.DisplayDorb", &Dosk_Menus::s_bDisplayDorb);
    Var(u"Menu.EpisodeComplete.DisplayTrune", &Dosk_Menus::s_bDisplayTrune);
    Var(u"Menu.EpisodeComplete.DisplayPimm", &Dosk_Menus::s_bDisplayPimm);
    Var(u"Menu.EpisodeComplete.DisplayYela", &Dosk_Menus::s_bDisplayYela);
    Var(u"Menu.EpisodeComplete.FinishBad", &Dosk_Menus::s_bFinishBad);
    Var(u"Menu.EpisodeComplete.FinishGood", &Dosk_Menus::s_bFinishGood);
    Var(u"Menu.EpisodeComplete.TimeTrophy", &Dosk_Menus::s_bTimeTrophy);
    Cmd(u"Menu.EpisodeComplete.ExitEpisodeComplete", Cmd_EpisodeCompleteExit);
    Cmd(u"Menu.EpisodeComplete.Continue", Cmd_EpisodeCompleteContinue);
    Cmd(u"Menu.EpisodeComplete.ExitEpisodeFailed", Cmd_EpisodeCompleteFailed);
    // The same flag as Menu.EpisodeComplete.TimeTrophy under a second name; writing either changes
    // both.
    Var(u"Menu.CollectibleTotal.TimeTrophy", &Dosk_Menus::s_bTimeTrophy);
    Var(u"Menu.CollectibleTotal.EpisodeIsFinished", &Dosk_Menus::s_bEpisodeFinished);
    // The range starts at 1 because UpdateQuitBox takes 0 to mean that nothing was chosen.
    Cmd(u"QuitBox.SetResult", Cmd_QuitBoxSetResult, {.dMin = 1, .dMax = 2});
    Cmd(u"Menu.Vyr.Open", Cmd_VyrOpen);
    Var(u"Menu.Vyr.Avail", &Dosk_Menus::s_bVyrMapAvailable);
    Var(u"Menu.SaveAllowed", &Dosk_Menus::s_bSaveAllowed);
    Var(u"Menu.CreditsRunning", &Dosk_Menus::s_bCreditsRunning);
    // The bound must not exceed the size of s_abObjectiveDone, since each name is tied to the
    // element of the same index.
    for (unsigned int i = 0; i < 10; ++i)
    {
        // The names run from TDD.Line0 to TDD.Line9: nine characters and the terminator, well
        // within 16.
        char acName[16];
        std::snprintf(acName, sizeof(acName), "TDD.Line%u", i);
        // Widens the name one character at a time, which is correct because it holds ASCII only.
        std::u16string xName(acName, acName + std::strlen(acName));
        Var(xName.c_str(), &Dosk_Menus::s_abObjectiveDone[i]);
    }
}

void Dosk_Menus::ResumeFromPauseMenu()
{
    // Needs the pause menu itself to have the focus. With another page such as the quit box in
    // front, the request is ignored and the pause goes on.
    if (GUISys::GetFocusedMenuByID() == PAGE_PAUSE_MENU)
        CloseIntoOutro();
}

// Polled to finish what Cmd_PauseSaveProfile and Quit began. Saves run on after those return, so
// the saved flag and the departure from the level wait for the end reported here.
void Dosk_Menus::UpdatePauseSave()
{
    WLS::Why eWhy = WLS::WHY_PAGE;
    WLS::SaveEnd eEnd = WLS::SAVE_ENDED_NOT_WRITTEN;
    // TakeSaveEnd stands first so that it is called even when no pause is on; an end that arrives
    // then is dropped and can't make a later pause leave its level.
    if (!WLS::TakeSaveEnd(eWhy, eEnd) || !s_bPauseMenuOn)
        return;
    // The two tests differ on purpose in strictness: the saved flag needs an end of WRITTEN, while
    // leaving goes ahead on any end except NOT_WRITTEN.
    if (eWhy == WLS::WHY_PAUSE_SAVE)
        s_bPauseSaved = eEnd == WLS::SAVE_ENDED_WRITTEN;
    else if (eEnd != WLS::SAVE_ENDED_NOT_WRITTEN)
        LeaveLevel(eWhy == WLS::WHY_LEAVE_TO_HUB);
}

void Dosk_Menus::ExitToFrontEnd()
{
    // Clears the last profile operation's result, then asks for the exit and goes back to one
    // local player.
    Dosk_PlayerProfileLoadAndSave::s_eResult = 0;
    Dosk_Game_Core::s_bRequestExit = true;
    Dosk_Settings::SetNumberOfLocalPlayers(1);
}

bool Dosk_Menus::IsPauseMenuOpen() { return Active(PAGE_PAUSE_MENU); }

// Finds an episode by looking for its file name anywhere inside the level name, so a path or
// extension does no harm. Gives -1 for a null or empty name and for no match. The first match
// wins: an entry "AB" placed before "ABC" would also take the levels of "ABC".
int Dosk_Menus::FindEpisodeFileIndex(const char* pszLevelName)
{
    if (!pszLevelName || !pszLevelName[0])
        return -1;
    std::string xUpper(pszLevelName);
    // Only the level name is upper-cased, so the table's entries must be in upper case to match.
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& c : xUpper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Empty entries must be skipped: an empty string is found in every name and would match at
    // once.
    for (int i = 0; i < static_cast<int>(NUM_EPISODES); ++i)
        if (s_apcEpFileNames[i] && s_apcEpFileNames[i][0] && xUpper.find(s_apcEpFileNames[i]) != std::string::npos)
            return i;
    return -1;
}

bool Dosk_Menus::BeginPauseSequence(unsigned int uController)
{
    // Who paused is settled first: a refused pause leaves sound and pages as
    // they were.
    bool bPlayer2 = false;
    bool bAllowed = true;
    // Only a player with a non-zero local index can be refused. For controller 0, or one that no
    // player in the list uses, the defaults stand and the pause is allowed.
    Dosk_Player::s_xList.ForEach([&](Dosk_Player* pxPlayer) {
        if (pxPlayer->GetLocalPlayerIndex() != static_cast<int>(uController) || pxPlayer->GetLocalPlayerIndex() == 0)
            return;
        bPlayer2 = true;
        bAllowed = pxPlayer->GetControlMap().GetValue(CONTROL_PLAYER2_PAUSE_BLOCK) == 0.0f &&
                   Dosk_Settings::s_uNumberOfLocalPlayers >= 2;
    });
    if (!bAllowed)
        return false;

    // From here on state is changed, so anything added before the intro page opens must also be
    // undone in the failure branch below.
    PauseSounds(true);
    s_bPauseMenuOn = true;
    GUISys::CloseMenuPage(PAGE_OBJECTIVES_1);
    GUISys::CloseMenuPage(PAGE_OBJECTIVES_2);
    // Noted before the page is closed, so that the end of the pause knows whether to open it
    // again.
    s_bPausedWhileCheckpointScreenOn = Active(PAGE_CHECKPOINT);
    if (s_bPausedWhileCheckpointScreenOn)
        GUISys::CloseMenuPage(PAGE_CHECKPOINT);
    PlaySound(SOUND_PAUSE_BEGIN);
    // Must be set before s_bIsExitEnabled is worked out at the end of this method.
    s_bCanDropOut = Dosk_Game_Core::CanPlayer2DropOut();
    s_bIsPlayer2Pause = bPlayer2;

    s_eTitleType = 9;
    s_eCalloutType = 1;
    GUISys::OpenMenuPage(PAGE_BACKGROUND, false, false);
    if (GUISys::OpenMenuPage(PAGE_PAUSE_INTRO, true, true) != 1)
    {
        // Without its pages the pause could never end: undo it.
        GUISys::CloseMenuPage(PAGE_BACKGROUND);
        if (s_bPausedWhileCheckpointScreenOn)
            GUISys::OpenMenuPageIfPresent(PAGE_CHECKPOINT, true, false);
        s_bPausedWhileCheckpointScreenOn = false;
        PauseSounds(false);
        s_bPauseMenuOn = false;
        return false;
    }
    // The old index is read before the next line replaces it; swapped, the end of the pause would
    // restore the pausing player's own map.
    s_iControlMapIndexEnteringPause = GUISys::s_uControlMapIndexInUse;
    GUISys::SetControlMapIndexToUse(uController);
    Dosk_ThoughtBubble::s_bHidden = true;
    if (Orvan_CommandConsole::IsVerbose())
        Orvan_CommandConsole::Printf("Paused by player %u", uController + 1);

    s_bIsHubPause = false;
    if (Dosk_Settings::IsVelaMoment())
    {
        // In a Vela moment, exit is offered only to the first player and only while a level name
        // is pending.
        s_bIsExitEnabled = Dosk_Settings::s_szPendingLevelName[0] != '\0' && !bPlayer2;
        return true;
    }
    // A named level that matches no episode is taken to be a hub. Without a level name the flag
    // stays false.
    if (Dosk_Settings::s_acLevelName[0] && FindEpisodeFileIndex(Dosk_Settings::s_acLevelName) < 0)
        s_bIsHubPause = true;
    // Off in one case: the second player paused and can't drop out. The first player gets true
    // whatever s_bCanDropOut says.
    s_bIsExitEnabled = !(bPlayer2 && !s_bCanDropOut);
    return true;
}

// Closes every pause page at once, without the outro. The sound and the control map index are left
// alone here, as their restoring belongs to Cmd_PauseDeInitOutro.
void Dosk_Menus::ShutdownPauseMenu()
{
    s_bPauseMenuOn = false;
    GUISys::CloseMenuPage(PAGE_PAUSE_INTRO);
    GUISys::CloseMenuPage(PAGE_PAUSE_MENU);
    GUISys::CloseMenuPage(PAGE_PAUSE_OUTRO);
    GUISys::CloseMenuPage(PAGE_BACKGROUND);
}

void Dosk_Menus::LoadPauseMenu() { LoadGuiFile("GUIMenu\\gamemenu.guiBE", PAGE_PAUSE_MENU); }

void Dosk_Menus::LoadEpisodeCompleteMenus() { LoadGuiFile("GUIMenu\\epi_comp.guiBE", PAGE_EPISODE_COMPLETE); }

void Dosk_Menus::LoadPageNotLoadedBox() { LoadGuiFile("GUIMenu\\NotLoaded.guiBE", PageNotLoadedBox()); }

void Dosk_Menus::StartQuitDialog(u32 uTextID, QuitBox_Type eType, u32 uTextPage)
{
    // One box at a time: while one shows, a second request is dropped and the first keeps its text
    // and type.
    if (Active(PAGE_QUIT_BOX))
        return;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(PAGE_QUIT_BOX);
    if (!pxPage)
        return;
    Orvan_GUIMenu_Root* pxText = pxPage->FindContainerObject(QUIT_BOX_TEXT);
    if (!pxText)
        return;
    // Where accepting loses unsaved progress or drops the player out, the box starts on No; the
    // others start on Yes.
    const u32 uButton = eType == QUIT_NO_SAVE || eType == QUIT_PLAYER2_DROP_OUT ? QUIT_BOX_BUTTON_NO : QUIT_BOX_BUTTON_YES;
    pxPage->SetStartupOverrideWidgetID(uButton);
    if (pxText->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
    {
        auto* pxElement = static_cast<Orvan_GUIMenu_Element_Text*>(pxText);
        pxElement->SetTextPage(uTextPage);
        pxElement->SetTextID(uTextID);
    }
    // A leftover answer would be taken as the reply to this box before the player had seen it.
    s_uQuitBoxVal = 0;
    s_eQuitType = eType;
    // Must be read before the box opens, since UpdateQuitBox gives the focus back to this page
    // afterwards.
    s_uLastFocusedMenu = GUISys::GetFocusedMenuByID();
    GUISys::OpenMenuPage(PAGE_QUIT_BOX, true, false);
    s_bQuitBoxActive = true;
}

// Polled to act on the answer. 1 carries out the box's type; anything else declines it. Declining
// a quit that saves asks whether to quit without saving: QUIT_EPISODE answered 2 opens
// QUIT_NO_SAVE, and 1 there runs Quit(false, true), which returns to the hub.
void Dosk_Menus::UpdateQuitBox()
{
    if (!s_bQuitBoxActive || s_uQuitBoxVal == 0)
        return;
    if (Active(PAGE_QUIT_BOX))
    {
        GUISys::CloseMenuPage(PAGE_QUIT_BOX);
        if (s_uLastFocusedMenu && Active(s_uLastFocusedMenu))
            GUISys::SetFocusedMenuByID(s_uLastFocusedMenu);
    }
    // The box is closed and its state cleared before the answer is acted on, because declining may
    // open a new box. StartQuitDialog refuses while the old one is active, and clearing afterwards
    // would wipe out the new one's state.
    s_bQuitBoxActive = false;
    s_uLastFocusedMenu = 0;
    const u32 uAnswer = s_uQuitBoxVal;
    s_uQuitBoxVal = 0;

    if (uAnswer == 1)
    {
        switch (s_eQuitType)
        {
        case QUIT_GAME: Quit(true, false); break;
        case QUIT_NO_SAVE: Quit(false, s_bQuitEpisode); break;
        case QUIT_EPISODE: Quit(true, true); break;
        case QUIT_PLAYER2_DROP_OUT:
            CloseIntoOutro();
            if (Dosk_Settings::s_uNumberOfLocalPlayers == 2)
                Dosk_Game_Core::RequestDropOut();
            CloseIntoOutro();
            break;
        case QUIT_START_VELA_MOMENT:
            for (u32 uGuid : VELA_MOMENT_PLAYER_GUIDS)
                if (Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::s_xList.FindLive(uGuid))
                    pxPlayer->SetRespawnGuid(NEW_PLAYER_RESPAWN_GUID);
            Dosk_LoadAndSave::DoSave(true, true, false);
            Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
            ShutdownPauseMenu();
            break;
        }
        return;
    }
    Dosk_PlayerProfileLoadAndSave::s_eResult = 0;
    // A QUIT_NO_SAVE or drop-out box that is declined needs nothing more. Declining a Vela moment
    // drops the pending level name, so later exits don't find one.
    if (s_eQuitType == QUIT_GAME)
        OpenQuitNoSave(false);
    else if (s_eQuitType == QUIT_EPISODE)
        OpenQuitNoSave(true);
    else if (s_eQuitType == QUIT_START_VELA_MOMENT)
        Dosk_Settings::SetPendingLevelName("");
}

// With bSave the level isn't left here but when the save has ended, and the pause pages stay up
// until then. Without it the pause is closed and the level left at once.
void Dosk_Menus::Quit(bool bSave, bool bToHub)
{
    if (s_bReplayingEpisode)
        Dosk_LoadAndSave::InvalidateCheckpointSave();
    if (!bSave)
    {
        if (Dosk_Settings::IsVelaMoment() && !IsPauseMenuOpen())
            ShutdownPauseMenu();
        else
            CloseIntoOutro();
    }
    else
    {
        if (s_bAutosaveOn)
            Dosk_LoadAndSave::DoMemCardAutosave();
        else
            Dosk_LoadAndSave::DoMemCardSave();
        // Left once the save is written (UpdatePauseSave): one that fails
        // says so, and its box gives the pause menu back, the level kept.
        if (WLS::SaveIsFor(bToHub ? WLS::WHY_LEAVE_TO_HUB : WLS::WHY_LEAVE_LEVEL))
            return;
    }
    // Reached when nothing is to be saved or when SaveIsFor gives false. Otherwise UpdatePauseSave
    // makes this call.
    LeaveLevel(bToHub);
}

void Dosk_Menus::LeaveLevel(bool bToHub)
{
    if (!bToHub)
    {
        Dosk_Game_Core::s_bRequestExit = true;
        return;
    }
    // The hub is found from the current level name, so this must come before SetLevelName replaces
    // that name.
    std::snprintf(s_acStartLevelName, sizeof(s_acStartLevelName), "%s%s", GetHubToReturnTo(Dosk_Settings::s_acLevelName),
                  Dosk_Core::Platform_GetLevelExtension());
    Dosk_Settings::SetLevelName(s_acStartLevelName);
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
}

bool Dosk_Menus::OpenObjectivesMenu(unsigned int uController)
{
    if (GUISys::OpenMenuPageIfPresent(PAGE_OBJECTIVES_1, true, true) != 1)
        return false;
    // Results from an earlier opening are cleared before the pages are stepped below; clearing
    // them afterwards would lose whatever that step sets.
    s_bEpisodeFinished = false;
    for (bool& bDone : s_abObjectiveDone)
        bDone = false;
    GUISys::SetControlMapIndexToUse(uController);
    Dosk_Player_HUD::ObjectiveScreenOpened();
    for (u32 uPage : {PAGE_OBJECTIVES_1, PAGE_OBJECTIVES_2})
        if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(uPage))
            pxPage->Update(0.05f);
    return true;
}

// Opens the map page only on the change from unavailable to available, not on every call. While
// the page doesn't exist the flag is held false, so a map allowed early opens on the first call
// after its page is loaded.
void Dosk_Menus::UpdateVyrMapAvailable()
{
    if (!GUISys::DoesMenuPageExist(PAGE_MAP))
    {
        s_bVyrMapAvailable = false;
        return;
    }
    if (s_bVyrMapAllowed && !s_bVyrMapAvailable)
        GUISys::OpenMenuPage(PAGE_MAP, true, false);
    s_bVyrMapAvailable = s_bVyrMapAllowed;
}

void Dosk_Menus::EnableVyrFlagMap()
{
    s_bVyrMapAllowed = true;
    UpdateVyrMapAvailable();
}

void Dosk_Menus::OpenTrophyRoomMenu(unsigned int uCharacter, unsigned int uController)
{
    if (Active(PAGE_TROPHY_ROOM))
        return;
    GUISys::SetControlMapIndexToUse(uController);
    // Set before the page opens, so the page starts with the right character. If the page is up
    // already, the method has returned and the character shown is kept.
    s_eTrophyCharacter = uCharacter;
    GUISys::OpenMenuPageIfPresent(PAGE_TROPHY_ROOM, true, true);
    GUISys::s_bShouldUpdateControls = false;
}

// Taking the array by reference makes the compiler reject a buffer of any other size.
void Dosk_Menus::GetEpisodeTimeText(f32 fSeconds, Orvan_WChar (&awcOut)[EPISODE_TIME_SIZE])
{
    GetLocalisedTime(awcOut, EPISODE_TIME_SIZE, fSeconds, 0, true);
}

u32 Dosk_Menus::OpenEpisodeCompleteMenu()
{
    // Lets Cmd_EpisodeCompleteContinue open the credits once if this was the final level.
    s_bLevelComplete = true;
    s_bPauseMenuOn = false;
    GUISys::CloseMenuPage(PAGE_PAUSE_MENU);
    GUISys::CloseMenuPage(PAGE_PAUSE_INTRO);
    GUISys::CloseMenuPage(PAGE_PAUSE_OUTRO);
    GUISys::CloseMenuPage(PAGE_BACKGROUND);

    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(PAGE_EPISODE_COMPLETE);
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // Without the page or a profile the times, the death record and the trophy flag keep their old
    // values, but the method still tries to open the page and returns that result.
    if (pxPage && pxProfile)
    {
        const struct
        {
            u32 uItem;
            f32 fSeconds;
        } axTimes[] = {{EPISODE_TIME_YOURS, pxProfile->GetLevelActualTime()},
                       {EPISODE_TIME_TARGET, pxProfile->GetLevelTargetTime()},
                       {EPISODE_TIME_BEST, pxProfile->GetLevelBestTime()}};
        for (const auto& x : axTimes)
        {
            Orvan_GUIMenu_Root* pxItem = pxPage->FindContainerObject(x.uItem);
            if (!pxItem || pxItem->GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
                continue;
            Orvan_WChar awcTime[EPISODE_TIME_SIZE];
            GetEpisodeTimeText(x.fSeconds, awcTime);
            static_cast<Orvan_GUIMenu_Element_Text*>(pxItem)->SetText(awcTime);
        }
        const int iDeaths = static_cast<int>(Dosk_Game_Core::s_uNumDeaths);
        const int iLeast = pxProfile->GetLeastDeaths();
        // -1 means no record yet, and no count is below it, hence the second test. A first run
        // with 3 deaths stores 3; a later one with 5 leaves it, and one with 2 replaces it.
        if (iDeaths < iLeast || iLeast == -1)
            pxProfile->SetLeastDeaths(iDeaths);
        // The best time must be strictly below the target: 59 against 60 earns the trophy, 60
        // against 60 doesn't.
        s_bTimeTrophy = pxProfile->GetLevelBestTime() < pxProfile->GetLevelTargetTime();
        pxPage->Update(0.01f);
    }
    s_bDisplayDorb = Dosk_HUD_System::HasHUDForClass(0x800A);
    s_bDisplayTrune = Dosk_HUD_System::HasHUDForClass(0x800D);
    s_bDisplayPimm = Dosk_HUD_System::HasHUDForClass(0x8009);
    s_bDisplayYela = Dosk_HUD_System::HasHUDForClass(0x800B);
    s_bEpisodeFinished = true;
    // Goes back to the first control map, as a pause closed above may have left another player's
    // in use.
    GUISys::SetControlMapIndexToUse(0);
    return GUISys::OpenMenuPage(PAGE_EPISODE_COMPLETE, true, true);
}
