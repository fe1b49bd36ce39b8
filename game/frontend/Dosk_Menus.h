#pragma once
// The game's menus: the state the GUI pages show and test through console
// variables, the commands the pages run, the pause, quit box and
// episode-complete flows, and the options a profile saves (per-pad
// settings, audio volumes and the video options).
#include "engine/core/Orvan_List.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "game/core/Dosk_Episodes.h"

struct Orvan_Message_GUIMenu_Notify;
class Orvan_GUIMenu_Root;
class Orvan_GUIMenu_Menu_Page;

class Dosk_Menus
{
public:
    // Pages by the name hash of the page name in their GUI files.
    enum : u32
    {
        PAGE_BACKGROUND = 0xA3501935,
        PAGE_BOOT = 0x03805925,
        PAGE_MAIN_MENU = 0xDC705E00,
        PAGE_TITLE = 0xDE1052E6,
        PAGE_TITLE_TO_MAIN = 0x5026F187,
        PAGE_PAUSE_INTRO = 0x1844A09D,
        PAGE_PAUSE_MENU = 0xFD2CF208,
        PAGE_PAUSE_OUTRO = 0x1844865D,
        PAGE_OBJECTIVES_1 = 0xFB365875,
        PAGE_OBJECTIVES_2 = 0x07021AE8,
        PAGE_CHECKPOINT = 0x433AB237,
        PAGE_MAP = 0x6683B7EA,
        PAGE_TROPHY_ROOM = 0xDA053C73,
        PAGE_EPISODE_COMPLETE = 0xD95F2EFD,
        PAGE_CREDITS = 0x933CE958,
        PAGE_CREDITS_ROLL = 0x3D4FB49A,
        PAGE_QUIT_BOX = 0x69ECC54F,
        PAGE_INTERIOR_SELECT = 0x5026CF87,
        PAGE_MOVIES = 0x0479FB34,
        PAGE_CLICHES = 0x0775CE47,
        PAGE_VELA_MOMENT_GAME_OVER = 0xB7BD1EB6,
    };
    enum : u32
    {
        TEXT_PAGE_FRONTEND = 0x0033155F,
        TEXT_PAGE_SYSTEM = 0x0001CBD7,
        QUIT_BOX_TEXT = 0x8ADAF89A,
        QUIT_BOX_BUTTON_YES = 0x52238450,
        QUIT_BOX_BUTTON_NO = 0xE19E0B38,
        SOUND_PAUSE_BEGIN = 0x081A48AE,
        SOUND_PAUSE_CLOSE = 0x7C11C318,
        MUSIC_TITLE = 0x7CCE0AB2,
        NUM_EPISODES = 16,
    };
    enum QuitBox_Type : u32
    {
        QUIT_GAME = 0,
        QUIT_NO_SAVE = 1,
        QUIT_EPISODE = 2,
        QUIT_PLAYER2_DROP_OUT = 3,
        QUIT_START_VELA_MOMENT = 4,
    };

    // Lifecycle: the HUD starts, updates and stops the menus; the game core
    // starts them after each level load.
    static void Initialise();
    static void Shutdown();
    static void Update();
    static void Start();
    static void OpenMainMenu();
    // A page a move led to could not be loaded: the page the player is on
    // stays (in a level with none, the play), and the box over it says so
    // once the move has done what it does instead; "Menu.PageNotLoaded.Ok"
    // and B close it and go back to that page. Nothing shows while the
    // box's own file is missing.
    static void ShowPageNotLoaded(u32 uPage);
    static u32 PageNotLoadedBox();
    // The level just started could not be loaded: the box naming it opens
    // at the next update, over the page that has the focus (in a level with
    // none, the play); "Menu.LevelNotLoaded.Ok" and B close it and run
    // pfnThen. Without the box's own file pfnThen runs at that update.
    static void ShowLevelNotLoaded(const char* pszLevel, void (*pfnThen)());
    static u32 LevelNotLoadedBox();
    // Where the game goes on after a page it opened by itself could not be
    // loaded: pfnThen runs as the box closes, in place of the way back; at
    // once when no box is asked for or up.
    static void AfterPageNotLoaded(void (*pfnThen)());
    // A level starts: no box is owed from the one before.
    static void ForgetPageNotLoaded();
    // Loaded on the loading thread with each level unless present: the
    // boxes have a file of their own, so that they outlive any other file
    // missing.
    static void LoadPageNotLoadedBox();
    // The lower-case code of the last episode's level, whose end rolls the
    // credits.
    static const char* GetFinalEpisodeLevelCode();
    // The level file (any case) is the last episode's.
    static bool IsFinalEpisodeLevel(const char* pszLevel);
    // Clears the in-game menu flags at each level start.
    static void SafeResetGameMenuVars();
    // Loads the background page unless present, then measures it.
    static void LoadBackgroundLayouts();
    // Loaded on the loading thread after each level file unless present.
    static void LoadPauseMenu();
    static void LoadEpisodeCompleteMenus();
    // Loaded on the loading thread in the mini-game types unless present.
    static void LoadVelaMomentMenus();
    // Asks through the quit box whether to play the mini-game the pending
    // level names, and unlocks the mini-games of the current episode.
    static void StartVelaMomentDialog();
    // Loads the credits pages unless present (loading thread).
    static void LoadCreditsMenus();
    // Draws the credits roll while it runs.
    static void Credits_Render();
    static void Platform_LoadMenusOnLevelLoad() {}

    // The console's half: controller error pages, the strap reminder, the
    // corrupt-data page, the start-up checks and the level file search.
    enum : u32
    {
        PAGE_CONTROLLER_DISCONNECTED = 0x8A0D81A3,
        PAGE_POD_MISSING = 0xF9814F05,
        PAGE_AFTER_LOGOS = 0xB2FB88B2,
        TEXT_CORRUPT_DATA = 0x800CECBD,
    };
    static void Platform_Initialise();
    // Every frame, first: the error pages.
    static void Platform_Update();
    static void Platform_Profile_ProcessStartupCheck_Early();
    static void Platform_Profile_ProcessStartupCheck_Late();
    static void Platform_GetLevelFiles();
    // A new game's name abandoned: the start-up check again, at the slot
    // list the new game was chosen on.
    static void Platform_ReturnToNewGameSlots();
    // Every file below the disc folder (at most eight folders deep) whose
    // name ends so, without regard to case, as "folder\\name".
    static void FindFiles(const char* pszFolder, const char* pszEnding, void (*pfnCallback)(const char*));
    static void Platform_ConvertCharToUnicode(Orvan_WChar& rwcOut, char c);
    // The NAND layer's report of corrupt save data, from any thread: the
    // fatal page follows on the main thread's next update.
    static void OpenCorruptScreen();
    static bool IsCorruptScreenPending();
    // The start level of a loaded save: its level, or that level's hub when
    // the save does not return to its checkpoint.
    static void SetStartLevelFromSave();
    static bool s_bErrorScreensEnabled;
    static bool s_bConnectPod1;
    static bool s_bConnectPod2;
    static f32 s_fDisconnectTimer;
    static f32 s_fReconnectTimer;
    static u32 s_uCurrentErrorMenuHash;
    static u32 s_uLastFocusedMenuHash;
    static bool s_bMemCardStartup_Early;
    static bool s_bMemCardStartup_Late;
    // Plays a logo movie of the start-up, modally.
    static void (*s_pfnPlayLogoMovie)(const char* pszName);
    static bool IsPauseMenuOn() { return s_bPauseMenuOn; }
    // Closes the pause menu as Resume does, when it has the focus (not while
    // a question asked from it is open).
    static void ResumeFromPauseMenu();
    // Every frame: a save the pause asked for has ended. Save game's, once
    // written, says so ("Menu.Pause.Saved", cleared as the pause opens);
    // Leave level's leaves unless it failed, when its box has given the
    // pause menu back and the level stays.
    static void UpdatePauseSave();
    static bool s_bPauseSaved;
    static bool IsPauseMenuOpen();
    // A mini-game's game-over or next-player page, or its quit box, is open.
    static bool IsVelaMomentMenuOpen();
    static void OpenVelaMomentGameOverMenu();
    static void OpenVelaMomentNextPlayerMenu();
    // Leaves the level for the front end with one local player.
    static void ExitToFrontEnd();
    static void ShutdownPauseMenu();
    static u32 OpenEpisodeCompleteMenu();
    // True when the pause pages opened. A refused pause changes nothing.
    static bool BeginPauseSequence(unsigned int uController);
    static void UpdateVyrMapAvailable();
    static bool OpenObjectivesMenu(unsigned int uController);
    static void OpenTrophyRoomMenu(unsigned int uCharacter, unsigned int uController);
    static void EnableVyrFlagMap();
    // Opens the modal yes/no box unless one is open or its page is missing.
    static void StartQuitDialog(u32 uTextID, QuitBox_Type eType, u32 uTextPage);
    static void UpdateQuitBox();
    // Leaves the level, for the main menu or the hub; saving first, once
    // the save has been written.
    static void Quit(bool bSave, bool bToHub);
    static void LeaveLevel(bool bToHub);
    // The hub a level returns to, without extension (episode 1's level while
    // its first episode is not complete).
    static const char* GetHubToReturnTo(const char* pszLevelFile);
    // The index of the first episode whose plain code the upper-cased name
    // contains; -1 for none (hubs, the front end).
    static int FindEpisodeFileIndex(const char* pszLevelName);
    // A time as the game shows it: whole minutes and seconds and the
    // hundredths, cut rather than rounded; with bClamp an hour or more is
    // 59:59.99. What the pages and the log print of a time.
    struct ShownTime
    {
        int iMinutes = 0;
        int iSeconds = 0;
        int iHundredths = 0;
    };
    static ShownTime GetShownTime(f32 fSeconds, bool bClamp);
    // A time as minutes, seconds and hundredths with the language's
    // separators: format 0 all three, 1 seconds and hundredths, 2 minutes and
    // seconds. Returns the length the full text has.
    static int GetLocalisedTime(Orvan_WChar* pszBuffer, unsigned int uSize, f32 fSeconds, int iFormat, bool bClamp);
    // The episode complete page's times (the player's, the one to beat, the
    // best), each all three parts, held to 59:59 and 99 hundredths.
    enum : u32
    {
        EPISODE_TIME_YOURS = 0x8B55DC84,
        EPISODE_TIME_TARGET = 0xB55815C0,
        EPISODE_TIME_BEST = 0xD1E7C18D,
    };
    static constexpr unsigned int EPISODE_TIME_SIZE = 16;
    static void GetEpisodeTimeText(f32 fSeconds, Orvan_WChar (&awcOut)[EPISODE_TIME_SIZE]);
    static void Menu_Callback(const Orvan_Message_GUIMenu_Notify*) {}
    // A command's help: prints the name (when given) and the text when asked,
    // and says whether it was asked.
    static bool PrintHelp(bool bHelp, const char* pszName, const char* pszText);

    // The level file (without extension) that follows a finished level; a
    // level replayed from a selection menu returns to the front end.
    static const char* GetLevelToGotoNext(const char* pszLevelFile);

    // The mini-game menus.
    enum : u32
    {
        PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT = 0x11B69F5D,
        PAGE_VELA_MOMENT_NEXT_PLAYER = 0x229E38E6,
        PAGE_VELA_MOMENT_BACKGROUND_1 = 0x76B44020,
        PAGE_VELA_MOMENT_BACKGROUND_2 = 0x64D50CF7,
        PAGE_TOO_FEW_CONTROLLERS = 0x98853715,
        NUM_VELA_MOMENT_LEVELS = 11,
    };
    // The level name (without folder and extension) of a mini-game level 0
    // to 10: 0 to 2 hot-seat games, 3 to 6 quick-draw and 7 to 10
    // side-by-side shoot-outs; null for others.
    static const char* GetVelaMomentLevelName(int iLevel);
    static void UpdateVelaMomentSelect();
    static i32 s_eVelaMomentMenu;
    static i32 s_iVelaMomentSelection;
    static i32 s_eVelaMomentLevel;
    static bool s_bVelaMomentQuickDraw;

    // Episode and level selection.
    enum : u32
    {
        PAGE_EPISODE_SELECT = 0xB74325C7,
        PAGE_LEVEL_LIST = 0x605A9523,
        NUM_INTERIORS = 5,
        NO_EPISODE = 16,
    };
    // The extension of level files, without its dot.
    static const char* Platform_GetLevelExtension() { return "vela"; }
    // The episode (0 to 15) of a level file name, any case; -1 for none.
    // Files of an episode played in a variant map to that episode.
    static int FindEpisodeIndexFromName(const char* pszName);
    // The episode of a level file, 16 for any other level.
    static unsigned int GetLevelNumberFromFileName(const char* pszName);
    // "envs\" + the episode's level code + "." + the extension; n is held
    // to 0..15.
    static void GetLevelFilenameFromNumber(int n, char* pszOut, unsigned int uSize);
    // The level code of an episode's table entry (0 to 15): its plain code,
    // with "A" for the episodes played in their variant. Empty for others.
    static const char* GetEpisodeLevelCode(unsigned int uEpisode);
    // At most 63 characters are kept; null is ignored.
    static void SetStartLevelName(const char* pszName);
    // Starts s_acStartLevelName (a level reload).
    static void LoadLevel();
    // Every frame: episode select and the interior select's input delay.
    static void UpdateEpisodeSelect();
    static void UpdateInteriorSelect();
    // The developer's list of level files, sorted without regard to case.
    static void AddLevelFile(const char* pszPath);
    static u32 GetLevelFileCount();
    static const char* GetLevelFile(u32 uIndex);
    static void ClearLevelFiles();
    static u32 s_eEpisodeType;
    static u32 s_uEpisodeDisplayIndex;
    static u32 s_uLastEpisodeDisplayIndex;
    static bool s_bEpisodeSelected;
    static bool s_bEpisodeLocked;
    static bool s_bEpisodeNoDeaths;
    static bool s_bEpisodeTimeBelowPar;
    static f32 s_fEpSelCountdown;
    static u32 s_eInteriorType;
    static bool s_bInteriorSelected;
    static bool s_bInteriorLocked;
    static f32 s_fIntSelCountdown;
    static char s_acSelectedEpisodeName[64];
    // The profile page's slot of the active profile, -1 for none.
    static i32 s_iActiveProfileIndex;

    // The profile menus: the selection page of five slots, name entry on the
    // keyboard, and the load, save and delete operations they start.
    enum : u32
    {
        PAGE_PROFILE_SELECT = 0x48EFE635,
        // The engine's on-screen keyboard page, which name entry opens.
        PAGE_KEYBOARD = Orvan_GUIMenu_OnScreenKeyboard::PAGE_ID,
        PAGE_DUPLICATE_NAME = 0x6D2B60CE,
        PAGE_PROFILE_QUERY = 0x8A71C328,
        PROFILE_SLOTS = 5,
        PROFILE_SLOT_WIDGET_0 = 0x13AFFBC0,
        PROFILE_DETAIL_NAME = 0xBBC432C6,
        PROFILE_DETAIL_DATE = 0x60F84285,
        PROFILE_DETAIL_DESCRIPTION = 0xBBBFB6CC,
        PROFILE_NAME_LENGTH = 8,
    };
    enum EditProfileState : u32
    {
        EDIT_IDLE = 0,
        EDIT_START = 1,
        EDIT_TYPING = 2,
        EDIT_DUPLICATE = 3,
        EDIT_FINISH = 4,
    };
    static constexpr u32 PROFILE_SLOT_LABELS[PROFILE_SLOTS] = {0x5F933E4B, 0x4E1644CC, 0x3C994B4D, 0x2B1C51CE,
                                                               0x199F584F};
    // Starts name entry; from the start-up check a cancel returns to the
    // title page.
    static void StartProfileEditing(bool bFromStartup);
    static void Profile_UpdateMemCardOps();
    static void Profile_UpdateEditing();
    static void Profile_UpdateInfo();
    // The first level starts once the new profile has been written.
    static void Profile_WaitForStartupProfileFinishSave();
    // The preferences a new profile starts with (volumes applied).
    static void ClearPlayerPreferences();
    static i32 s_iActiveProfileIndexBackup;
    static bool s_bHilightedProfileInUseBackup;
    static bool s_bHilightedProfileEmpty;
    static bool s_bHilightedProfileInUse;
    static u32 s_eProfileMenuType;
    static bool s_bProfileMenuActive;
    static u32 s_uLastKnownProfileHash;
    static bool s_bLoadSaveProcessing;
    static bool s_bLastLoadSaveBusyFlag;
    static EditProfileState s_eEditProfileState;
    static Orvan_WChar s_wszProfileEditName[PROFILE_NAME_LENGTH + 1];
    static u32 s_eProfTitleBackup;
    static bool s_bProfileOSKOnStartup;
    static bool s_bStartupProfileFinishSave;
    static bool s_bHasActiveProfile;
    // The interiors open with episodes 3, 5, 9, 8 and 15 of profile 0.
    static void UpdateInteriorUnlockedFlags();
    static bool s_bInteriorUnlocked[5];

    // The totals screen's characters.
    enum : u32
    {
        CHARACTER_NONE = 0,
        CHARACTER_PIMM = 1,
        CHARACTER_DORB = 2,
        CHARACTER_YELA = 3,
        CHARACTER_TRUNE = 4,
    };
    // Collectibles of a character (totals numbering) in an episode's level
    // (0 to 15), from the character's table; 0 for anything else.
    static int GetNumberOfCollectiblesFoundInLevel(int iCharacter, int iLevel);
    static int GetNumberOfCollectiblesInLevel(int iCharacter, int iLevel);
    // The two characters of an episode (side 0 and 1); 0 for none.
    static u32 GetEpisodeCharacter(unsigned int uEpisode, unsigned int uSide);
    // Loads the last checkpoint for the back-to-checkpoint page.
    static void ResetToLastCheckpoint();
    static u32 s_uCollectibleTotalLeftPlayer;
    static u32 s_uCollectibleTotalRightPlayer;
    static bool s_bLeftPlayerCollectibleTrophy;
    static bool s_bRightPlayerCollectibleTrophy;
    static bool s_bClicheTrophy;
    static bool s_bDeathsTrophy;
    static bool s_bLeastDeathsIsSet;

    // The map screen of the last episode: the level's rectangle and the
    // page's, the flags found and how many are captured.
    static constexpr u32 MAP_FLAGS = 20;
    struct VyrMap
    {
        f32 fWorldTop = 25.0f, fWorldLeft = -110.0f, fWorldBottom = -108.0f, fWorldRight = 75.0f;
        f32 fWorldWidth = 185.0f, fWorldHeight = 133.0f;
        f32 fMapTop = 106.0f, fMapLeft = 69.0f, fMapBottom = 373.0f, fMapRight = 569.0f;
        f32 fMapWidth = 500.0f, fMapHeight = 267.0f;
    };
    struct VyrFlag
    {
        Orvan_Vector_3 xPosition;
        f32 fMapX = 0.0f;
        f32 fMapY = 0.0f;
        bool bCaptured = false;
    };
    // A world position (x, z) on the map page, held inside its rectangle.
    static void WorldToMap(f32 fX, f32 fZ, f32& rfMapX, f32& rfMapY);
    static void VYR_UpdateFlagInfo();
    // Every frame while armed, page open or not.
    static void VYR_MapUpdate();
    static VyrMap s_xVyrMap;
    static VyrFlag s_axVyrFlagData[MAP_FLAGS];
    static i32 s_iCollectedFlagCount;
    // The level file an episode starts with, for a level of that episode
    // (with the extension); null for any other level.
    static const char* GetEpisodeStartLevelFileName(const char* pszLevelFile);

    // The animated background behind the front-end and pause pages: a
    // character that now and then rises into view, blinks, waits and sinks
    // again, and twelve scan lines that scroll up and wrap round.
    enum : u32
    {
        SCAN_LINES = 12,
        BACKGROUND_CHARACTER = 0xC4C120E8,
    };
    // Finds the character and the scan lines and measures where they go.
    static void InitBackgroundInfo();
    // Every frame; moves things only while the background page is open.
    static void UpdateBackgrounds();
    // The animation's state as at start-up: the first frame starts rising.
    static void ResetBackground();
    // The point a fraction t (held to 0..1) of the way between two, z 0;
    // nothing when a pointer is null.
    static void PositionLinearInterpolate(Orvan_Vector_3* pxOut, const Orvan_Vector_2* pxFrom,
                                          const Orvan_Vector_2* pxTo, f32 t);
    static Orvan_Vector_2 s_xCharFinalPos;
    static Orvan_Vector_2 s_xCharOrgPos;
    // 0 hidden and waiting, 1 rising, 2 shown and waiting, 3 sinking.
    static u32 s_eCharState;
    static f32 s_fCharCountdown;
    static f32 s_fCharMoveVal;
    static bool s_bCharEyeBlink;
    static f32 s_fCharEyeBlinkDelay;
    static Orvan_GUIMenu_Root* s_apxScanLines[SCAN_LINES];
    static u32 s_uScanLineCount;
    static u32 s_uScanLineWrapY;
    // The page the objects above were found in (they are not used once
    // another page stands in its place).
    static Orvan_GUIMenu_Menu_Page* s_pxMeasuredBackground;

    // The gallery carousel of the movie screen and the trophy room: five
    // slots, the current entry enlarged in the middle, left and right slide
    // the list over 0.2 s, entries fade out at the sides.
    static constexpr u32 CAROUSEL_SLOTS = 5;
    // What the carousel moves of one entry: the object placed, the images
    // coloured and sized (the second may be null), and their side size.
    struct Carousel_Entry
    {
        Orvan_GUIMenu_Root* pxContainer = nullptr;
        Orvan_GUIMenu_Root* apxImages[2] = {};
        f32 fBaseWidth = 0.0f;
        f32 fBaseHeight = 0.0f;
    };
    struct Carousel
    {
        Orvan_Vector_3 axPos[CAROUSEL_SLOTS] = {};
        Orvan_Vector_3 axScrollPos[CAROUSEL_SLOTS] = {};
        Carousel_Entry axItems[CAROUSEL_SLOTS] = {};
        bool abItemUsed[CAROUSEL_SLOTS] = {};
        i32 iCurrent = 0;
        i32 iDisplayCurrent = 1;
        f32 fScaleMax = 0.0f;
        f32 fIncommingScaleAdd = 0.0f;
        f32 fOutgoingScaleAdd = 0.0f;
    };
    // The slide fraction and direction (-1 towards the next entry, +1
    // towards the previous, 0 at rest), shared: one screen is open at a time.
    static f32 s_fScroll;
    static f32 s_fScrollDir;
    // out = from at t <= 0, to at t >= 1, else between them; z 0.
    static void Movies_PosTween(Orvan_Vector_3* pxOut, const Orvan_Vector_3* pxTo, const Orvan_Vector_3* pxFrom, f32 t);
    // The three screens' carousels back to closed and empty.
    static void ResetCarousels();

    // The movie screen: the movies of the completed episodes (or all with
    // cheat 0) on the carousel, with a counter and the movie's title.
    struct Dosk_Movie_Item
    {
        u32 uElementID;
        Orvan_GUIMenu_Root* pxElement;
        u32 uTextKey;
        f32 fBaseWidth;
        f32 fBaseHeight;
        const char* pszFile;
        i32 iEpisode;
    };
    enum : u32
    {
        NUM_MOVIES = 37,
        MOVIE_LEFT = 0x07F4367A,
        MOVIE_CENTRE = 0x07F4367B,
        MOVIE_RIGHT = 0x07F4367C,
        MOVIE_COUNTER = 0xFDA41A21,
        MOVIE_TITLE = 0x0B01DC52,
    };
    static Dosk_Movie_Item g_axMoviesList[NUM_MOVIES];
    static Orvan_List<Dosk_Movie_Item> g_xMoviesUnlocked;
    static Carousel s_xMovies;
    static bool s_bMoviesUpdate;
    static void Movies_Update();
    static void Movies_UpdateTextDetails(unsigned int uIndex);
    // Plays the current unlocked movie; nothing when there is none.
    static void PlayCurrentMovie();

    // An entry of the cliche screen and the trophy room: its container and
    // two images, found at opening, their side size, and (trophies) the level.
    struct Dosk_Gallery_Item
    {
        u32 auID[3];
        Orvan_GUIMenu_Root* apxObject[3];
        f32 fBaseWidth;
        f32 fBaseHeight;
        i32 iLevel;
    };
    // The cliche screen: the 31 cliches on the carousel, each with its title
    // and description once the profile has it (or with cheat 1), else where
    // it is found.
    enum : u32
    {
        NUM_CLICHES = 31,
        CLICHE_LEFT = 0x124B5807,
        CLICHE_CENTRE = 0x124B5808,
        CLICHE_RIGHT = 0x124B5809,
        CLICHE_COUNTER = 0xC34406F4,
        CLICHE_TITLE = 0x0F541594,
        CLICHE_DESCRIPTION = 0x5BE85559,
        CLICHE_COUNTER_LABEL = 0xBDEBD0A5,
        CLICHE_LOCKED_PREFIX = 0xF906A2B4,
    };
    static Dosk_Gallery_Item g_axClicheList[NUM_CLICHES];
    // The text key of where each cliche is found.
    static u32 g_auClicheLevelList[NUM_CLICHES];
    static bool s_abClicheUnlocked[NUM_CLICHES];
    static Carousel s_xCliches;
    static bool s_bClicheUpdate;
    static void Cliche_Update();
    static void Cliche_UpdateTextDetails(unsigned int uIndex);

    // The trophy room: one trophy per level in which the character has
    // collectibles, won when all are collected (or with cheat 2).
    enum : u32
    {
        TROPHY_CHARACTERS = 4,
        MAX_TROPHIES = 11,
        TROPHY_PIMM_LEFT = 0x80E4AB5A,
        TROPHY_PIMM_CENTRE = 0x80E4AB5B,
        TROPHY_PIMM_RIGHT = 0x80E4AB5C,
        TROPHY_LEFT = 0x2FF4C634,
        TROPHY_CENTRE = 0x2FF4C635,
        TROPHY_RIGHT = 0x2FF4C636,
        TROPHY_DESCRIPTION = 0xCAE2E2AD,
    };
    struct Dosk_Trophy_Info
    {
        u32 uCharacter;
        u32 uCount;
        Dosk_Gallery_Item* pxTrophies;
        const u32* puDescriptions;
    };
    static Dosk_Trophy_Info g_axTrophyInfo[TROPHY_CHARACTERS];
    static bool s_bTrophyRoomActive;
    static bool s_bTrophyUnlocked[MAX_TROPHIES];
    static Carousel s_xTrophies;
    static void Trophy_RegisterConsoleVars();
    static void Trophy_Update();
    // Whether trophy t of the room's character is won (profile 0 or cheat 2).
    static bool IsTrophyWon(u32 uCharacter, u32 uTrophy);

    // The credits: rolled at the end of the game (then saved and continued)
    // or from the front end.
    enum : u32
    {
        CREDITS_TEXT_GAME_END = 0x7D96526D,
        CREDITS_TEXT_FRONTEND = 0x9D97E8B7,
    };
    static bool s_bCreditsFrontend;

    // The cheat sequences typed on the cheat page: six remote and pod
    // keys each.
    enum : u32
    {
        NUM_CHEATS = 4,
        CHEAT_KEYS = 6,
        PAGE_CHEATS = 0x86D765BB,
        SOUND_CHEAT_ON = 0x372F12EA,
    };
    struct Dosk_Cheat_Sequence
    {
        i16 aiKeys[CHEAT_KEYS];
        u32 uLength;
    };
    static const Dosk_Cheat_Sequence* Platform_GetCheatKeySequenceInfo();
    static void UpdateCheatSequences();
    static void ResetCheatSequence();
    static bool IsCheatEnabled(unsigned int uIndex);
    static i32 s_iCurCheatSequence;
    static i32 s_iCurCheatSequenceStage;
    static f32 s_fLastSequenceStageTimestamp;
    static bool s_abCheatActive[NUM_CHEATS];
    // The screens' commands and variables (movies, trophies, credits).
    static void Gallery_RegisterConsoleVars();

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
    // The options' console variables and the options pages' commands.
    static void Options_RegisterConsoleVars();
    // Pushes the screen offsets each frame while the video page is open.
    static void Options_UpdateVideo();
    // An options page still open puts back what it has not had accepted.
    static void Options_DropUnaccepted();
    // The picture is not moved on this console.
    static void Platform_Options_SetScreenOffsets(f32, f32) {}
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

    // The plain level-file codes of the sixteen episodes: the game's one
    // table of episode codes.
    static constexpr const char* (&s_apcEpFileNames)[NUM_EPISODES] = Dosk_Episodes::s_apcCodes;
    // The game's own codes (tests that change a code put these back).
    static constexpr const char* DEFAULT_EP_FILE_NAMES[NUM_EPISODES] = {
        Dosk_Episodes::NAMES[0].pszCode,  Dosk_Episodes::NAMES[1].pszCode,  Dosk_Episodes::NAMES[2].pszCode,
        Dosk_Episodes::NAMES[3].pszCode,  Dosk_Episodes::NAMES[4].pszCode,  Dosk_Episodes::NAMES[5].pszCode,
        Dosk_Episodes::NAMES[6].pszCode,  Dosk_Episodes::NAMES[7].pszCode,  Dosk_Episodes::NAMES[8].pszCode,
        Dosk_Episodes::NAMES[9].pszCode,  Dosk_Episodes::NAMES[10].pszCode, Dosk_Episodes::NAMES[11].pszCode,
        Dosk_Episodes::NAMES[12].pszCode, Dosk_Episodes::NAMES[13].pszCode, Dosk_Episodes::NAMES[14].pszCode,
        Dosk_Episodes::NAMES[15].pszCode};

    // Menu state, bound to the console variables the pages read.
    static bool s_bIsBootSequence;
    static bool s_bPauseMenuOn;
    static u32 s_iControlMapIndexEnteringPause;
    static bool s_bPausedWhileCheckpointScreenOn;
    static bool s_bPausedWhileTrophyScreenOn;
    static bool s_bIsHubPause;
    static bool s_bIsPlayer2Pause;
    static bool s_bIsExitEnabled;
    static bool s_bCanDropOut;
    static char s_acStartLevelName[64];
    static bool s_bLevelComplete;
    static bool s_bEpisodeFinished;
    static bool s_bTimeTrophy;
    static bool s_bDisplayDorb;
    static bool s_bDisplayTrune;
    static bool s_bDisplayPimm;
    static bool s_bDisplayYela;
    static bool s_bFinishGood;
    static bool s_bFinishBad;
    static u32 s_uQuitBoxVal;
    static bool s_bQuitBoxActive;
    static QuitBox_Type s_eQuitType;
    static bool s_bQuitEpisode;
    static u32 s_uLastFocusedMenu;
    static bool s_bVyrMapAllowed;
    static bool s_bVyrMapAvailable;
    // Set while the map page of the last episode is open.
    static bool s_bVyrMapActive;
    static u32 s_eTrophyCharacter;
    static u32 s_eTitleType;
    static u32 s_eCalloutType;
    static u32 s_ePlatform;
    static bool s_bCreditsRunning;
    static bool s_abObjectiveDone[10];

    // Saves may be made (cleared by a damaged save, a failed load or too
    // little room).
    static bool s_bSaveAllowed;
    // The options changed and want an autosave.
    static bool s_bForceOptionsAutosave;
    // The developer menus are open to the player.
    static bool s_bDevMode;
};
