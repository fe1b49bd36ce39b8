/*
 * Holds the shared menu state and player options, registers the console commands that drive the
 * menu pages, and runs the menu subsystems once per Update. Initialise sets the defaults before it
 * registers the console variables and starts the platform and credits parts; Shutdown undoes the
 * credits, background, carousels and level file list. Option setters store the raw value, then
 * derive what is used from it: camera multipliers for a pad, mixer channel volumes for sound. A
 * page or level that fails to load only leaves a request for a message box, which the end of
 * Update opens, and the box's OK command then goes back to the page beneath or runs a stored
 * follow-up. The last functions turn a time in seconds into text in the current language's style.
 */
#include "game/frontend/Dosk_Menus.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/cutscene/Dosk_Credits_System.h"

#include <climits>
#include <cstdio>

// Static objects in one source file are constructed in the order they are defined, so this one
// precedes any later object here that needs construction at run time, and is destroyed after it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Menus::s_bDevMode = true;
// True until the first Start, which clears it and opens the boot page; ClearLocalVariables sets it
// again, so a fresh Initialise boots once more.
bool Dosk_Menus::s_bIsBootSequence = true;
bool Dosk_Menus::s_bPauseMenuOn = false;
bool Dosk_Menus::s_bPauseSaved = false;
u32 Dosk_Menus::s_iControlMapIndexEnteringPause = 0;
bool Dosk_Menus::s_bPausedWhileCheckpointScreenOn = false;
bool Dosk_Menus::s_bPausedWhileTrophyScreenOn = false;
bool Dosk_Menus::s_bIsHubPause = false;
bool Dosk_Menus::s_bIsPlayer2Pause = false;
bool Dosk_Menus::s_bIsExitEnabled = false;
bool Dosk_Menus::s_bCanDropOut = false;
char Dosk_Menus::s_acStartLevelName[64] = {};
bool Dosk_Menus::s_bLevelComplete = false;
bool Dosk_Menus::s_bEpisodeFinished = false;
bool Dosk_Menus::s_bTimeTrophy = false;
bool Dosk_Menus::s_bDisplayDorb = false;
bool Dosk_Menus::s_bDisplayTrune = false;
bool Dosk_Menus::s_bDisplayPimm = false;
bool Dosk_Menus::s_bDisplayYela = false;
bool Dosk_Menus::s_bFinishGood = false;
bool Dosk_Menus::s_bFinishBad = false;
u32 Dosk_Menus::s_uQuitBoxVal = 0;
bool Dosk_Menus::s_bQuitBoxActive = false;
Dosk_Menus::QuitBox_Type Dosk_Menus::s_eQuitType = Dosk_Menus::QUIT_GAME;
bool Dosk_Menus::s_bQuitEpisode = false;
u32 Dosk_Menus::s_uLastFocusedMenu = 0;
bool Dosk_Menus::s_bVyrMapAllowed = false;
bool Dosk_Menus::s_bVyrMapAvailable = false;
bool Dosk_Menus::s_bVyrMapActive = false;
u32 Dosk_Menus::s_eTrophyCharacter = 0;
u32 Dosk_Menus::s_eTitleType = 0;
u32 Dosk_Menus::s_eCalloutType = 0;
u32 Dosk_Menus::s_ePlatform = 0;
bool Dosk_Menus::s_bCreditsRunning = false;
bool Dosk_Menus::s_abObjectiveDone[10] = {};
bool Dosk_Menus::s_bSaveAllowed = true;
bool Dosk_Menus::s_bForceOptionsAutosave = false;

// The multipliers must agree with what Options_UpdateCameraMultipliers makes of the other values:
// sensitivity 0.5 without inversion gives 2 * 0.5 = 1.0. The same defaults are repeated in
// ClearPlayerPreferences, so change both together.
Dosk_Menus::PadOptions Dosk_Menus::s_axPadOptions[2] = {{true, false, false, 0.5f, 0.5f, 1.0f, 1.0f},
                                                        {true, false, false, 0.5f, 0.5f, 1.0f, 1.0f}};
f32 Dosk_Menus::s_fAudioSfxVolume = 1.0f;
f32 Dosk_Menus::s_fAudioMusicVolume = 1.0f;
f32 Dosk_Menus::s_fAudioVoiceVolume = 1.0f;
f32 Dosk_Menus::s_fVideoBrightness = 0.5f;
f32 Dosk_Menus::s_fVideoOffsetX = 0.5f;
f32 Dosk_Menus::s_fVideoOffsetY = 0.5f;
bool Dosk_Menus::s_bAutosaveOn = true;
bool Dosk_Menus::s_bSubtitlesOn = false;
bool Dosk_Menus::s_bReplayingEpisode = false;
// The option values as of the last SyncOptionSettings. They start equal to the live defaults
// above, so that nothing reads as changed before the player has touched an option.
bool Dosk_Menus::s_bAutosaveOnBackup = true;
bool Dosk_Menus::s_bSubtitlesOnBackup = false;
f32 Dosk_Menus::s_fVideoOffsetXBackup = 0.5f;
f32 Dosk_Menus::s_fVideoOffsetYBackup = 0.5f;
f32 Dosk_Menus::s_fAudioSfxVolumeBackup = 1.0f;
f32 Dosk_Menus::s_fAudioMusicVolumeBackup = 1.0f;
f32 Dosk_Menus::s_fAudioVoiceVolumeBackup = 1.0f;

namespace
{
// Players count from 1 here while the array counts from 0. Any other number gives null, which the
// callers test for, so a setter does nothing for it.
Dosk_Menus::PadOptions* Pad(unsigned int uPlayer)
{
    return uPlayer == 1 || uPlayer == 2 ? &Dosk_Menus::s_axPadOptions[uPlayer - 1] : nullptr;
}

// A NaN fails both comparisons and comes back as it is, so a caller that must not let one through
// has to test for it first.
f32 Clamped(f32 f, f32 fLow, f32 fHigh) { return f < fLow ? fLow : (f > fHigh ? fHigh : f); }

// Sets the volume at once by also ending any fade: with both fade ends at the new value and the
// progress at 1, a fade under way cannot pull the channel back to its old target. A channel the
// mixer does not have is skipped.
void ApplyVolume(const char* pszChannel, f32 fVolume)
{
    Orvan_Sound_Mixer_Channel* pxChannel = Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_GetHashID(pszChannel));
    if (!pxChannel)
        return;
    pxChannel->m_fVolume = fVolume;
    pxChannel->m_fFadeStartVolume = fVolume;
    pxChannel->m_fFadeEndVolume = fVolume;
    pxChannel->m_fFadeProgress = 1.0f;
    Orvan_Sound_Mixer_System::SetChanged();
}
} // namespace

// Vibration plays no part in the camera multipliers, so unlike the setters below this one has
// nothing to recompute.
void Dosk_Menus::SetVibrateOn(unsigned int uPlayer, bool bOn)
{
    if (PadOptions* p = Pad(uPlayer))
        p->bVibrateOn = bOn;
}

// The multiplier carries the inversion as its sign, so it has to be recomputed whenever the flag
// changes; setting the flag alone would leave the camera turning the old way.
void Dosk_Menus::SetInvertXOn(unsigned int uPlayer, bool bOn)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->bInvertX = bOn;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

void Dosk_Menus::SetInvertYOn(unsigned int uPlayer, bool bOn)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->bInvertY = bOn;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

// The value is stored unclamped and is what GetControlSensiX returns; only the multiplier derived
// from it is held within bounds.
void Dosk_Menus::SetControlSensiX(unsigned int uPlayer, f32 fValue)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->fSensiX = fValue;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

void Dosk_Menus::SetControlSensiY(unsigned int uPlayer, f32 fValue)
{
    if (PadOptions* p = Pad(uPlayer))
    {
        p->fSensiY = fValue;
        Options_UpdateCameraMultipliers(uPlayer);
    }
}

// For a player other than 1 or 2 these getters answer false or 0. A multiplier of 0 cannot come
// from a real pad, since the sensitivity is held to at least 0.05.
bool Dosk_Menus::IsVibrateOn(unsigned int uPlayer) { return Pad(uPlayer) && Pad(uPlayer)->bVibrateOn; }
bool Dosk_Menus::IsInvertXOn(unsigned int uPlayer) { return Pad(uPlayer) && Pad(uPlayer)->bInvertX; }
bool Dosk_Menus::IsInvertYOn(unsigned int uPlayer) { return Pad(uPlayer) && Pad(uPlayer)->bInvertY; }
f32 Dosk_Menus::GetControlSensiX(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fSensiX : 0.0f; }
f32 Dosk_Menus::GetControlSensiY(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fSensiY : 0.0f; }
f32 Dosk_Menus::GetCameraHorzMultiplier(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fHorzMultiplier : 0.0f; }
f32 Dosk_Menus::GetCameraVertMultiplier(unsigned int uPlayer) { return Pad(uPlayer) ? Pad(uPlayer)->fVertMultiplier : 0.0f; }

// Maps a sensitivity of 0.05 to 1 onto a multiplier of 0.1 to 2, negative when the axis is
// inverted: 0.5 gives 1.0, 0 is raised to 0.05 and gives 0.1, and 0.75 inverted gives -1.5. The
// stored sensitivities are not changed.
void Dosk_Menus::Options_UpdateCameraMultipliers(unsigned int uPlayer)
{
    PadOptions* p = Pad(uPlayer);
    if (!p)
        return;
    // Written so that a NaN sensitivity ends at the low bound.
    const f32 x = p->fSensiX >= 0.05f ? Clamped(p->fSensiX, 0.05f, 1.0f) : 0.05f;
    const f32 y = p->fSensiY >= 0.05f ? Clamped(p->fSensiY, 0.05f, 1.0f) : 0.05f;
    p->fHorzMultiplier = 2.0f * x * (p->bInvertX ? -1.0f : 1.0f);
    p->fVertMultiplier = 2.0f * y * (p->bInvertY ? -1.0f : 1.0f);
}

// The values are taken as they come, with no clamping. They are kept before being passed on,
// because ApplyAudioVolumes reads them from the statics.
void Dosk_Menus::SetAudioVolumes(f32 fSfx, f32 fMusic, f32 fSpeech)
{
    s_fAudioSfxVolume = fSfx;
    s_fAudioMusicVolume = fMusic;
    s_fAudioVoiceVolume = fSpeech;
    ApplyAudioVolumes();
}

// Can be called on its own to push the kept volumes again, for example when the mixer's channels
// have been set up after the volumes were chosen. The names are hashed to find the channels, so
// they must match the mixer's.
void Dosk_Menus::ApplyAudioVolumes()
{
    ApplyVolume("SFX", s_fAudioSfxVolume);
    ApplyVolume("Music", s_fAudioMusicVolume);
    ApplyVolume("Speech", s_fAudioVoiceVolume);
}

// Resets sound, pads, subtitles and autosave; the brightness and screen offsets are left to
// ClearLocalVariables. The volumes go through SetAudioVolumes so that the mixer follows. The
// backups are not touched, so a caller that wants the defaults to count as unchanged must call
// SyncOptionSettings afterwards.
void Dosk_Menus::ClearPlayerPreferences()
{
    SetAudioVolumes(1.0f, 1.0f, 1.0f);
    for (PadOptions& p : s_axPadOptions)
        p = {true, false, false, 0.5f, 0.5f, 1.0f, 1.0f};
    s_bSubtitlesOn = false;
    s_bAutosaveOn = true;
}

// Brings the menu state back to its starting values for Initialise. It reaches beyond the statics:
// the mixer's volumes change with the preferences, and the background, carousels and cheat
// sequence have resets of their own. Texts are emptied by their first character only, so the bytes
// behind it stay.
void Dosk_Menus::ClearLocalVariables()
{
    ClearPlayerPreferences();
    s_fVideoBrightness = 0.5f;
    s_fVideoOffsetX = 0.5f;
    s_fVideoOffsetY = 0.5f;
    s_bForceOptionsAutosave = false;

    s_bDevMode = true;
    s_ePlatform = 0;
    s_bIsBootSequence = true;
    s_bPauseMenuOn = false;
    s_bPauseSaved = false;
    s_iControlMapIndexEnteringPause = 0;
    s_bPausedWhileCheckpointScreenOn = false;
    s_bPausedWhileTrophyScreenOn = false;
    s_bIsHubPause = false;
    s_bIsPlayer2Pause = false;
    s_bIsExitEnabled = false;
    s_bCanDropOut = false;
    s_acStartLevelName[0] = '\0';
    s_uQuitBoxVal = 0;
    s_bQuitBoxActive = false;
    s_eQuitType = QUIT_GAME;
    s_bQuitEpisode = false;
    s_uLastFocusedMenu = 0;
    s_bVyrMapAllowed = false;
    s_bVyrMapAvailable = false;
    s_eTitleType = 0;
    s_eCalloutType = 0;
    for (bool& b : s_abObjectiveDone)
        b = false;
    s_acSelectedEpisodeName[0] = '\0';
    s_fEpSelCountdown = 1.0f;
    s_fIntSelCountdown = 1.0f;
    s_uLastEpisodeDisplayIndex = 1;
    s_iActiveProfileIndex = -1;
    s_iActiveProfileIndexBackup = -1;
    s_bHilightedProfileInUseBackup = false;
    s_eEditProfileState = EDIT_IDLE;
    s_wszProfileEditName[0] = 0;
    s_bProfileMenuActive = false;
    s_uLastKnownProfileHash = 0;
    s_bLoadSaveProcessing = false;
    s_bLastLoadSaveBusyFlag = false;
    s_bStartupProfileFinishSave = false;
    s_bHilightedProfileEmpty = true;
    s_bHilightedProfileInUse = false;
    s_eProfileMenuType = 0;
    s_eEpisodeType = 0;
    s_uEpisodeDisplayIndex = 1;
    s_bEpisodeSelected = false;
    s_bEpisodeLocked = false;
    s_eInteriorType = 0;
    s_bInteriorSelected = false;
    s_bErrorScreensEnabled = true;
    s_bConnectPod1 = false;
    s_bConnectPod2 = false;
    s_fDisconnectTimer = 0.0f;
    s_fReconnectTimer = 0.0f;
    s_uCurrentErrorMenuHash = 0;
    s_uLastFocusedMenuHash = 0;
    s_bMemCardStartup_Early = false;
    s_bMemCardStartup_Late = false;
    ResetBackground();
    ResetCarousels();
    ResetCheatSequence();
    // Nothing chosen yet: a run begun in a level, which passes no save data
    // check, has no options to save when the main menu opens.
    SyncOptionSettings();
}

// Takes the options in use as the new point of comparison. It must run after the options have
// their final values, or a later comparison would find a change the player did not make.
// Brightness and the pad options have no backup here.
void Dosk_Menus::SyncOptionSettings()
{
    s_bAutosaveOnBackup = s_bAutosaveOn;
    s_bSubtitlesOnBackup = s_bSubtitlesOn;
    s_fVideoOffsetXBackup = s_fVideoOffsetX;
    s_fVideoOffsetYBackup = s_fVideoOffsetY;
    s_fAudioSfxVolumeBackup = s_fAudioSfxVolume;
    s_fAudioMusicVolumeBackup = s_fAudioMusicVolume;
    s_fAudioVoiceVolumeBackup = s_fAudioVoiceVolume;
}

// Called by RegisterConsoleVars below. A change of name or parameters in a definition has to be
// repeated here, or the program no longer links.
void Dosk_Menus_RegisterPauseConsoleVars();
void Dosk_Menus_RegisterStatConsoleVars();
void Dosk_Menus_RegisterMapConsoleVars();
void Dosk_Menus_RegisterEpisodeConsoleVars();
void Dosk_Menus_RegisterVelaMomentConsoleVars();
void Dosk_Menus_RegisterProfileConsoleVars();
void Dosk_Menus_RegisterStartupConsoleVars();
void Dosk_Menus_RegisterCreditsConsoleVars();

namespace
{
using GUISys = Orvan_GUIMenu_System;

// True when help was asked for and has been printed; a command then returns without acting.
bool Help(bool bHelp, const char* pszName, const char* pszText) { return Dosk_Menus::PrintHelp(bHelp, pszName, pszText); }

// The full game's extra pages, which a disc may lack.
void OpenUnlessActive(u32 uPage)
{
    if (!GUISys::IsMenuPageHashActive(uPage))
        GUISys::OpenMenuPageIfPresent(uPage, true, true);
}

// The main menu and, once it is open, the background behind it.
void OpenMainMenuBy(u32 (*pfnOpen)(unsigned int uID, bool bFocus, bool bSetBackLink))
{
    // The opener is a parameter because the two callers differ: Start must accept that a level has
    // no main menu page, while OpenMainMenu asks for it outright. The background takes no focus,
    // so it stays with the main menu.
    if (pfnOpen(Dosk_Menus::PAGE_MAIN_MENU, true, true) == 1)
        GUISys::OpenMenuPage(Dosk_Menus::PAGE_BACKGROUND, false, false);
}

bool Cmd_StartMainMenu(bool bHelp)
{
    if (Help(bHelp, "Menu.StartMainMenu", "    Should be used on a menu deinit to force the main menu open."))
        return true;
    Orvan_MetaMusic_System::PlayTrack(Dosk_Menus::MUSIC_TITLE, true);
    // This leads to the title page, with its music; the main menu itself opens through
    // Menu.OpenMainMenu.
    GUISys::OpenMenuPage(Dosk_Menus::PAGE_TITLE, true, true);
    return true;
}

bool Cmd_CloseBackground(bool bHelp)
{
    if (Help(bHelp, "Menu.CloseBackground", "    Closes the Doskins TV background."))
        return true;
    GUISys::CloseMenuPage(Dosk_Menus::PAGE_BACKGROUND);
    return true;
}

bool Cmd_OpenMainMenu(bool bHelp)
{
    if (Help(bHelp, "Menu.OpenMainMenu", "    used to specifically open the menu menu page and it's backdrop."))
        return true;
    Dosk_Menus::OpenMainMenu();
    return true;
}

bool Cmd_OpenIntMenu(bool bHelp)
{
    if (Help(bHelp, "Menu.OpenInteriorsMenu", "    used to specifically open the interiors menu page."))
        return true;
    OpenUnlessActive(Dosk_Menus::PAGE_INTERIOR_SELECT);
    return true;
}

bool Cmd_OpenClicheMenu(bool bHelp)
{
    if (Help(bHelp, "Menu.OpenClicheMenu", " used to specifically open the cliche menu page."))
        return true;
    OpenUnlessActive(Dosk_Menus::PAGE_CLICHES);
    return true;
}

bool Cmd_OpenMovieMenu(bool bHelp)
{
    if (Help(bHelp, "Menu.OpenMovieMenu", "    used to specifically open the movie menu page."))
        return true;
    OpenUnlessActive(Dosk_Menus::PAGE_MOVIES);
    return true;
}

bool Cmd_OpenStart2MainTrans(bool bHelp)
{
    if (Help(bHelp, "Menu.Start2MainTrans", "    opens the start to main menu transition."))
        return true;
    // With the transition already up nothing is done, so a repeated command neither restarts it
    // nor closes the title page a second time.
    if (!GUISys::IsMenuPageHashActive(Dosk_Menus::PAGE_TITLE_TO_MAIN))
    {
        GUISys::CloseMenuPage(Dosk_Menus::PAGE_TITLE);
        GUISys::OpenMenuPage(Dosk_Menus::PAGE_TITLE_TO_MAIN, true, true);
    }
    return true;
}

// The box saying that a page or a level could not be loaded: the box asked
// for (it opens at the menus' next update, once the move that failed has
// done what it does instead), the page it went over, and where its OK leads
// in place of that page.
u32 s_uNotLoadedBoxAsked = 0;
u32 s_uPageUnderNotLoadedBox = 0;
void (*s_pfnAfterNotLoadedBox)() = nullptr;

// The box up, or 0.
u32 NotLoadedBoxUp()
{
    for (const u32 uBox : {Dosk_Menus::PageNotLoadedBox(), Dosk_Menus::LevelNotLoadedBox()})
        if (GUISys::IsMenuPageHashActive(uBox))
            return uBox;
    return 0;
}

// Leaves the box behind: runs the stored follow-up if there is one, otherwise goes back to the
// page the box covered, provided it still exists. With neither, play or the menus simply continue.
void GoOnFromNotLoadedBox()
{
    const u32 uUnder = s_uPageUnderNotLoadedBox;
    void (*const pfnThen)() = s_pfnAfterNotLoadedBox;
    // Both are cleared before the follow-up runs, because it may itself fail to load something and
    // store a new follow-up, which clearing afterwards would wipe out.
    s_uPageUnderNotLoadedBox = 0;
    s_pfnAfterNotLoadedBox = nullptr;
    if (pfnThen)
        pfnThen();
    else if (uUnder != 0 && GUISys::DoesMenuPageExist(uUnder))
        GUISys::ReturnToMenuPage(uUnder, false);
}

void OpenAskedNotLoadedBox()
{
    const u32 uBox = s_uNotLoadedBoxAsked;
    if (uBox == 0)
        return;
    // The request is withdrawn before anything opens, so that one made while this function runs is
    // kept for the next update.
    s_uNotLoadedBoxAsked = 0;
    // A move that closed the page it left finds it again: on the front end
    // a page always has the focus. In a level the box may go over the play.
    u32 uUnder = GUISys::GetFocusedMenuByID();
    if (uUnder == 0 && Dosk_Settings::IsFrontEnd())
    {
        // The last focused page may be the box itself, from an earlier failure; going back to it
        // would only bring up the same message, so it does not count as the page beneath. The page
        // that is found is reopened without focus, leaving the focus to the box.
        uUnder = GUISys::GetLastFocusedMenuByID() != uBox ? GUISys::GetLastFocusedMenuByID() : 0;
        if (uUnder != 0)
            GUISys::OpenMenuPage(uUnder, false, false);
    }
    s_uPageUnderNotLoadedBox = uUnder;
    // Gone since it was asked for (the level left), or its file missing
    // too: the game goes on as after its OK.
    if (GUISys::OpenMenuPage(uBox, true, false) != 1)
        GoOnFromNotLoadedBox();
}

// Serves both OK commands and closes whichever box is up; the name matters only for the help text.
// With no box up it does nothing, so a stray command cannot trigger the follow-up.
bool Cmd_NotLoadedOk(bool bHelp, const char* pszName)
{
    if (Help(bHelp, pszName, "    Closes the box saying a page or a level could not be loaded."))
        return true;
    const u32 uBox = NotLoadedBoxUp();
    if (uBox == 0)
        return true;
    // The box is closed first, so that the follow-up or the page returned to does not find it
    // still active; ShowPageNotLoaded turns down new requests while a box is up.
    GUISys::CloseMenuPage(uBox);
    GoOnFromNotLoadedBox();
    return true;
}

bool Cmd_PageNotLoadedOk(bool bHelp) { return Cmd_NotLoadedOk(bHelp, "Menu.PageNotLoaded.Ok"); }
bool Cmd_LevelNotLoadedOk(bool bHelp) { return Cmd_NotLoadedOk(bHelp, "Menu.LevelNotLoaded.Ok"); }

// Choosing a title also chooses its callout buttons: title 5 gives callout type 2, title 1 gives
// type 9, and title 0 gives type 0. This overwrites an earlier Menu.SetCalloutType, so a page that
// wants other buttons under its title must set them after the title.
bool Cmd_SetMenuTitle(unsigned int uTitle, bool bNoArgument, bool bHelp)
{
    if (bHelp || bNoArgument)
    {
        Orvan_CommandConsole::Printf("Sets the menu title index based on Dosk_Menu_Title_Type enums.");
        return true;
    }
    Dosk_Menus::s_eTitleType = uTitle;
    const int iTitle = static_cast<int>(uTitle);
    if (iTitle >= 7 && iTitle <= 9)
        Dosk_Menus::s_eCalloutType = 1;
    else if (iTitle >= 4 && iTitle <= 6)
        Dosk_Menus::s_eCalloutType = 2;
    else if (iTitle == 2 || iTitle == 3)
        Dosk_Menus::s_eCalloutType = 1;
    else if (iTitle == 1)
        Dosk_Menus::s_eCalloutType = 9;
    else
        Dosk_Menus::s_eCalloutType = 0;
    return true;
}

// Changes the buttons alone and keeps the title, for pages whose buttons differ from those
// Cmd_SetMenuTitle picks.
bool Cmd_SetCalloutType(unsigned int uType, bool bNoArgument, bool bHelp)
{
    if (bHelp || bNoArgument)
    {
        Orvan_CommandConsole::Printf("Sets the callout buttons to display");
        return true;
    }
    Dosk_Menus::s_eCalloutType = uType;
    return true;
}

// Whatever is registered with this flag is removed by the console at its shutdown, which is why
// Dosk_Menus::Shutdown unregisters nothing.
constexpr auto R = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;

// Some variables take a range, such as 0 to 3 for the platform and 0 to 10 for the callouts. The
// callout range appears both here and on its command, as the title range does, and each pair has
// to be changed together.
void RegisterConsoleVars()
{
    Orvan_CommandConsole::AddVar(u"Menu.DevMode", &Dosk_Menus::s_bDevMode, R, 0);
    Orvan_CommandConsole::AddVar(u"Menu.Platform", &Dosk_Menus::s_ePlatform, 0u, 3u, R, 0);
    Dosk_Menus_RegisterEpisodeConsoleVars();
    Orvan_CommandConsole::AddVar(u"Menu.CalloutType", &Dosk_Menus::s_eCalloutType, 0u, 10u, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.StartMainMenu", Cmd_StartMainMenu, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.CloseBackground", Cmd_CloseBackground, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.OpenMainMenu", Cmd_OpenMainMenu, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.OpenIntMenu", Cmd_OpenIntMenu, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.OpenClicheMenu", Cmd_OpenClicheMenu, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.OpenMovieMenu", Cmd_OpenMovieMenu, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.OpenStart2MainTrans", Cmd_OpenStart2MainTrans, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.PageNotLoaded.Ok", Cmd_PageNotLoadedOk, R, 0);
    Orvan_CommandConsole::AddCmd(u"Menu.LevelNotLoaded.Ok", Cmd_LevelNotLoadedOk, R, 0);
    Orvan_CommandConsole::AddVar(u"Menu.Char.EyeBlink", &Dosk_Menus::s_bCharEyeBlink, R, 0);
    Dosk_Menus_RegisterPauseConsoleVars();
    Dosk_Menus_RegisterStatConsoleVars();
    Dosk_Menus_RegisterVelaMomentConsoleVars();
    Dosk_Menus_RegisterMapConsoleVars();
    Dosk_Menus::Gallery_RegisterConsoleVars();
    Dosk_Menus_RegisterCreditsConsoleVars();
    Dosk_Menus::Options_RegisterConsoleVars();
    Orvan_CommandConsole::AddVar(u"Menu.Title.Index", &Dosk_Menus::s_eTitleType, 0u, 9u, R, 0);
    // The titles' and the callouts' ranges are their variables'.
    Orvan_CommandConsole::AddCmd(u"Menu.SetMenuTitle", Cmd_SetMenuTitle, R, 0, {.dMin = 0, .dMax = 9});
    Orvan_CommandConsole::AddCmd(u"Menu.SetCalloutType", Cmd_SetCalloutType, R, 0, {.dMin = 0, .dMax = 10});
    Dosk_Menus_RegisterProfileConsoleVars();
    Dosk_Menus_RegisterStartupConsoleVars();
    Dosk_Menus::Trophy_RegisterConsoleVars();
}

// The separators between minutes, seconds and hundredths, and after them.
struct TimeSeparators
{
    const char* psz1;
    const char* psz2;
    const char* psz3;
};

// The third text follows the hundredths. Where it is "0" it adds a digit, so that 50 hundredths
// read as "500", three places in all. A language not listed uses a colon and a point with nothing
// behind.
TimeSeparators SeparatorsFor(int iLanguage)
{
    switch (iLanguage)
    {
    case 1: return {":", ".", "0"};
    case 2: return {":", ",", ""};
    case 4: return {":", ":", ""};
    case 10:
    case 12: return {".", ",", "0"};
    case 11: return {".", ",", ""};
    default: return {":", ".", ""};
    }
}
} // namespace

// Returns bHelp, so a command can print and leave in one test. A null name skips the first line,
// but the text must not be null. Both go through "%s", so a percent sign in a help text is printed
// and not taken as a format.
bool Dosk_Menus::PrintHelp(bool bHelp, const char* pszName, const char* pszText)
{
    if (!bHelp)
        return false;
    if (pszName)
        Orvan_CommandConsole::Printf("%s", pszName);
    Orvan_CommandConsole::Printf("%s", pszText);
    return true;
}

// The defaults are set before the platform calls, so that whatever those store in the menu state
// is not wiped. The page-not-loaded callback is what feeds ShowPageNotLoaded with failures from
// the menu system.
void Dosk_Menus::Initialise()
{
    GUISys::RegisterExternalMessageCallback(Menu_Callback);
    GUISys::RegisterPageNotLoadedCallback(ShowPageNotLoaded);
    ClearLocalVariables();
    RegisterConsoleVars();
    Platform_Initialise();
    Platform_GetLevelFiles();
    // Reads the platform each time it is called, so a value changed later through Menu.Platform is
    // seen by the credits.
    Dosk_Credits_System::Project_GetPlatform = [] { return static_cast<i32>(Dosk_Menus::s_ePlatform); };
    Dosk_Credits_System::Initialise();
}

void Dosk_Menus::Shutdown()
{
    // The credits are shut down while their platform hook is still set; only then is the hook
    // taken away.
    Dosk_Credits_System::Shutdown();
    Dosk_Credits_System::Project_GetPlatform = nullptr;
    GUISys::DestroyMenuPage(PAGE_BACKGROUND, false);
    ResetCarousels();
    ClearLevelFiles();
}

// Runs each subsystem's step in a fixed order. The credits step only while they are running, and
// cheat input counts only while the cheats page is up.
void Dosk_Menus::Update()
{
    Platform_Update();
    UpdateBackgrounds();
    Profile_UpdateMemCardOps();
    Profile_UpdateEditing();
    Profile_UpdateInfo();
    Platform_Profile_ProcessStartupCheck_Early();
    Platform_Profile_ProcessStartupCheck_Late();
    Profile_WaitForStartupProfileFinishSave();
    UpdateEpisodeSelect();
    UpdateInteriorSelect();
    UpdateQuitBox();
    UpdatePauseSave();
    Trophy_Update();
    UpdateVelaMomentSelect();
    VYR_MapUpdate();
    Options_UpdateVideo();
    Cliche_Update();
    Movies_Update();
    if (s_bCreditsRunning)
        Dosk_Credits_System::Update();
    // Leaving the page drops a half-entered sequence, so it has to be entered from its beginning
    // the next time.
    if (GUISys::IsMenuPageHashActive(PAGE_CHEATS))
        UpdateCheatSequences();
    else
        ResetCheatSequence();
    // Comes last, so that a page that failed to load in one of the steps above gets its box in
    // this same update, after the step has finished what it does instead.
    OpenAskedNotLoadedBox();
}

void Dosk_Menus::Start()
{
    // Every level start comes here; the main menu is the front end's.
    if (!s_bIsBootSequence)
    {
        // A level without the main menu page is normal here: the page is opened only if present,
        // and without it the background stays closed too.
        OpenMainMenuBy(GUISys::OpenMenuPageIfPresent);
        return;
    }
    s_bIsBootSequence = false;
    GUISys::OpenMenuPage(PAGE_BOOT, false, false);
}

// The hash is worked out on the first call and kept, since the boxes are looked up again and
// again.
u32 Dosk_Menus::PageNotLoadedBox()
{
    static const u32 s_uBox = Orvan_GetHashID("PageNotLoaded");
    return s_uBox;
}

u32 Dosk_Menus::LevelNotLoadedBox()
{
    static const u32 s_uBox = Orvan_GetHashID("LevelNotLoaded");
    return s_uBox;
}

// Only records the request; OpenAskedNotLoadedBox opens the box. A failure of either box itself is
// ignored, otherwise a box whose file is missing would keep asking for itself. Nothing is asked
// for either when the box does not exist or when one is already up or waiting, so several failures
// in a row show one message.
void Dosk_Menus::ShowPageNotLoaded(u32 uPage)
{
    const u32 uBox = PageNotLoadedBox();
    // A level's box asked for stays the one that opens.
    if (uPage != uBox && uPage != LevelNotLoadedBox() && GUISys::DoesMenuPageExist(uBox) && NotLoadedBoxUp() == 0 &&
        s_uNotLoadedBoxAsked == 0)
        s_uNotLoadedBoxAsked = uBox;
}

// Takes precedence over a page's box that is waiting, since the request is overwritten. pfnThen
// runs after the OK, or straight away at the next update if the box cannot be opened, so the
// caller can rely on it for the way on; null means a return to the page beneath. A null level name
// shows as empty text.
void Dosk_Menus::ShowLevelNotLoaded(const char* pszLevel, void (*pfnThen)())
{
    const u32 uBox = LevelNotLoadedBox();
    if (Orvan_GUIMenu_Menu_Page* pxBox = GUISys::GetMenuPageByID(uBox))
    {
        Orvan_GUIMenu_Root* pxName = pxBox->FindContainerObject(Orvan_GetHashID("LevelNotLoaded/Level"));
        // The element is looked up by name in page data, so its type is checked before the cast;
        // if it is missing or of another type, the box opens without the name being set.
        if (pxName && pxName->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
            static_cast<Orvan_GUIMenu_Element_Text*>(pxName)->SetText(pszLevel ? pszLevel : "");
    }
    s_uNotLoadedBoxAsked = uBox;
    s_pfnAfterNotLoadedBox = pfnThen;
}

// Runs pfnThen at once when no box is waiting or up, otherwise keeps it until the OK. The caller
// must therefore not count on it having run by the time this returns. It replaces a follow-up
// stored earlier, and null brings back the return to the page beneath.
void Dosk_Menus::AfterPageNotLoaded(void (*pfnThen)())
{
    if (s_uNotLoadedBoxAsked != 0 || NotLoadedBoxUp() != 0)
        s_pfnAfterNotLoadedBox = pfnThen;
    else if (pfnThen)
        pfnThen();
}

// Drops the request and the way on, but does not close a box already up; its OK then closes it and
// goes nowhere.
void Dosk_Menus::ForgetPageNotLoaded()
{
    s_uNotLoadedBoxAsked = 0;
    s_uPageUnderNotLoadedBox = 0;
    s_pfnAfterNotLoadedBox = nullptr;
}

void Dosk_Menus::OpenMainMenu() { OpenMainMenuBy(GUISys::OpenMenuPage); }

// Splits a time by cutting off, not rounding: 75.5 seconds become 1 minute, 15 seconds and 50
// hundredths.
Dosk_Menus::ShownTime Dosk_Menus::GetShownTime(f32 fSeconds, bool bClamp)
{
    // Times beyond what an int holds, negative or not numbers at all, are
    // shown as the nearest they can be.
    const f32 fTime = fSeconds > 0.0f ? (fSeconds < 20000000.0f ? fSeconds : 20000000.0f) : 0.0f;
    const int iWhole = static_cast<int>(fTime);
    ShownTime x;
    x.iMinutes = iWhole / 60;
    x.iSeconds = iWhole % 60;
    // This product sets the upper limit above: 20,000,000 * 100 is 2,000,000,000, which still fits
    // an int of 2,147,483,647. Raising the limit by more than a few percent would overflow it.
    x.iHundredths = static_cast<int>(fTime * 100.0f) % 100;
    // For displays with room for two digits of minutes: 3600 seconds show as 59, 59 and 99.
    // Without bClamp the minutes run on, so 3661 seconds give 61 minutes and 1 second.
    if (x.iMinutes >= 60 && bClamp)
    {
        x.iMinutes = 59;
        x.iSeconds = 59;
        x.iHundredths = 99;
    }
    return x;
}

// Format 1 writes seconds and hundredths and drops the minutes, format 2 writes minutes and
// seconds, and any other value writes all three. With the default separators 75.5 seconds give
// "15.50", "01:15" and "01:15.50". The result is the length of the full text, even when the buffer
// was too small for it or was null, so it may exceed what was written.
int Dosk_Menus::GetLocalisedTime(Orvan_WChar* pszBuffer, unsigned int uSize, f32 fSeconds, int iFormat, bool bClamp)
{
    const ShownTime xTime = GetShownTime(fSeconds, bClamp);
    const int iMinutes = xTime.iMinutes, iSecs = xTime.iSeconds, iHundredths = xTime.iHundredths;
    const TimeSeparators x = SeparatorsFor(Orvan_LocalisedText::GetCurrentLanguage());
    // Large enough for the longest case: GetShownTime holds minutes to six digits, so the text is
    // never cut here.
    char acText[64];
    int iLength;
    if (iFormat == 1)
        iLength = std::snprintf(acText, sizeof(acText), "%.2d%s%.2d%s", iSecs, x.psz2, iHundredths, x.psz3);
    else if (iFormat == 2)
        iLength = std::snprintf(acText, sizeof(acText), "%.2d%s%.2d", iMinutes, x.psz1, iSecs);
    else
        iLength = std::snprintf(acText, sizeof(acText), "%.2d%s%.2d%s%.2d%s", iMinutes, x.psz1, iSecs, x.psz2,
                                iHundredths, x.psz3);
    if (pszBuffer && uSize)
    {
        // Copies at most uSize - 1 characters and always ends the text; with a size of 1 the
        // buffer becomes empty text. Digits and separators are plain ASCII, so each char widens to
        // one Orvan_WChar unchanged.
        unsigned int i = 0;
        for (; i + 1 < uSize && acText[i]; ++i)
            pszBuffer[i] = static_cast<Orvan_WChar>(acText[i]);
        pszBuffer[i] = 0;
    }
    return iLength;
}
