/*
 * Drives the menus mostly as the pages do, through console command lines, then checks the static
 * flags, the active pages and the focused page they leave behind. The pages are built in memory
 * with the chunk writer and carry the IDs the menus look for, so a test decides which pages exist
 * by what it loads. Nearly everything shared is static state, which the fixture sets before a test
 * and puts back after it, while a few tests restore the rest themselves. A pause has a fixed
 * order: begin the sequence, open the menu, answer a quit box if one shows, then end the pause
 * before the next begins.
 */
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_ThoughtBubble.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

// The child list is assigned, not appended to, so a caller that needs more than the one button
// adds its objects after this call, as the quit box does with its text.
Object PageWithID(const std::string& xName, u32 uID)
{
    Object x = Page(xName);
    x.uID = uID;
    x.xChildren = {Button("Go", 0, 0)};
    return x;
}

// uSize is what the formatter is told the buffer holds, so it must not exceed the 32 characters of
// awc.
std::string Time(f32 fSeconds, int iFormat, bool bClamp, unsigned int uSize = 32)
{
    Orvan_WChar awc[32] = {};
    M::GetLocalisedTime(awc, uSize, fSeconds, iFormat, bClamp);
    return GuiTest::Narrow(awc);
}

// A true result does not prove that the command took effect: the title test expects true even for
// a title that is refused as out of range.
bool Exec(const char16_t* pszLine) { return Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); }

// The lines a console line prints.
std::vector<std::string> g_axPrinted;
// The callback has nowhere of its own to keep the lines, so they go through g_axPrinted, which
// Printed reads once the command has run.
void Print(const Orvan_WChar* pszLine) { g_axPrinted.push_back(GuiTest::Narrow(pszLine)); }
std::vector<std::string> Printed(const char16_t* pszLine)
{
    // Emptied first, or the lines of an earlier call would be returned with this one's.
    g_axPrinted.clear();
    Orvan_CommandConsole::Execute(pszLine, nullptr, Print);
    return g_axPrinted;
}
} // namespace

class Menus : public GuiTestBase
{
protected:
    void SetUp() override
    {
        GuiTestBase::SetUp();
        Dosk_Settings::Initialise();
        // This name matches no episode file name, so a pause counts as a hub pause until a test
        // sets another level.
        Dosk_Settings::SetLevelName("envs\\garden");
        Dosk_Settings::SetPendingLevelName("");
        Dosk_Settings::s_eGameType = 0;
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        // The requests start out false, so a test that finds one true knows the menus raised it.
        Dosk_Game_Core::s_bRequestExit = false;
        Dosk_Game_Core::s_bRequestContinue = false;
        Dosk_Game_Core::s_uDevPausePlayerIdx = 0;
        // Starts as something other than a reload, so that the reload asked for when an episode is
        // quit can be told apart.
        Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_INGAME;
        Dosk_HUD::Initialise();
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave its pause running; it is ended here
        // while the HUD and the GUI still exist.
        if (M::IsPauseMenuOn())
            EndPause();
        // Tests point entries of this static table at names of their own, which would otherwise
        // change how later tests match levels to episodes.
        for (unsigned int i = 0; i < M::NUM_EPISODES; ++i)
            M::s_apcEpFileNames[i] = M::DEFAULT_EP_FILE_NAMES[i];
        M::s_bSaveAllowed = true;
        Orvan_LocalisedText::g_eCurrentLanguage = 0;
        Dosk_HUD::Shutdown();
        GuiTestBase::TearDown();
    }

    // The pause pages, the checkpoint page and the quit box with its text.
    void LoadGamePages()
    {
        ChunkFileWriter x;
        const std::pair<const char*, u32> axPages[] = {{"Intro", M::PAGE_PAUSE_INTRO},
                                                       {"Pause", M::PAGE_PAUSE_MENU},
                                                       {"Outro", M::PAGE_PAUSE_OUTRO},
                                                       {"Background", M::PAGE_BACKGROUND},
                                                       {"Checkpoint", M::PAGE_CHECKPOINT}};
        for (const auto& [pszName, uID] : axPages)
            AddPage(x, PageWithID(pszName, uID));
        // The quit box alone gets a text object, under the ID by which QuitBoxTextID finds it to
        // tell which question is shown.
        Object xQuit = PageWithID("Quit", M::PAGE_QUIT_BOX);
        Object xText = Text("Question", u"", 0, 0, 100, 20);
        xText.uID = M::QUIT_BOX_TEXT;
        xQuit.xChildren.push_back(xText);
        AddPage(x, xQuit);
        ASSERT_TRUE(Load(x));
    }
    // Returns 0 when no object has the ID. The cast is unchecked, so the ID must belong to a text
    // element, as it does on the page LoadGamePages builds.
    static u32 QuitBoxTextID()
    {
        auto* px = GUISys::FindRootObjectByID(M::QUIT_BOX_TEXT);
        return px ? static_cast<Orvan_GUIMenu_Element_Text*>(px)->GetTextID() : 0;
    }
    // Ends a pause with the sound, music and thought bubbles back.
    static void EndPause()
    {
        // Order matters: the pages are shut down first, then the outro's closing command gives
        // back what the pause had hidden or stopped.
        M::ShutdownPauseMenu();
        Exec(u"Menu.Pause.DeInitOutro");
    }
    // The HUD is updated after the command so that the answer has been acted on before the test
    // looks at the pages.
    static void Answer(const char16_t* pszLine)
    {
        Exec(pszLine);
        Dosk_HUD::Update();
    }
};

TEST_F(Menus, LocalisedTimesByFormatLanguageAndClamp)
{
    // 3725.5 seconds are 62 minutes (3720) and 5.5 seconds, hence 62:05.50, or 59:59.99 when
    // clamped to what an hour's clock shows. For 75.25, format 2 drops the fraction (01:15),
    // format 1 drops the minutes (15.25), and the unknown format 7 comes out like format 0. The
    // language picks the separators and whether the fraction has two digits or three.
    const struct
    {
        f32 fSeconds;
        int iFormat;
        bool bClamp;
        int iLanguage;
        const char* pszExpected;
    } axCases[] = {
        {3725.5f, 0, true, 0, "59:59.99"},
        {3725.5f, 0, false, 0, "62:05.50"},
        {3725.5f, 0, false, 1, "62:05.500"},
        {75.25f, 2, false, 0, "01:15"},
        {75.25f, 1, false, 0, "15.25"},
        {75.25f, 7, false, 0, "01:15.25"},
        {75.25f, 0, false, 2, "01:15,25"},
        {75.25f, 0, false, 4, "01:15:25"},
        {75.25f, 0, false, 10, "01.15,250"},
        {75.25f, 0, false, 11, "01.15,25"},
        // Times no clock shows come out as the nearest it can.
        {-5.0f, 0, false, 0, "00:00.00"},
        {std::numeric_limits<f32>::quiet_NaN(), 0, false, 0, "00:00.00"},
        {std::numeric_limits<f32>::infinity(), 0, true, 0, "59:59.99"},
    };
    for (const auto& x : axCases)
    {
        // Set before each call, since the formatter takes its separators from the current
        // language.
        Orvan_LocalisedText::g_eCurrentLanguage = x.iLanguage;
        EXPECT_EQ(Time(x.fSeconds, x.iFormat, x.bClamp), x.pszExpected)
            << x.fSeconds << " format " << x.iFormat << " language " << x.iLanguage;
    }
    Orvan_LocalisedText::g_eCurrentLanguage = 0;
    Orvan_WChar awc[4];
    // "01:15.25" has 8 characters. A buffer of 4 takes three of them and the terminator, so a
    // result of 4 or more tells the caller that the text was cut.
    EXPECT_EQ(M::GetLocalisedTime(awc, 4, 75.25f, 0, false), 8) << "the full length is returned";
    EXPECT_EQ(GuiTest::Narrow(awc), "01:") << "cut to the buffer";
}

TEST_F(Menus, MenuTitleSetsTheCallouts)
{
    // The rows run in order and depend on it: the refused title 12 is expected to leave the zeros
    // that the row before it set.
    const struct
    {
        const char16_t* pszLine;
        u32 uTitle;
        u32 uCallout;
    } axCases[] = {
        {u"Menu.SetMenuTitle 9", 9, 1}, {u"Menu.SetMenuTitle 5", 5, 2}, {u"Menu.SetMenuTitle 3", 3, 1},
        {u"Menu.SetMenuTitle 1", 1, 9}, {u"Menu.SetMenuTitle 0", 0, 0},
        // A title past Menu.Title.Index's range is refused: nothing changes.
        {u"Menu.SetMenuTitle 12", 0, 0},
    };
    for (const auto& x : axCases)
    {
        EXPECT_TRUE(Exec(x.pszLine));
        EXPECT_EQ(M::s_eTitleType, x.uTitle) << GuiTest::Narrow(x.pszLine);
        EXPECT_EQ(M::s_eCalloutType, x.uCallout) << GuiTest::Narrow(x.pszLine);
    }
    // Title 9 brings callout 1, both different from zero, so the two lines without an argument
    // would show if they reset anything.
    Exec(u"Menu.SetMenuTitle 9");
    Exec(u"Menu.SetMenuTitle");
    Exec(u"Menu.SetCalloutType");
    EXPECT_EQ(M::s_eTitleType, 9u) << "without an argument only the help";
    EXPECT_EQ(M::s_eCalloutType, 1u);
    // The callout can also be set by itself, to a value that none of the titles above gives.
    Exec(u"Menu.SetCalloutType 7");
    EXPECT_EQ(M::s_eCalloutType, 7u);
    EXPECT_EQ(M::s_ePlatform, 3u);
}

TEST_F(Menus, BootPageFirstThenTheMainMenuWithItsBackground)
{
    ChunkFileWriter x;
    AddPage(x, PageWithID("Boot", M::PAGE_BOOT));
    AddPage(x, PageWithID("Main", M::PAGE_MAIN_MENU));
    AddPage(x, PageWithID("Background", M::PAGE_BACKGROUND));
    ASSERT_TRUE(Load(x));
    M::Start();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BOOT));
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU));
    // The same call again: with the boot page already shown once, it goes on to the main menu and
    // opens the background with it.
    M::Start();
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_MAIN_MENU));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), u32(M::PAGE_MAIN_MENU));
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
    Exec(u"Menu.CloseBackground");
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_BACKGROUND));
}

TEST_F(Menus, PauseRunsFromIntroThroughMenuAndOutroAndRestoresThePages)
{
    LoadGamePages();
    // Opened before the pause so that the test can see it closed when the pause begins and
    // reopened when it ends.
    GUISys::OpenMenuPage(M::PAGE_CHECKPOINT, true, false);
    ASSERT_TRUE(M::BeginPauseSequence(0));
    EXPECT_TRUE(M::IsPauseMenuOn());
    EXPECT_TRUE(Dosk_ThoughtBubble::s_bHidden);
    EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_CHECKPOINT));
    EXPECT_EQ(GUISys::GetFocusedMenuByID(), u32(M::PAGE_PAUSE_INTRO));
    EXPECT_TRUE(M::s_bIsHubPause) << "a level of no episode is a hub";
    EXPECT_TRUE(M::s_bIsExitEnabled);
    EXPECT_EQ(M::s_eTitleType, 9u);

    // The intro page has the focus until this command; from here the menu counts as open, which is
    // a separate state from the pause being on.
    Exec(u"Menu.Pause.Open");
    EXPECT_TRUE(M::IsPauseMenuOpen());
    Exec(u"Menu.Pause.CloseMenu");
    EXPECT_FALSE(M::IsPauseMenuOpen());
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_PAUSE_OUTRO));
    // Closing the menu leads to the outro page; it is this command that ends the pause, shows the
    // thought bubbles again and reopens the checkpoint page.
    Exec(u"Menu.Pause.DeInitOutro");
    EXPECT_FALSE(M::IsPauseMenuOn());
    EXPECT_FALSE(Dosk_ThoughtBubble::s_bHidden);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_CHECKPOINT)) << "reopened after the pause";
    EXPECT_FALSE(M::s_bPausedWhileCheckpointScreenOn);

    // A second pause, cut off during its intro: shutting down must leave none of the pause pages
    // active even though the menu was never opened.
    M::BeginPauseSequence(0);
    M::ShutdownPauseMenu();
    EXPECT_FALSE(M::IsPauseMenuOn());
    // The unary plus turns each constant into a plain integer value, so the braced list is one of
    // integers that convert to u32.
    for (u32 uPage : {+M::PAGE_PAUSE_INTRO, +M::PAGE_PAUSE_MENU, +M::PAGE_PAUSE_OUTRO, +M::PAGE_BACKGROUND})
        EXPECT_FALSE(GUISys::IsMenuPageHashActive(uPage));
    Exec(u"Menu.Pause.DeInitOutro");
}

TEST_F(Menus, APauseWithoutItsPagesLeavesTheGameUnpaused)
{
    ChunkFileWriter x;
    AddPage(x, PageWithID("Checkpoint", M::PAGE_CHECKPOINT));
    // Only the checkpoint page is loaded. A pause that closed it before finding its own pages
    // missing would leave the player without it, which the last check rules out.
    ASSERT_TRUE(Load(x));
    GUISys::OpenMenuPage(M::PAGE_CHECKPOINT, true, false);
    EXPECT_FALSE(M::BeginPauseSequence(0));
    EXPECT_FALSE(M::IsPauseMenuOn());
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_CHECKPOINT));
}

TEST_F(Menus, ExitsOpenTheQuitBoxOfTheirKind)
{
    LoadGamePages();
    // The index is the episode's number less one, so entry 4 is episode 5. The names are compared
    // without regard to case: "05_FIFTH" matches the level "envs\\05_Fifth".
    M::s_apcEpFileNames[0] = "01_FIRST";
    M::s_apcEpFileNames[4] = "05_FIFTH";
    // A pausing player other than 0 drops out instead of quitting. With saving off, the game and
    // the episode exits both ask the no-save question, and s_bQuitEpisode then remembers which of
    // the two was asked for.
    const struct
    {
        const char* pszLevel;
        u32 uPausePlayer;
        bool bSaveAllowed;
        const char16_t* pszCommand;
        M::QuitBox_Type eType;
        const char* pszKey;
        bool bQuitEpisode;
    } axCases[] = {
        {"envs\\garden", 0, true, u"Menu.Pause.ExitGameOrDropOut", M::QUIT_GAME, "MENU_QUITBOX_QUITGAME", false},
        {"envs\\garden", 0, false, u"Menu.Pause.ExitGameOrDropOut", M::QUIT_NO_SAVE, "MENU_QUITBOX_QUITNOSAVE", false},
        {"envs\\garden", 1, true, u"Menu.Pause.ExitGameOrDropOut", M::QUIT_PLAYER2_DROP_OUT,
         "MENU_QUITBOX_PLAYER_DROPOUT", false},
        {"envs\\05_Fifth", 0, true, u"Menu.Pause.ExitEpisode", M::QUIT_EPISODE, "MENU_QUITBOX_QUITEPISODE", false},
        {"envs\\05_Fifth", 0, false, u"Menu.Pause.ExitEpisode", M::QUIT_NO_SAVE, "MENU_QUITBOX_QUITNOSAVE", true},
        // A hub, and episode 1 before its first level is done, exit plainly.
        {"envs\\garden", 0, true, u"Menu.Pause.ExitEpisode", M::QUIT_GAME, "MENU_QUITBOX_QUITGAME", false},
        {"envs\\01_first", 0, true, u"Menu.Pause.ExitEpisode", M::QUIT_GAME, "MENU_QUITBOX_QUITGAME", false},
    };
    for (const auto& x : axCases)
    {
        // Level, player and save permission are set before the pause begins, because beginning it
        // already settles whether this is a hub pause.
        Dosk_Settings::SetLevelName(x.pszLevel);
        Dosk_Game_Core::s_uDevPausePlayerIdx = x.uPausePlayer;
        M::s_bSaveAllowed = x.bSaveAllowed;
        ASSERT_TRUE(M::BeginPauseSequence(0));
        Exec(u"Menu.Pause.Open");
        Exec(x.pszCommand);
        EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_QUIT_BOX)) << x.pszLevel;
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), u32(M::PAGE_QUIT_BOX));
        EXPECT_EQ(M::s_eQuitType, x.eType) << x.pszLevel << " " << GuiTest::Narrow(x.pszCommand);
        EXPECT_EQ(QuitBoxTextID(), Orvan_GetHashID(x.pszKey)) << x.pszKey;
        // The flag is checked for this type alone; in the other rows the table's false is just a
        // filler.
        if (x.eType == M::QUIT_NO_SAVE)
        {
            EXPECT_EQ(M::s_bQuitEpisode, x.bQuitEpisode);
        }
        // A second box while one is open changes nothing.
        M::StartQuitDialog(Orvan_GetHashID("OTHER"), M::QUIT_START_VELA_MOMENT, M::TEXT_PAGE_SYSTEM);
        EXPECT_EQ(M::s_eQuitType, x.eType);
        // 2 is no. A no to quitting the game brings up the no-save question in the same box, so
        // the box may still be open and need a second no.
        Answer(u"QuitBox.SetResult 2");
        if (GUISys::IsMenuPageHashActive(M::PAGE_QUIT_BOX))
            Answer(u"QuitBox.SetResult 2");
        EXPECT_FALSE(GUISys::IsMenuPageHashActive(M::PAGE_QUIT_BOX));
        EXPECT_EQ(GUISys::GetFocusedMenuByID(), u32(M::PAGE_PAUSE_MENU)) << "the focus goes back";
        // Each row needs its own pause, begun with that row's level and player, so this one is
        // ended first.
        EndPause();
    }
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestExit) << "every box answered no";
}

TEST_F(Menus, QuitBoxAnswers)
{
    LoadGamePages();
    M::BeginPauseSequence(0);
    Exec(u"Menu.Pause.Open");
    Exec(u"Menu.Pause.ExitGameOrDropOut");
    // An unknown number, a missing argument and a word that is no number are tried in turn; none
    // may count as yes or no.
    Answer(u"QuitBox.SetResult 3");
    Answer(u"QuitBox.SetResult");
    Answer(u"QuitBox.SetResult x");
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_QUIT_BOX)) << "other answers leave the box waiting";
    Answer(u"QuitBox.SetResult 2");
    EXPECT_EQ(M::s_eQuitType, M::QUIT_NO_SAVE) << "no to quitting asks about quitting without saving";
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_QUIT_BOX));
    // 1 is yes. Here it confirms leaving without a save, so the exit is requested and the pause
    // goes on to its outro.
    Answer(u"QuitBox.SetResult 1");
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestExit) << "back to the front end";
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_PAUSE_OUTRO));

    // Quitting an episode goes to its hub.
    EndPause();
    // Entry 5 names episode 6, so the level set next counts as an episode and the episode exit
    // asks its own question.
    M::s_apcEpFileNames[5] = "06_SIXTH";
    Dosk_Settings::SetLevelName("envs\\06_sixth");
    M::BeginPauseSequence(0);
    Exec(u"Menu.Pause.Open");
    Exec(u"Menu.Pause.ExitEpisode");
    Answer(u"QuitBox.SetResult 1");
    // An episode is left by reloading with the hub as the level, not by the exit request used for
    // the front end. The level name must carry the platform's extension.
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_RELOAD);
    EXPECT_EQ(std::string(Dosk_Settings::s_acLevelName),
              std::string("envs\\garden") + Dosk_Core::Platform_GetLevelExtension());
}

TEST_F(Menus, HubsToReturnTo)
{
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    ASSERT_NE(pxProfile, nullptr);
    // The hub follows from the number at the start of the level's file name: 7, 9 and 10 lead to
    // the garden, 12 to gameHub, 5 and 16 to the house. One digit is enough, as "envs\\9" shows. A
    // name without a number, an empty one and null fall back to the house.
    const struct
    {
        const char* pszLevel;
        const char* pszHub;
    } axBefore[] = {{"envs\\05_Fifth", "envs\\01_House"}, {"envs\\07_x", "envs\\garden"},
                    {"envs\\10_x", "envs\\garden"},     {"envs\\12_x", "envs\\gameHub"},
                    {"envs\\16_x", "envs\\01_House"},   {"garden", "envs\\01_House"},
                    {"", "envs\\01_House"},             {"envs\\9", "envs\\garden"}};
    for (const auto& x : axBefore)
        EXPECT_STREQ(M::GetHubToReturnTo(x.pszLevel), x.pszHub) << x.pszLevel;
    EXPECT_STREQ(M::GetHubToReturnTo(nullptr), "envs\\01_House");
}

TEST_F(Menus, EpisodeCompleteKeepsTheLeastDeathsAndShowsTheTimes)
{
    ChunkFileWriter x;
    Object xPage = PageWithID("Complete", M::PAGE_EPISODE_COMPLETE);
    Object xTime = Text("Actual", u"", 0, 0, 100, 20);
    // The same ID is looked up at the end of the test, where this text must show the level's time.
    xTime.uID = 0x8B55DC84;
    xPage.xChildren.push_back(xTime);
    AddPage(x, xPage);
    ASSERT_TRUE(Load(x));
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    ASSERT_NE(pxProfile, nullptr);
    // A stored -1 means no record yet, so 0 deaths replace it; a plain minimum would keep the -1.
    // Otherwise the smaller count stays: 2 against 3 keeps 2, and 5 against 1 becomes 1.
    const struct
    {
        int iStored;
        u32 uDeaths;
        int iKept;
    } axCases[] = {{-1, 0, 0}, {2, 3, 2}, {5, 1, 1}};
    for (const auto& c : axCases)
    {
        // Closed first so that each row opens the page afresh instead of finding it already
        // active.
        GUISys::CloseMenuPage(M::PAGE_EPISODE_COMPLETE);
        pxProfile->SetLeastDeaths(c.iStored);
        Dosk_Game_Core::s_uNumDeaths = c.uDeaths;
        EXPECT_EQ(M::OpenEpisodeCompleteMenu(), 1u);
        EXPECT_EQ(pxProfile->GetLeastDeaths(), c.iKept) << c.iStored << " " << c.uDeaths;
    }
    EXPECT_TRUE(M::s_bEpisodeFinished);
    EXPECT_TRUE(M::s_bLevelComplete);
    auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(0x8B55DC84));
    ASSERT_NE(pxText, nullptr);
    Orvan_WChar awc[16];
    // The expected text comes from the same formatter, with format 0 and clamping, so this checks
    // which time is shown and not how times are written.
    M::GetLocalisedTime(awc, 16, pxProfile->GetLevelActualTime(), 0, true);
    EXPECT_EQ(GuiTest::Narrow(pxText->GetText()), GuiTest::Narrow(awc));

    // Without credits in the level, going on saves and asks for the next level.
    Exec(u"Menu.EpisodeComplete.Continue");
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestContinue);
    // This class's set-up and tear-down leave the death count alone, so the test clears it for
    // those that follow.
    Dosk_Game_Core::s_uNumDeaths = 0;
}

TEST_F(Menus, MapOpensOnceTheLevelAllowsIt)
{
    M::UpdateVyrMapAvailable();
    EXPECT_FALSE(M::s_bVyrMapAvailable) << "no map page";
    ChunkFileWriter x;
    AddPage(x, PageWithID("Map", M::PAGE_MAP));
    ASSERT_TRUE(Load(x));
    // The page exists now, but the level has not yet allowed the map, so it stays unavailable.
    // Both conditions are needed.
    M::UpdateVyrMapAvailable();
    EXPECT_FALSE(M::s_bVyrMapAvailable);
    // Allows the map, updates its availability and opens the page in one call.
    M::EnableVyrFlagMap();
    EXPECT_TRUE(M::s_bVyrMapAvailable);
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_MAP));
    GUISys::CloseMenuPage(M::PAGE_MAP);
    Exec(u"Menu.Vyr.Open");
    EXPECT_TRUE(GUISys::IsMenuPageHashActive(M::PAGE_MAP));
    // The permission is static and the fixture does not reset it, so it is withdrawn here.
    M::s_bVyrMapAllowed = false;
}

TEST_F(Menus, OptionsPagesRestoreUnlessAccepted)
{
    // Opening the page remembers the current settings, which leaving it brings back unless they
    // were accepted in between.
    Exec(u"Menu.Audio.Init");
    EXPECT_EQ(M::s_eTitleType, 5u);
    Exec(u"Menu.Audio.MusicVolume 0.25");
    Exec(u"Menu.Audio.SubsOn 1");
    EXPECT_FLOAT_EQ(M::s_fAudioMusicVolume, 0.25f);
    Exec(u"Menu.Audio.DeInit");
    EXPECT_FLOAT_EQ(M::s_fAudioMusicVolume, 1.0f) << "left without accepting";
    EXPECT_FALSE(M::s_bSubtitlesOn);
    // Opened again so that the accepted case starts from a fresh backup; leaving afterwards must
    // keep the 0.5.
    Exec(u"Menu.Audio.Init");
    Exec(u"Menu.Audio.SfxVolume 0.5");
    Exec(u"Menu.Audio.Accept");
    Exec(u"Menu.Audio.DeInit");
    EXPECT_FLOAT_EQ(M::s_fAudioSfxVolume, 0.5f);
    // A value below the range is refused, not raised to the lowest allowed, so the volume stays at
    // 1.0.
    Exec(u"Menu.Audio.VoiceVolume 0");
    EXPECT_FLOAT_EQ(M::s_fAudioVoiceVolume, 1.0f) << "below the lowest speech volume";

    Exec(u"Menu.Video.Init");
    Exec(u"Menu.Video.OffX 0.75");
    // Cancel restores the offset at once, without the page being left.
    Exec(u"Menu.Video.Cancel");
    EXPECT_FLOAT_EQ(M::s_fVideoOffsetX, 0.5f);
    Exec(u"Menu.Video.OffX 0.75");
    Exec(u"Menu.Video.Accept");
    Exec(u"Menu.Video.DeInit");
    EXPECT_FLOAT_EQ(M::s_fVideoOffsetX, 0.75f);

    // Player 2's controls page edits player 2 only.
    M::s_bIsPlayer2Pause = true;
    Exec(u"Menu.Controls.Init");
    Exec(u"Menu.Control.SensiX 0");
    Exec(u"Menu.Control.InvertX 1");
    Exec(u"Menu.Controls.Accept");
    // Sensitivity 0 still gives a multiplier of 0.1, so the camera keeps moving, and the inversion
    // makes it negative. The vertical axis was not touched and stays at 1.0.
    EXPECT_FLOAT_EQ(M::GetCameraHorzMultiplier(2), -0.1f);
    EXPECT_FLOAT_EQ(M::GetCameraVertMultiplier(2), 1.0f);
    EXPECT_FLOAT_EQ(M::GetCameraHorzMultiplier(1), 1.0f);
    EXPECT_TRUE(M::s_bForceOptionsAutosave);
    // The controls page picks the player it edits by this flag when it opens, so it is cleared
    // before the next Init.
    M::s_bIsPlayer2Pause = false;
    Exec(u"Menu.Controls.Init");
    Exec(u"Menu.Control.VibrateOn 0");
    Exec(u"Menu.Controls.Cancel");
    Exec(u"Menu.Controls.DeInit");
    EXPECT_TRUE(M::IsVibrateOn(1)) << "the working copy is not written back";

    // Player 1's kept controls show in read-only variables, and only once
    // accepted.
    const M::PadOptions xPlayer1 = M::s_axPadOptions[0];
    // The new value is the opposite of the kept one, so the test sees a change whichever way the
    // setting stood before.
    const bool bKeptInvertY = xPlayer1.bInvertY;
    Exec(u"Menu.Controls.Init");
    Exec(bKeptInvertY ? u"Menu.Control.InvertY 0" : u"Menu.Control.InvertY 1");
    const std::string xKept = std::string("Menu.Player1.InvertY: ") + (bKeptInvertY ? "true" : "false");
    const std::string xChosen = std::string("Menu.Player1.InvertY: ") + (bKeptInvertY ? "false" : "true");
    // The page edits a working copy, while this variable shows the kept options, so the old value
    // is expected until Accept.
    EXPECT_EQ(Printed(u"Menu.Player1.InvertY"), std::vector<std::string>{xKept}) << "chosen, not yet accepted";
    Exec(u"Menu.Controls.Accept");
    Exec(u"Menu.Controls.DeInit");
    EXPECT_EQ(Printed(u"Menu.Player1.InvertY"), std::vector<std::string>{xChosen});
    // Both values are tried because one of them equals the current setting, and a write of that
    // one could not be noticed by the checks below.
    for (const std::string xName : {"Menu.Player1.VibrateOn", "Menu.Player1.InvertX", "Menu.Player1.InvertY"})
        for (const char* pszValue : {" 0", " 1"})
        {
            const std::string xLine = xName + pszValue;
            // Widening the characters one by one is enough here, since the command lines are plain
            // ASCII.
            EXPECT_EQ(Printed(std::u16string(xLine.begin(), xLine.end()).c_str()),
                      std::vector<std::string>{"Variable '" + xName + "' is read-only."});
        }
    EXPECT_EQ(M::s_axPadOptions[0].bInvertY, !bKeptInvertY) << "set from the console";
    EXPECT_TRUE(M::s_axPadOptions[0].bVibrateOn);
    EXPECT_FALSE(M::s_axPadOptions[0].bInvertX);
    // The pad options are static and not reset by the fixture, so player 1's are put back as they
    // were before the accepted change.
    M::s_axPadOptions[0] = xPlayer1;
}
