#pragma once
// The game's menus. Only what the game core needs so far.

class Dosk_Menus
{
public:
    // The lower-case code in the file name of episode 16's closing level,
    // whose load brings the credits; none until the episode tables exist.
    static const char* GetFinalEpisodeLevelCode() { return nullptr; }
    // Until the menus exist none opens, and none is ever on.
    static void SafeResetGameMenuVars() {}
    // The vibration option of player 1 or 2; until the options menu exists
    // it is on for both. False for any other number.
    static bool IsVibrateOn(unsigned int uPlayer) { return uPlayer == 1 || uPlayer == 2; }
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
    static void ApplyAudioVolumes() {}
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

    // The developer menus are open to the player.
    static bool s_bDevMode;
};
