/*
 * Drives the front-end menus through console commands and single menu updates, then reads back the
 * static state they leave: level name, pending game state, active pages, save fields and profile.
 * One base fixture resets that state and builds small menu files; three derived ones add what the
 * mini games, the profile slots, and the controllers and start-up need. Starting a level is seen
 * as a new level name plus a pending reload state. As the state is static and outlives a test, the
 * fixtures put back what their tests change. Within a test the steps often build on each other, so
 * their order matters.
 */
#include "engine/core/Orvan_GetHashID.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Episodes.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Episode_Descriptions.h"
#include "game/frontend/Dosk_HUD.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "engine/core/Orvan_Timers.h"
#include "console/pad/Console_PAD.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "game/cutscene/Dosk_Credits_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_GX.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tests/support/ConsoleCapture.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

// Passes on the console's own result. Tests assert it where the rest depends on the command having
// run, and ignore it where the state that follows is checked anyway.
bool Exec(const char16_t* pszLine) { return Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); }

// Filled by Capture and shared by the tests, so it is cleared before the commands whose lines are
// compared; otherwise lines from an earlier command would be counted too.
std::vector<std::string> g_xOutput;
// A plain function, so it can be handed to the console as its output callback. Lines are narrowed
// on the way in, which lets the expectations be ordinary strings.
void Capture(const Orvan_WChar* pszLine) { g_xOutput.push_back(GuiTest::Narrow(pszLine)); }

// Returns a std::string so that EXPECT_EQ compares the characters; two bare char arrays would be
// compared by address.
std::string Level() { return Dosk_Settings::s_acLevelName; }
} // namespace

// Base of the fixtures below. A derived fixture runs this SetUp before its own resets and this
// TearDown after them, so its own values are written last and the menu system still stands while
// it cleans up.
class Episodes : public GuiTestBase
{
protected:
    void SetUp() override
    {
        GuiTestBase::SetUp();
        // Gives the tests a profile without progress; the lock and hub tests count on no level
        // being complete at the start. The level name and player count are written after it so
        // that they hold.
        Dosk_Settings::Initialise();
        Dosk_Settings::SetLevelName("envs\\Frontend.vela");
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        // Stands for "no level asked for". Starting a level is expected to change it to the reload
        // state, so a value left by an earlier test could hide a start that never happened.
        Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_INGAME;
        Dosk_HUD::Initialise();
        // While set, this flag sends the next level change to the front end and rewrites the
        // save's level, which would upset tests about normal progress.
        M::s_bReplayingEpisode = false;
        Dosk_LoadAndSave::s_bGameInProgress = false;
        Dosk_LoadAndSave::s_bHasMidLevelSave = false;
        Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;
        Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
    }
    void TearDown() override
    {
        M::s_bReplayingEpisode = false;
        Dosk_LoadAndSave::s_bGameInProgress = false;
        // Closed before the base fixture is torn down, the reverse of the order in SetUp.
        Dosk_HUD::Shutdown();
        GuiTestBase::TearDown();
    }
    // Builds one menu file in memory with the four pages that the select screens open and close. A
    // failed ASSERT_TRUE leaves just this helper, not the calling test, and it needs a function
    // returning void.
    void LoadSelectPages()
    {
        ChunkFileWriter x;
        for (const auto& [pszName, uID] : std::initializer_list<std::pair<const char*, u32>>{
                 {"Main", M::PAGE_MAIN_MENU}, {"Episodes", M::PAGE_EPISODE_SELECT},
                 {"Interiors", M::PAGE_INTERIOR_SELECT}, {"Levels", M::PAGE_LEVEL_LIST}})
        {
            Object xPage = Page(pszName);
            // The menus look their pages up by these constants, so the ID that Page gave is
            // overwritten. With the original ID, opening M::PAGE_EPISODE_SELECT would not find
            // this page.
            xPage.uID = uID;
            xPage.xChildren = {Button("Go", 0, 0)};
            AddPage(x, xPage);
        }
        ASSERT_TRUE(Load(x));
    }
    // Levels in the profile count from 0, while the episode shown on screen counts from 1:
    // CompleteLevel(3) belongs to display index 4 and to the file 04_FAC.
    static Dosk_PlayerProfile& Profile() { return *Dosk_Settings::GetPlayerProfile(0); }
    // One menu update with the A button down or not, a sixtieth of a second.
    static void Update(bool bSelect)
    {
        // The button is down for this one update and released right after, so a later direct call
        // of M::Update does not see a press left over.
        GUISys::s_uButtonInput = bSelect ? u32(GUIINPUT_SELECT) : 0u;
        M::Update();
        GUISys::s_uButtonInput = 0;
    }
};

// Covers the lookups between file names and episode indices in both directions. A name is matched
// by its code, whatever the case, the suffix or the extension: 02_tow.vela and 02_TOWA.vela both
// give index 1.
TEST_F(Episodes, LevelFilesMapToTheirEpisodes)
{
    const struct
    {
        const char* pszName;
        // Counts from 0, with -1 for a hub, the front end, an empty name or null.
        int iEpisode;
    } axCases[] = {
        {"envs\\02_tow.vela", 1},   // a plain file of a variant episode
        {"envs\\02_TOWA.vela", 1},  {"ENVS\\01_far.vela", 0}, {"envs\\16_fina", 15},
        {"envs\\04_FAC_b.vela", 3}, {"envs\\gameHub", -1},    {"envs\\01_House.vela", -1},
        {"envs\\Frontend.vela", -1}, {"", -1},                 {nullptr, -1},
        // A variant episode's code is tested before the others.
        {"envs\\01_FAR_02_TOW", 1},
    };
    for (const auto& x : axCases)
    {
        // A null name is replaced by a word for the failure message, so no null pointer is
        // streamed.
        EXPECT_EQ(M::FindEpisodeIndexFromName(x.pszName), x.iEpisode) << (x.pszName ? x.pszName : "null");
        // The second lookup returns an unsigned number, so it reports "no episode" as 16, one past
        // the last index 15, where the first returns -1.
        EXPECT_EQ(M::GetLevelNumberFromFileName(x.pszName), x.iEpisode < 0 ? 16u : unsigned(x.iEpisode));
    }

    char acName[64];
    const struct
    {
        // Numbers outside 0 to 15 are clamped, not refused: -4 gives the first episode's file and
        // 99 the last one's.
        int n;
        const char* pszFile;
    } axFiles[] = {{0, "envs\\01_FAR.vela"}, {1, "envs\\02_TOWA.vela"}, {2, "envs\\03_SUB.vela"},
                   {-4, "envs\\01_FAR.vela"}, {99, "envs\\16_FINA.vela"}};
    for (const auto& x : axFiles)
    {
        M::GetLevelFilenameFromNumber(x.n, acName, sizeof(acName));
        EXPECT_STREQ(acName, x.pszFile) << x.n;
    }
    // Every episode's own file maps back to it.
    for (int i = 0; i < 16; ++i)
    {
        // A round trip: 1 gives envs\02_TOWA.vela, and both the menus' lookup and the
        // descriptions' separate one must bring that back to 1.
        M::GetLevelFilenameFromNumber(i, acName, sizeof(acName));
        EXPECT_EQ(M::FindEpisodeIndexFromName(acName), i) << acName;
        EXPECT_EQ(Dosk_Episode_Descriptions::GetEpisodeNumber(acName), unsigned(i)) << acName;
    }
    // A file from the middle of an episode leads to the file the episode starts with, spelled as
    // the table has it. A name without an episode, such as the garden hub, gives null.
    EXPECT_STREQ(M::GetEpisodeStartLevelFileName("envs\\07_cas_cp.vela"), "envs\\07_CASA.vela");
    EXPECT_EQ(M::GetEpisodeStartLevelFileName("envs\\garden.vela"), nullptr);
    // This is the bare code, without folder or extension, and EXPECT_STREQ holds it to its
    // lower-case letters.
    EXPECT_STREQ(M::GetFinalEpisodeLevelCode(), "16_fina");
}

// Follows two answers, the hub a level returns to and the level that comes next, first with an
// empty profile and then with progress. The names come back without an extension.
TEST_F(Episodes, HubsAndNextLevelsFollowProgress)
{
    // Before any progress.
    EXPECT_STREQ(M::GetHubToReturnTo("envs\\01_FAR.vela"), "envs\\01_FAR");
    // The answer depends on progress as well as on the level: this same file gives envs\garden in
    // the table below, once level 4, its own number, is complete.
    EXPECT_STREQ(M::GetHubToReturnTo("envs\\05_MUSA.vela"), "envs\\01_House");
    EXPECT_STREQ(M::GetHubToReturnTo("envs\\10_CIT.vela"), "envs\\garden");
    EXPECT_STREQ(M::GetLevelToGotoNext("envs\\11_FORA"), "envs\\gameHub");
    // Numbers count from 0, so 10, 11 and 12 are the files 11 to 13. Number 13, the fourth of that
    // group, is left out at first to show that three of the four do not yet open 15_ARC.
    for (unsigned int n : {0u, 4u, 9u, 10u, 11u, 12u})
        Profile().CompleteLevel(n);
    EXPECT_STREQ(M::GetLevelToGotoNext("envs\\11_FORA"), "envs\\gameHub") << "level 13 is still open";
    Profile().CompleteLevel(13);

    const struct
    {
        const char* pszLevel;
        const char* pszHub;
        // Compared with case, so the lower-case last letter in names such as 15_ARCa is part of
        // the expectation.
        const char* pszNext;
    } axCases[] = {
        {"envs\\01_FAR.vela", "envs\\01_House", "envs\\01_House"},
        {"envs\\04_FAC.vela", "envs\\01_House", "envs\\01_House"},
        {"envs\\05_MUSA.vela", "envs\\garden", "envs\\garden"},
        {"envs\\09_BAYA.vela", "envs\\garden", "envs\\garden"},
        {"envs\\10_CIT.vela", "envs\\gameHub", "envs\\gameHub"},
        {"envs\\11_FORA.vela", "envs\\gameHub", "envs\\15_ARCa"},
        {"envs\\14_MOTA.vela", "envs\\gameHub", "envs\\15_ARCa"},
        {"envs\\15_ARCA.vela", "envs\\gameHub", "envs\\16_FINa"},
        {"envs\\16_FINA.vela", "envs\\01_House", "envs\\Frontend"},
        {"envs\\17_x.vela", "envs\\01_House", "envs\\01_House"},
        {"envs\\gameHub.vela", "envs\\01_House", "envs\\01_House"},
        {"envs\\Frontend.vela", "envs\\01_House", "envs\\01_House"},
    };
    // The last three rows are no episodes of the table, and for them both functions fall back to
    // envs\01_House. The final episode differs: its hub is the house, but what follows it is the
    // front end.
    for (const auto& x : axCases)
    {
        EXPECT_STREQ(M::GetHubToReturnTo(x.pszLevel), x.pszHub) << x.pszLevel;
        EXPECT_STREQ(M::GetLevelToGotoNext(x.pszLevel), x.pszNext) << x.pszLevel;
    }

    // A replayed level goes back to the front end once, and its continue
    // point is the episode's start.
    M::s_bReplayingEpisode = true;
    // Puts the save in the middle of episode 7, so that the rewrite to the start file 07_CASA can
    // be told from a save left alone.
    Dosk_LoadAndSave::SetLevelFileName("envs\\07_CAS_2.vela");
    Dosk_LoadAndSave::s_bHasMidLevelSave = true;
    // The call does more than answer: it also ends the replay, drops the mid-level save and moves
    // the save to the episode's start. Calling it twice therefore gives two answers, as the last
    // line of this test shows.
    EXPECT_STREQ(M::GetLevelToGotoNext("envs\\07_CAS_2.vela"), "envs\\Frontend");
    EXPECT_FALSE(M::s_bReplayingEpisode);
    EXPECT_FALSE(Dosk_LoadAndSave::s_bHasMidLevelSave);
    EXPECT_STREQ(Dosk_LoadAndSave::s_szLevelFileName, "envs\\07_CASA.vela");
    EXPECT_STREQ(M::GetLevelToGotoNext("envs\\07_CAS_2.vela"), "envs\\garden");
}

// Walks the episode page from opening to starting a level. The steps share one page and one
// countdown, so adding or removing an update shifts the timing checks that follow.
TEST_F(Episodes, EpisodeSelectLocksWaitsAndStartsTheReplay)
{
    LoadSelectPages();
    Profile().CompleteLevel(0);
    Profile().CompleteLevel(3);
    // The current level is still the front end that SetUp named, so this record is not episode
    // 4's. The check below that episode 4 shows no deathless mark relies on that.
    Profile().SetLeastDeaths(0);
    // Two players lock episode 1 although its level is complete. The count also has to fall back
    // to 1 when the replay starts.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    GUISys::OpenMenuPage(M::PAGE_MAIN_MENU, true, true);
    ASSERT_TRUE(Exec(u"Menu.OpenLevelReplay"));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_EPISODE_SELECT));
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU));
    EXPECT_EQ(M::s_eEpisodeType, 0u);
    EXPECT_TRUE(M::s_bEpisodeLocked) << "episode 1 is one player's";
    // The callout goes with the lock: 7 while the episode shown is locked, 1 once an open one is
    // shown.
    EXPECT_EQ(M::s_eCalloutType, 7u);
    EXPECT_EQ(M::s_uCollectibleTotalLeftPlayer, 0u) << "a locked episode shows no characters";

    // Episode 4 is complete: unlocked, with its two characters.
    M::s_uEpisodeDisplayIndex = 4;
    // Changing the display index alone does nothing; the update notices the new number and works
    // out the lock, the characters and the records.
    Update(false);
    EXPECT_FALSE(M::s_bEpisodeLocked);
    EXPECT_EQ(M::s_eCalloutType, 1u);
    EXPECT_EQ(M::s_uCollectibleTotalLeftPlayer, u32(M::CHARACTER_PIMM));
    EXPECT_EQ(M::s_uCollectibleTotalRightPlayer, u32(M::CHARACTER_YELA));
    EXPECT_FALSE(M::s_bEpisodeNoDeaths) << "no death count is kept for it";
    EXPECT_FALSE(M::s_bEpisodeTimeBelowPar);

    // The A button counts only after the page has been open a second.
    for (int i = 0; i < 50; ++i)
        Update(true);
    // At most 51 updates of a sixtieth of a second have passed, about 0.85 s, so the held button
    // has not yet chosen anything.
    EXPECT_FALSE(M::s_bEpisodeSelected);
    Exec(u"Menu.Episode.Choose");
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME) << "nothing chosen, nothing starts";
    // Twenty more updates with the button up bring the total to about 71, or 1.18 s. The delay is
    // then over and the next press counts.
    for (int i = 0; i < 20; ++i)
        Update(false);
    Update(true);
    EXPECT_TRUE(M::s_bEpisodeSelected);

    Exec(u"Menu.Episode.Choose");
    // Choosing uses up the selection, so running the command again would find nothing chosen.
    EXPECT_FALSE(M::s_bEpisodeSelected);
    EXPECT_TRUE(M::s_bReplayingEpisode);
    EXPECT_EQ(Level(), "envs\\04_FAC.vela");
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);

    // Closed, the page's delay starts again.
    GUISys::CloseMenuPage(M::PAGE_EPISODE_SELECT);
    // With the page closed even a press selects nothing, and the countdown is back at its full
    // second for the next opening.
    Update(true);
    EXPECT_FLOAT_EQ(M::s_fEpSelCountdown, 1.0f);
    EXPECT_FALSE(M::s_bEpisodeSelected);
}

// Checks what the details of an episode are made of and when they are read again. Level 7 in the
// profile is the episode shown as 8.
TEST_F(Episodes, EpisodeDetailsShowTheProfilesRecords)
{
    LoadSelectPages();
    Profile().CompleteLevel(7);
    // Level 8's best time beats its target and it was finished without dying.
    Dosk_Settings::SetLevelName("envs\\08_LAB.vela");
    // The record calls take no level. The level name set just before decides whose time and deaths
    // these are, so that order must stay.
    Profile().SetLevelActualTime(1.0f);
    Profile().SetLeastDeaths(0);
    Exec(u"Menu.OpenLevelReplay");
    M::s_uEpisodeDisplayIndex = 8;
    Update(false);
    EXPECT_FALSE(M::s_bEpisodeLocked);
    EXPECT_TRUE(M::s_bEpisodeNoDeaths);
    EXPECT_TRUE(M::s_bEpisodeTimeBelowPar);
    EXPECT_EQ(M::s_uCollectibleTotalLeftPlayer, u32(M::CHARACTER_PIMM));
    EXPECT_EQ(M::s_uCollectibleTotalRightPlayer, u32(M::CHARACTER_DORB));

    // The details change only when another episode is shown.
    M::s_bEpisodeNoDeaths = false;
    // The flag was cleared by hand and the display index is unchanged, so the update leaves it
    // cleared. Had the details been worked out on each update, the flag would be true again.
    Update(false);
    EXPECT_FALSE(M::s_bEpisodeNoDeaths);
    M::s_uEpisodeDisplayIndex = 9;
    // Display index 9 is level 8, which was not completed: the page shows it locked and without
    // characters.
    Update(false);
    EXPECT_TRUE(M::s_bEpisodeLocked);
    EXPECT_EQ(M::s_uCollectibleTotalLeftPlayer, 0u);
    EXPECT_FALSE(M::s_bEpisodeNoDeaths);
}

TEST_F(Episodes, InteriorSelectStartsUnlockedInteriors)
{
    LoadSelectPages();
    Profile().CompleteLevel(4); // the second interior's episode
    // The unlocked flags are worked out from the profile on request, so this has to follow
    // CompleteLevel; otherwise the second interior would still count as locked.
    M::UpdateInteriorUnlockedFlags();
    ASSERT_TRUE(Exec(u"Menu.OpenIntMenu"));
    // The number given to the command ends up as the title type, and the choice starts at the
    // first interior.
    Exec(u"Menu.Int.Setup 3");
    EXPECT_EQ(M::s_eTitleType, 3u);
    EXPECT_EQ(M::s_eInteriorType, 0u);
    // Seventy updates make about 1.17 s, past the one-second delay. The refusal below therefore
    // comes from the lock and not from the wait.
    for (int i = 0; i < 70; ++i)
        Update(true);
    EXPECT_TRUE(M::s_bInteriorLocked);
    EXPECT_FALSE(M::s_bInteriorSelected) << "a locked interior is not chosen";
    M::s_eInteriorType = 1;
    // The delay has already run out on this page, so a single press on the open interior is
    // enough.
    Update(true);
    EXPECT_FALSE(M::s_bInteriorLocked);
    EXPECT_TRUE(M::s_bInteriorSelected);
    Exec(u"Menu.Int.Choose");
    EXPECT_EQ(Level(), "envs\\POL_INT.vela");
    EXPECT_TRUE(M::s_bReplayingEpisode);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
    // Starting the interior sets the page's delay back to a full second.
    EXPECT_FLOAT_EQ(M::s_fIntSelCountdown, 1.0f);
}

TEST_F(Episodes, LevelListIsSortedAndStartsItsEntries)
{
    LoadSelectPages();
    // Given out of order and in mixed case. Sorting ignores case, so C.vela comes after
    // b_level.vela, and it compares whole paths, so sub/A_level.vela comes last despite its file
    // name.
    for (const char* psz : {"Envs\\b_level.vela", "Envs\\sub/A_level.vela", "Envs\\C.vela", "Envs\\a_level.vela"})
        M::AddLevelFile(psz);
    M::AddLevelFile(nullptr);
    // Four entries from five calls: the null name was ignored.
    ASSERT_EQ(M::GetLevelFileCount(), 4u);
    EXPECT_STREQ(M::GetLevelFile(0), "Envs\\a_level.vela");
    EXPECT_STREQ(M::GetLevelFile(1), "Envs\\b_level.vela");
    EXPECT_STREQ(M::GetLevelFile(2), "Envs\\C.vela");
    EXPECT_STREQ(M::GetLevelFile(3), "Envs\\sub/A_level.vela");
    // Index 4 is one past the end and gives null.
    EXPECT_EQ(M::GetLevelFile(4), nullptr);

    g_xOutput.clear();
    // Entry 3 is Envs\sub/A_level.vela. The command prints just what follows the last separator,
    // be it a slash or a backslash.
    Orvan_CommandConsole::Execute(u"Menu.PopulateLevelList 3", nullptr, Capture);
    // The allowed range comes from the list itself: four entries give 0 to 3.
    Orvan_CommandConsole::Execute(u"Menu.PopulateLevelList 9", nullptr, Capture);
    EXPECT_EQ(g_xOutput, (std::vector<std::string>{"A_level.vela",
                                                   "Menu.PopulateLevelList: ERROR: Parameter out of range. Allowed "
                                                   "range of Menu.PopulateLevelList: [0,3]"}));

    // No such entry: refused in a line, the list stays.
    GUISys::OpenMenuPage(M::PAGE_LEVEL_LIST, true, true);
    g_xOutput.clear();
    Orvan_CommandConsole::Execute(u"Menu.SelectEpisode 7", nullptr, Capture);
    EXPECT_EQ(g_xOutput, std::vector<std::string>{"Menu.SelectEpisode: ERROR: Parameter out of range. Allowed range "
                                                  "of Menu.SelectEpisode: [0,3]"});
    // A refused number must leave the game state and the open page as they were.
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_LEVEL_LIST));
    Exec(u"Menu.SelectEpisode 2");
    EXPECT_EQ(Level(), "Envs\\C.vela");
    EXPECT_TRUE(M::s_bReplayingEpisode);

    // The list is static, so it is emptied here; its entries would otherwise turn up in later
    // tests that count level files.
    M::ClearLevelFiles();
    EXPECT_EQ(M::GetLevelFileCount(), 0u);
}

TEST_F(Episodes, NamedAndSelectedLevelsStart)
{
    // Two players let the test tell the commands apart: a level started by name keeps both, while
    // the selected episode further down is a replay and sets the count to 1.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    // The command adds the folder and the extension and keeps the case as typed, so 03_sub becomes
    // envs\03_sub.vela.
    Exec(u"Menu.LoadNamedEpisode 03_sub");
    EXPECT_EQ(Level(), "envs\\03_sub.vela");
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 2u) << "a named level keeps the players";
    EXPECT_FALSE(M::s_bReplayingEpisode);
    // Without a name nothing loads, and a line says so.
    g_xOutput.clear();
    Orvan_CommandConsole::Execute(u"Menu.LoadNamedEpisode", nullptr, Capture);
    EXPECT_EQ(g_xOutput, std::vector<std::string>{"Menu.LoadNamedEpisode: ERROR: Parameter missing."});
    EXPECT_EQ(Level(), "envs\\03_sub.vela");
    // Console text names a file of the envs folder, nothing else; a name
    // is taken whole or refused in a line, never cut short to another
    // level's (53 characters fit where the game keeps the level's file).
    const std::string sFits(53, 'f'), sOver(54, 'o'), sLong = std::string(60, 'a') + "_long_name";
    // The limit in numbers: "envs\" and ".vela" are 5 characters each, so a name of 53 makes 63,
    // or 64 with the closing zero. One character more is refused.
    const struct
    {
        std::string sName;
        std::string sLevel; // empty: refused, the level before stays
        std::vector<std::string> asLines;
    } axNames[] = {
        {"..\\save", "", {"Menu.LoadNamedEpisode: ..\\save is not a level of the envs folder"}},
        {"a/b", "", {"Menu.LoadNamedEpisode: a/b is not a level of the envs folder"}},
        {"c:x", "", {"Menu.LoadNamedEpisode: c:x is not a level of the envs folder"}},
        {sFits, "envs\\" + sFits + ".vela", {}},
        {sOver, "",
         {"Menu.LoadNamedEpisode: the level name " + sOver + " is too long (at most 53 characters); nothing was loaded"}},
        {sLong, "",
         {"Menu.LoadNamedEpisode: the level name " + sLong + " is too long (at most 53 characters); nothing was loaded"}},
    };
    for (const auto& c : axNames)
    {
        // Each row starts from a known level and an idle state, so a refusal can be seen as
        // nothing having changed.
        Dosk_Settings::SetLevelName("envs\\garden.vela");
        Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_INGAME;
        // Called for its effect: it takes the lines printed so far, so that the next call returns
        // those of this row's command alone.
        NewConsoleLines();
        // Widens character by character, which is right because the names in the table are plain
        // ASCII.
        const std::u16string sLine = u"Menu.LoadNamedEpisode " + std::u16string(c.sName.begin(), c.sName.end());
        Exec(sLine.c_str());
        EXPECT_EQ(NewConsoleLines(), c.asLines) << c.sName;
        EXPECT_EQ(Level(), c.sLevel.empty() ? "envs\\garden.vela" : c.sLevel) << c.sName;
        EXPECT_EQ(Dosk_Core::s_ePendingGameState, c.sLevel.empty() ? DOSK_GAMESTATE_INGAME : DOSK_GAMESTATE_RELOAD)
            << c.sName;
    }

    std::snprintf(M::s_acSelectedEpisodeName, sizeof(M::s_acSelectedEpisodeName), "envs\\12_MIN.vela");
    Exec(u"Menu.LoadSelectedEpisode");
    EXPECT_EQ(Level(), "envs\\12_MIN.vela");
    EXPECT_TRUE(M::s_bReplayingEpisode);
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);

    // The null that follows must not wipe this name; LoadLevel then starts the level set here.
    M::SetStartLevelName("envs\\13_DAMA.vela");
    M::SetStartLevelName(nullptr);
    M::LoadLevel();
    EXPECT_EQ(Level(), "envs\\13_DAMA.vela");
}

TEST_F(Episodes, ContinueStartsANewGameOrTheSavedOne)
{
    // No game yet: episode 1 from its start, in no slot until its first
    // save takes a free one; a slot the game already has stays.
    Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex = -1;
    // A slot index of -1 means the game has no slot. A new game starts all the same, and the
    // menus' active index takes over the -1 instead of falling back to slot 0.
    Exec(u"Menu.ContinueGame");
    EXPECT_EQ(Level(), "envs\\01_FAR.vela");
    EXPECT_TRUE(Dosk_LoadAndSave::s_bGameInProgress);
    EXPECT_STREQ(Dosk_LoadAndSave::s_szLevelFileName, "envs\\01_FAR.vela");
    EXPECT_EQ(M::s_iActiveProfileIndex, -1) << "no slot is the game's";
    EXPECT_EQ(Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex, -1);
    // Without a game in progress the next command begins a new one again, this time with slot 2
    // already chosen, and both indices must keep the 2.
    Dosk_LoadAndSave::s_bGameInProgress = false;
    Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex = 2;
    Exec(u"Menu.ContinueGame");
    EXPECT_EQ(M::s_iActiveProfileIndex, 2);
    EXPECT_EQ(Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex, 2);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);

    // A saved game resumes at its checkpoint, or else in its level's hub.
    Dosk_LoadAndSave::SetLevelFileName("envs\\07_CASA.vela");
    // Decides where the saved game resumes: set, it is the saved level itself; cleared a few lines
    // down, the same save starts in envs\garden.vela, the hub of episode 7.
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = true;
    // Set to 2 so that the fall to one player on continuing can be seen.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    Exec(u"Menu.ContinueGame");
    EXPECT_EQ(Level(), "envs\\07_CASA.vela");
    EXPECT_TRUE(Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint);
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;
    Exec(u"Menu.ContinueGame");
    EXPECT_EQ(Level(), "envs\\garden.vela");
    EXPECT_FALSE(Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint);

    // Leaving a replay: the save continues from the episode's start.
    M::s_bReplayingEpisode = true;
    Dosk_LoadAndSave::SetLevelFileName("envs\\07_CAS_3.vela");
    // Both the replay flag and the level file 07_CAS_3 must be undone by this one command, so that
    // the player's own save is not left in the middle of the replayed episode.
    Exec(u"Menu.ContinueGame");
    EXPECT_FALSE(M::s_bReplayingEpisode);
    EXPECT_STREQ(Dosk_LoadAndSave::s_szLevelFileName, "envs\\07_CASA.vela");
}

// Checks the episode number and the display name for the same path. Hubs have a name but no
// episode number, so the one cannot be worked out from the other.
TEST_F(Episodes, DescriptionsNameHubsAndEpisodes)
{
    const struct
    {
        const char* pszPath;
        // 16 stands for "no episode", since valid numbers run from 0 to 15.
        unsigned int uEpisode;
        const char* pszKey;
    } axCases[] = {
        {"envs\\garden.vela", 16, "DOSK_LOCATION_GARDEN"},
        {"envs\\GameHub.vela", 16, "DOSK_LOCATION_GAMEHUB"},
        {"envs\\01_House.vela", 16, "DOSK_LOCATION_HOUSE"},
        {"envs\\05_MUSA.vela", 4, "MENU_EPISODE_NAME_MUS"},
        {"envs\\15_arc_b.vela", 14, "MENU_EPISODE_NAME_ARC"},
        {"envs\\Frontend.vela", 16, nullptr},
        {nullptr, 16, nullptr},
        // Only the first eight characters of the name count.
        {"envs\\xxx01_FAR.vela", 16, nullptr},
    };
    for (const auto& x : axCases)
    {
        const char* pszName = x.pszPath ? x.pszPath : "null";
        EXPECT_EQ(Dosk_Episode_Descriptions::GetEpisodeNumber(x.pszPath), x.uEpisode) << pszName;
        // Names are handled as the hash of their text key, with 0 for a path that has none.
        EXPECT_EQ(Dosk_Episode_Descriptions::GetEpisodeDisplayName(x.pszPath), x.pszKey ? Orvan_GetHashID(x.pszKey) : 0u)
            << pszName;
    }
}

// Levels, titles, movies and dialogue name an episode by the one table.
TEST_F(Episodes, EveryEpisodeIsNamedByTheOneTable)
{
    // Copied into strings so that the prefix checks below can use rfind.
    std::vector<std::string> xMovieFiles;
    for (const M::Dosk_Movie_Item& x : M::g_axMoviesList)
        xMovieFiles.push_back(x.pszFile);
    for (u32 i = 0; i < Dosk_Episodes::COUNT; ++i)
    {
        const std::string xCode = Dosk_Episodes::NAMES[i].pszCode;
        // Adds the episode's code to failures reported inside this pass of the loop, which
        // otherwise would not say which episode is meant.
        SCOPED_TRACE(xCode);
        // Two digits of the episode's number, an underscore, three or four
        // capitals; with its variant letter the name still fits the eight
        // characters the descriptions read.
        char acNumber[4];
        // The index counts from 0 and the code from 1: index 4 gives "05_". Three characters and
        // the closing zero fill the buffer exactly.
        std::snprintf(acNumber, sizeof(acNumber), "%02u_", i + 1);
        EXPECT_EQ(xCode.substr(0, 3), acNumber);
        const std::string xLetters = xCode.substr(3);
        EXPECT_TRUE(xLetters.size() == 3 || xLetters.size() == 4);
        for (char c : xLetters)
            EXPECT_TRUE(c >= 'A' && c <= 'Z');
        // The extra one is the variant letter. With four capitals the sum is 3 + 4 + 1 = 8, just
        // what the descriptions read; a longer code would be cut there.
        EXPECT_LE(xCode.size() + 1, Dosk_Episode_Descriptions::SHORT_NAME_LENGTH);
        std::string xLower = xLetters;
        // The plain offset works because the loop above has checked for capitals A to Z. MUS
        // becomes mus, and the dialogue code eps_mus.
        for (char& c : xLower)
            c = static_cast<char>(c - 'A' + 'a');
        EXPECT_STREQ(Dosk_Episodes::NAMES[i].pszDialogueCode, ("eps_" + xLower).c_str());

        EXPECT_STREQ(M::s_apcEpFileNames[i], xCode.c_str());
        // With _2 added to the code, the name must still lead back to this episode.
        EXPECT_EQ(M::FindEpisodeIndexFromName(("envs\\" + xCode + "_2.vela").c_str()), static_cast<int>(i));
        EXPECT_EQ(Dosk_Episode_Descriptions::GetEpisodeNumber((std::string("envs\\") + M::GetEpisodeLevelCode(i)).c_str()), i);
        char acKey[64];
        Dosk_Episode_Descriptions::GetEpisodeTitleKey(i, acKey, sizeof(acKey));
        EXPECT_STREQ(acKey, ("MENU_EPISODE_NAME_" + xLetters).c_str());
        // Movie rows count episodes from 1, hence i + 1. Rows of other episodes are skipped here
        // and get their turn in another pass.
        for (u32 uRow = 0; uRow < M::NUM_MOVIES; ++uRow)
            if (M::g_axMoviesList[uRow].iEpisode == static_cast<i32>(i + 1))
            {
                // rfind with start position 0 asks whether the name begins with the code, without
                // searching the rest of it.
                EXPECT_EQ(xMovieFiles[uRow].rfind(xCode + "_", 0), 0u) << xMovieFiles[uRow];
            }
    }
    // Pins one row whole: the prefix check above would not notice a wrong ending.
    EXPECT_EQ(xMovieFiles[31], std::string(Dosk_Episodes::NAMES[13].pszCode) + "_01c");

    // A code changed in the table changes what the menus find.
    M::s_apcEpFileNames[2] = "03_NEW";
    // The lookup reads the table at the time of the call, so the new code is found, whatever the
    // case, and the old one no longer is.
    EXPECT_EQ(M::FindEpisodeIndexFromName("envs\\03_new.vela"), 2);
    EXPECT_EQ(M::FindEpisodeIndexFromName("envs\\03_SUB.vela"), -1);
    // The table is static and writable; without this line the tests that follow would not find
    // 03_SUB.
    M::s_apcEpFileNames[2] = M::DEFAULT_EP_FILE_NAMES[2];
}

// Fixture for the mini-game menus, whose menu number, level and quick-draw flag are static.
// TearDown gives them back their resting values: -1, -1 and true.
class VelaMoments : public Episodes
{
protected:
    // Whatever a test before asked of the game core, none of it stands.
    void SetUp() override
    {
        Episodes::SetUp();
        Dosk_Game_Core::s_bRequestRestart = false;
        Dosk_Game_Core::s_bRequestExit = false;
    }
    void TearDown() override
    {
        M::s_eVelaMomentMenu = -1;
        M::s_eVelaMomentLevel = -1;
        M::s_bVelaMomentQuickDraw = true;
        Dosk_Settings::s_eGameType = 0;
        // A pending level left behind would enable the exit on a later game-over page and send its
        // quit to the transition instead of the front end.
        Dosk_Settings::SetPendingLevelName("");
        Dosk_Game_Core::s_bRequestRestart = false;
        Dosk_Game_Core::s_bRequestExit = false;
        Episodes::TearDown();
    }
    // Loads the mini-game pages under the IDs the menus use. The background of menu 2 is
    // deliberately not among them, as one test needs it missing, and 0x1234 is a page of the
    // tests' own.
    void LoadMiniGamePages()
    {
        ChunkFileWriter x;
        for (const auto& [pszName, uID] : std::initializer_list<std::pair<const char*, u32>>{
                 {"Background", M::PAGE_BACKGROUND}, {"Background1", M::PAGE_VELA_MOMENT_BACKGROUND_1},
                 {"GameOver", M::PAGE_VELA_MOMENT_GAME_OVER}, {"GameOverHotSeat", M::PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT},
                 {"NextPlayer", M::PAGE_VELA_MOMENT_NEXT_PLAYER}, {"TooFew", M::PAGE_TOO_FEW_CONTROLLERS},
                 {"Players", 0x1234}})
        {
            Object xPage = Page(pszName);
            xPage.uID = uID;
            xPage.xChildren = {Button("Go", 0, 0)};
            AddPage(x, xPage);
        }
        Object xQuit = Page("Quit");
        xQuit.uID = M::PAGE_QUIT_BOX;
        Object xText = Text("Question", u"", 0, 0, 100, 20);
        // The question's text element gets its own fixed ID because the quit box, unlike the other
        // pages here, has a text that the menus look up.
        xText.uID = M::QUIT_BOX_TEXT;
        xQuit.xChildren = {Button("Yes", 0, 0), xText};
        AddPage(x, xQuit);
        ASSERT_TRUE(Load(x));
    }
    // Opening a menu also commits the choice made in the one being left, so the cursor has to be
    // placed before the command runs. The selection counts from 1.
    static void Menu(const char16_t* pszCommand, i32 iSelection)
    {
        M::s_iVelaMomentSelection = iSelection;
        Exec(pszCommand);
    }
};

// Moves between the menus and checks both halves of each step: what the choice in the old menu
// sets, and where the cursor lands in the new one.
TEST_F(VelaMoments, MenusCommitTheirChoiceAndPlaceTheCursor)
{
    Dosk_Settings::s_eGameType = 7;
    M::s_eVelaMomentLevel = 5;
    M::s_bVelaMomentQuickDraw = false;
    // The values set above are deliberately stale. Entering menu 0 here drops them, whereas the
    // return from menu 2 further down commits a level and keeps it.
    Exec(u"Menu.VelaMoment.OpenMenu 0");
    EXPECT_EQ(M::s_eVelaMomentMenu, 0);
    EXPECT_EQ(M::s_eVelaMomentLevel, -1);
    EXPECT_TRUE(M::s_bVelaMomentQuickDraw);
    EXPECT_EQ(M::s_iVelaMomentSelection, 1);
    EXPECT_EQ(Dosk_Settings::s_eGameType, 0u);

    const struct
    {
        bool bQuickDraw;
        i32 iSelection;
        // Quick draw uses levels 3 to 6 and the other kind 7 to 10, so selection 2 gives 3 + 1 = 4
        // or 7 + 1 = 8. Selection 9 lies outside the four entries and falls back to the first,
        // level 3.
        i32 iLevel;
    } axShootOuts[] = {{true, 2, 4}, {false, 2, 8}, {true, 4, 6}, {false, 1, 7}, {true, 9, 3}};
    for (const auto& x : axShootOuts)
    {
        Menu(u"Menu.VelaMoment.OpenMenu 1", 1);
        // The flag still holds the mode of the row before, and the cursor returns to its entry: 1
        // for quick draw, 2 for the other.
        EXPECT_EQ(M::s_iVelaMomentSelection, M::s_bVelaMomentQuickDraw ? 1 : 2);
        Menu(u"Menu.VelaMoment.OpenMenu 3", x.bQuickDraw ? 1 : 2);
        EXPECT_EQ(Dosk_Settings::s_eGameType, 5u);
        // Leaving menu 3 for menu 4 turns the selection into a level number.
        Menu(u"Menu.VelaMoment.OpenMenu 4", x.iSelection);
        EXPECT_EQ(M::s_eVelaMomentLevel, x.iLevel) << x.iSelection;
        // Back in the shoot-out list the cursor is on the chosen level.
        Menu(u"Menu.VelaMoment.OpenMenu 3", 1);
        EXPECT_EQ(M::s_iVelaMomentSelection, x.iSelection <= 4 ? x.iSelection : 1);
        Menu(u"Menu.VelaMoment.OpenMenu 0", x.iSelection);
    }

    Menu(u"Menu.VelaMoment.OpenMenu 2", 2);
    EXPECT_EQ(Dosk_Settings::s_eGameType, 7u);
    Menu(u"Menu.VelaMoment.OpenMenu 0", 2);
    // The levels of the hot-seat list start at 0, so its second entry is level 1.
    EXPECT_EQ(M::s_eVelaMomentLevel, 1);
    EXPECT_EQ(M::s_iVelaMomentSelection, 2) << "back from the hot-seat list with its level chosen";
    Menu(u"Menu.VelaMoment.OpenMenu 2", 1);
    // The cursor was put on 1, but the level remembered from before moves it back to the second
    // entry.
    EXPECT_EQ(M::s_iVelaMomentSelection, 2);

    // Without a number the commands only print their help.
    Exec(u"Menu.VelaMoment.OpenMenu");
    EXPECT_EQ(M::s_eVelaMomentMenu, 2);
}

TEST_F(VelaMoments, LockedEntriesCannotBeChosenAndTheChoiceStarts)
{
    LoadMiniGamePages();
    // Level 4 is the second quick-draw level and the one thing unlocked. That opens the shoot-out
    // entry of menu 0, quick draw in menu 1 and entry 2 in menu 3; the hot-seat entries and the
    // rest stay locked.
    Profile().UnlockVelaMomentLevel(4);
    Exec(u"Menu.VelaMoment.OpenMenu 0");
    const struct
    {
        i32 iMenu;
        i32 iSelection;
        // In menu 3 with quick draw on, selection 2 is level 3 + 2 - 1 = 4, which is open, and
        // selection 3 is level 5, which is not. In menu 4 nothing is locked, not even selection
        // 70.
        bool bLocked;
    } axCases[] = {{0, 1, false}, {0, 2, true}, {1, 1, false}, {1, 2, true}, {2, 1, true},
                   {3, 2, false}, {3, 3, true}, {4, 1, false}, {4, 70, false}};
    for (const auto& x : axCases)
    {
        M::s_eVelaMomentMenu = x.iMenu;
        M::s_iVelaMomentSelection = x.iSelection;
        // Cleared for each row, or the choice made in an unlocked row would still show in the
        // locked one after it.
        M::s_bEpisodeSelected = false;
        // One press is enough here, as these menus have no opening delay like that of the episode
        // page.
        Update(true);
        EXPECT_EQ(M::s_bEpisodeLocked, x.bLocked) << x.iMenu << " " << x.iSelection;
        EXPECT_EQ(M::s_bEpisodeSelected, !x.bLocked) << x.iMenu << " " << x.iSelection;
    }

    // Through the menus to the quick draw's second level.
    Menu(u"Menu.VelaMoment.OpenMenu 0", 1);
    Menu(u"Menu.VelaMoment.OpenMenu 1", 1);
    Menu(u"Menu.VelaMoment.OpenMenu 3", 1);
    Menu(u"Menu.VelaMoment.OpenMenu 4", 2);
    Update(true);
    ASSERT_TRUE(M::s_bEpisodeSelected);
    // Closing the menu with a choice made is what starts the game: the level name, the game type
    // and the reload state all follow from this command.
    Exec(u"Menu.VelaMoment.CloseMenu 4");
    EXPECT_EQ(M::s_eVelaMomentMenu, -1);
    EXPECT_FALSE(M::s_bEpisodeSelected);
    EXPECT_EQ(Level(), "envs\\wm_sf_yard_qd.vela");
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
    EXPECT_EQ(Dosk_Settings::s_eGameType, 5u);
    // The names carry their game type and the quick draw's mark.
    for (int i = 0; i < 11; ++i)
    {
        const std::string xName = M::GetVelaMomentLevelName(i);
        EXPECT_EQ(xName.substr(0, 3), "wm_");
        // The fourth character gives the kind of game: b for levels 0 to 2, s from 3 on. The names
        // of levels 3 to 6 also end in d.
        EXPECT_EQ(xName[3], i < 3 ? 'b' : 's');
        EXPECT_EQ(xName.back() == 'd', i >= 3 && i <= 6) << xName;
    }
    // Valid levels are 0 to 10; both sides of that range give null.
    EXPECT_EQ(M::GetVelaMomentLevelName(11), nullptr);
    EXPECT_EQ(M::GetVelaMomentLevelName(-1), nullptr);

    // Closing another menu than the one shown leaves it.
    M::s_eVelaMomentMenu = 2;
    // The number must match the menu shown. Here it is 2, so closing 3 changes nothing.
    Exec(u"Menu.VelaMoment.CloseMenu 3");
    EXPECT_EQ(M::s_eVelaMomentMenu, 2);
    Exec(u"Menu.VelaMoment.CloseMenu 2");
    EXPECT_EQ(M::s_eVelaMomentMenu, -1);
}

TEST_F(VelaMoments, MenusOneAndTwoShowTheirOwnBackground)
{
    LoadMiniGamePages();
    GUISys::OpenMenuPage(M::PAGE_BACKGROUND, false, false);
    Exec(u"Menu.VelaMoment.OpenMenu 0");
    // Menu 1 replaces the front end's background with its own, and going back to menu 0 swaps them
    // again.
    Exec(u"Menu.VelaMoment.OpenMenu 1");
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_VELA_MOMENT_BACKGROUND_1));
    Exec(u"Menu.VelaMoment.OpenMenu 0");
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_VELA_MOMENT_BACKGROUND_1));
    // Menu 2's background is not loaded: the front end's stays.
    Exec(u"Menu.VelaMoment.OpenMenu 2");
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
}

// Each row is a level just played and the mini game that would come next. The prompt depends on
// the pending name, while the games unlocked depend on the level played.
TEST_F(VelaMoments, TheTransitionAsksAndUnlocksTheEpisodesGames)
{
    LoadMiniGamePages();
    const struct
    {
        const char* pszLevel;
        const char* pszPending;
        bool bAsked;
        // One bit for each mini-game level. 0x7 is levels 0 to 2, and 1u << 3 | 1u << 7 is a
        // shoot-out level with its quick-draw twin, four numbers apart. The row for 02_TOWA asks
        // but unlocks nothing.
        u32 uUnlocked;
    } axCases[] = {
        {"envs\\13_DAMA.vela", "wm_bo2", true, 0x7},
        {"envs\\01_FAR.vela", "wm_sf_mill_qd", true, 1u << 3 | 1u << 7},
        {"envs\\09_BAYA.vela", "wm_hx", true, 1u << 5 | 1u << 9},
        {"envs\\16_FINA.vela", "wm_s", true, 1u << 6 | 1u << 10},
        {"envs\\02_TOWA.vela", "wm_sf_yard_qd", true, 0},
        {"envs\\13_DAMA.vela", "wm_x1", false, 0},
        {"envs\\13_DAMA.vela", "wm_", false, 0},
    };
    for (const auto& x : axCases)
    {
        // Unlocked levels would pile up in the profile from row to row, and the bits are compared
        // as a whole. It comes before the two names are set so that they hold.
        Dosk_Settings::Initialise();
        Dosk_Settings::SetLevelName(x.pszLevel);
        Dosk_Settings::SetPendingLevelName(x.pszPending);
        M::StartVelaMomentDialog();
        EXPECT_EQ(Profile().GetVelaMomentLevels(), x.uUnlocked) << x.pszLevel << " " << x.pszPending;
        EXPECT_EQ(GUISys::IsMenuPageHashActive(M::PAGE_QUIT_BOX), x.bAsked) << x.pszPending;
        EXPECT_EQ(M::IsVelaMomentMenuOpen(), x.bAsked);
        if (x.bAsked)
        {
            EXPECT_EQ(M::s_eQuitType, M::QUIT_START_VELA_MOMENT);
            Exec(u"QuitBox.SetResult 2");
            // The answer is taken up by an update, not by the command. The box must be gone by
            // then too, since the last two rows expect it closed.
            M::Update();
            EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, "") << "no clears the pending level";
        }
    }
}

TEST_F(VelaMoments, GameOverAndNextPlayerPages)
{
    LoadMiniGamePages();
    // Game type 7 has its own game-over page; type 5, further down, uses the common one.
    Dosk_Settings::s_eGameType = 7;
    M::OpenVelaMomentGameOverMenu();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT));
    EXPECT_TRUE(M::IsVelaMomentMenuOpen());
    GUISys::CloseMenuPage(M::PAGE_VELA_MOMENT_GAME_OVER_HOT_SEAT);
    EXPECT_FALSE(M::IsVelaMomentMenuOpen());

    Dosk_Settings::s_eGameType = 5;
    M::OpenVelaMomentGameOverMenu();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_VELA_MOMENT_GAME_OVER));
    // Whether the exit is enabled is worked out in the update, from the pending level, so a change
    // of that name shows one update later.
    Update(false);
    EXPECT_FALSE(M::s_bIsExitEnabled) << "no level to return to";
    Dosk_Settings::SetPendingLevelName("07_CASA");
    Update(false);
    EXPECT_TRUE(M::s_bIsExitEnabled);
    Exec(u"Menu.VelaMoment.GameOver.Replay");
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestRestart);
    EXPECT_FALSE(M::IsVelaMomentMenuOpen());

    // Replay closed the page, so it is opened anew for the quit.
    M::OpenVelaMomentGameOverMenu();
    // The pending level 07_CASA is still set, so quitting goes through the transition to that
    // episode. With the name cleared below, the same command asks to leave the game instead.
    Exec(u"Menu.VelaMoment.GameOver.Quit");
    EXPECT_EQ(Dosk_Settings::s_eGameType, 0u);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_TRANSITION) << "back to the episode it came from";
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestExit);
    Dosk_Settings::SetPendingLevelName("");
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    Exec(u"Menu.VelaMoment.GameOver.Quit");
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestExit);
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);

    M::OpenVelaMomentNextPlayerMenu();
    EXPECT_TRUE(M::IsVelaMomentMenuOpen());
    // The page for the next player switches to control map 1 while it is open, and playing on must
    // restore map 0.
    EXPECT_EQ(GUISys::s_uControlMapIndexInUse, 1u);
    Exec(u"Menu.VelaMoment.NextPlayer.Play");
    EXPECT_FALSE(M::IsVelaMomentMenuOpen());
    EXPECT_EQ(GUISys::s_uControlMapIndexInUse, 0u);
    EXPECT_TRUE(Dosk_Game_Core::IsCheckpointLoadRequested());
}

TEST_F(VelaMoments, PlayerCountNeedsTheControllers)
{
    LoadMiniGamePages();
    Orvan_GX::s_bCompletelyDoneStrap = true;
    Orvan_Input::Initialise();
    // A failed assertion in here leaves just the lambda, which is why the number of connected
    // controllers is asserted again after each call. The script takes effect in the input update.
    const auto Connect = [](const std::string& xScript) {
        ASSERT_TRUE(Console::PAD::SetScript(xScript.data(), xScript.size(), "test"));
        Orvan_Input::Update();
    };
    Connect("doskpad 1\n0 0 connect\n");
    ASSERT_EQ(Orvan_Input::GetNumConnectedControllers(), 1u);
    GUISys::OpenMenuPage(0x1234, true, true);
    // With one controller the request for two players is refused: the count stays at 1, the
    // warning page opens and the players' page stays open beneath it.
    Exec(u"Menu.VelaMoment.SetNumPlayers 2");
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 1u);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_TOO_FEW_CONTROLLERS));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(0x1234));
    GUISys::CloseMenuPage(M::PAGE_TOO_FEW_CONTROLLERS);

    Connect("doskpad 1\n0 0 connect\n0 1 connect\n");
    ASSERT_EQ(Orvan_Input::GetNumConnectedControllers(), 2u);
    // Opened again so that its closing, the sign that the count was accepted, can be seen.
    GUISys::OpenMenuPage(0x1234, true, true);
    Exec(u"Menu.VelaMoment.SetNumPlayers 2");
    EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 2u);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(0x1234)) << "the players' page closes";
    // A game has one or two players: any other number is refused, not
    // taken as the nearest.
    for (const char16_t* pszLine : {u"Menu.VelaMoment.SetNumPlayers 5", u"Menu.VelaMoment.SetNumPlayers 0"})
    {
        g_xOutput.clear();
        Orvan_CommandConsole::Execute(pszLine, nullptr, Capture);
        EXPECT_EQ(g_xOutput, std::vector<std::string>{"Menu.VelaMoment.SetNumPlayers: ERROR: Parameter out of range. "
                                                      "Allowed range of Menu.VelaMoment.SetNumPlayers: [1,2]"});
        // Still the 2 accepted above; neither 5 nor 0 is clamped into the range.
        EXPECT_EQ(Dosk_Settings::s_uNumberOfLocalPlayers, 2u);
    }
    // The fixture does not start the input system, so the test that did shuts it down.
    Orvan_Input::Shutdown();
}

// Fixture for profile slots. No real save runs: the tests write the result and the operation state
// by hand, RESULT_IN_PROGRESS for a running operation and 0 for one that has ended.
class Profiles : public Episodes
{
protected:
    using PLS = Dosk_PlayerProfileLoadAndSave;
    void SetUp() override
    {
        Episodes::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so nothing would be written
        // if a save block existed.
        ASSERT_EQ(Dosk_LoadAndSave::s_pxMidLevelSaveBlock, nullptr) << "no save reaches the console's memory here";
        PLS::s_eResult = 0;
        PLS::s_bLoadSaveOperationState = 0;
        M::s_bSaveAllowed = true;
    }
    void TearDown() override
    {
        PLS::s_eResult = 0;
        PLS::s_bLoadSaveOperationState = 0;
        PLS::s_iProfileSlotIndex = -1;
        M::s_bSaveAllowed = true;
        // Undoes the save file that the duplicate-name test pretends to have in the first slot.
        Dosk_Vela_LoadAndSave::s_abSaveExists[0] = false;
        Dosk_Vela_LoadAndSave::s_aacSaveFilenames[0][0] = 0;
        // A test that stops halfway can leave the keyboard open, and others have closed it
        // already, hence the check.
        if (Orvan_GUIMenu_OnScreenKeyboard::IsRunning())
            Orvan_GUIMenu_OnScreenKeyboard::Shutdown();
        Episodes::TearDown();
    }
    void LoadProfilePages()
    {
        ChunkFileWriter x;
        Object xSelect = Page("Profiles");
        xSelect.uID = M::PAGE_PROFILE_SELECT;
        for (u32 i = 0; i < M::PROFILE_SLOTS; ++i)
        {
            Object xSlot = Button("Slot" + std::to_string(i), 0, 20.0f * i);
            // Slot buttons have consecutive IDs, which Highlight uses too, while the labels' IDs
            // come from a table.
            xSlot.uID = M::PROFILE_SLOT_WIDGET_0 + i;
            Object xLabel = Text("Label" + std::to_string(i), u"", 100, 20.0f * i, 100, 20);
            xLabel.uID = M::PROFILE_SLOT_LABELS[i];
            xSelect.xChildren.push_back(xSlot);
            xSelect.xChildren.push_back(xLabel);
        }
        for (u32 uItem : {u32(M::PROFILE_DETAIL_NAME), u32(M::PROFILE_DETAIL_DATE), u32(M::PROFILE_DETAIL_DESCRIPTION)})
        {
            // The texts start as "old" so that clearing the details makes a visible difference.
            Object xText = Text("Detail" + std::to_string(uItem), u"old", 300, 0, 100, 20);
            xText.uID = uItem;
            xSelect.xChildren.push_back(xText);
        }
        AddPage(x, xSelect);
        for (const auto& [pszName, uID] : std::initializer_list<std::pair<const char*, u32>>{
                 {"Title", M::PAGE_TITLE}, {"Main", M::PAGE_MAIN_MENU}, {"Duplicate", M::PAGE_DUPLICATE_NAME},
                 {"Keyboard", M::PAGE_KEYBOARD}, {"Query", M::PAGE_PROFILE_QUERY}})
        {
            Object xPage = Page(pszName);
            xPage.uID = uID;
            xPage.xChildren = {Button("Go", 0, 0)};
            AddPage(x, xPage);
            // The keyboard reads its file again each time it opens.
            if (uID == M::PAGE_KEYBOARD)
            {
                // The same page is therefore written twice, into the loaded menu file and into a
                // file of its own on the test disc.
                ChunkFileWriter xKeyboard;
                AddPage(xKeyboard, xPage);
                m_xDisc.Write("GUIMenu/OSK.guiBE", xKeyboard.FinishPlainFile());
            }
        }
        ASSERT_TRUE(Load(x));
    }
    // Moves the focus and nothing else. The menus pick up the highlighted slot in their next
    // update, so an Update has to follow before any state is checked.
    static void Highlight(u32 uSlot)
    {
        Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_PROFILE_SELECT);
        ASSERT_NE(pxPage, nullptr);
        pxPage->SetFocusedWidget(GUISys::FindWidgetObjectByID(M::PROFILE_SLOT_WIDGET_0 + uSlot));
    }
    // A missing element and one without text both give an empty string. The ID must belong to a
    // text element, as the cast does not check the type.
    static std::u16string TextOf(u32 uItem)
    {
        auto* px = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(uItem));
        return px && px->GetText() ? std::u16string(px->GetText()) : std::u16string();
    }
    static void Type(const char16_t* pszKey)
    {
        // The command does not move the frame counter, so it is advanced by hand to put each key
        // on a later frame than the one before.
        Orvan_Timers::s_uFrameNumber += 10;
        std::u16string xLine = u"Menu.OSK.ButtonClick ";
        Exec((xLine + pszKey).c_str());
    }
};

TEST_F(Profiles, TheHighlightedSlotShowsItsDetails)
{
    LoadProfilePages();
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    M::s_eTitleType = 4;
    Exec(u"Menu.Profile.SetupProfileSelection");
    EXPECT_EQ(M::s_eTitleType, 0u);
    M::s_iActiveProfileIndex = 2;
    Highlight(2);
    Update(false);
    EXPECT_TRUE(M::s_bHilightedProfileInUse);
    EXPECT_TRUE(M::s_bHilightedProfileEmpty) << "a slot without a date is empty";
    EXPECT_EQ(TextOf(M::PROFILE_DETAIL_NAME), u"") << "the details are cleared";
    Highlight(0);
    Update(false);
    EXPECT_FALSE(M::s_bHilightedProfileInUse);

    // The same slot is not read again until an operation has run.
    M::s_bHilightedProfileInUse = true;
    // The flag was set by hand to a wrong value. It survives because the highlight is still on
    // slot 0 and nothing is read again.
    Update(false);
    EXPECT_TRUE(M::s_bHilightedProfileInUse);
    PLS::s_eResult = PLS::RESULT_IN_PROGRESS;
    Update(false);
    auto* pxLabel = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(M::PROFILE_SLOT_LABELS[4]));
    ASSERT_NE(pxLabel, nullptr);
    EXPECT_EQ(pxLabel->GetTextID(), Orvan_GetHashID("MENU_PROFILE_LABEL_EMPTY"));
    // The end of the operation makes the menus read the slot again, which corrects the flag.
    PLS::s_eResult = 0;
    Update(false);
    EXPECT_FALSE(M::s_bHilightedProfileInUse);

    Exec(u"Menu.Profile.ShutdownProfileSelection");
    EXPECT_FALSE(M::s_bProfileMenuActive);
}

TEST_F(Profiles, ANewProfileIsSavedBeforeItsFirstLevelStarts)
{
    LoadProfilePages();
    // Another game is in play, saving to the second slot.
    M::s_iActiveProfileIndex = PLS::s_iProfileSlotIndex = 1;
    // Without saves the keyboard is skipped and the profile gets the fixed name NoSave.
    M::s_bSaveAllowed = false;
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    Exec(u"Menu.Profile.CreateOrLoadProfile 3");
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_PROFILE_SELECT));
    EXPECT_EQ(M::s_iActiveProfileIndex, 3);
    EXPECT_EQ(M::s_eEditProfileState, M::EDIT_START);
    // The save that the new profile starts is still running.
    PLS::s_eResult = PLS::RESULT_IN_PROGRESS;
    // Two updates take the new profile from EDIT_START to being filled in and waiting for its
    // save. The level must not start before that save has ended, or the game would reload while it
    // is still running.
    Update(false);
    Update(false);
    EXPECT_FALSE(Orvan_GUIMenu_OnScreenKeyboard::IsRunning()) << "without saves no name is asked";
    EXPECT_EQ(std::u16string(Profile().GetProfileName()), u"NoSave");
    EXPECT_TRUE(Dosk_LoadAndSave::s_bGameInProgress);
    EXPECT_STREQ(Dosk_LoadAndSave::s_szLevelFileName, "envs\\01_FAR.vela");
    EXPECT_EQ(PLS::s_iProfileSlotIndex, 3);
    EXPECT_TRUE(M::s_bStartupProfileFinishSave);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME);
    PLS::s_eResult = 0;
    Update(false);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
    EXPECT_EQ(Level(), "envs\\01_FAR.vela");
    EXPECT_FALSE(M::s_bStartupProfileFinishSave);
    // The new game's slot is its own once its save has ended, not the slot
    // of the game in play before.
    EXPECT_EQ(PLS::s_iProfileSlotIndex, 3);
    EXPECT_EQ(M::s_iActiveProfileIndex, 3);
}

TEST_F(Profiles, NameEntryTakesTypedNamesAndRefusesDuplicates)
{
    LoadProfilePages();
    Dosk_Vela_LoadAndSave::s_uProfileIndex = 1;
    Dosk_Vela_LoadAndSave::s_abSaveExists[0] = true;
    // The typed name Kim matches the part of this file name before the dot, which is what makes it
    // a duplicate.
    std::snprintf(Dosk_Vela_LoadAndSave::s_aacSaveFilenames[0], 13, "Kim.0");
    M::s_eTitleType = 6;
    Exec(u"Menu.StartPSPNameEntry");
    Update(false);
    ASSERT_TRUE(Orvan_GUIMenu_OnScreenKeyboard::IsRunning());
    EXPECT_EQ(M::s_eEditProfileState, M::EDIT_TYPING);
    EXPECT_EQ(M::s_eTitleType, 0u);
    // Each key is a separate command, and END confirms the name.
    for (const char16_t* psz : {u"K", u"i", u"m", u"END"})
        Type(psz);
    Update(false);
    EXPECT_EQ(M::s_eEditProfileState, M::EDIT_DUPLICATE);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_DUPLICATE_NAME));
    EXPECT_EQ(M::s_eCalloutType, 8u);
    Update(false);
    EXPECT_EQ(M::s_eEditProfileState, M::EDIT_DUPLICATE) << "the message waits for its page";

    Exec(u"Menu.Profile.RestartOSK");
    Update(false);
    ASSERT_TRUE(Orvan_GUIMenu_OnScreenKeyboard::IsRunning());
    for (const char16_t* psz : {u"l", u"e", u"e", u"END"})
        Type(psz);
    // Accepting the name and storing it take one update each: the first reaches EDIT_FINISH, the
    // second writes the profile and starts the level.
    Update(false);
    EXPECT_EQ(M::s_eEditProfileState, M::EDIT_FINISH);
    Update(false);
    EXPECT_EQ(std::u16string(Profile().GetProfileName()), u"lee");
    EXPECT_EQ(Level(), "envs\\01_FAR.vela") << "nothing is being saved: the first level starts";
}

TEST_F(Profiles, AbandonedCreationRestoresTheActiveProfile)
{
    LoadProfilePages();
    // Kept as a copy, because the profile's own text may be rewritten before the comparison at the
    // end.
    const std::u16string xName = Profile().GetProfileName();
    M::s_iActiveProfileIndex = 1;
    M::s_bHilightedProfileInUse = false;
    GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
    // Makes slot 4 the active one, so cancelling has to bring back index 1 as well as the
    // profile's name and the page.
    Exec(u"Menu.Profile.CreateOrLoadProfile 4");
    Update(false);
    ASSERT_TRUE(Orvan_GUIMenu_OnScreenKeyboard::IsRunning());
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_KEYBOARD));
    Exec(u"Menu.Profile.CancelCreation");
    EXPECT_FALSE(Orvan_GUIMenu_OnScreenKeyboard::IsRunning());
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_KEYBOARD));
    EXPECT_EQ(M::s_eEditProfileState, M::EDIT_IDLE);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_PROFILE_SELECT));
    EXPECT_EQ(M::s_iActiveProfileIndex, 1);
    EXPECT_EQ(std::u16string(Profile().GetProfileName()), xName);
    EXPECT_FALSE(M::s_bStartupProfileFinishSave);

    // From the start-up check: the new game's slots again, the slot left
    // still highlighted, and the check goes on from there (no title page,
    // which would lead to a game nobody chose).
    ChunkFileWriter x;
    Object xSlots = Page("NewGame");
    xSlots.uID = Dosk_Vela_LoadAndSave::PAGE_NEW_GAME;
    xSlots.xChildren = {Button("Slot1", 0, 0), Button("Slot2", 0, 20)};
    // Links the two buttons both ways, entry 3 leading down and entry 2 up; without the link the
    // down input below would have nowhere to go.
    xSlots.xChildren[0].auExits[3] = IdOf("NewGame/Slot2");
    xSlots.xChildren[1].auExits[2] = IdOf("NewGame/Slot1");
    // The page starts on Slot1, so finding Slot2 focused after the cancel proves the highlight was
    // kept and not set anew.
    xSlots.uStartupWidget = IdOf("NewGame/Slot1");
    AddPage(x, xSlots);
    ASSERT_TRUE(Load(x, "GUIMenu/slots.guiBE"));
    GUISys::OpenMenuPage(Dosk_Vela_LoadAndSave::PAGE_NEW_GAME, true, false);
    Frames(2);
    Frame(GUIINPUT_DOWN);
    Frames(2);
    GUISys::CloseMenuPage(Dosk_Vela_LoadAndSave::PAGE_NEW_GAME);
    // The argument marks an edit begun by the start-up check, so cancelling returns to the
    // new-game slots, not to the profile page as above.
    M::StartProfileEditing(true);
    Update(false);
    Exec(u"Menu.Profile.CancelCreation");
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_TITLE));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), Dosk_Vela_LoadAndSave::PAGE_NEW_GAME);
    EXPECT_EQ(GUISys::FindMenuPageByID(Dosk_Vela_LoadAndSave::PAGE_NEW_GAME)->GetFocusedWidgetID(), IdOf("NewGame/Slot2"));
    EXPECT_TRUE(M::s_bMemCardStartup_Late);
    EXPECT_FALSE(M::s_bStartupProfileFinishSave);
}

// Runs loads that work and one that fails, then the refusals of a delete. The test plays the part
// of the load itself by filling in the save fields before it reports the end.
TEST_F(Profiles, SlotOperationsReturnToTheMainMenuWhenTheyWork)
{
    LoadProfilePages();
    M::s_iActiveProfileIndex = 0;
    // A slot that is not empty is loaded by the command; an empty one would be given a new
    // profile.
    M::s_bHilightedProfileEmpty = false;
    M::s_eProfileMenuType = 2;
    Exec(u"Menu.Profile.CreateOrLoadProfile 1");
    EXPECT_FALSE(M::s_bLoadSaveProcessing) << "the third menu type chooses nothing";
    Exec(u"Menu.Profile.CreateOrLoadProfile 9");
    EXPECT_FALSE(M::s_bLoadSaveProcessing);

    const struct
    {
        u32 uEndState;
        bool bReturnsToCheckpoint;
        bool bMainMenu;
        // The start level after a load follows the checkpoint flag: episode 7 itself with it, its
        // hub envs\garden.vela without. A failed load leaves the name empty, as cleared before the
        // row.
        const char* pszStart;
    } axCases[] = {
        {PLS::OPERATION_LOADED, false, true, "envs\\garden.vela"},
        {PLS::OPERATION_LOADED, true, true, "envs\\07_CASA.vela"},
        {PLS::OPERATION_LOAD_FAILED, true, false, ""},
    };
    for (const auto& x : axCases)
    {
        M::s_eProfileMenuType = 0;
        M::s_acStartLevelName[0] = '\0';
        GUISys::CloseMenuPage(M::PAGE_MAIN_MENU);
        // The page a successful load must close is opened again and the main menu closed, so both
        // checks at the end of the row mean something.
        GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
        const i32 iGameSlot = PLS::s_iProfileSlotIndex;
        Exec(u"Menu.Profile.CreateOrLoadProfile 2");
        EXPECT_TRUE(M::s_bLoadSaveProcessing);
        EXPECT_EQ(M::s_iActiveProfileIndex, 2);
        EXPECT_EQ(PLS::s_iSlotChosen, 2);
        EXPECT_EQ(PLS::s_iProfileSlotIndex, iGameSlot) << "the game's slot stays until the load has worked";
        PLS::s_eResult = PLS::RESULT_IN_PROGRESS;
        Update(false);
        EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_PROFILE_SELECT)) << "waits for the load";
        Dosk_LoadAndSave::SetLevelFileName("envs\\07_CASA.vela");
        Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = x.bReturnsToCheckpoint;
        // Set while the operation still counts as running: the menus act on the end state as soon
        // as the result returns to 0, so it has to be there first.
        PLS::s_bLoadSaveOperationState = x.uEndState;
        // A load that works makes the slot the game's.
        if (x.uEndState == PLS::OPERATION_LOADED)
            PLS::s_iProfileSlotIndex = 2;
        PLS::s_eResult = 0;
        Update(false);
        EXPECT_FALSE(M::s_bLoadSaveProcessing);
        EXPECT_STREQ(M::s_acStartLevelName, x.pszStart);
        EXPECT_EQ(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU), x.bMainMenu) << x.uEndState;
        EXPECT_EQ(GUISys::IsMenuPageHashActive(M::PAGE_PROFILE_SELECT), !x.bMainMenu);
    }

    // Deleting: never the active profile nor an empty slot.
    M::s_bHilightedProfileInUse = true;
    Exec(u"Menu.Profile.DeleteProfile 2");
    EXPECT_FALSE(M::s_bLoadSaveProcessing);
    // The conditions are lifted one at a time, so each refusal has a single cause and the last
    // call, with neither in force, goes ahead.
    M::s_bHilightedProfileInUse = false;
    M::s_bHilightedProfileEmpty = true;
    Exec(u"Menu.Profile.DeleteProfile 3");
    EXPECT_FALSE(M::s_bLoadSaveProcessing);
    M::s_bHilightedProfileEmpty = false;
    Exec(u"Menu.Profile.DeleteProfile 3");
    EXPECT_TRUE(M::s_bLoadSaveProcessing);
    // The active slot from the loads is kept aside while slot 3 is being deleted.
    EXPECT_EQ(M::s_iActiveProfileIndexBackup, 2);
    EXPECT_EQ(PLS::s_iProfileSlotIndex, 3);
}

// A game with no slot (begun by a level's name, or by Play with no game in
// progress) keeps none through Saved games: no slot shows as its own, and a
// load chosen there that is cancelled or refused leaves it with none, the
// slot lit never taken for it.
TEST_F(Profiles, AGameWithNoSlotKeepsNoneThroughSavedGames)
{
    LoadProfilePages();
    PLS::s_iProfileSlotIndex = -1;
    Dosk_LoadAndSave::s_bGameInProgress = false;
    Exec(u"Menu.ContinueGame");
    EXPECT_EQ(M::s_iActiveProfileIndex, -1);
    for (const u32 uEnd : {u32(PLS::OPERATION_NONE), u32(PLS::OPERATION_LOAD_FAILED)})
    {
        SCOPED_TRACE(uEnd == PLS::OPERATION_NONE ? "cancelled" : "refused");
        GUISys::OpenMenuPage(M::PAGE_PROFILE_SELECT, true, true);
        Exec(u"Menu.Profile.SetupProfileSelection");
        // Ends on slot 0, the one loaded below. Changing the slot also makes the menus read each
        // of them anew instead of keeping an old answer.
        for (u32 uSlot : {1u, 0u})
        {
            Highlight(uSlot);
            Update(false);
            EXPECT_FALSE(M::s_bHilightedProfileInUse) << uSlot;
        }
        // The first slot holds another game's save: its load list.
        M::s_bHilightedProfileEmpty = false;
        Exec(u"Menu.Profile.CreateOrLoadProfile 0");
        EXPECT_EQ(PLS::s_iProfileSlotIndex, -1);
        PLS::s_eResult = PLS::RESULT_IN_PROGRESS;
        Update(false);
        EXPECT_EQ(PLS::s_iProfileSlotIndex, -1);
        // OPERATION_NONE plays a load the player cancelled. Both endings must leave the game's
        // slot, the chosen slot and the active index at -1.
        PLS::s_bLoadSaveOperationState = uEnd;
        PLS::s_eResult = 0;
        Update(false);
        EXPECT_EQ(PLS::s_iProfileSlotIndex, -1);
        EXPECT_EQ(PLS::s_iSlotChosen, -1);
        EXPECT_EQ(M::s_iActiveProfileIndex, -1);
        EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_PROFILE_SELECT));
    }
    // Moving away and back forces slot 0 to be read again after the last ending, so the final
    // check is not of an old value.
    Highlight(1);
    Update(false);
    Highlight(0);
    Update(false);
    EXPECT_FALSE(M::s_bHilightedProfileInUse);
}

// Fixture for controllers, start-up and the disc. It starts the input system and fixes the frame
// time, so waits can be counted in frames.
class Platform : public Episodes
{
protected:
    void SetUp() override
    {
        Episodes::SetUp();
        Orvan_GX::s_bCompletelyDoneStrap = true;
        Orvan_Input::Initialise();
        // Menu frames last 0.05 s here, which makes a tenth of a second two frames and half a
        // second ten.
        Orvan_Timers::s_fActualFrameTime = 0.05f;
        // A console just started: no slot chosen and no save operation under
        // way, whatever the tests before left.
        Dosk_Vela_LoadAndSave::s_uProfileIndex = 0;
        Dosk_PlayerProfileLoadAndSave::s_eResult = Dosk_PlayerProfileLoadAndSave::RESULT_DONE;
    }
    void TearDown() override
    {
        Orvan_Input::Shutdown();
        Orvan_Timers::s_fActualFrameTime = 0.0f;
        Dosk_Credits_System::s_bSystemDisabled = false;
        // One test puts a recorder in place of the movie player, and this restores the real
        // function.
        M::s_pfnPlayLogoMovie = s_pfnPlayLogoMovie;
        Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex = -1;
        Episodes::TearDown();
    }
    void LoadPlatformPages()
    {
        ChunkFileWriter x;
        for (const auto& [pszName, uID] : std::initializer_list<std::pair<const char*, u32>>{
                 {"Main", M::PAGE_MAIN_MENU}, {"Background", M::PAGE_BACKGROUND}, {"Boot", M::PAGE_BOOT},
                 {"AfterLogos", M::PAGE_AFTER_LOGOS}, {"Disconnected", M::PAGE_CONTROLLER_DISCONNECTED},
                 {"Pod", M::PAGE_POD_MISSING}})
        {
            Object xPage = Page(pszName);
            xPage.uID = uID;
            xPage.xChildren = {Button("Go", 0, 0)};
            AddPage(x, xPage);
        }
        ASSERT_TRUE(Load(x));
    }
    // The controllers as the script connects them, then one menu frame.
    static void Controllers(const std::string& xLines)
    {
        const std::string xScript = "doskpad 1\n" + xLines;
        ASSERT_TRUE(Console::PAD::SetScript(xScript.data(), xScript.size(), "test"));
        // Updates the input alone; the menus learn of the change in the next Frames or M::Update.
        Orvan_Input::Update();
    }
    // Hides the base fixture's Frames. The input is updated before the menus, so a menu update
    // sees the controllers of its own frame.
    static void Frames(unsigned int uCount)
    {
        for (unsigned int i = 0; i < uCount; ++i)
        {
            Orvan_Input::Update();
            M::Update();
        }
    }
    static u32 ErrorPage() { return M::s_uCurrentErrorMenuHash; }
    // Taken before any test runs, so it is the function that was there before the replacement.
    static inline void (*s_pfnPlayLogoMovie)(const char*) = M::s_pfnPlayLogoMovie;
    // Static because the recorder is a lambda turned into a plain function pointer and cannot
    // capture anything.
    static inline std::vector<std::string> s_xMovies;
};

TEST_F(Platform, AMissingControllerShowsItsPageAfterATenthOfASecond)
{
    LoadPlatformPages();
    GUISys::OpenMenuPage(M::PAGE_MAIN_MENU, true, true);
    const struct
    {
        // Two frames are 0.10 s and not yet enough; the third, at 0.15 s, brings up the page.
        unsigned int uMissingFrames;
        bool bShown;
    } axCases[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& x : axCases)
    {
        Controllers("0 0 connect pod\n");
        Frames(2);
        ASSERT_EQ(ErrorPage(), 0u);
        Console::PAD::Disconnect(0);
        Frames(x.uMissingFrames);
        EXPECT_EQ(ErrorPage() != 0, x.bShown) << x.uMissingFrames << " frames of 0.05 s";
        Controllers("0 0 connect pod\n");
        // First frame with the controller back. With the nine below that makes ten, or 0.5 s, and
        // the page is still up; two more take it away.
        M::Update();
        // Once shown, the page stays half a second after the controller is back.
        EXPECT_EQ(ErrorPage() != 0, x.bShown) << x.uMissingFrames;
        Frames(9);
        EXPECT_EQ(ErrorPage() != 0, x.bShown);
        EXPECT_EQ(Dosk_Credits_System::s_bSystemDisabled, x.bShown) << "the credits wait";
        Frames(2);
        EXPECT_EQ(ErrorPage(), 0u);
        EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_CONTROLLER_DISCONNECTED));
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), u32(M::PAGE_MAIN_MENU)) << "the focus goes back";
        EXPECT_FALSE(Dosk_Credits_System::s_bSystemDisabled);
    }
}

TEST_F(Platform, PodsAreAskedForPlayerOneFirst)
{
    LoadPlatformPages();
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    // Neither controller has a pod, yet only player one is asked. Player two's turn comes when the
    // first pod is connected, on the same page.
    Controllers("0 0 connect\n0 1 connect\n");
    Frames(1);
    EXPECT_TRUE(M::s_bConnectPod1);
    EXPECT_FALSE(M::s_bConnectPod2);
    EXPECT_EQ(ErrorPage(), u32(M::PAGE_POD_MISSING));
    Controllers("0 0 connect pod\n0 1 connect\n");
    Frames(1);
    EXPECT_FALSE(M::s_bConnectPod1);
    EXPECT_TRUE(M::s_bConnectPod2);
    EXPECT_EQ(ErrorPage(), u32(M::PAGE_POD_MISSING));
    // Player 2 leaves: nobody is asked.
    Dosk_Settings::s_uNumberOfLocalPlayers = 1;
    // The second controller is still without its pod; the lower player count alone ends the
    // request.
    Frames(1);
    EXPECT_FALSE(M::s_bConnectPod2);
    EXPECT_EQ(ErrorPage(), 0u);
}

TEST_F(Platform, DisabledErrorScreensCloseTheShownPage)
{
    LoadPlatformPages();
    Controllers("");
    // An empty script connects nothing, and four frames are 0.2 s, past the tenth of a second the
    // page waits.
    Frames(4);
    ASSERT_EQ(ErrorPage(), u32(M::PAGE_CONTROLLER_DISCONNECTED));
    Exec(u"Menu.Vela.EnableErrorScreen");
    EXPECT_TRUE(M::s_bErrorScreensEnabled) << "without a value it only prints its help";
    Exec(u"Menu.Vela.EnableErrorScreen 0");
    Frames(1);
    EXPECT_EQ(ErrorPage(), 0u);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_CONTROLLER_DISCONNECTED));
    Exec(u"Menu.Vela.EnableErrorScreen 1");
    // One frame brings the page back, with no new wait, although the controller has been missing
    // all along.
    Frames(1);
    EXPECT_EQ(ErrorPage(), u32(M::PAGE_CONTROLLER_DISCONNECTED));
    Exec(u"Menu.Vela.StrapReminderInit");
    Frames(1);
    EXPECT_EQ(ErrorPage(), 0u);
    EXPECT_FALSE(M::s_bErrorScreensEnabled);
}

TEST_F(Platform, StartUpPlaysTheLogosThenFindsOrMakesAProfile)
{
    LoadPlatformPages();
    s_xMovies.clear();
    // Records the names instead of playing the movies, so the test can count them.
    M::s_pfnPlayLogoMovie = [](const char* pszName) { s_xMovies.push_back(pszName); };
    GUISys::OpenMenuPage(M::PAGE_BOOT, false, false);
    M::s_fAudioMusicVolume = 0.25f;
    Controllers("0 0 connect pod\n");
    // Merely asks for the logos; the next update plays them, closes the boot page and keeps the
    // music volume aside.
    Exec(u"Menu.Profile.MemCardBootCheck");
    EXPECT_TRUE(s_xMovies.empty()) << "the next update plays them";
    Frames(1);
    EXPECT_EQ(s_xMovies.size(), 3u);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_BOOT));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_AFTER_LOGOS));
    EXPECT_FALSE(M::s_bErrorScreensEnabled);
    EXPECT_FLOAT_EQ(M::s_fAudioMusicVolumeBackup, 0.25f);
    Frames(1);
    EXPECT_EQ(s_xMovies.size(), 3u) << "once";

    // No profile on the console: the player names one.
    Exec(u"Menu.Profile.GameStartupCheck");
    EXPECT_EQ(Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex, -1);
    M::Update();
    EXPECT_EQ(M::s_iActiveProfileIndex, 0);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
    EXPECT_TRUE(M::s_bProfileOSKOnStartup);
    EXPECT_NE(M::s_eEditProfileState, M::EDIT_IDLE);
    // Ends the naming that the first check started, so the second check begins from the same
    // point.
    Exec(u"Menu.Profile.CancelCreation");

    // A profile found: the main menu, and the save's hub to start in.
    Exec(u"Menu.Profile.GameStartupCheck");
    // From here the test stands in for a check that found a save in slot 0. These fields are
    // filled in before the result is set back to 0, which is when the menus read them.
    Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex = 0;
    Dosk_LoadAndSave::SetLevelFileName("envs\\12_MIN.vela");
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;
    Dosk_PlayerProfileLoadAndSave::s_eResult = Dosk_PlayerProfileLoadAndSave::RESULT_IN_PROGRESS;
    M::Update();
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU)) << "waits for the check";
    Dosk_PlayerProfileLoadAndSave::s_eResult = 0;
    M::Update();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU));
    EXPECT_STREQ(M::s_acStartLevelName, "envs\\gameHub.vela");
}

TEST_F(Platform, LevelFilesAreFoundBelowTheLevelFolder)
{
    // The extension is matched whatever its case, and a file called just "vela" does not count.
    // The search goes eight folders below Envs, so deep.vela is found and deeper.vela, in the
    // ninth, is not.
    for (const char* psz : {"Envs/b.vela", "Envs/A.VELA", "Envs/notes.txt", "Envs/sub/c.vela", "Envs/vela",
                            "Envs/1/2/3/4/5/6/7/8/deep.vela", "Envs/1/2/3/4/5/6/7/8/9/deeper.vela", "Other/d.vela"})
        m_xDisc.Write(psz, {1, 2, 3});
    // A link is not followed: the search stays on the disc.
    TestDisc xOutside(false);
    xOutside.Write("away.vela", {1});
    std::filesystem::create_directory_symlink(xOutside.Root(), m_xDisc.Root() + "/Envs/link");
    M::ClearLevelFiles();
    M::Platform_GetLevelFiles();
    std::vector<std::string> xFound;
    for (u32 i = 0; i < M::GetLevelFileCount(); ++i)
        xFound.push_back(M::GetLevelFile(i));
    // Paths come back with backslashes and in the list's sorted order, whatever order the folders
    // were read in.
    EXPECT_EQ(xFound, (std::vector<std::string>{"Envs\\1\\2\\3\\4\\5\\6\\7\\8\\deep.vela", "Envs\\A.VELA",
                                                "Envs\\b.vela", "Envs\\sub\\c.vela"}));
    M::ClearLevelFiles();
    // A folder that does not exist adds nothing to the list.
    M::FindFiles("Missing", ".vela", M::AddLevelFile);
    EXPECT_EQ(M::GetLevelFileCount(), 0u);
}

// A save names the level of its checkpoint by its file: one whose file is
// not on the disc is the level of the same stem with the disc's extension,
// when there is one.
TEST_F(Platform, ASavedLevelNotOnTheDiscIsTheOneOfItsStem)
{
    m_xDisc.Write("envs/01_FAR.vela", {1});
    m_xDisc.Write("envs/02_TOWA.old", {1});
    const struct
    {
        const char* pszSaved;
        // 01_FAR.old becomes 01_FAR.vela because that file is there; 02_TOWA.old exists itself and
        // stays, and 03_SUB has neither and stays. The dot in envs.x belongs to the folder and is
        // not taken for an extension.
        const char* pszStart;
    } axCases[] = {
        {"envs\\01_FAR.old", "envs\\01_FAR.vela"},   {"envs\\01_FAR.vela", "envs\\01_FAR.vela"},
        {"envs\\02_TOWA.old", "envs\\02_TOWA.old"}, {"envs\\03_SUB.old", "envs\\03_SUB.old"},
        {"envs\\01_FAR", "envs\\01_FAR"},           {"envs.x\\01_FAR", "envs.x\\01_FAR"},
    };
    for (const auto& x : axCases)
    {
        Dosk_LoadAndSave::SetLevelFileName(x.pszSaved);
        // With the flag set the start level is the saved level itself; without it the hub would be
        // chosen and the file name would not be tested.
        Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = true;
        M::SetStartLevelFromSave();
        EXPECT_STREQ(M::s_acStartLevelName, x.pszStart) << x.pszSaved;
        EXPECT_STREQ(Dosk_LoadAndSave::s_szLevelFileName, x.pszStart) << "the next save names it so";
    }
}

TEST_F(Platform, CorruptSaveDataStopsTheGameOnTheMainThread)
{
    EXPECT_EQ(Orvan_Vela_NAND::s_pfnNANDCorruptCallback, &M::OpenCorruptScreen);
    // This style runs the test program anew for the child process instead of continuing from a
    // plain fork, which suits a block that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The worker's callback leaves the corrupt screen pending, and the update on the main thread
    // ends the process with code 1. If nothing were pending, the block would finish without
    // exiting and the check would fail.
    EXPECT_EXIT(
        {
            std::thread xWorker([] { Orvan_Vela_NAND::s_pfnNANDCorruptCallback(); });
            xWorker.join();
            if (M::IsCorruptScreenPending())
                M::Update();
        },
        testing::ExitedWithCode(1), "");
    // The flag was raised in the child process, so this process must still have it down.
    EXPECT_FALSE(M::IsCorruptScreenPending());
}
