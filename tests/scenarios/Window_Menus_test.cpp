// The menus in a real window, walked at the keyboard as a new player walks
// them, each key a quick tap: Space for A, Ctrl for B, the arrows; and the
// mouse on the HOME menu and a page in windows of other shapes than the
// picture's. The game is asked on its standard input which page has the
// focus and which entry it shows highlighted ("GUIMenu.FocusedPage",
// "GUIMenu.FocusedWidget").
#include "console/gx/Console_GX.h"
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/Window.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;
// Each level's files are read only once the load page has drawn a few
// frames, so that those frames read the texts the level's language file
// then replaces (./build.sh tsan and the CI run these scenarios under the
// thread checker).
const char* const LOAD_BEHIND_THE_PAGE = "+Debug.LoadAfterPageFrames 3";

void Pause(int iMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(iMilliseconds)); }

// Waits until the page has the focus; false when it has not within
// iSeconds.
bool WaitForPage(WindowedGame& rx, const std::string& szPage, int iSeconds = 60)
{
    return WaitUntil(rx, iSeconds, [&] { return rx.Ask("GUIMenu.FocusedPage", 20) == szPage; });
}

// The entry the focused page shows highlighted, once its taps have acted.
std::string Highlighted(WindowedGame& rx)
{
    Pause(300);
    return rx.Ask("GUIMenu.FocusedWidget", 20);
}

// Taps each key in turn as a player moving through a menu does: the next
// once the highlight has moved (a busy machine may draw a frame less often
// than a player taps).
void Taps(WindowedGame& rx, std::initializer_list<const char*> axKeys)
{
    for (const char* psz : axKeys)
    {
        const std::string szBefore = rx.Ask("GUIMenu.FocusedWidget", 20);
        rx.Tap(psz);
        WaitUntil(rx, 30, [&] { return rx.Ask("GUIMenu.FocusedWidget", 20) != szBefore; }, 100);
    }
}

// Taps a key and waits until the page has the focus.
bool TapFor(WindowedGame& rx, const std::string& szKey, const std::string& szPage)
{
    rx.Tap(szKey);
    return WaitForPage(rx, szPage);
}


// Space held through the warning screen and the logo clips, to the title.
bool PassTheStartUp(WindowedGame& rx)
{
    rx.Press("space");
    const bool bTitle = WaitForPage(rx, "PressStart", START_SECONDS);
    rx.Release("space");
    Pause(300);
    return bTitle && TapFor(rx, "space", "SaveData");
}

// Load game, slot 2: the main menu.
bool LoadSlot2(WindowedGame& rx)
{
    return PassTheStartUp(rx) && TapFor(rx, "Down", "SaveData") && TapFor(rx, "space", "LoadList") &&
           TapFor(rx, "Down", "LoadList") && TapFor(rx, "space", "MainMenu");
}

// Slot 2's game loaded, the main menu's Options: the Sound page.
bool ToTheSoundOptions(WindowedGame& rx)
{
    if (!LoadSlot2(rx))
        return false;
    Taps(rx, {"Down", "Down", "Down"});
    return TapFor(rx, "space", "Options") && TapFor(rx, "space", "OptionsAudio");
}
} // namespace

// On a fresh console: Down on the save data check keeps New game lit; a
// new game's keyboard, left with Ctrl, gives back its slots with the slot
// chosen still lit, and Ctrl there the save data check: no game started.
TEST(Window, ANewGamesKeyboardBacksOutToItsSlots)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("keyboard_back");
    x.Arg("--verbose");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(PassTheStartUp(x)) << x.Output();
    x.Tap("Down");
    EXPECT_EQ(Highlighted(x), "New") << x.Output();
    ASSERT_TRUE(TapFor(x, "space", "NewGame")) << x.Output();
    Taps(x, {"Down"});
    EXPECT_EQ(Highlighted(x), "Slot2");
    ASSERT_TRUE(TapFor(x, "space", "Keyboard")) << x.Output();
    x.Tap("space");
    ASSERT_TRUE(TapFor(x, "Control_L", "NewGame")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Slot2");
    ASSERT_TRUE(TapFor(x, "Control_L", "SaveData")) << x.Output();
    Pause(1000);
    EXPECT_EQ(x.Output().find("Opening envs/01_FAR.vela"), std::string::npos) << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// A press let go and made again between two frames (the game held still
// meanwhile, as a slow frame holds it) is a new one: Space, or the mouse's
// button on the picture, held from the start to the title, then let go and
// tapped while the game is stopped, passes the title once it goes on.
TEST(Window, APressLetGoAndMadeAgainWithinOneFrameCounts)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    for (const bool bMouse : {false, true})
    {
        SCOPED_TRACE(bMouse ? "the mouse" : "Space");
        WindowedGame x(bMouse ? "pressed_again_mouse" : "pressed_again_key");
        ASSERT_TRUE(x.Start()) << x.Output();
        if (bMouse)
        {
            x.MoveMouse(320, 240);
            x.MouseDown();
        }
        else
        {
            x.Press("space");
        }
        ASSERT_TRUE(WaitForPage(x, "PressStart", START_SECONDS)) << x.Output();
        Pause(500);
        ASSERT_EQ(x.Ask("GUIMenu.FocusedPage", 20), "PressStart") << "a press held on passed the title";
        ASSERT_TRUE(x.Halt());
        if (bMouse)
        {
            x.MouseUp();
            x.Click(320, 240);
        }
        else
        {
            x.Release("space");
            x.Tap("space");
        }
        Pause(300);
        ASSERT_TRUE(x.Resume());
        EXPECT_TRUE(WaitForPage(x, "SaveData", 30)) << x.Output();
    }
}

// Taps of Right on a new game's name keyboard, each one closer to the next
// than a frame lasts, move its highlight as many keys on: two as the game
// runs, three while it is held still as a slow frame holds it. The keys
// along the row are learnt first, one tap at a time.
TEST(Window, EveryTapWithinOneFrameMovesTheKeyboardOnAKey)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("taps_within_a_frame");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(PassTheStartUp(x)) << x.Output();
    x.Tap("Down");
    ASSERT_TRUE(TapFor(x, "space", "NewGame")) << x.Output();
    ASSERT_TRUE(TapFor(x, "space", "Keyboard")) << x.Output();
    std::vector<std::string> axKeys{Highlighted(x)};
    for (int i = 0; i < 5; ++i)
    {
        Taps(x, {"Right"});
        axKeys.push_back(Highlighted(x));
    }
    Taps(x, {"Left", "Left", "Left", "Left", "Left"});
    ASSERT_EQ(Highlighted(x), axKeys[0]) << x.Output();
    // A press and a release a frame: the highlight may take some frames.
    const auto Lit = [&](const std::string& szKey) {
        return WaitUntil(x, 10, [&] { return x.Ask("GUIMenu.FocusedWidget", 20) == szKey; });
    };
    x.Tap("Right", 2);
    EXPECT_TRUE(Lit(axKeys[2])) << "two taps as the game runs lit " << Highlighted(x);
    ASSERT_TRUE(x.Halt());
    x.Tap("Right", 3);
    Pause(300);
    ASSERT_TRUE(x.Resume());
    EXPECT_TRUE(Lit(axKeys[5])) << "three taps while the game was held still lit " << Highlighted(x);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// Under a window manager that iconifies, while a slow frame holds the game
// still, the window is minimized and brought back and then Right tapped once
// on a new game's name keyboard: the highlight moves one key on once the
// game goes on. The window's letting go of the keys came before the tap.
TEST(Window, ATapAfterTheWindowWasMinimizedWithinOneFrameCounts)
{
    WINDOWED_SCENARIO_NEEDS_AN_ICONIFYING_SCREEN();
    WindowedGame x("tap_after_minimize");
    x.On(VirtualScreen::Iconifying());
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(PassTheStartUp(x)) << x.Output();
    x.Tap("Down");
    ASSERT_TRUE(TapFor(x, "space", "NewGame")) << x.Output();
    ASSERT_TRUE(TapFor(x, "space", "Keyboard")) << x.Output();
    const std::string szFirst = Highlighted(x);
    Taps(x, {"Right"});
    const std::string szNext = Highlighted(x);
    Taps(x, {"Left"});
    ASSERT_NE(szNext, szFirst) << x.Output();
    ASSERT_EQ(Highlighted(x), szFirst) << x.Output();
    ASSERT_TRUE(x.Halt());
    const bool bAway = x.Minimize() && x.Restore();
    x.Tap("Right");
    Pause(300);
    ASSERT_TRUE(x.Resume());
    ASSERT_TRUE(bAway) << x.Output();
    EXPECT_TRUE(WaitUntil(x, 10, [&] { return x.Ask("GUIMenu.FocusedWidget", 20) == szNext; }))
        << "the tap after the window came back lit " << Highlighted(x);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// With a saved game: the subtitles switched on and off on the Sound page,
// and each page left with Ctrl showing the entry that led there.
TEST(Window, OptionsSwitchAndPagesLeftWithCtrlKeepTheirEntryLit)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("window_options_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    WindowedGame x("options");
    x.Nand(xSaved.Fresh());
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(ToTheSoundOptions(x)) << x.Output();
    Taps(x, {"Down", "Down", "Down"});
    EXPECT_EQ(Highlighted(x), "Subtitles");
    x.Tap("Right");
    Pause(300);
    EXPECT_EQ(x.Ask("Menu.Audio.SubsOn", 20), "true") << x.Output();
    x.Tap("Left");
    Pause(300);
    EXPECT_EQ(x.Ask("Menu.Audio.SubsOn", 20), "false") << x.Output();
    ASSERT_TRUE(TapFor(x, "Control_L", "Options")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Audio");
    ASSERT_TRUE(TapFor(x, "Control_L", "MainMenu")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Options");
    Taps(x, {"Up", "Up"});
    ASSERT_TRUE(TapFor(x, "space", "Episodes")) << x.Output();
    ASSERT_TRUE(TapFor(x, "Control_L", "MainMenu")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Episodes");
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

namespace
{
// With a saved game: on the Sound page the subtitles on, on the Controls
// page the vibration off and both inverts on, each page accepted, back on
// Options.
void AcceptTheOptions(WindowedGame& x)
{
    ASSERT_TRUE(ToTheSoundOptions(x)) << x.Output();
    Taps(x, {"Down", "Down", "Down"});
    // A switch's Right leaves the highlight where it is.
    const auto Switch = [&x](const char* pszKey) {
        x.Tap(pszKey);
        Pause(300);
    };
    Switch("Right");
    Taps(x, {"Down"});
    ASSERT_TRUE(TapFor(x, "space", "Options")) << x.Output();
    Taps(x, {"Down"});
    ASSERT_TRUE(TapFor(x, "space", "OptionsControls")) << x.Output();
    Switch("Left");
    Taps(x, {"Down"});
    Switch("Right");
    Taps(x, {"Down"});
    Switch("Right");
    Taps(x, {"Down", "Down", "Down"});
    ASSERT_TRUE(TapFor(x, "space", "Options")) << x.Output();
    for (const auto& [szVariable, szValue] : FrontEnd::OPTIONS_SET)
        ASSERT_EQ(x.Ask(szVariable, 20), szValue) << szVariable << " as accepted\n" << x.Output();
}
} // namespace

// The options accepted, then the window closed on Options. They are written
// into the game's save, and nothing else: the next run reads them back.
TEST(Window, TheOptionsAcceptedOutliveTheWindowClosed)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("window_close_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    const std::string szNand = xSaved.Fresh();
    const std::map<std::string, FrontEnd::SavedFile> xBefore = FrontEnd::SavedFiles(szNand);
    WindowedGame x("options_closed");
    x.Nand(szNand);
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_NO_FATAL_FAILURE(AcceptTheOptions(x));
    ASSERT_TRUE(x.RequestClose()) << x.Output();
    EXPECT_EQ(x.Wait(60), 0) << x.Output();

    EXPECT_EQ(FrontEnd::ChangedFiles(xBefore, FrontEnd::SavedFiles(szNand)), " anna.1 (written)") << x.Output();
    EXPECT_TRUE(FrontEnd::ShowsTheOptionsSet(FrontEnd::ReadTheOptionsBack(szNand, 1)));
}

// The window lost under the game, the options accepted as above: its
// display's server ending (a session logged out, a forwarded display
// dropped), another program destroying the window, or the server closing
// the game's connection at another program's request. The run ends as a
// stop signal ends it, with one line saying what was lost: status 0, the
// options in the game's save for the next run.
namespace
{
enum class Loss
{
    SERVER_ENDED,
    WINDOW_DESTROYED,
    CONNECTION_KILLED,
};
struct WindowLoss
{
    Loss eLoss;
    const char* szName;
};
class WindowLost : public ::testing::TestWithParam<WindowLoss>
{
};
} // namespace

TEST_P(WindowLost, TheOptionsAcceptedOutliveIt)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const Loss eLoss = GetParam().eLoss;
    const FrontEnd::GameSavedInSlot2 xSaved("window_lost_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    const std::string szNand = xSaved.Fresh();
    const std::map<std::string, FrontEnd::SavedFile> xBefore = FrontEnd::SavedFiles(szNand);
    // The server that ends is one of the test's own.
    std::unique_ptr<VirtualScreen> pxOwnScreen;
    WindowedGame x("window_lost");
    if (eLoss == Loss::SERVER_ENDED)
    {
        pxOwnScreen = VirtualScreen::OfItsOwn();
        ASSERT_TRUE(pxOwnScreen->Ready()) << pxOwnScreen->Problem();
        x.On(*pxOwnScreen);
    }
    x.Nand(szNand);
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_NO_FATAL_FAILURE(AcceptTheOptions(x));
    const std::string szDisplay = x.Screen().Display();
    switch (eLoss)
    {
    case Loss::SERVER_ENDED: ASSERT_TRUE(pxOwnScreen->End()); break;
    case Loss::WINDOW_DESTROYED: ASSERT_TRUE(x.DestroyWindow()) << x.Output(); break;
    case Loss::CONNECTION_KILLED: ASSERT_TRUE(x.KillConnection()) << x.Output(); break;
    }
    EXPECT_EQ(x.Wait(60), 0) << x.Output();

    const std::string szOutput = x.Output();
    const std::string szLine = eLoss == Loss::WINDOW_DESTROYED ? "The window was destroyed: quitting\n"
                                                               : "The display " + szDisplay + " was lost: quitting\n";
    const std::size_t uAt = szOutput.find(szLine);
    EXPECT_NE(uAt, std::string::npos) << szOutput;
    EXPECT_EQ(szOutput.find(szLine, uAt + 1), std::string::npos) << "said once\n" << szOutput;
    for (const char* szNot : {"fatal error", "X connection", "X Error", "Stopped before"})
        EXPECT_EQ(szOutput.find(szNot), std::string::npos) << szNot << "\n" << szOutput;
    EXPECT_EQ(FrontEnd::ChangedFiles(xBefore, FrontEnd::SavedFiles(szNand)), " anna.1 (written)") << szOutput;
    EXPECT_TRUE(FrontEnd::ShowsTheOptionsSet(FrontEnd::ReadTheOptionsBack(szNand, 1)));
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLost,
                         ::testing::Values(WindowLoss{Loss::SERVER_ENDED, "ItsServerEnds"},
                                           WindowLoss{Loss::WINDOW_DESTROYED, "AnotherProgramDestroysIt"},
                                           WindowLoss{Loss::CONNECTION_KILLED, "ItsConnectionIsKilled"}),
                         [](const ::testing::TestParamInfo<WindowLoss>& rxInfo) { return rxInfo.param.szName; });

// With episode 1 played through: the front end's credits left with Ctrl;
// Play, the hub, the pad behind its start (S held): the finale, won; Space
// rolls its credits and Ctrl leaves them for the main menu.
TEST(Window, TheFinalesCreditsAfterTheFrontEndsLeadToTheMainMenu)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("window_finale_episode", FrontEnd::GameSavedInSlot2::EPISODE_1_DONE);
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().StepsTaken() << xSaved.Run().Output();
    WindowedGame x("finale");
    x.Nand(xSaved.Fresh()).Arg("--verbose").Arg("+Player.ShowStats 1").Arg(LOAD_BEHIND_THE_PAGE);
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(LoadSlot2(x)) << x.Output();
    Taps(x, {"Down", "Down", "Down", "Down"});
    ASSERT_TRUE(TapFor(x, "space", "Credits")) << x.Output();
    Pause(1000);
    ASSERT_TRUE(TapFor(x, "Control_L", "MainMenu")) << x.Output();
    Taps(x, {"Down", "Down"});
    x.Tap("space");
    std::size_t uHub = 0;
    ASSERT_TRUE(x.WaitFor("Opening envs/01_House.vela", START_SECONDS, 0, &uHub)) << x.Output();
    ASSERT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS, uHub)) << x.Output().substr(uHub);
    Pause(1500);
    x.Press("s");
    const bool bFinale = x.WaitFor("Opening envs/16_FINA.vela", 60, uHub);
    x.Release("s");
    ASSERT_TRUE(bFinale) << x.Output().substr(uHub);
    EXPECT_TRUE(x.WaitFor("Opening envs/16_FINA.enBE", START_SECONDS, uHub)) << x.Output().substr(uHub);
    ASSERT_TRUE(x.WaitFor("Level won after", START_SECONDS, uHub)) << x.Output().substr(uHub);
    ASSERT_TRUE(WaitForPage(x, "EpisodeComplete")) << x.Output().substr(uHub);
    Pause(1500);
    ASSERT_TRUE(TapFor(x, "space", "CreditsRoll")) << x.Output().substr(uHub);
    Pause(1500);
    x.Tap("Control_L");
    EXPECT_TRUE(x.WaitFor("Opening envs/Frontend.vela", START_SECONDS, uHub)) << x.Output().substr(uHub);
    EXPECT_TRUE(WaitForPage(x, "MainMenu", START_SECONDS)) << x.Output().substr(uHub);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// A new game saved: Play in the main menu loads the first level, whose goal
// pad straight ahead (W held) loads the second; each loads behind the load
// page with its language file, the menus' texts loaded again.
TEST(Window, TheFirstLevelAndTheSecondLoadBehindTheLoadPageWithTheirTexts)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("window_levels_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().StepsTaken() << xSaved.Run().Output();
    WindowedGame x("levels");
    x.Nand(xSaved.Fresh()).Arg("--verbose").Arg("+Player.ShowStats 1").Arg(LOAD_BEHIND_THE_PAGE);
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(LoadSlot2(x)) << x.Output();
    x.Tap("space");
    // The level's file, then its language file, which its first chunk names.
    std::size_t uFirst = 0;
    ASSERT_TRUE(x.WaitFor("Opening envs/01_FAR.", START_SECONDS, 0, &uFirst)) << x.Output();
    EXPECT_TRUE(x.WaitFor("Opening envs/01_FAR.enBE", START_SECONDS, uFirst)) << x.Output().substr(uFirst);
    ASSERT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS, uFirst)) << x.Output().substr(uFirst);
    Pause(1500);
    x.Press("w");
    std::size_t uSecond = 0;
    const bool bSecond = x.WaitFor("Opening envs/01_FAR2.", START_SECONDS, uFirst, &uSecond);
    x.Release("w");
    ASSERT_TRUE(bSecond) << x.Output().substr(uFirst);
    EXPECT_TRUE(x.WaitFor("Opening envs/01_FAR2.enBE", START_SECONDS, uSecond)) << x.Output().substr(uSecond);
    EXPECT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS, uSecond)) << x.Output().substr(uSecond);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

namespace
{
// The first level, named on the command line, from a copy of the disc whose
// files the test may take away as it plays: Space held through the warning
// screen, to the level's play.
bool PlayTheFirstLevel(WindowedGame& rx, const FrontEnd::DiscWithout& rxDisc)
{
    rx.Arg("--disc").Arg(rxDisc.File("")).Arg("--verbose").Arg("+Player.ShowStats 1");
    rx.Arg("+Menu.LoadNamedEpisode 01_FAR");
    if (!rx.Start())
        return false;
    rx.Press("space");
    const bool bPlaying = rx.WaitFor("Player 2000 health", START_SECONDS) &&
                          WaitUntil(rx, START_SECONDS, [&] { return rx.Ask("GUIMenu.FocusedPage", 20).empty(); });
    rx.Release("space");
    return bPlaying;
}
} // namespace

// The next level's file gone during the run (the disc's folder changed
// under the game): walking onto the first level's goal pad (W held) loads
// nothing, and a box over the black says so, naming the level, the level's
// clock stood still behind it; OK (Space) goes back to the level before,
// from its last checkpoint, short of the goal pad, where the hero walks
// again.
TEST(Window, ALevelThatCannotBeLoadedIsSaidInABoxThenTheLevelBeforeComesBack)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::DiscWithout xDisc({});
    WindowedGame x("level_not_loaded");
    ASSERT_TRUE(PlayTheFirstLevel(x, xDisc)) << x.Output();
    ASSERT_TRUE(std::filesystem::remove(xDisc.File("envs/01_FAR2.vela")));
    const std::size_t uBefore = x.Output().size();
    x.Press("w");
    std::size_t uFailed = 0;
    const bool bFailed = x.WaitFor("Level envs\\01_FAR2.vela could not be loaded", START_SECONDS, uBefore, &uFailed);
    x.Release("w");
    ASSERT_TRUE(bFailed) << x.Output().substr(uBefore);
    ASSERT_TRUE(WaitForPage(x, "LevelNotLoaded")) << x.Output().substr(uFailed);
    // The box names the level; the clock stands still behind it.
    const std::string szClock = x.Ask("Game.LevelTimer", 20);
    const std::size_t uShown = x.Output().size();
    x.Send("GUIMenu.ShowFocusedPage");
    ASSERT_TRUE(x.WaitFor("GUIMenu.PageEnd", 20, uShown)) << x.Output().substr(uFailed);
    FrontEnd::PageReport xBox;
    ASSERT_TRUE(FrontEnd::ReadPageReport(x.Output(), uShown, xBox)) << x.Output().substr(uShown);
    EXPECT_TRUE(xBox.Says("could not be loaded")) << x.Output().substr(uShown);
    EXPECT_TRUE(xBox.Says("envs\\01_FAR2.vela")) << x.Output().substr(uShown);
    // The picture: the box's light frame in the middle of the black.
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ScreenPicture xScreen;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight) && x.Screen().Read(xScreen));
    const uint8_t* pCorner = xScreen.At(iX + iWidth / 20, iY + iHeight / 20);
    const uint8_t* pBox = xScreen.At(iX + iWidth / 2, iY + iHeight * 190 / 480);
    EXPECT_TRUE(pCorner[0] < 40 && pCorner[1] < 40 && pCorner[2] < 40) << "no black around the box";
    EXPECT_GT(pBox[0] + pBox[1] + pBox[2], 3 * 40) << "no box in the middle";
    if (const char* szKeep = std::getenv("DOSK_KEEP_FRAMES"))
        Console::GX::WritePNG((std::string(szKeep) + "/level_not_loaded.png").c_str(), xScreen.xRGBA.data(),
                              xScreen.iWidth, xScreen.iHeight);
    Pause(1000);
    EXPECT_EQ(x.Ask("Game.LevelTimer", 20), szClock) << "the empty level ran under the box";
    // OK: the level before, from its last checkpoint, where the hero walks.
    const std::size_t uOk = x.Output().size();
    x.Tap("space");
    std::size_t uBack = 0;
    ASSERT_TRUE(x.WaitFor("Opening envs/01_FAR.vela", START_SECONDS, uOk, &uBack)) << x.Output().substr(uOk);
    ASSERT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS, uBack)) << x.Output().substr(uBack);
    EXPECT_TRUE(WaitUntil(x, 30, [&] { return x.Ask("GUIMenu.FocusedPage", 20).empty(); })) << x.Output().substr(uBack);
    std::size_t uWalked = x.Output().size();
    x.Press("w");
    const bool bWalked = x.WaitFor("Player 2000 at (", 30, uWalked, &uWalked);
    x.Release("w");
    ASSERT_TRUE(bWalked) << x.Output().substr(uBack);
    // Short of the goal pad at the far wall.
    float afAt[3] = {};
    ASSERT_EQ(std::sscanf(x.Output().c_str() + uWalked, "Player 2000 at (%f, %f, %f)", &afAt[0], &afAt[1], &afAt[2]), 3)
        << x.Output().substr(uWalked, 80);
    EXPECT_LT(afAt[2], 40.0f) << x.Output().substr(uWalked, 80);
    EXPECT_EQ(x.Output().find(".vela could not be loaded", x.Output().find('\n', uFailed)), std::string::npos)
        << x.Output().substr(uFailed);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// In a level, a line typed on the console starts a level whose file has
// gone, and the console key follows at once, on the console still shown
// open, while that level loads (held a second behind its load page): the
// box that says it could not be loaded has the focus, its OK not covered
// by the console; B on it goes back to the level before, where the
// console key opens the console again.
TEST(Window, TheConsoleKeyPressedAsTheConsolesLevelLoadsLeavesTheBoxUncovered)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::DiscWithout xDisc({});
    WindowedGame x("console_over_the_box");
    ASSERT_TRUE(PlayTheFirstLevel(x, xDisc)) << x.Output();
    ASSERT_TRUE(std::filesystem::remove(xDisc.File("envs/01_FAR2.vela")));
    x.Send("Debug.LoadAfterPageFrames 60");
    ASSERT_EQ(x.Ask("Debug.LoadAfterPageFrames", 20), "60") << x.Output();

    x.Tap("grave");
    Pause(500);
    x.Type("Menu.LoadNamedEpisode 01_FAR2");
    const std::size_t uTyped = x.Output().size();
    x.Tap("Return");
    std::size_t uLine = 0;
    ASSERT_TRUE(x.WaitFor("> Menu.LoadNamedEpisode 01_FAR2", 30, uTyped, &uLine)) << x.Output().substr(uTyped);
    x.Tap("grave");
    ASSERT_EQ(x.Output().find("could not be loaded", uLine), std::string::npos)
        << "the console key came after the level's load\n" << x.Output().substr(uLine);
    ASSERT_TRUE(x.WaitFor("Level envs\\01_FAR2.vela could not be loaded", START_SECONDS, uLine))
        << x.Output().substr(uLine);
    ASSERT_TRUE(WaitForPage(x, "LevelNotLoaded")) << x.Output().substr(uLine);
    // Long enough for the console, were it opening, to have come down.
    Pause(1500);
    EXPECT_EQ(x.Ask("GUIMenu.FocusedPage", 20), "LevelNotLoaded");
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ScreenPicture xScreen;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight) && x.Screen().Read(xScreen));
    if (const char* szKeep = std::getenv("DOSK_KEEP_FRAMES"))
        Console::GX::WritePNG((std::string(szKeep) + "/console_over_the_box.png").c_str(), xScreen.xRGBA.data(),
                              xScreen.iWidth, xScreen.iHeight);
    // The OK's yellow bar beside its word.
    const uint8_t* pOk = xScreen.At(iX + iWidth * 42 / 100, iY + iHeight * 268 / 480);
    ASSERT_TRUE(pOk[0] > 200 && pOk[1] > 150 && pOk[2] < 120)
        << "the box's OK is covered: " << int(pOk[0]) << ' ' << int(pOk[1]) << ' ' << int(pOk[2]);

    // B: the level before, where the hero plays.
    const std::size_t uB = x.Output().size();
    x.Tap("Control_L");
    std::size_t uBack = 0;
    ASSERT_TRUE(x.WaitFor("Opening envs/01_FAR.vela", START_SECONDS, uB, &uBack)) << x.Output().substr(uB);
    ASSERT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS, uBack)) << x.Output().substr(uBack);
    ASSERT_TRUE(WaitUntil(x, 30, [&] { return x.Ask("GUIMenu.FocusedPage", 20).empty(); }))
        << x.Output().substr(uBack);
    // The console key opens the console again: a line typed runs.
    x.Tap("grave");
    Pause(500);
    const std::size_t uOpened = x.Output().size();
    x.Type("Game.LevelTimer");
    x.Tap("Return");
    EXPECT_TRUE(x.WaitFor("> Game.LevelTimer", 30, uOpened)) << x.Output().substr(uOpened);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

namespace
{
bool Near(const uint8_t* p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 16 && std::abs(p[1] - g) < 16 && std::abs(p[2] - b) < 16;
}
// The HOME menu's top bar and its light panels; the bars around the picture.
bool MenuBlue(const uint8_t* p) { return Near(p, 44, 74, 128); }
bool Light(const uint8_t* p) { return Near(p, 216, 222, 232); }
bool Black(const uint8_t* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }

// The HOME menu as the window shows it, in the window's pixels: the centre
// of its close box (the light panel in its top bar, top right) and the
// middle of the black bar beside the picture nearest the box (the one right
// of it, else the one above it).
struct HomeMenuSeen
{
    int iWidth = 0, iHeight = 0;
    int iBoxX = 0, iBoxY = 0;
    int iBarX = -1, iBarY = -1; // -1: no bar
    bool operator==(const HomeMenuSeen&) const = default;
};

bool SeeTheHomeMenu(WindowedGame& rx, HomeMenuSeen& r)
{
    int iX = 0, iY = 0;
    ScreenPicture xScreen;
    if (!rx.Geometry(iX, iY, r.iWidth, r.iHeight) || !rx.Screen().Read(xScreen))
        return false;
    static const uint8_t s_aucOff[4] = {255, 0, 255, 255};
    auto At = [&](int x, int y) {
        x += iX;
        y += iY;
        return x >= 0 && y >= 0 && x < xScreen.iWidth && y < xScreen.iHeight ? xScreen.At(x, y) : s_aucOff;
    };
    // The box's top edge: the first row of light under the top bar's blue.
    for (int y = 2; y < r.iHeight; ++y)
    {
        int x0 = -1, x1 = -1;
        for (int x = 0; x < r.iWidth; ++x)
            if (Light(At(x, y)) && MenuBlue(At(x, y - 2)))
                x1 = x0 < 0 ? (x0 = x) : x;
        if (x1 - x0 < 8)
            continue;
        r.iBoxX = (x0 + x1) / 2;
        int y1 = y;
        while (Light(At(r.iBoxX, y1 + 1)))
            ++y1;
        if (!MenuBlue(At(r.iBoxX, y1 + 3)))
            return false;
        r.iBoxY = (y + y1) / 2;
        int iRight = 0, iTop = 0;
        while (iRight < r.iWidth && Black(At(r.iWidth - 1 - iRight, r.iBoxY)))
            ++iRight;
        while (iTop < r.iHeight && Black(At(r.iBoxX, iTop)))
            ++iTop;
        r.iBarX = iRight >= 4 ? r.iWidth - 1 - iRight / 2 : (iTop >= 4 ? r.iBoxX : -1);
        r.iBarY = iRight >= 4 ? r.iBoxY : (iTop >= 4 ? iTop / 2 : -1);
        return true;
    }
    return false;
}

// Waits until the window shows the HOME menu at its size, alike in two
// looks a moment apart (a resized window is drawn again a frame later).
bool WaitToSeeTheHomeMenu(WindowedGame& rx, HomeMenuSeen& r)
{
    HomeMenuSeen xBefore;
    bool bSeen = false;
    return WaitUntil(
        rx, 60,
        [&] {
            const bool bNow = SeeTheHomeMenu(rx, r);
            const bool bSteady = bNow && bSeen && r == xBefore;
            bSeen = bNow;
            xBefore = r;
            return bSteady;
        },
        300);
}

// A window's shape: its size, or the whole screen (0 by 0).
struct WindowShape
{
    int iWidth, iHeight;
};
constexpr WindowShape FULL_SCREEN = {0, 0};

bool Shape(WindowedGame& rx, const WindowShape& xShape)
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    auto Full = [&] {
        return rx.Geometry(iX, iY, iWidth, iHeight) && iWidth == rx.Screen().Width() &&
               iHeight == rx.Screen().Height();
    };
    auto WaitUntil = [&](bool bFull) {
        for (int i = 0; i < 100 && Full() != bFull; ++i)
            Pause(300);
        return Full() == bFull;
    };
    const bool bFull = xShape.iWidth == 0;
    if (Full() != bFull)
    {
        rx.Tap("F11");
        if (!WaitUntil(bFull))
            return false;
    }
    return bFull || rx.Resize(xShape.iWidth, xShape.iHeight);
}

// Opens the HOME menu with HOME (Escape) and waits until the frame shows
// it; the line that says it opened is at ruOpen of the output.
::testing::AssertionResult OpenTheHomeMenu(WindowedGame& rx, HomeMenuSeen& rxSeen, std::size_t& ruOpen)
{
    const std::size_t uFrom = rx.Output().size();
    rx.Tap("Escape");
    if (!rx.WaitFor("Game.HomeMenu: open", 30, uFrom, &ruOpen))
        return ::testing::AssertionFailure() << "HOME did not open the HOME menu\n" << rx.Output().substr(uFrom);
    if (!WaitToSeeTheHomeMenu(rx, rxSeen))
        return ::testing::AssertionFailure() << "no close box in the frame\n" << rx.Output().substr(uFrom);
    return ::testing::AssertionSuccess();
}

// In each shape of the window in turn, on the save data check (a page with
// an entry lit): the HOME menu opened, the spot of its close box found in
// the frame and clicked closes it. Opened again, a click on the bar beside
// the picture leaves it open, and so does a press begun on the bar and let
// go on the box. A click on the bar with the menu closed leaves the page
// and its lit entry as they were. Last a click on the picture chooses that
// entry.
void ExpectTheMouseOnThePicture(bool bWide, std::initializer_list<WindowShape> axShapes)
{
    VirtualScreen& rxScreen = VirtualScreen::Laptop();
    if (!rxScreen.Ready())
        DOSK_SKIP_OR_FAIL("no virtual X server for windowed scenarios: " << rxScreen.Problem());
    if (!rxScreen.HasWindowManager())
        DOSK_SKIP_OR_FAIL("no window manager on the virtual screen (./build.sh test installs evilwm)");
    WindowedGame x(bWide ? "mouse_wide" : "mouse");
    x.On(rxScreen).Arg("+Game.ShowWhatRuns 1");
    if (bWide)
        x.Arg("--aspect").Arg("16:9");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(PassTheStartUp(x)) << x.Output();
    const std::string szLit = Highlighted(x);
    for (const WindowShape& xShape : axShapes)
    {
        SCOPED_TRACE(xShape.iWidth == 0 ? std::string("full screen")
                                        : std::to_string(xShape.iWidth) + "x" + std::to_string(xShape.iHeight));
        ASSERT_TRUE(Shape(x, xShape)) << x.Output();
        HomeMenuSeen xSeen;
        std::size_t uOpen = 0;
        ASSERT_TRUE(OpenTheHomeMenu(x, xSeen, uOpen));
        ASSERT_GE(xSeen.iBarX, 0) << "no bar beside the picture at " << xSeen.iWidth << "x" << xSeen.iHeight;
        x.Click(xSeen.iBoxX, xSeen.iBoxY);
        if (!x.WaitFor("Game.HomeMenu: closed", 30, uOpen))
        {
            ADD_FAILURE() << "a click on the close box at (" << xSeen.iBoxX << ", " << xSeen.iBoxY << ") of a "
                          << xSeen.iWidth << "x" << xSeen.iHeight << " window left the HOME menu open";
            x.Tap("Control_L");
            ASSERT_TRUE(x.WaitFor("Game.HomeMenu: closed", 30, uOpen)) << x.Output().substr(uOpen);
        }

        ASSERT_TRUE(OpenTheHomeMenu(x, xSeen, uOpen));
        x.Click(xSeen.iBarX, xSeen.iBarY);
        x.MouseDown();
        x.MoveMouse(xSeen.iBoxX, xSeen.iBoxY);
        Pause(300);
        x.MouseUp();
        // An answer shows frames have run since.
        Pause(500);
        EXPECT_FALSE(x.Ask("GUIMenu.FocusedPage", 20).empty()) << x.Output();
        const bool bStaysOpen = x.Output().find("Game.HomeMenu: closed", uOpen) == std::string::npos;
        EXPECT_TRUE(bStaysOpen) << "a press on the bar at (" << xSeen.iBarX << ", " << xSeen.iBarY
                                << ") closed the HOME menu";
        if (bStaysOpen)
            x.Tap("Control_L");
        ASSERT_TRUE(x.WaitFor("Game.HomeMenu: closed", 30, uOpen)) << x.Output().substr(uOpen);

        x.Click(xSeen.iBarX, xSeen.iBarY);
        Pause(500);
        EXPECT_EQ(x.Ask("GUIMenu.FocusedPage", 20), "SaveData") << "a click on the bar chose the lit entry";
        EXPECT_EQ(Highlighted(x), szLit);
    }
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight));
    x.Click(iWidth / 2, iHeight / 2);
    EXPECT_TRUE(WaitForPage(x, "NewGame")) << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}
} // namespace

// 4:3 in a wide window, a tall one and on the whole (16:10) screen.
TEST(Window, TheMouseActsOnThePictureAndNotOnItsBarsAtFourToThree)
{
    ExpectTheMouseOnThePicture(false, {{1000, 500}, {500, 600}, FULL_SCREEN});
}

// 16:9 on the whole (16:10) screen and back in a window.
TEST(Window, TheMouseActsOnThePictureAndNotOnItsBarsAtSixteenToNine)
{
    ExpectTheMouseOnThePicture(true, {FULL_SCREEN, {1000, 500}});
}
