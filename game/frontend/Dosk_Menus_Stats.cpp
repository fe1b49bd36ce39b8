// The smaller menu screens: start and main menu, the collectible totals of
// an episode's end, the things-to-do pages, back-to-checkpoint, the
// interiors' unlock flags and the collectible counts of the episode screen.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/objects/Dosk_ClientEntity_Objective.h"

// Console commands prepare the small menu screens: a handler works out its screen's values, leaves
// flags in statics and posts numbers to HUD elements. The statics are registered by address as
// console variables, so they hold the result of the last command run and go stale until it runs
// again. Collectible counts per episode combine the episode's level code, the character's bit
// index and the bit fields of profile 0. The return to a checkpoint wraps a load in a flag that
// has to be lowered again afterwards.
u32 Dosk_Menus::s_uCollectibleTotalLeftPlayer = 0;
u32 Dosk_Menus::s_uCollectibleTotalRightPlayer = 0;
bool Dosk_Menus::s_bLeftPlayerCollectibleTrophy = false;
bool Dosk_Menus::s_bRightPlayerCollectibleTrophy = false;
bool Dosk_Menus::s_bClicheTrophy = false;
bool Dosk_Menus::s_bDeathsTrophy = false;
bool Dosk_Menus::s_bLeastDeathsIsSet = false;
// The position ties three places together: the names under Menu.Int, this array and LEVEL_BITS in
// UpdateInteriorUnlockedFlags. A change of order in one has to be made in the others.
bool Dosk_Menus::s_bInteriorUnlocked[5] = {};

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

constexpr u32 MUSIC_START_END = 0x7CCDDF6B;
constexpr u32 MUSIC_MAIN_MENU = 0x7CCE08BD;
constexpr u32 PAGE_STATS_3 = 0x2F82352B;
// The first five belong to the first objectives page and the last five to the second, since
// Cmd_InitTTDScreen picks the page by index. Objective 7 is thus looked up on the second page as
// 0xE6F1B0C5.
constexpr u32 TDD_LINES[10] = {0xE312D08B, 0xE312D08C, 0xE312D08D, 0xE312D08E, 0xE312D08F,
                               0xE6F1B0C3, 0xE6F1B0C4, 0xE6F1B0C5, 0xE6F1B0C6, 0xE6F1B0C7};
enum : u32
{
    TOTAL_LEFT_FOUND = 0x0808817C,
    TOTAL_RIGHT_FOUND = 0xD5B2E33D,
    TOTAL_LEFT_TOTAL = 0xBA44FC99,
    TOTAL_RIGHT_TOTAL = 0xC6DDF21A,
    TOTAL_CLICHES_FOUND = 0x3ED99097,
    TOTAL_CLICHES = 0x810EB0F4,
    TOTAL_DEATHS = 0x3A8FAAAD,
    TOTAL_LEAST_DEATHS = 0x626612C9,
};
// The two characters of each episode, by the totals screen's numbers.
constexpr u8 EPISODE_CHARACTERS[Dosk_Menus::NUM_EPISODES][2] = {
    {M::CHARACTER_DORB, 0}, {M::CHARACTER_DORB, M::CHARACTER_PIMM}, {M::CHARACTER_DORB, M::CHARACTER_PIMM},
    {M::CHARACTER_PIMM, M::CHARACTER_YELA}, {M::CHARACTER_TRUNE, M::CHARACTER_YELA}, {M::CHARACTER_PIMM, M::CHARACTER_YELA},
    {M::CHARACTER_PIMM, M::CHARACTER_YELA}, {M::CHARACTER_PIMM, M::CHARACTER_DORB}, {M::CHARACTER_PIMM, M::CHARACTER_DORB},
    {M::CHARACTER_PIMM, M::CHARACTER_DORB}, {M::CHARACTER_DORB, M::CHARACTER_TRUNE}, {M::CHARACTER_YELA, M::CHARACTER_TRUNE},
    {M::CHARACTER_PIMM, M::CHARACTER_DORB}, {M::CHARACTER_DORB, M::CHARACTER_YELA}, {M::CHARACTER_PIMM, M::CHARACTER_DORB},
    {M::CHARACTER_PIMM, M::CHARACTER_YELA},
};

// True tells the handler to return at once, before it changes anything.
bool Help(bool bHelp, const char* pszText) { return M::PrintHelp(bHelp, nullptr, pszText); }

void Numeric(u32 uElement, int iValue) { Dosk_HUD_System::PostNumericValue(uElement, iValue); }

// Compares the live options with their backup copies. The floats are compared exactly, so even a
// tiny move of a volume or of the picture offset counts as a change.
bool OptionsChanged()
{
    return M::s_bAutosaveOn != M::s_bAutosaveOnBackup || M::s_bSubtitlesOn != M::s_bSubtitlesOnBackup ||
           M::s_fVideoOffsetX != M::s_fVideoOffsetXBackup || M::s_fVideoOffsetY != M::s_fVideoOffsetYBackup ||
           M::s_fAudioSfxVolume != M::s_fAudioSfxVolumeBackup || M::s_fAudioMusicVolume != M::s_fAudioMusicVolumeBackup ||
           M::s_fAudioVoiceVolume != M::s_fAudioVoiceVolumeBackup;
}

bool Cmd_DeInitStartMenu(bool bHelp)
{
    if (Help(bHelp, "called when the start menu shutsdown."))
        return true;
    Orvan_MetaMusic_System::PlayTrack(MUSIC_START_END, true);
    M::s_eTitleType = 1;
    M::s_eCalloutType = 9;
    // The page may not exist. Both types are set before this small step, so the page's update
    // already runs with the new values.
    if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_BACKGROUND))
        pxPage->Update(0.001f);
    return true;
}

bool Cmd_InitMainMenu(bool bHelp)
{
    if (Help(bHelp, "Used to check for options data change and saves based on that."))
        return true;
    M::s_eTitleType = 1;
    M::s_eCalloutType = 9;
    // The request is only raised here, not lowered when nothing differs, so one left over from an
    // earlier visit or set elsewhere still counts.
    if (OptionsChanged())
        M::s_bForceOptionsAutosave = true;
    // A game with no slot is written only when the player saves it (its
    // first save takes a slot, and holds the options): none is made here,
    // so none fails unasked.
    if (M::s_bForceOptionsAutosave && !Dosk_LoadAndSave::IsBusy() && GUISys::DoesMenuPageExist(M::PAGE_TITLE) &&
        Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex >= 0)
    {
        // Written on the game's own: the options alone, into the save as
        // this run last read or wrote it, never over another program's
        // change (refused in a line, they wait for the next save).
        if (M::s_bAutosaveOn)
            Dosk_PlayerProfileLoadAndSave::SaveOptions();
        // Reached with autosave off too, where the request is dropped without a write. While the
        // save system is busy, the title page is absent or the slot is negative, this is skipped
        // and the request waits for the next visit.
        M::s_bForceOptionsAutosave = false;
        M::SyncOptionSettings();
    }
    Orvan_MetaMusic_System::PlayTrack(MUSIC_MAIN_MENU, true);
    return true;
}

// The HUD of a totals character; null for none.
Dosk_Player_HUD* TotalsHUD(u32 uCharacter)
{
    // Slot 0 is a filler, so the character's number is the index: 3 gives CLASS_YELA.
    static constexpr u16 CLASSES[5] = {0, Dosk_HUD_System::CLASS_PIMM, Dosk_HUD_System::CLASS_DORB,
                                       Dosk_HUD_System::CLASS_YELA, Dosk_HUD_System::CLASS_TRUNE};
    // The range is tested before the table is read, so an unused side, 0, gives null without a
    // lookup. The cast is unchecked: the classes in the table must belong to HUDs derived from
    // Dosk_Player_HUD.
    return uCharacter >= 1 && uCharacter <= 4 ? static_cast<Dosk_Player_HUD*>(Dosk_HUD_System::GetCharacterHUD(CLASSES[uCharacter]))
                                              : nullptr;
}

// Finds up to two characters that have a HUD, adds up their collectibles, then posts the numbers
// and sets the trophy flags from the same local counts, so the flags agree with what is shown.
bool Cmd_InitCollectibleTotals(bool)
{
    const int iClichesTotal = Dosk_Player_HUD::GetNumberOfCliches(-1);
    const int iClichesFound = Dosk_Player_HUD::GetNumberOfClichesFound(-1);
    u32 auSide[2] = {0, 0};
    u32 uSides = 0;
    // Goes up through the character numbers and stops at two, so the lower number is on the left.
    // If 2 and 4 have HUDs, left is 2 and right is 4; if only 3 has one, left is 3 and right stays
    // 0.
    for (u32 uCharacter = M::CHARACTER_PIMM; uCharacter <= M::CHARACTER_TRUNE && uSides < 2; ++uCharacter)
        if (TotalsHUD(uCharacter))
            auSide[uSides++] = uCharacter;
    M::s_uCollectibleTotalLeftPlayer = auSide[0];
    M::s_uCollectibleTotalRightPlayer = auSide[1];
    int aiFound[2] = {0, 0}, aiTotal[2] = {0, 0};
    for (u32 i = 0; i < 2; ++i)
    {
        // A side without a character keeps its zeros, which are still posted below and so replace
        // the numbers of an earlier visit.
        if (Dosk_Player_HUD* pxHUD = TotalsHUD(auSide[i]))
        {
            aiFound[i] = pxHUD->GetNumberOfCollectiblesFoundInLevel(-1);
            aiTotal[i] = pxHUD->GetNumberOfCollectiblesInLevel(-1);
        }
    }
    Numeric(TOTAL_LEFT_FOUND, aiFound[0]);
    Numeric(TOTAL_RIGHT_FOUND, aiFound[1]);
    Numeric(TOTAL_LEFT_TOTAL, aiTotal[0]);
    Numeric(TOTAL_RIGHT_TOTAL, aiTotal[1]);
    Numeric(TOTAL_CLICHES_FOUND, iClichesFound);
    Numeric(TOTAL_CLICHES, iClichesTotal);
    // Equality is the whole test, so 0 found of 0 sets the flag as well.
    M::s_bLeftPlayerCollectibleTrophy = aiTotal[0] == aiFound[0];
    M::s_bRightPlayerCollectibleTrophy = aiTotal[1] == aiFound[1];
    M::s_bClicheTrophy = iClichesTotal == iClichesFound;
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // A missing profile is treated like one without a record: both give -1.
    const int iLeast = pxProfile ? pxProfile->GetLeastDeaths() : -1;
    // The test is against -1 because 0 deaths is a real result. A record of 0 sets both flags, 3
    // sets only this one, and -1 clears both.
    M::s_bLeastDeathsIsSet = iLeast != -1;
    M::s_bDeathsTrophy = iLeast == 0;
    Numeric(TOTAL_DEATHS, static_cast<int>(Dosk_Game_Core::s_uNumDeaths));
    // Posted even when it is -1; s_bLeastDeathsIsSet is what tells a real record from none.
    Numeric(TOTAL_LEAST_DEATHS, iLeast);
    return true;
}

// The setup writes only flags and numbers and takes hold of nothing, so closing has nothing to
// undo.
bool Cmd_DeInitCollectibleTotals(bool) { return true; }

// Fills the lines of both objectives pages in one go, so the second page needs no setup of its own
// when it is opened later.
bool Cmd_InitTTDScreen(bool bHelp)
{
    if (Help(bHelp, "Initialises the Things To Do screen."))
        return true;
    // Cleared before the pages are looked up, so no tick of an earlier visit survives, even when a
    // page is missing and the handler stops early.
    for (bool& b : M::s_abObjectiveDone)
        b = false;
    Orvan_GUIMenu_Menu_Page* apxPages[2] = {GUISys::GetMenuPageByID(M::PAGE_OBJECTIVES_1),
                                            GUISys::GetMenuPageByID(M::PAGE_OBJECTIVES_2)};
    if (!apxPages[0] || !apxPages[1])
        return true;
    const Dosk_ClientEntity_Objective* apxObjectives[Dosk_ClientEntity_Objective::SCREEN_LINES] = {};
    const u32 uCount = Dosk_ClientEntity_Objective::CollectForScreen(apxObjectives);
    // The bound of 10 keeps the index inside TDD_LINES whatever count comes back. Lines past the
    // count are not touched here and keep the text they had.
    for (u32 i = 0; i < uCount && i < 10; ++i)
    {
        // Set before the text line is looked up, so the tick does not depend on the line being
        // found.
        if (apxObjectives[i]->GetState() == Dosk_ClientEntity_Objective::STATE_COMPLETED)
            M::s_abObjectiveDone[i] = true;
        Orvan_GUIMenu_Root* pxLine = apxPages[i < 5 ? 0 : 1]->FindContainerObject(TDD_LINES[i]);
        // The type is checked because the cast below is not: an element of another type must not
        // be used as text. Such a line is left out and the rest still follow.
        if (!pxLine || pxLine->GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
            continue;
        auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(pxLine);
        pxText->SetTextPage(Dosk_ClientEntity_Objective::GetObjectiveLocalisedPageID());
        pxText->SetTextID(apxObjectives[i]->GetText());
    }
    return true;
}

bool Cmd_OpenTTDScreen2(bool bHelp)
{
    if (Help(bHelp, "Opens the second ttd screen."))
        return true;
    const Dosk_ClientEntity_Objective* apxObjectives[Dosk_ClientEntity_Objective::SCREEN_LINES] = {};
    const u32 uCount = Dosk_ClientEntity_Objective::CollectForScreen(apxObjectives);
    // Collected anew, as the count is not kept from the first page. Five objectives fit there, so
    // a count of 0 to 5 skips the second objectives page, and 6 is the first that opens it.
    GUISys::OpenMenuPageIfPresent(uCount < 6 ? PAGE_STATS_3 : M::PAGE_OBJECTIVES_2, true, true);
    GUISys::CloseMenuPage(M::PAGE_OBJECTIVES_1);
    return true;
}

bool Cmd_ExitAllStatMenus(bool bHelp)
{
    if (Help(bHelp, "shutdown of all open status menus in game."))
        return true;
    // The braced list needs a single element type, hence the casts beside the u32 constant.
    for (u32 uPage : {u32(M::PAGE_OBJECTIVES_1), u32(M::PAGE_OBJECTIVES_2), PAGE_STATS_3})
        GUISys::CloseMenuPage(uPage);
    GUISys::SetControlMapIndexToUse(0);
    return true;
}

bool Cmd_ResetToLastCheckpoint(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("will reset the player to the last checkpoint hit in a level.");
        Orvan_CommandConsole::Printf("    called by the back-to-checkpoint page.");
        return true;
    }
    M::ResetToLastCheckpoint();
    return true;
}

constexpr auto K = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;
} // namespace

// Shared by the console command and by callers of the class. The loading flag is up for both the
// load and the HUD's notice, so code run by either can tell a checkpoint load from another.
void Dosk_Menus::ResetToLastCheckpoint()
{
    Dosk_Game_Core::SetLoadingCheckpointData(true);
    Dosk_LoadAndSave::DoLoad(!Dosk_Settings::IsVelaMoment());
    Dosk_Player_HUD::NotifyHUDOfCheckpointLoaded(true);
    // Has to follow the HUD's notice on every path; left up, it would mark later work as part of a
    // checkpoint load.
    Dosk_Game_Core::SetLoadingCheckpointData(false);
    Dosk_Game_Core::SetFadeAvailable(true);
    // Cleared after the load together with the timer, so a death failure asked for before the
    // reset, or during it, does not carry over to the restored player.
    Dosk_Game_Core::s_bRequestDeathFail = false;
    Dosk_Game_Core::s_fDeathFailTimer = 0.0f;
}

// Variables are passed by address and stay registered until shutdown, so they have to be statics;
// a local would leave the console with a dangling pointer.
void Dosk_Menus_RegisterStatConsoleVars()
{
    using C = Orvan_CommandConsole;
    C::AddCmd(u"Menu.Start.DeInit", Cmd_DeInitStartMenu, K, 0);
    C::AddCmd(u"Menu.Main.Init", Cmd_InitMainMenu, K, 0);
    C::AddCmd(u"Menu.CollectibleTotal.Setup", Cmd_InitCollectibleTotals, K, 0);
    C::AddCmd(u"Menu.CollectibleTotal.Close", Cmd_DeInitCollectibleTotals, K, 0);
    // The bounds cover the values the setup stores: 0 for an unused side and 1 to 4 for a
    // character. The u suffix matches the type of the variable.
    C::AddVar(u"Menu.CollectibleTotal.LeftPlayer", &M::s_uCollectibleTotalLeftPlayer, 0u, 4u, K, 0);
    C::AddVar(u"Menu.CollectibleTotal.RightPlayer", &M::s_uCollectibleTotalRightPlayer, 0u, 4u, K, 0);
    C::AddVar(u"Menu.CollectibleTotal.LeftPlayerCollectibleTrophy", &M::s_bLeftPlayerCollectibleTrophy, K, 0);
    C::AddVar(u"Menu.CollectibleTotal.RightPlayerCollectibleTrophy", &M::s_bRightPlayerCollectibleTrophy, K, 0);
    C::AddVar(u"Menu.CollectibleTotal.ClicheTrophy", &M::s_bClicheTrophy, K, 0);
    C::AddVar(u"Menu.CollectibleTotal.DeathTrophy", &M::s_bDeathsTrophy, K, 0);
    C::AddVar(u"Menu.CollectibleTotal.LeastDeathsIsSet", &M::s_bLeastDeathsIsSet, K, 0);
    C::AddCmd(u"TDD.Init", Cmd_InitTTDScreen, K, 0);
    C::AddCmd(u"TDD.OpenPage2", Cmd_OpenTTDScreen2, K, 0);
    C::AddCmd(u"Menu.ExitAllStatMenus", Cmd_ExitAllStatMenus, K, 0);
    C::AddCmd(u"Menu.BackToCheckpoint", Cmd_ResetToLastCheckpoint, K, 0);
    C::AddVar(u"Menu.Int.Garl", &M::s_bInteriorUnlocked[0], K, 0);
    C::AddVar(u"Menu.Int.Police", &M::s_bInteriorUnlocked[1], K, 0);
    C::AddVar(u"Menu.Int.Snib", &M::s_bInteriorUnlocked[2], K, 0);
    C::AddVar(u"Menu.Int.Zonko", &M::s_bInteriorUnlocked[3], K, 0);
    C::AddVar(u"Menu.Int.Church", &M::s_bInteriorUnlocked[4], K, 0);
}

void Dosk_Menus::UpdateInteriorUnlockedFlags()
{
    // Cleared first, so without a profile all five stay locked.
    for (bool& b : s_bInteriorUnlocked)
        b = false;
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    if (!pxProfile)
        return;
    // Paired with the flags by position and not in rising order: flag 3 asks for level 7, while
    // flag 2 asks for level 8.
    constexpr u32 LEVEL_BITS[5] = {2, 4, 8, 7, 14};
    for (u32 i = 0; i < 5; ++i)
        s_bInteriorUnlocked[i] = pxProfile->IsLevelComplete(LEVEL_BITS[i]);
}

namespace
{
// Collectible n of the character in the episode's level; -1 for none.
int BitIndex(int iCharacter, const char* pszCode, int n)
{
    switch (iCharacter)
    {
    case M::CHARACTER_PIMM: return Dosk_Pimm_HUD::GetCollectibleBitIndex(pszCode, n);
    case M::CHARACTER_DORB: return Dosk_Dorb_HUD::GetCollectibleBitIndex(pszCode, n);
    case M::CHARACTER_YELA: return Dosk_Yela_HUD::GetCollectibleBitIndex(pszCode, n);
    case M::CHARACTER_TRUNE: return Dosk_Trune_HUD::GetCollectibleBitIndex(pszCode, n);
    // An unknown character yields -1 at the first index, which ends the loop of CountInLevel with
    // a count of 0.
    default: return -1;
    }
}

// The bit must come from BitIndex for the same character, since each character has a bit field of
// its own and an index means nothing in another's. Without a profile nothing counts as found.
bool Collected(int iCharacter, int iBit)
{
    const Dosk_PlayerProfile* p = Dosk_Settings::GetPlayerProfile(0);
    if (!p || iBit < 0)
        return false;
    // Converted only after the negative test: -1 would turn into 4294967295.
    const u32 u = static_cast<u32>(iBit);
    switch (iCharacter)
    {
    case M::CHARACTER_PIMM: return Dosk_PlayerProfile::IsBitSet(p->GetPimmCollectedBitField(), u, Dosk_PlayerProfile::PIMM_COLLECTIBLES);
    case M::CHARACTER_DORB: return Dosk_PlayerProfile::IsBitSet(p->GetDorbCollectedBitField(), u, Dosk_PlayerProfile::DORB_COLLECTIBLES);
    case M::CHARACTER_YELA: return Dosk_PlayerProfile::IsBitSet(p->GetYelaCollectedBitField(), u, Dosk_PlayerProfile::YELA_COLLECTIBLES);
    case M::CHARACTER_TRUNE: return Dosk_PlayerProfile::IsBitSet(p->GetTruneCollectedBitField(), u, Dosk_PlayerProfile::TRUNE_COLLECTIBLES);
    default: return false;
    }
}

// Counts the collectibles of the character in the episode's level, all or
// only those found. An episode without a level code has none.
int CountInLevel(int iCharacter, int iLevel, bool bFoundOnly)
{
    // The range is tested before the table is read, so the order of the conditions matters.
    if (iLevel < 0 || iLevel >= static_cast<int>(M::NUM_EPISODES) || !M::s_apcEpFileNames[iLevel])
        return 0;
    int iCount = 0;
    // The first -1 ends the count, so a level's collectibles must be numbered from 0 without gaps,
    // and at most 16 are counted. Valid bits for 0, 1 and 2 give 3; if only the bit of 1 is unset
    // in the profile, the found count is 2.
    for (int n = 0; n < 16; ++n)
    {
        const int iBit = BitIndex(iCharacter, M::s_apcEpFileNames[iLevel], n);
        if (iBit == -1)
            break;
        // When all are counted, Collected is not called, so the total does not depend on a
        // profile.
        iCount += !bFoundOnly || Collected(iCharacter, iBit) ? 1 : 0;
    }
    return iCount;
}
} // namespace

// The level is an episode index. Unlike the HUD calls in the totals setup, -1 is no special value
// here and gives 0.
int Dosk_Menus::GetNumberOfCollectiblesFoundInLevel(int iCharacter, int iLevel) { return CountInLevel(iCharacter, iLevel, true); }

int Dosk_Menus::GetNumberOfCollectiblesInLevel(int iCharacter, int iLevel) { return CountInLevel(iCharacter, iLevel, false); }

// A negative argument wraps to a large unsigned number and fails the range test. The 0 returned
// then is also the table's mark for an empty side, as for episode 0, side 1, so callers cannot
// tell the two apart.
u32 Dosk_Menus::GetEpisodeCharacter(unsigned int uEpisode, unsigned int uSide)
{
    return uEpisode < NUM_EPISODES && uSide < 2 ? EPISODE_CHARACTERS[uEpisode][uSide] : 0;
}

// The assignments only lower flags; a page still on the screen is not closed by them.
void Dosk_Menus::SafeResetGameMenuVars()
{
    s_bPauseMenuOn = false;
    s_bPausedWhileCheckpointScreenOn = false;
    s_bPausedWhileTrophyScreenOn = false;
    s_bTrophyRoomActive = false;
    s_bMoviesUpdate = false;
    s_bClicheUpdate = false;
    s_bCreditsRunning = false;
    s_bVyrMapActive = false;
    s_bVyrMapAvailable = false;
    s_bVyrMapAllowed = false;
    ForgetPageNotLoaded();
}
