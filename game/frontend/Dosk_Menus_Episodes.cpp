// The episodes and the choice of levels: the episode tables, which episode
// a level file belongs to, the hub a level returns to and the level that
// follows it, the episode and interior select pages, the developer's level
// list and the commands that start a level.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Episode_Descriptions.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Player_HUD.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

// Turns episode numbers into level file names and back, decides where a finished level leads, and
// serves the select pages and console commands that start levels. The update methods work out the
// highlighted entry, its lock and an accepted press; the choose commands then use up that press,
// build a file name and request a reload. Most code counts episodes from 0, while the display
// index and the variant table count from 1. Names pass through shared fixed-size buffers, so the
// order of writing and reading them matters. The level list is a separate sorted list, filled
// through AddLevelFile and read by index.
u32 Dosk_Menus::s_eEpisodeType = 0;
u32 Dosk_Menus::s_uEpisodeDisplayIndex = 1;
u32 Dosk_Menus::s_uLastEpisodeDisplayIndex = 1;
bool Dosk_Menus::s_bEpisodeSelected = false;
bool Dosk_Menus::s_bEpisodeLocked = false;
bool Dosk_Menus::s_bEpisodeNoDeaths = false;
bool Dosk_Menus::s_bEpisodeTimeBelowPar = false;
f32 Dosk_Menus::s_fEpSelCountdown = 1.0f;
u32 Dosk_Menus::s_eInteriorType = 0;
bool Dosk_Menus::s_bInteriorSelected = false;
bool Dosk_Menus::s_bInteriorLocked = false;
f32 Dosk_Menus::s_fIntSelCountdown = 1.0f;
char Dosk_Menus::s_acSelectedEpisodeName[64] = {};
i32 Dosk_Menus::s_iActiveProfileIndex = -1;

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

constexpr const char* HUB_HOUSE = "envs\\01_House";
constexpr const char* HUB_GARDEN = "envs\\garden";
constexpr const char* HUB_GAME = "envs\\gameHub";
constexpr const char* FRONT_END = "envs\\Frontend";

// Episodes (by number, 1 to 16) whose level file is their variant "A", in
// the order the name search tests them.
constexpr unsigned int VARIANT_EPISODES[] = {2, 5, 6, 7, 9, 11, 13, 14, 15, 16};

// Indexed by the interior type. Each entry holds exactly one %s, which takes the level file
// extension.
constexpr const char* INTERIOR_FORMATS[M::NUM_INTERIORS] = {"envs\\GARLS_INT.%s", "envs\\POL_INT.%s", "envs\\SNIB_INT.%s",
                                                             "envs\\ZONK_INT.%s", "envs\\CHUR_INT.%s"};

// The developer's level list.
std::list<Orvan_String> s_xLevelNames;

// Takes a number counted from 0 while the table counts from 1, hence the added one: 1 is looked up
// as 2 and is a variant.
bool IsVariantEpisode(unsigned int uEpisode)
{
    for (unsigned int u : VARIANT_EPISODES)
        if (u == uEpisode + 1)
            return true;
    return false;
}

const char* PlainCode(unsigned int uEpisode) { return Dosk_Episodes::GetCode(uEpisode); }

// An empty part counts as not found. strstr finds an empty string in any text, so an episode
// without a code would otherwise match every name.
bool Contains(const char* pszText, const char* pszPart) { return pszPart[0] && std::strstr(pszText, pszPart); }

// The episode number of a level file as its first two characters count it,
// minus one: -1 for names that do not start with a digit.
int LeadingEpisode(const char* pszLevelFile)
{
    // A null name is treated as empty and ends as -1, like any name without a leading digit.
    const char* pszShort = pszLevelFile ? pszLevelFile : "";
    if (const char* pszSlash = std::strrchr(pszShort, '\\'))
        pszShort = pszSlash + 1;
    if (!std::isdigit(static_cast<unsigned char>(pszShort[0])))
        return -1;
    // Takes one or two digits: a name starting with 05 gives 5 and so returns 4, and one starting
    // with 12 returns 11. The house hub's 01_House also starts with digits and therefore counts as
    // episode 0.
    int iValue = pszShort[0] - '0';
    if (std::isdigit(static_cast<unsigned char>(pszShort[1])))
        iValue = iValue * 10 + (pszShort[1] - '0');
    return iValue - 1;
}

// Without a player profile every level counts as incomplete, which locks all episodes on the
// select page.
bool Complete(unsigned int uLevel)
{
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    return pxProfile && pxProfile->IsLevelComplete(uLevel);
}

// "envs\" + the episode's plain code + "a": the variant levels that follow
// episode 15 and the third hub.
const char* VariantLevel(unsigned int uEpisode)
{
    // One buffer serves all calls, so the text lasts only until the next call.
    static char s_acName[64];
    std::snprintf(s_acName, sizeof(s_acName), "envs\\%sa", PlainCode(uEpisode));
    return s_acName;
}

void CopyName(char (&acOut)[64], const char* pszName)
{
    std::snprintf(acOut, sizeof(acOut), "%s", pszName ? pszName : "");
}

void StartLevel(const char* pszName, bool bOnePlayer)
{
    // The name may be the start level buffer itself, as when the game is continued. It is not
    // copied onto itself then, because snprintf must not read from the buffer it writes.
    if (pszName != M::s_acStartLevelName)
        CopyName(M::s_acStartLevelName, pszName);
    if (bOnePlayer)
        Dosk_Settings::SetNumberOfLocalPlayers(1);
    // The name is handed over before the reload is requested, so the request never goes out with
    // the previous level still set.
    Dosk_Settings::SetLevelName(M::s_acStartLevelName);
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
}

void StartSelectedLevel()
{
    // This flag makes GetLevelToGotoNext lead back to the front end instead of on through the
    // story, and makes Cmd_ContinueGame drop the checkpoint save.
    M::s_bReplayingEpisode = true;
    StartLevel(M::s_acSelectedEpisodeName, true);
}

bool SelectPressed() { return (GUISys::s_uButtonInput & GUIINPUT_SELECT) != 0; }

// The one-second delay before a selection page takes the A button. True
// when a press counts.
bool DelayedPress(f32& rfCountdown)
{
    // The frame that takes the countdown below zero still returns false; presses count from the
    // next frame on. It then stays below zero until the page is inactive or a choice is made, both
    // of which set it back to 1. This keeps the press that opened the page from choosing an entry
    // too.
    if (rfCountdown >= 0.0f)
    {
        rfCountdown -= Orvan_Timers::s_fFrameTime;
        return false;
    }
    return SelectPressed();
}

// Reads the lock flag, so the caller must have set it for this episode first. A locked episode
// gets character 0 on both sides, which also turns off both collectible trophies.
void RefreshEpisodeDetails(unsigned int uEpisode)
{
    M::s_uCollectibleTotalLeftPlayer = 0;
    M::s_uCollectibleTotalRightPlayer = 0;
    if (!M::s_bEpisodeLocked)
    {
        M::s_uCollectibleTotalLeftPlayer = M::GetEpisodeCharacter(uEpisode, 0);
        M::s_uCollectibleTotalRightPlayer = M::GetEpisodeCharacter(uEpisode, 1);
    }
    const int iLevel = static_cast<int>(uEpisode);
    M::s_bClicheTrophy = Dosk_Player_HUD::GetNumberOfClichesFound(iLevel) == Dosk_Player_HUD::GetNumberOfCliches(iLevel);
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // Without a profile the test ends at once, and neither the no-deaths nor the time mark is
    // shown.
    M::s_bEpisodeNoDeaths = pxProfile && pxProfile->GetLeastDeaths(uEpisode) == 0;
    M::s_bEpisodeTimeBelowPar =
        pxProfile && pxProfile->GetLevelBestTime(uEpisode) < Dosk_PlayerProfile::GetLevelTargetTime(uEpisode);
    const auto AllFound = [&](u32 uCharacter) {
        const int iCharacter = static_cast<int>(uCharacter);
        return M::GetNumberOfCollectiblesFoundInLevel(iCharacter, iLevel) ==
               M::GetNumberOfCollectiblesInLevel(iCharacter, iLevel);
    };
    // Character 0 stands for none and is tested first, so an empty side can't earn a trophy by
    // having found 0 of 0.
    M::s_bLeftPlayerCollectibleTrophy = M::s_uCollectibleTotalLeftPlayer && AllFound(M::s_uCollectibleTotalLeftPlayer);
    M::s_bRightPlayerCollectibleTrophy = M::s_uCollectibleTotalRightPlayer && AllFound(M::s_uCollectibleTotalRightPlayer);
}

bool Help(bool bHelp, const char* pszText) { return M::PrintHelp(bHelp, nullptr, pszText); }

bool Cmd_OpenLevelReplay(bool bHelp)
{
    if (M::PrintHelp(bHelp, "Menu.OpenEpisodeReplay", "    opens the episode replay screen."))
        return true;
    GUISys::OpenMenuPage(M::PAGE_EPISODE_SELECT, true, true);
    GUISys::CloseMenuPage(M::PAGE_MAIN_MENU);
    M::s_eEpisodeType = 0;
    M::s_uEpisodeDisplayIndex = 1;
    // Differs from the display index of 1 on purpose: UpdateEpisodeSelect refreshes the details
    // only when the two differ, and so fills them in for the first episode.
    M::s_uLastEpisodeDisplayIndex = 0;
    M::UpdateEpisodeSelect();
    if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_EPISODE_SELECT))
        pxPage->Update(0.05f);
    return true;
}

bool Cmd_EpisodeSetup(unsigned int uTitle, bool bNoArgument, bool bHelp)
{
    // A call without an argument prints the help and leaves the title and the selection alone.
    if (Help(bHelp || bNoArgument, "Initialised the episode select menu data and title."))
        return true;
    M::s_eTitleType = uTitle;
    M::s_bEpisodeSelected = false;
    return true;
}

bool Cmd_EpisodeChoose(bool bHelp)
{
    if (Help(bHelp, "sets the level filename to be loaded based on whats currently selected"))
        return true;
    // UpdateEpisodeSelect sets this flag when a press is accepted, and it is cleared here. Running
    // the command again does nothing until the next accepted press.
    if (!M::s_bEpisodeSelected)
        return true;
    M::s_bEpisodeSelected = false;
    M::s_fEpSelCountdown = 1.0f;
    if (M::s_eEpisodeType >= M::NUM_EPISODES)
        return true;
    std::snprintf(M::s_acSelectedEpisodeName, sizeof(M::s_acSelectedEpisodeName), "envs\\%s.%s",
                  M::GetEpisodeLevelCode(M::s_eEpisodeType), M::Platform_GetLevelExtension());
    StartSelectedLevel();
    return true;
}

bool Cmd_InteriorSetup(unsigned int uTitle, bool bNoArgument, bool bHelp)
{
    if (Help(bHelp || bNoArgument, "Initialised the episode select menu data and title."))
        return true;
    M::s_eTitleType = uTitle;
    M::s_eInteriorType = 0;
    M::s_bEpisodeSelected = false;
    return true;
}

bool Cmd_InteriorChoose(bool bHelp)
{
    if (Help(bHelp, "sets the level filename to be loaded based on whats currently selected"))
        return true;
    if (!M::s_bInteriorSelected)
        return true;
    M::s_bInteriorSelected = false;
    M::s_fIntSelCountdown = 1.0f;
    // Checked before the type indexes the format table. The press is used up and the delay
    // restarted even when the type is refused.
    if (M::s_eInteriorType >= M::NUM_INTERIORS)
        return true;
    std::snprintf(M::s_acSelectedEpisodeName, sizeof(M::s_acSelectedEpisodeName), INTERIOR_FORMATS[M::s_eInteriorType],
                  M::Platform_GetLevelExtension());
    StartSelectedLevel();
    return true;
}

// The part of a level-list entry after its last separator.
const char* BaseName(const char* pszPath)
{
    // Accepts both kinds of separator. A path that ends in one gives an empty string, not null.
    const char* pszBase = pszPath;
    for (const char* pc = pszPath; *pc; ++pc)
        if (*pc == '/' || *pc == '\\')
            pszBase = pc + 1;
    return pszBase;
}

// The level list's entry, or null after the line that refuses the index
// with the list's range (found on the disc as the game starts).
const char* ListedLevel(unsigned int uIndex, const char* pszCommand)
{
    if (const char* pszPath = M::GetLevelFile(uIndex))
        return pszPath;
    const u32 uCount = M::GetLevelFileCount();
    // An empty list has its own message, because the count minus one would wrap round to a huge
    // upper limit.
    if (uCount == 0)
        Orvan_CommandConsole::Printf("%s: ERROR: Parameter out of range. The level list is empty.", pszCommand);
    else
        Orvan_CommandConsole::Printf("%s: ERROR: Parameter out of range. Allowed range of %s: [0,%u]", pszCommand,
                                     pszCommand, static_cast<unsigned>(uCount - 1));
    return nullptr;
}

bool Cmd_PopulateLevelList(unsigned int uIndex, bool bNoArgument, bool bHelp)
{
    if (Help(bHelp || bNoArgument, "Outputs text to the test listbox"))
        return true;
    const char* pszPath = ListedLevel(uIndex, "Menu.PopulateLevelList");
    if (!pszPath)
        return true;
    Orvan_WChar awcName[256];
    unsigned int i = 0;
    // Stops at 255 characters, which leaves the last place for the terminating zero. Longer names
    // are cut, which affects only the printed text.
    for (const char* pc = BaseName(pszPath); *pc && i + 1 < 256; ++pc)
        M::Platform_ConvertCharToUnicode(awcName[i++], *pc);
    awcName[i] = 0;
    Orvan_CommandConsole::Printf(u"%s", awcName);
    return true;
}

bool Cmd_SelectEpisode(unsigned int uIndex, bool bNoArgument, bool bHelp)
{
    if (Help(bHelp || bNoArgument, "Outputs text to the test listbox"))
        return true;
    const char* pszPath = ListedLevel(uIndex, "Menu.SelectEpisode");
    if (!pszPath)
        return true;
    GUISys::CloseMenuPage(M::PAGE_LEVEL_LIST);
    // The list entry is stored as it stands, with its own path and extension, unlike the select
    // pages, which build the name from a code.
    CopyName(M::s_acSelectedEpisodeName, pszPath);
    StartSelectedLevel();
    return true;
}

bool Cmd_LoadSelectedEpisode(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Menu.LoadSelectedEpisode");
        Orvan_CommandConsole::Printf("    will load the episode selected from the episode list.");
        Orvan_CommandConsole::Printf("    it will try to load it using the name stored from that selection.");
        return true;
    }
    // Uses the name left by the last selection and doesn't build or check one itself.
    StartSelectedLevel();
    return true;
}

// A level name from the console names a file in the envs folder only.
bool IsPlainLevelName(const char* pszName)
{
    // Refuses separators, drive colons and double dots, so that the fixed envs prefix can't be
    // left by way of the name.
    return !std::strpbrk(pszName, "\\/:") && !std::strstr(pszName, "..");
}

bool Cmd_LoadNamedEpisode(const char* pszName, bool, bool bHelp)
{
    if (M::PrintHelp(bHelp, "Menu.LoadNamedEpisode", "    will load the episode named passed as a parameter."))
        return true;
    const char* pszLevel = pszName ? pszName : "";
    if (!IsPlainLevelName(pszLevel))
    {
        Orvan_CommandConsole::Printf("Menu.LoadNamedEpisode: %s is not a level of the envs folder", pszLevel);
        return true;
    }
    // The level's file name must fit whole where the game keeps it (and a
    // save records it): a name cut short would be another level's.
    char acPath[sizeof(M::s_acStartLevelName)];
    const int iPath = std::snprintf(acPath, sizeof(acPath), "envs\\%s.%s", pszLevel, M::Platform_GetLevelExtension());
    static_assert(sizeof(acPath) <= static_cast<std::size_t>(Dosk_Settings::LEVEL_NAME_SIZE) &&
                  sizeof(acPath) <= std::size_t{Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE});
    // snprintf returns the length the whole text would have had, so a result of the buffer size or
    // more means it was cut.
    if (iPath < 0 || iPath >= static_cast<int>(sizeof(acPath)))
    {
        // The text around the name is the full length less the name's. With a three-letter
        // extension that is 9 characters, so a 64-byte buffer leaves 63 - 9 = 54 for the name.
        const int iMost = static_cast<int>(sizeof(acPath)) - 1 - (iPath - static_cast<int>(std::strlen(pszLevel)));
        Orvan_CommandConsole::Printf("Menu.LoadNamedEpisode: the level name %s is too long (at most %d characters); "
                                     "nothing was loaded",
                                     pszLevel, iMost);
        return true;
    }
    // Only a name that fitted whole gets here, so a refused one leaves the previous start level
    // untouched. Unlike StartLevel, this path keeps the number of players, and it doesn't mark the
    // level as a replay.
    std::memcpy(M::s_acStartLevelName, acPath, sizeof(acPath));
    Dosk_Settings::SetLevelName(M::s_acStartLevelName);
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
    return true;
}

bool Cmd_ContinueGame(bool bHelp)
{
    if (M::PrintHelp(bHelp, "Menu.ContinueGame", "    Continues the game for the currently active profile."))
        return true;
    // Done while the flag still tells that a replay was running, so that a checkpoint from the
    // replay isn't taken for the story's own.
    if (M::s_bReplayingEpisode)
        Dosk_LoadAndSave::InvalidateCheckpointSave();
    M::s_bReplayingEpisode = false;
    if (Dosk_LoadAndSave::s_bGameInProgress)
    {
        // The header is restored before the start level is taken from the save, and only then is
        // it settled whether a checkpoint is to be loaded.
        Dosk_LoadAndSave::RestoreCurrentHeader();
        M::SetStartLevelFromSave();
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint;
    }
    else
    {
        // With no game in progress the first episode's level is used, and the new game is marked
        // as in progress with no checkpoint to load.
        M::GetLevelFilenameFromNumber(0, M::s_acStartLevelName, sizeof(M::s_acStartLevelName));
        Dosk_Settings::SetLevelName(M::s_acStartLevelName);
        // A game begun here has no slot until its first save takes one: no
        // slot is shown as its own meanwhile.
        M::s_iActiveProfileIndex = Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex;
        Dosk_LoadAndSave::SetLevelFileName(M::s_acStartLevelName);
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
        Dosk_LoadAndSave::s_bGameInProgress = true;
    }
    StartLevel(M::s_acStartLevelName, true);
    return true;
}


} // namespace

// Registers the episode and interior select entries and the level-starting
// commands.
void Dosk_Menus_RegisterEpisodeConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    Cmd(u"Menu.PopulateLevelList", Cmd_PopulateLevelList);
    Cmd(u"Menu.SelectEpisode", Cmd_SelectEpisode);
    Cmd(u"Menu.ContinueGame", Cmd_ContinueGame);
    Cmd(u"Menu.LoadSelectedEpisode", Cmd_LoadSelectedEpisode);
    Cmd(u"Menu.LoadNamedEpisode", Cmd_LoadNamedEpisode, {.bNeeded = true});
    Cmd(u"Menu.OpenLevelReplay", Cmd_OpenLevelReplay);
    // The type counts from 0 and the index from 1, so 0 to 15 and 1 to 16 name the same episodes.
    // UpdateEpisodeSelect derives the type from the index each frame while its page is active, so
    // a menu should change the index.
    Var(u"Menu.Episode.Type", &M::s_eEpisodeType, 0u, 15u);
    Var(u"Menu.Episode.Index", &M::s_uEpisodeDisplayIndex, 1u, 16u);
    Var(u"Menu.Episode.IsSel", &M::s_bEpisodeSelected);
    Var(u"Menu.Episode.IsLocked", &M::s_bEpisodeLocked);
    Var(u"Menu.Episode.DeathsOn", &M::s_bEpisodeNoDeaths);
    Var(u"Menu.Episode.TimeOn", &M::s_bEpisodeTimeBelowPar);
    Cmd(u"Menu.Episode.Setup", Cmd_EpisodeSetup, {.dMin = 0, .dMax = 9});
    Cmd(u"Menu.Episode.Choose", Cmd_EpisodeChoose);
    Var(u"Menu.Int.Type", &M::s_eInteriorType, 0u, 4u);
    Var(u"Menu.Int.IsSel", &M::s_bInteriorSelected);
    Var(u"Menu.Int.IsLocked", &M::s_bInteriorLocked);
    Cmd(u"Menu.Int.Setup", Cmd_InteriorSetup, {.dMin = 0, .dMax = 9});
    Cmd(u"Menu.Int.Choose", Cmd_InteriorChoose);
}

const char* Dosk_Menus::GetEpisodeLevelCode(unsigned int uEpisode)
{
    // Each episode has its own buffer, so codes of different episodes can be held at once. A
    // repeated call writes the same text again, and earlier pointers keep their meaning.
    static char s_aacCodes[NUM_EPISODES][16];
    if (uEpisode >= NUM_EPISODES)
        return "";
    // The A is added only to a code that isn't empty. A lone A would be found in almost any name
    // by the searches below.
    std::snprintf(s_aacCodes[uEpisode], sizeof(s_aacCodes[uEpisode]), "%s%s", PlainCode(uEpisode),
                  IsVariantEpisode(uEpisode) && PlainCode(uEpisode)[0] ? "A" : "");
    return s_aacCodes[uEpisode];
}

int Dosk_Menus::FindEpisodeIndexFromName(const char* pszName)
{
    if (!pszName)
        return -1;
    // The search works on an uppercase copy, so the case of the name doesn't matter, but the codes
    // must be uppercase to be found.
    char acUpper[256];
    std::snprintf(acUpper, sizeof(acUpper), "%s", pszName);
    Orvan_StringUtil::MakeUppercase(acUpper);
    const char* pszSearch = acUpper;
    for (unsigned int uNumber : VARIANT_EPISODES)
        if (Contains(acUpper, PlainCode(uNumber - 1)))
        {
            // The second loop looks for full codes, which a variant's name may lack. A name
            // holding only the plain code of episode 7 is replaced by that code with its A, so the
            // loop finds it and returns 6.
            pszSearch = GetEpisodeLevelCode(uNumber - 1);
            break;
        }
    for (unsigned int i = 0; i < NUM_EPISODES; ++i)
        if (Contains(pszSearch, GetEpisodeLevelCode(i)))
            return static_cast<int>(i);
    return -1;
}

// Callers that keep unsigned numbers get NO_EPISODE in place of -1.
unsigned int Dosk_Menus::GetLevelNumberFromFileName(const char* pszName)
{
    const int i = FindEpisodeIndexFromName(pszName);
    return i < 0 ? NO_EPISODE : static_cast<unsigned int>(i);
}

void Dosk_Menus::GetLevelFilenameFromNumber(int n, char* pszOut, unsigned int uSize)
{
    if (!pszOut || !uSize)
        return;
    // Numbers outside the table are held at its ends: -3 gives the first episode and 20 the last.
    const unsigned int uEpisode = n < 0 ? 0 : (n > 15 ? 15 : static_cast<unsigned int>(n));
    // A name cut short would name another file: none then.
    const int iLength =
        std::snprintf(pszOut, uSize, "envs\\%s.%s", GetEpisodeLevelCode(uEpisode), Platform_GetLevelExtension());
    if (iLength < 0 || static_cast<unsigned int>(iLength) >= uSize)
        pszOut[0] = 0;
}

const char* Dosk_Menus::GetEpisodeStartLevelFileName(const char* pszLevelFile)
{
    // Overwritten by the next call, so a caller that needs the name for longer must copy it.
    static char s_acName[64];
    const int i = FindEpisodeIndexFromName(pszLevelFile);
    if (i < 0)
        return nullptr;
    GetLevelFilenameFromNumber(i, s_acName, sizeof(s_acName));
    return s_acName;
}

const char* Dosk_Menus::GetFinalEpisodeLevelCode()
{
    // Lowercased in a buffer of its own, since changing the shared code would spoil the uppercase
    // searches. The result is null if the last episode has no code.
    static char s_acCode[16];
    std::snprintf(s_acCode, sizeof(s_acCode), "%s", GetEpisodeLevelCode(NUM_EPISODES - 1));
    Orvan_StringUtil::MakeLowercase(s_acCode);
    return s_acCode[0] ? s_acCode : nullptr;
}

bool Dosk_Menus::IsFinalEpisodeLevel(const char* pszLevel)
{
    const char* pszCode = GetFinalEpisodeLevelCode();
    if (!pszLevel || !pszCode)
        return false;
    // A copy is lowercased because the caller's text must not change. The code may stand anywhere
    // in the name, so a path or an extension doesn't matter.
    std::string xLower(pszLevel);
    Orvan_StringUtil::MakeLowercase(xLower.data());
    return xLower.find(pszCode) != std::string::npos;
}

// The numbers count from 0, so 4 is the fifth episode. The first one leads back to itself until it
// is complete. The fifth and tenth lead to the hub before them until they are complete and to the
// next hub afterwards: a name starting with 10 gives 9 and returns to the garden, or to the game
// hub once finished. Whatever fits no case goes to the house.
const char* Dosk_Menus::GetHubToReturnTo(const char* pszLevelFile)
{
    const int e = LeadingEpisode(pszLevelFile);
    if (e == 0 && !Complete(0))
    {
        static char s_acFirst[64];
        std::snprintf(s_acFirst, sizeof(s_acFirst), "envs\\%s", GetEpisodeLevelCode(0));
        return s_acFirst;
    }
    if (e == 4)
        return Complete(4) ? HUB_GARDEN : HUB_HOUSE;
    if (e == 9)
        return Complete(9) ? HUB_GAME : HUB_GARDEN;
    if (e >= 5 && e <= 8)
        return HUB_GARDEN;
    if (e >= 10 && e <= 14)
        return HUB_GAME;
    return HUB_HOUSE;
}

const char* Dosk_Menus::GetLevelToGotoNext(const char* pszLevelFile)
{
    // Asking for the next level ends the replay, so this call has an effect: a second call with
    // the same name gives the story's answer instead of the front end.
    if (s_bReplayingEpisode)
    {
        Dosk_LoadAndSave::InvalidateCheckpointSave();
        s_bReplayingEpisode = false;
        return FRONT_END;
    }
    const int e = LeadingEpisode(pszLevelFile);
    if (e == 14)
        return VariantLevel(15);
    if (e == 15)
        return FRONT_END;
    if (e >= 16)
        return HUB_HOUSE;
    if (e == 9)
        return HUB_GAME;
    // The four episodes 11 to 14 can be finished in any order, and the last one opens the next
    // level. The level just left is tested too, so its completion must be recorded before this
    // call, or the answer is the hub.
    if (e >= 10 && e <= 13)
        return Complete(10) && Complete(11) && Complete(12) && Complete(13) ? VariantLevel(14) : HUB_GAME;
    if (e >= 4 && e <= 8)
        return HUB_GARDEN;
    return HUB_HOUSE;
}

void Dosk_Menus::SetStartLevelName(const char* pszName)
{
    // A null name leaves the stored one in place, and the buffer is never copied onto itself.
    if (pszName && pszName != s_acStartLevelName)
        CopyName(s_acStartLevelName, pszName);
}

void Dosk_Menus::LoadLevel()
{
    // Starts whatever name was stored last, so SetStartLevelName or another writer of the buffer
    // must come first.
    Dosk_Settings::SetLevelName(s_acStartLevelName);
    Dosk_Core::RequestState(DOSK_GAMESTATE_RELOAD);
}

void Dosk_Menus::UpdateEpisodeSelect()
{
    if (!GUISys::IsMenuPageHashActive(PAGE_EPISODE_SELECT))
    {
        s_fEpSelCountdown = 1.0f;
        return;
    }
    // The index can be changed from the menu, so it is held within 1 to NUM_EPISODES before one is
    // taken off. An index of 0 would otherwise wrap round.
    const u32 uIndex = s_uEpisodeDisplayIndex < 1 ? 1 : (s_uEpisodeDisplayIndex > NUM_EPISODES ? NUM_EPISODES : s_uEpisodeDisplayIndex);
    s_eEpisodeType = uIndex - 1;
    // An episode can be chosen only once it has been completed. The first is also locked while
    // more than one local player is set.
    s_bEpisodeLocked = !Complete(s_eEpisodeType) || (s_eEpisodeType == 0 && Dosk_Settings::s_uNumberOfLocalPlayers > 1);
    s_eCalloutType = s_bEpisodeLocked ? 7 : 1;
    // The delay is called first so that it keeps running on a locked episode; with the tests
    // swapped it would stand still there.
    if (DelayedPress(s_fEpSelCountdown) && !s_bEpisodeLocked)
        s_bEpisodeSelected = true;
    // Comes after the lock has been worked out, because the refresh reads it. The details are
    // looked up only when the index changes, not each frame.
    if (s_uEpisodeDisplayIndex != s_uLastEpisodeDisplayIndex)
    {
        RefreshEpisodeDetails(s_eEpisodeType);
        s_uLastEpisodeDisplayIndex = s_uEpisodeDisplayIndex;
    }
}

void Dosk_Menus::UpdateInteriorSelect()
{
    if (!GUISys::IsMenuPageHashActive(PAGE_INTERIOR_SELECT))
    {
        s_fIntSelCountdown = 1.0f;
        return;
    }
    // The range is tested first, so a type beyond the table counts as locked and never reads past
    // the array.
    s_bInteriorLocked = s_eInteriorType >= NUM_INTERIORS || !s_bInteriorUnlocked[s_eInteriorType];
    if (DelayedPress(s_fIntSelCountdown) && !s_bInteriorLocked)
        s_bInteriorSelected = true;
}

void Dosk_Menus::AddLevelFile(const char* pszPath)
{
    if (!pszPath)
        return;
    Orvan_String xPath(pszPath);
    // Inserts before the first entry that doesn't sort lower, which keeps the list in order. A
    // path added twice is kept twice. Later entries move up by one, so an index is only steady
    // once the list is filled.
    auto it = s_xLevelNames.begin();
    while (it != s_xLevelNames.end() && it->Compare(xPath, true) < 0)
        ++it;
    s_xLevelNames.insert(it, xPath);
}

u32 Dosk_Menus::GetLevelFileCount() { return static_cast<u32>(s_xLevelNames.size()); }

const char* Dosk_Menus::GetLevelFile(u32 uIndex)
{
    // Null means only that the index is out of range; an entry without text gives an empty string.
    // The list is walked from its start, so the cost grows with the index.
    if (uIndex >= s_xLevelNames.size())
        return nullptr;
    auto it = s_xLevelNames.begin();
    std::advance(it, uIndex);
    return it->GetText() ? it->GetText() : "";
}

void Dosk_Menus::ClearLevelFiles() { s_xLevelNames.clear(); }

void Dosk_Episode_Descriptions::GetShortName(const char* pszPath, char (&acOut)[SHORT_NAME_LENGTH + 1])
{
    const char* pszShort = pszPath ? pszPath : "";
    if (const char* pszSlash = std::strrchr(pszShort, '\\'))
        pszShort = pszSlash + 1;
    // Uppercases up to the first dot and stops at SHORT_NAME_LENGTH, for which the buffer has one
    // place more. A path such as envs\garden with an extension becomes GARDEN; null gives an empty
    // name.
    unsigned int i = 0;
    for (; i < SHORT_NAME_LENGTH && pszShort[i] && pszShort[i] != '.'; ++i)
        acOut[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pszShort[i])));
    acOut[i] = '\0';
}

unsigned int Dosk_Episode_Descriptions::GetEpisodeNumber(const char* pszPath)
{
    char acShort[SHORT_NAME_LENGTH + 1];
    GetShortName(pszPath, acShort);
    // Compares with the plain codes, without the A, so a variant file and its plain name both give
    // the same episode. The first code found wins.
    for (unsigned int i = 0; i < M::NUM_EPISODES; ++i)
        if (Contains(acShort, PlainCode(i)))
            return i;
    return M::NO_EPISODE;
}

void Dosk_Episode_Descriptions::GetEpisodeTitleKey(unsigned int uEpisode, char* pszOut, unsigned int uSize)
{
    if (!pszOut || !uSize)
        return;
    // Emptied first, so an episode out of range leaves an empty key and not old text.
    pszOut[0] = '\0';
    if (uEpisode >= M::NUM_EPISODES)
        return;
    const char* pszCode = PlainCode(uEpisode);
    const char* pszUnderscore = std::strchr(pszCode, '_');
    // Only the part after the first underscore goes into the key: a code 05_ABC would give
    // MENU_EPISODE_NAME_ABC. A code without an underscore is used whole.
    std::snprintf(pszOut, uSize, "MENU_EPISODE_NAME_%s", pszUnderscore ? pszUnderscore + 1 : pszCode);
}

namespace
{
// The hubs by what their short names hold, with their names' keys.
constexpr const char* HUB_PLACES[3][2] = {
    {"GARDEN", "DOSK_LOCATION_GARDEN"}, {"GAMEHUB", "DOSK_LOCATION_GAMEHUB"}, {"01_HOUSE", "DOSK_LOCATION_HOUSE"}};
// Also the place number of the first episode, since places count the hubs first. Taken from the
// table, so an added hub moves the episodes along.
constexpr unsigned int HUB_COUNT = sizeof(HUB_PLACES) / sizeof(HUB_PLACES[0]);
} // namespace

u32 Dosk_Episode_Descriptions::GetEpisodeDisplayName(const char* pszPath)
{
    char acShort[SHORT_NAME_LENGTH + 1];
    GetShortName(pszPath, acShort);
    // The hubs are tested before the episodes, so a hub whose name starts with digits isn't taken
    // for an episode. The texts to find are uppercase because the short name is.
    for (unsigned int i = 0; i < HUB_COUNT; ++i)
        if (std::strstr(acShort, HUB_PLACES[i][0]))
            return GetPlaceDisplayName(i);
    return GetPlaceDisplayName(HUB_COUNT + GetEpisodeNumber(pszPath));
}

unsigned int Dosk_Episode_Descriptions::GetPlaceCount() { return HUB_COUNT + M::NUM_EPISODES; }

// Places 0 to 2 are the hubs and the episodes follow, so place 7 is episode 4, counted from 0.
// Numbers beyond the last episode give 0 and not the hash of an empty key.
u32 Dosk_Episode_Descriptions::GetPlaceDisplayName(unsigned int uPlace)
{
    if (uPlace < HUB_COUNT)
        return Orvan_GetHashID(HUB_PLACES[uPlace][1]);
    if (uPlace >= GetPlaceCount())
        return 0;
    char acKey[64];
    GetEpisodeTitleKey(uPlace - HUB_COUNT, acKey, sizeof(acKey));
    return Orvan_GetHashID(acKey);
}
