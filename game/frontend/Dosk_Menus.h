#pragma once
// The game's menus. So far what the game core needs, and the options a
// profile saves: per-pad settings, audio volumes and the video options.
#include "engine/core/Orvan_Types.h"

class Dosk_Menus
{
public:
    // The lower-case code in the file name of episode 16's closing level,
    // whose load brings the credits; none until the episode tables exist.
    static const char* GetFinalEpisodeLevelCode() { return nullptr; }
    // Until the menus exist none opens, and none is ever on.
    static void SafeResetGameMenuVars() {}
    static void Start() {}
    static void LoadBackgroundLayouts() {}
    static void LoadPauseMenu() {}
    static void LoadEpisodeCompleteMenus() {}
    static void LoadWiiMomentMenus() {}
    // Offers the Wii-moment game the pending level names; no menu opens yet.
    static void StartWiiMomentDialog() {}
    static void LoadCreditsMenus() {}
    static void Credits_Render() {}
    static void Platform_LoadMenusOnLevelLoad() {}
    static bool IsPauseMenuOn() { return false; }
    static bool IsPauseMenuOpen() { return false; }
    static bool IsWiiMomentMenuOpen() { return false; }
    static void OpenWiiMomentGameOverMenu() {}
    static void OpenWiiMomentNextPlayerMenu() {}
    static void ShutdownPauseMenu() {}
    static void OpenEpisodeCompleteMenu() {}
    static void BeginPauseSequence(unsigned int) {}
    static void UpdateVyrMapAvailable() {}
    static void OpenObjectivesMenu(unsigned int) {}
    static void OpenTrophyRoomMenu(unsigned int, unsigned int) {}
    static void EnableVyrFlagMap() {}
    // The level file (without extension) that follows a finished level.
    // Until the episode tables exist: the front end.
    static const char* GetLevelToGotoNext(const char* pszLevelFile);

    // The number of a level file's episode (0 to 15), 16 for any other
    // level. Until the episode tables exist every level is 16.
    static unsigned int GetLevelNumberFromFileName(const char*) { return 16; }
    // Until the front end's interiors exist there is nothing to unlock.
    static void UpdateInteriorUnlockedFlags() {}
    // The level file an episode starts with, for a level of that episode;
    // none until the episode tables exist.
    static const char* GetEpisodeStartLevelFileName(const char*) { return nullptr; }

    // Options. Players are 1 and 2: the setters ignore any other number and
    // the getters read false or 0.0 for it.
    static void SetVibrateOn(unsigned int uPlayer, bool bOn);
    static void SetInvertXOn(unsigned int uPlayer, bool bOn);
    static void SetInvertYOn(unsigned int uPlayer, bool bOn);
    static void SetControlSensiX(unsigned int uPlayer, f32 fValue);
    static void SetControlSensiY(unsigned int uPlayer, f32 fValue);
    static bool IsVibrateOn(unsigned int uPlayer);
    static bool IsInvertXOn(unsigned int uPlayer);
    static bool IsInvertYOn(unsigned int uPlayer);
    static f32 GetControlSensiX(unsigned int uPlayer);
    static f32 GetControlSensiY(unsigned int uPlayer);
    // 2 × the sensitivity held to [0.05, 1], negative when inverted.
    static f32 GetCameraHorzMultiplier(unsigned int uPlayer);
    static f32 GetCameraVertMultiplier(unsigned int uPlayer);
    static void Options_UpdateCameraMultipliers(unsigned int uPlayer);
    // Stores the three volumes and applies them to the mixer.
    static void SetAudioVolumes(f32 fSfx, f32 fMusic, f32 fSpeech);
    // Sets the mixer's "SFX", "Music" and "Speech" channels at once; a
    // missing channel is skipped.
    static void ApplyAudioVolumes();
    // The options as a new profile starts them (volumes applied), with the
    // video brightness and offsets at 0.5.
    static void ClearLocalVariables();
    // Copies the current options into their backups.
    static void SyncOptionSettings();

    struct PadOptions
    {
        bool bVibrateOn;
        bool bInvertX;
        bool bInvertY;
        f32 fSensiX;
        f32 fSensiY;
        f32 fHorzMultiplier;
        f32 fVertMultiplier;
    };
    static PadOptions s_axPadOptions[2];
    static f32 s_fAudioSfxVolume;
    static f32 s_fAudioMusicVolume;
    static f32 s_fAudioVoiceVolume;
    static f32 s_fVideoBrightness;
    static f32 s_fVideoOffsetX;
    static f32 s_fVideoOffsetY;
    static bool s_bAutosaveOn;
    static bool s_bSubtitlesOn;
    // An episode is being played again from the menus.
    static bool s_bReplayingEpisode;
    static bool s_bAutosaveOnBackup;
    static bool s_bSubtitlesOnBackup;
    static f32 s_fVideoOffsetXBackup;
    static f32 s_fVideoOffsetYBackup;
    static f32 s_fAudioSfxVolumeBackup;
    static f32 s_fAudioMusicVolumeBackup;
    static f32 s_fAudioVoiceVolumeBackup;

    // Saves may be made (cleared by a damaged save, a failed load or too
    // little room).
    static bool s_bSaveAllowed;
    // The options changed and want an autosave.
    static bool s_bForceOptionsAutosave;
    // The developer menus are open to the player.
    static bool s_bDevMode;
};
