// The options pages: audio, video and controls, each backed up when it opens
// and restored unless accepted.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "game/frontend/Dosk_Menus.h"

namespace
{
constexpr u32 PAGE_OPTIONS = 0x7A963236;

// Raised by each page's Init and lowered only by its Accept, so a page closed in any other way
// counts as cancelled. The pages share this one flag, and DeInit must run after Accept for the new
// values to survive.
bool s_bOptionMenuCancelled = false;
// True from Cmd_VideoInit to Cmd_VideoDeInit; it gates the push in Options_UpdateVideo.
bool s_bUpdateVideoOptions = false;
// The page open, whose values a cancel puts back.
enum class OpenPage
{
    NONE,
    AUDIO,
    VIDEO,
    CONTROLS,
};
// Tells Options_DropUnaccepted which backup is current. The cancelled flag may still be true after
// a page has closed, so NONE is what stops a late restore.
OpenPage s_eOpenPage = OpenPage::NONE;
// The controls page's copy of one controller's options.
Dosk_Menus::PadOptions s_xControlsCopy = {true, false, false, 0.5f, 0.5f, 1.0f, 1.0f};

bool Help(bool bHelp, const char* pszText) { return Dosk_Menus::PrintHelp(bHelp, nullptr, pszText); }

// Player numbers start at 1 here, while s_axPadOptions is indexed from 0.
unsigned int ControlsPlayer() { return Dosk_Menus::s_bIsPlayer2Pause ? 2 : 1; }

void SetTitle(u32 uTitle)
{
    Dosk_Menus::s_eTitleType = uTitle;
    Dosk_Menus::s_eCalloutType = 2;
}

// Copies values only and pushes nothing out, unlike RestoreVideo. The backups are left as they
// are, so running it twice gives the same result.
void RestoreAudio()
{
    Dosk_Menus::s_fAudioSfxVolume = Dosk_Menus::s_fAudioSfxVolumeBackup;
    Dosk_Menus::s_fAudioMusicVolume = Dosk_Menus::s_fAudioMusicVolumeBackup;
    Dosk_Menus::s_fAudioVoiceVolume = Dosk_Menus::s_fAudioVoiceVolumeBackup;
    Dosk_Menus::s_bSubtitlesOn = Dosk_Menus::s_bSubtitlesOnBackup;
}

void RestoreVideo()
{
    Dosk_Menus::s_fVideoOffsetX = Dosk_Menus::s_fVideoOffsetXBackup;
    Dosk_Menus::s_fVideoOffsetY = Dosk_Menus::s_fVideoOffsetYBackup;
    // The edited offsets may already have been pushed by Options_UpdateVideo, so putting the
    // variables back is not enough: the screen has to be told as well.
    Dosk_Menus::Platform_Options_SetScreenOffsets(Dosk_Menus::s_fVideoOffsetX, Dosk_Menus::s_fVideoOffsetY);
}

bool Cmd_OpenOptionsMenu(bool bHelp)
{
    if (Dosk_Menus::PrintHelp(bHelp, "Menu.OpenOptionsMenu", "    used to specifically open the platform specific options menu"))
        return true;
    Orvan_GUIMenu_System::OpenMenuPage(PAGE_OPTIONS, true, true);
    return true;
}

bool Cmd_AudioInit(bool bHelp)
{
    if (Help(bHelp, "Setups up various audio data when opening the audio options menu."))
        return true;
    SetTitle(5);
    s_eOpenPage = OpenPage::AUDIO;
    // The console variables edit the live volumes directly, so the old values must be saved before
    // the page can change them.
    Dosk_Menus::s_fAudioSfxVolumeBackup = Dosk_Menus::s_fAudioSfxVolume;
    Dosk_Menus::s_fAudioMusicVolumeBackup = Dosk_Menus::s_fAudioMusicVolume;
    Dosk_Menus::s_fAudioVoiceVolumeBackup = Dosk_Menus::s_fAudioVoiceVolume;
    Dosk_Menus::s_bSubtitlesOnBackup = Dosk_Menus::s_bSubtitlesOn;
    s_bOptionMenuCancelled = true;
    return true;
}

bool Cmd_AudioDeInit(bool bHelp)
{
    if (Help(bHelp, "shutdown for audio options."))
        return true;
    s_eOpenPage = OpenPage::NONE;
    // After a Cancel this restores a second time, from the same backups, with no further effect.
    if (s_bOptionMenuCancelled)
        RestoreAudio();
    return true;
}

bool Cmd_AudioAccept(bool bHelp)
{
    if (Help(bHelp, "Accept and set the audio options."))
        return true;
    // Lowering the flag is what keeps the edited values when Cmd_AudioDeInit runs next.
    s_bOptionMenuCancelled = false;
    Dosk_Menus::ApplyAudioVolumes();
    return true;
}

bool Cmd_AudioCancel(bool bHelp)
{
    if (Help(bHelp, "Cancels the audio settings."))
        return true;
    RestoreAudio();
    return true;
}

bool Cmd_VideoInit(bool bHelp)
{
    if (Help(bHelp, "Setups up various video data when opening the video options menu."))
        return true;
    SetTitle(6);
    s_eOpenPage = OpenPage::VIDEO;
    Dosk_Menus::s_fVideoOffsetXBackup = Dosk_Menus::s_fVideoOffsetX;
    Dosk_Menus::s_fVideoOffsetYBackup = Dosk_Menus::s_fVideoOffsetY;
    s_bOptionMenuCancelled = true;
    // From here on, edits to the offsets reach the screen while the page is still open, before
    // they are accepted.
    s_bUpdateVideoOptions = true;
    return true;
}

bool Cmd_VideoDeInit(bool bHelp)
{
    if (Help(bHelp, "shutdown for audio options."))
        return true;
    // Stops the live push first; RestoreVideo then does its own final push of the old offsets.
    s_bUpdateVideoOptions = false;
    s_eOpenPage = OpenPage::NONE;
    if (s_bOptionMenuCancelled)
        RestoreVideo();
    return true;
}

bool Cmd_VideoAccept(bool bHelp)
{
    if (Help(bHelp, "Accepts the Video settings."))
        return true;
    // No push is needed here, since Options_UpdateVideo handles that while the page is open.
    // Clearing the flag makes Cmd_VideoDeInit skip the restore.
    s_bOptionMenuCancelled = false;
    return true;
}

bool Cmd_VideoCancel(bool bHelp)
{
    if (Help(bHelp, "Cancels the Video settings."))
        return true;
    RestoreVideo();
    return true;
}

bool Cmd_ControlsInit(bool bHelp)
{
    if (Help(bHelp, "Setups up various video data when opening the video options menu."))
        return true;
    SetTitle(4);
    s_eOpenPage = OpenPage::CONTROLS;
    // Accept asks for the player again instead of remembering this one, so s_bIsPlayer2Pause must
    // not change while the page is open, or one player's copy would be stored for the other.
    const unsigned int p = ControlsPlayer();
    // Only these five fields are loaded, and the same five are written back by Accept; the last
    // two members of the copy keep their initial values.
    s_xControlsCopy.bVibrateOn = Dosk_Menus::IsVibrateOn(p);
    s_xControlsCopy.bInvertX = Dosk_Menus::IsInvertXOn(p);
    s_xControlsCopy.bInvertY = Dosk_Menus::IsInvertYOn(p);
    s_xControlsCopy.fSensiX = Dosk_Menus::GetControlSensiX(p);
    s_xControlsCopy.fSensiY = Dosk_Menus::GetControlSensiY(p);
    s_bOptionMenuCancelled = true;
    return true;
}

bool Cmd_ControlsDeInit(bool bHelp)
{
    // Nothing is restored: unaccepted edits exist only in the copy, which the next Init
    // overwrites. A help request leaves the page marked as open.
    if (!Help(bHelp, "shutdown for audio options."))
        s_eOpenPage = OpenPage::NONE;
    return true;
}

bool Cmd_ControlsAccept(bool bHelp)
{
    if (Help(bHelp, "Accept the controls settings."))
        return true;
    s_bOptionMenuCancelled = false;
    const unsigned int p = ControlsPlayer();
    Dosk_Menus::SetVibrateOn(p, s_xControlsCopy.bVibrateOn);
    Dosk_Menus::SetInvertXOn(p, s_xControlsCopy.bInvertX);
    Dosk_Menus::SetInvertYOn(p, s_xControlsCopy.bInvertY);
    Dosk_Menus::SetControlSensiX(p, s_xControlsCopy.fSensiX);
    Dosk_Menus::SetControlSensiY(p, s_xControlsCopy.fSensiY);
    Dosk_Menus::s_bForceOptionsAutosave = true;
    // Comes after the setters, so that the player's new sensitivities are already stored when the
    // multipliers are updated.
    Dosk_Menus::Options_UpdateCameraMultipliers(p);
    return true;
}

bool Cmd_ControlsCancel(bool bHelp)
{
    // The result is ignored because there is nothing to undo in either case: the player's stored
    // options were never touched.
    Help(bHelp, "Cancels the controls settings.");
    return true;
}
} // namespace

void Dosk_Menus::Options_RegisterConsoleVars()
{
    constexpr auto R = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;
    using CC = Orvan_CommandConsole;
    // The audio and video variables point at the live settings, which is why those pages need
    // backups. The Menu.Control ones point at the page's copy, so changing them does nothing to a
    // player until Accept.
    CC::AddVar(u"Menu.Options.AutoSave", &s_bAutosaveOn, R, 0);
    CC::AddVar(u"Menu.Video.OffX", &s_fVideoOffsetX, 0.0f, 1.0f, R, 0);
    CC::AddVar(u"Menu.Video.OffY", &s_fVideoOffsetY, 0.0f, 1.0f, R, 0);
    CC::AddVar(u"Menu.Audio.SfxVolume", &s_fAudioSfxVolume, 0.0f, 1.0f, R, 0);
    CC::AddVar(u"Menu.Audio.MusicVolume", &s_fAudioMusicVolume, 0.0f, 1.0f, R, 0);
    // The lower limit is 0.0005 here, not 0 as for the other two volumes.
    CC::AddVar(u"Menu.Audio.VoiceVolume", &s_fAudioVoiceVolume, 0.0005f, 1.0f, R, 0);
    CC::AddVar(u"Menu.Audio.SubsOn", &s_bSubtitlesOn, R, 0);
    CC::AddVar(u"Menu.Control.VibrateOn", &s_xControlsCopy.bVibrateOn, R, 0);
    CC::AddVar(u"Menu.Control.InvertX", &s_xControlsCopy.bInvertX, R, 0);
    CC::AddVar(u"Menu.Control.InvertY", &s_xControlsCopy.bInvertY, R, 0);
    CC::AddVar(u"Menu.Control.SensiX", &s_xControlsCopy.fSensiX, 0.0f, 1.0f, R, 0);
    CC::AddVar(u"Menu.Control.SensiY", &s_xControlsCopy.fSensiY, 0.0f, 1.0f, R, 0);
    // The first player's controls as kept (the page's copy is the above),
    // to be read, not set.
    const Orvan_WChar* const apszKept[] = {u"Menu.Player1.VibrateOn", u"Menu.Player1.InvertX", u"Menu.Player1.InvertY"};
    CC::AddVar(apszKept[0], &s_axPadOptions[0].bVibrateOn, R, 0);
    CC::AddVar(apszKept[1], &s_axPadOptions[0].bInvertX, R, 0);
    CC::AddVar(apszKept[2], &s_axPadOptions[0].bInvertY, R, 0);
    // Variables are locked by name, so this has to follow their registration; sharing the array
    // keeps both sets of names identical.
    for (const Orvan_WChar* psz : apszKept)
        CC::MakeVarReadOnly(psz);
    CC::AddCmd(u"Menu.OpenOptionsMenu", Cmd_OpenOptionsMenu, R, 0);
    CC::AddCmd(u"Menu.Audio.Init", Cmd_AudioInit, R, 0);
    CC::AddCmd(u"Menu.Audio.DeInit", Cmd_AudioDeInit, R, 0);
    CC::AddCmd(u"Menu.Video.Init", Cmd_VideoInit, R, 0);
    CC::AddCmd(u"Menu.Video.DeInit", Cmd_VideoDeInit, R, 0);
    CC::AddCmd(u"Menu.Controls.Init", Cmd_ControlsInit, R, 0);
    CC::AddCmd(u"Menu.Controls.DeInit", Cmd_ControlsDeInit, R, 0);
    CC::AddCmd(u"Menu.Audio.Accept", Cmd_AudioAccept, R, 0);
    CC::AddCmd(u"Menu.Audio.Cancel", Cmd_AudioCancel, R, 0);
    CC::AddCmd(u"Menu.Video.Accept", Cmd_VideoAccept, R, 0);
    CC::AddCmd(u"Menu.Video.Cancel", Cmd_VideoCancel, R, 0);
    CC::AddCmd(u"Menu.Controls.Accept", Cmd_ControlsAccept, R, 0);
    CC::AddCmd(u"Menu.Controls.Cancel", Cmd_ControlsCancel, R, 0);
}

// Covers a page that is still open and not accepted. Neither the flag nor the open page is
// changed, so a later DeInit restores the same backups again, harmlessly. After DeInit the page is
// NONE and the call does nothing.
void Dosk_Menus::Options_DropUnaccepted()
{
    // The controls page works on a copy, which only Accept hands over.
    if (s_bOptionMenuCancelled && s_eOpenPage == OpenPage::AUDIO)
        RestoreAudio();
    else if (s_bOptionMenuCancelled && s_eOpenPage == OpenPage::VIDEO)
        RestoreVideo();
}

void Dosk_Menus::Options_UpdateVideo()
{
    // Pushes the offsets on each call while the video page is open, whether or not they have
    // changed.
    if (s_bUpdateVideoOptions)
        Platform_Options_SetScreenOffsets(s_fVideoOffsetX, s_fVideoOffsetY);
}
