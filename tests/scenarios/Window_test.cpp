// The game in a real window, played at the keyboard: real key events from
// the X server, quick taps as a typist makes them, the console key, a level
// named on the command line, full screen, the end by a signal, and the
// warning screen's strap picture; and what becomes of them without a screen.
#include "tests/scenarios/Window.h"

#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;
// A stop the game answers begins its end within the stop's grace (2 s) or
// the watchdog ends the run with status 4, and nothing but the game's own
// main thread can put that off: status 0 is the proof of the 2 s, on a busy
// machine as on an idle one. The time to the program's end adds the
// shutdown and, sanitised, the checker's own teardown (its shadow of the
// memory), which a busy two-core machine makes slow: the bound shows only
// that the end does not drag, as it did when a stop waited for the frame's
// work (8 to 15 s).
// ThreadSanitizer's build (./build.sh tsan) runs the window scenarios too:
// its checks make the program several times slower still.
#if defined(__SANITIZE_THREAD__)
constexpr double STOP_SECONDS = 15.0;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double STOP_SECONDS = 6.0;
#else
constexpr double STOP_SECONDS = 3.0;
#endif

// A stop signal that the game answered itself: status 0 (a stop the
// watchdog had to force has a status of its own) and no line of the
// watchdog's.
::testing::AssertionResult StopsInOrder(WindowedGame& rx, int iSignal, double& rdSeconds)
{
    const int iStatus = rx.Stop(iSignal, 30, rdSeconds);
    const std::string szOutput = rx.Output();
    if (iStatus != 0 || szOutput.find("Stopped before the game had shut down") != std::string::npos)
        return ::testing::AssertionFailure() << "status " << iStatus << "\n" << szOutput;
    return ::testing::AssertionSuccess();
}

// The game's main loop answers lines on its standard input from its first
// frame on.
bool WaitForTheMainLoop(WindowedGame& rx) { return !rx.Ask("Vela.ShowFPS", START_SECONDS).empty(); }

// True once the level's first player is in play: the stats it prints (asked
// for on the command line) show the game's frames running.
bool WaitForThePlayer(WindowedGame& rx) { return rx.WaitFor("Player 2000 health", START_SECONDS); }

// Holds A (Space) until the warning screen lets the level's picture through:
// its sky (the warning screen has no blue) across the window's top fifth.
bool SkipToTheLevel(WindowedGame& rx)
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    if (!rx.Geometry(iX, iY, iWidth, iHeight))
        return false;
    auto SkyShows = [&] {
        ScreenPicture xScreen;
        if (!rx.Screen().Read(xScreen))
            return false;
        std::size_t uBlue = 0;
        for (int y = iY + 8; y < iY + iHeight / 5; ++y)
            for (int i = iX + 8; i < iX + iWidth - 8; ++i)
                uBlue += xScreen.At(i, y)[2] > xScreen.At(i, y)[0] + 24 ? 1 : 0;
        return uBlue * 2 > std::size_t(iWidth - 16) * std::size_t(iHeight / 5 - 8);
    };
    rx.Press("space");
    const bool bShown = WaitUntil(rx, START_SECONDS, SkyShows, 250);
    rx.Release("space");
    return bShown;
}
} // namespace

// A press of the console key opens the console and leaves it open; a line
// typed into it runs; the next press (a quick tap) closes it.
TEST(Window, TheConsoleKeyOpensOnATapAndClosesOnTheNext)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("console");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForTheMainLoop(x)) << x.Output();

    // A press as a hand makes it: down for a few frames, then up.
    x.Press("grave");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x.Release("grave");
    // Still open a moment later, when the line is typed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.Type("Player.ShowStats 1");
    x.Tap("Return");
    EXPECT_TRUE(x.WaitFor("> Player.ShowStats 1", 30)) << x.Output();
    EXPECT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS)) << "the typed line ran\n" << x.Output();

    x.Tap("grave");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t uClosed = x.Output().size();
    x.Type("Help");
    x.Tap("Return");
    // A line sent to standard input afterwards marks how far the game got.
    EXPECT_FALSE(x.Ask("Vela.ShowFPS", 30).empty()) << x.Output();
    EXPECT_EQ(x.Output().find("> Help", uClosed), std::string::npos) << "typed with the console closed\n" << x.Output();

    double dSeconds = 0.0;
    EXPECT_TRUE(StopsInOrder(x, SIGTERM, dSeconds));
}

// The level's resident size; the address sanitizer's shadow memory and
// its quarantine of freed blocks add their own share, the thread
// sanitizer's shadow and history about twice the level's.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t MOST_RESIDENT_BYTES = std::size_t(1024) << 20;
#elif defined(__SANITIZE_ADDRESS__)
constexpr std::size_t MOST_RESIDENT_BYTES = std::size_t(360) << 20;
#else
constexpr std::size_t MOST_RESIDENT_BYTES = std::size_t(300) << 20;
#endif

// A level named on the command line, in a window, shows once the warning
// screen is passed: its memory stays flat, the graphics layer's command
// stream never overflows, the keyboard counts as a remote with its pod
// and a stop signal ends the run at once.
TEST(Window, ACommandLineLevelPlaysAfterTheWarningScreenAndEndsOnASignal)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("level");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForThePlayer(x)) << x.Output();

    // A (Space) held skips the warning screen once it allows it; the level's
    // picture (its sky: the warning screen has no blue) then fills the window.
    ASSERT_TRUE(SkipToTheLevel(x)) << "the level never showed\n" << x.Output();

    // The keyboard is a remote with its pod: the game asks for none.
    EXPECT_EQ(x.Ask("Menu.Vela.ConnectPod1", 30), "false") << x.Output();

    // Memory over a stretch of play: flat, and within bounds.
    std::size_t uFirst = x.ResidentBytes(), uMost = uFirst;
    for (int i = 0; i < 40 && x.Running(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        uMost = std::max(uMost, x.ResidentBytes());
    }
    EXPECT_LT(uMost, MOST_RESIDENT_BYTES) << x.Output();
    EXPECT_LT(uMost - uFirst, std::size_t(32) << 20) << "grew from " << uFirst << " bytes\n" << x.Output();

    double dSeconds = 0.0;
    EXPECT_TRUE(StopsInOrder(x, SIGTERM, dSeconds));
    EXPECT_LT(dSeconds, STOP_SECONDS) << x.Output();
    const std::string szOutput = x.Output();
    EXPECT_EQ(szOutput.find("GX: "), std::string::npos) << szOutput;
    // Without a sound card only the one plain line says so.
    EXPECT_EQ(szOutput.find("ALSA lib"), std::string::npos) << szOutput;
}

// A signal during the warning screen, while the level loads behind it,
// ends the run at once.
TEST(Window, ASignalEndsTheRunDuringTheWarningScreen)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("stop");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForTheMainLoop(x)) << x.Output();
    double dSeconds = 0.0;
    EXPECT_TRUE(StopsInOrder(x, SIGINT, dSeconds));
    EXPECT_LT(dSeconds, STOP_SECONDS) << x.Output();
}

namespace
{
// The pixels of a rectangle of a window whose top left is at (iX, iY) on the
// screen (x0, y0 to x1, y1, window pixels) that pass the test; all that
// were looked at go to ruAll.
template <class Test>
std::size_t Count(const ScreenPicture& xScreen, int iX, int iY, int x0, int y0, int x1, int y1, Test&& fnTest,
                  std::size_t& ruAll)
{
    std::size_t uPass = 0;
    ruAll = 0;
    for (int y = iY + y0; y < iY + y1 && y < xScreen.iHeight; ++y)
        for (int x = iX + x0; x < iX + x1 && x < xScreen.iWidth; ++x, ++ruAll)
            uPass += fnTest(xScreen.At(x, y)) ? 1 : 0;
    return uPass;
}

// The share of a rectangle of the window as it is now whose pixels pass the test.
template <class Test> double Share(WindowedGame& rx, int x0, int y0, int x1, int y1, Test&& fnTest)
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ScreenPicture xScreen;
    if (!rx.Geometry(iX, iY, iWidth, iHeight) || !rx.Screen().Read(xScreen))
        return 0.0;
    std::size_t uAll = 0;
    const std::size_t uPass = Count(xScreen, iX, iY, x0, y0, x1, y1, fnTest, uAll);
    return uAll == 0 ? 0.0 : double(uPass) / double(uAll);
}

bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 160 && p[2] < 120; }
bool Dark(const uint8_t* p) { return p[0] < 70 && p[1] < 80 && p[2] < 130; }

// Waits until the picture passes the check.
template <class Check> bool WaitForPicture(WindowedGame& rx, Check&& fnCheck, int iSeconds = START_SECONDS)
{
    return WaitUntil(rx, iSeconds, fnCheck);
}
} // namespace

// The front end walked at the keyboard alone, each key a quick tap (pressed
// and released within one frame): Space on the title, Space on the save
// data check's New game, Down to the second slot, Ctrl back.
TEST(Window, TheMenusAreWalkedByQuickTaps)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("menus");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForTheMainLoop(x)) << x.Output();
    // The title's name in yellow letters, once the warning screen and the
    // clips are skipped with Space held.
    auto Title = [&] { return Share(x, 150, 140, 490, 190, Yellow) > 0.2; };
    x.Press("space");
    const bool bTitle = WaitForPicture(x, Title);
    x.Release("space");
    ASSERT_TRUE(bTitle) << x.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Title()) << "the title stays until a key is tapped";

    // The save data check: its dark box under the title.
    x.Tap("space");
    ASSERT_TRUE(WaitForPicture(x, [&] { return Share(x, 170, 220, 470, 330, Dark) > 0.8; }, 30)) << x.Output();
    // Its New game chosen: the slots, the first lit.
    auto SlotLit = [&](int iSlot) { return Share(x, 200, 140 + 54 * iSlot, 440, 166 + 54 * iSlot, Yellow) > 0.4; };
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.Tap("space");
    ASSERT_TRUE(WaitForPicture(x, [&] { return SlotLit(0); }, 30)) << x.Output();
    x.Tap("Down");
    ASSERT_TRUE(WaitForPicture(x, [&] { return SlotLit(1) && !SlotLit(0); }, 30)) << x.Output();
    // Back: the slots go.
    x.Tap("Control_L");
    EXPECT_TRUE(WaitForPicture(x, [&] { return !SlotLit(1) && !SlotLit(0); }, 30)) << x.Output();
}

namespace
{
// Waits (a minute at most) until the hero stands: his moves (the lines
// Player.ShowStats logs of him) have stopped for two seconds.
bool WaitUntilTheHeroStands(WindowedGame& rx)
{
    auto HeroLines = [&] {
        const std::string szOutput = rx.Output();
        std::size_t n = 0;
        for (std::size_t u = szOutput.find("Player 2000 "); u != std::string::npos;
             u = szOutput.find("Player 2000 ", u + 1))
            ++n;
        return n;
    };
    std::size_t uLines = HeroLines();
    int iQuiet = 0;
    for (int i = 0; i < 120 && iQuiet < 4 && rx.Running(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::size_t uNow = HeroLines();
        iQuiet = uNow == uLines ? iQuiet + 1 : 0;
        uLines = uNow;
    }
    return iQuiet >= 4;
}

// W tapped a few times: half a unit walked prints where he has got to.
bool QuickTapsWalkTheHero(WindowedGame& rx)
{
    const std::size_t uFrom = rx.Output().size();
    for (int i = 0; i < 6; ++i)
    {
        rx.Tap("w");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return rx.WaitFor("Player 2000 at", 10, uFrom);
}
} // namespace

// A movement key tapped quicker than a frame still counts for a frame: W
// tapped (pressed and released at once) a few times walks the standing hero.
TEST(Window, AQuickTapOfAMovementKeyMovesTheHero)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("stick_tap");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForThePlayer(x)) << x.Output();
    ASSERT_TRUE(SkipToTheLevel(x)) << "the level never showed\n" << x.Output();
    ASSERT_TRUE(WaitUntilTheHeroStands(x)) << x.Output();
    const std::size_t uFrom = x.Output().size();
    EXPECT_TRUE(QuickTapsWalkTheHero(x)) << x.Output().substr(uFrom);
}

// Under a window manager that iconifies (twm: a minimized window is
// unmapped and the focus left on the root window, from where the keys go to
// the window under the pointer), W held, the window minimized and W let go
// where the window cannot hear it: the hero stops while the window is away,
// and W works again once it is back.
TEST(Window, AKeyLetGoWhileTheWindowIsMinimizedStopsTheHero)
{
    WINDOWED_SCENARIO_NEEDS_AN_ICONIFYING_SCREEN();
    WindowedGame x("minimized");
    x.On(VirtualScreen::Iconifying()).Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForThePlayer(x)) << x.Output();
    ASSERT_TRUE(SkipToTheLevel(x)) << "the level never showed\n" << x.Output();
    // Minimized and back once: the focus is now the root window's, and W
    // reaches the window through it.
    ASSERT_TRUE(x.Minimize()) << x.Output();
    ASSERT_TRUE(x.Restore()) << x.Output();
    ASSERT_TRUE(WaitUntilTheHeroStands(x)) << x.Output();
    std::size_t uFrom = x.Output().size();
    ASSERT_TRUE(QuickTapsWalkTheHero(x)) << "the keys do not reach the window\n" << x.Output().substr(uFrom);
    ASSERT_TRUE(WaitUntilTheHeroStands(x)) << x.Output();

    uFrom = x.Output().size();
    x.Press("w");
    const bool bRuns = x.WaitFor("Player 2000 at", 30, uFrom);
    const bool bMinimized = x.Minimize();
    x.Release("w");
    ASSERT_TRUE(bRuns) << "W held did not move the hero\n" << x.Output().substr(uFrom);
    ASSERT_TRUE(bMinimized) << x.Output();
    // A moment for the game to hear of it; then he stands while the window
    // stays minimized.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uFrom = x.Output().size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(x.Output().find("Player 2000 at", uFrom), std::string::npos)
        << "the hero ran on with the window minimized\n" << x.Output().substr(uFrom);

    ASSERT_TRUE(x.Restore()) << x.Output();
    EXPECT_TRUE(WaitUntilTheHeroStands(x)) << x.Output();
    uFrom = x.Output().size();
    EXPECT_TRUE(QuickTapsWalkTheHero(x)) << "the keys are dead after the window came back\n" << x.Output().substr(uFrom);
}

// Set to 16:9, the window stands for a wide TV: it opens at 16:9 and the
// level's picture, drawn squeezed across, reaches both of its sides.
TEST(Window, AWideScreenSettingShowsTheFrameAtSixteenToNine)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("wide");
    x.Arg("--aspect").Arg("16:9").Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForThePlayer(x)) << x.Output();
    ASSERT_TRUE(SkipToTheLevel(x)) << "the level never showed\n" << x.Output();
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight));
    EXPECT_EQ(iWidth, 854);
    EXPECT_EQ(iHeight, 480);
    auto Drawn = [](const uint8_t* p) { return p[0] >= 8 || p[1] >= 8 || p[2] >= 8; };
    EXPECT_TRUE(WaitForPicture(
        x, [&] { return Share(x, 0, 0, 40, 480, Drawn) > 0.5 && Share(x, 814, 0, 854, 480, Drawn) > 0.5; }, 30))
        << x.Output();
}

// F11 puts the window on the whole screen and back, on its key going down;
// the picture keeps its 4:3 shape between black bars.
TEST(Window, FullScreenTogglesOnTheKeyAndKeepsFourToThree)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    if (!VirtualScreen::Get().HasWindowManager())
        DOSK_SKIP_OR_FAIL("no window manager on the virtual screen (./build.sh test installs evilwm)");
    WindowedGame x("full_screen");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForTheMainLoop(x)) << x.Output();
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight));
    EXPECT_EQ(iWidth, 640);
    EXPECT_EQ(iHeight, 480);

    auto FullScreen = [&] { return x.Geometry(iX, iY, iWidth, iHeight) && iWidth == VirtualScreen::WIDTH; };
    x.Tap("F11");
    ASSERT_TRUE(WaitForPicture(x, FullScreen, 30)) << iWidth << "x" << iHeight;
    ASSERT_EQ(iHeight, VirtualScreen::HEIGHT);
    // 4:3 in 1280x720: 960 columns in the middle, 160 black on either side.
    auto Bars = [&] {
        auto Black = [](const uint8_t* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; };
        return Share(x, 0, 0, 156, 720, Black) > 0.999 && Share(x, 1124, 0, 1280, 720, Black) > 0.999 &&
               Share(x, 164, 0, 1116, 720, Black) < 0.9;
    };
    EXPECT_TRUE(WaitForPicture(x, Bars, 30)) << x.Output();
    // A held key does not switch it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(FullScreen());

    x.Tap("F11");
    EXPECT_TRUE(WaitForPicture(x, [&] { return x.Geometry(iX, iY, iWidth, iHeight) && iWidth == 640; }, 30))
        << iWidth << "x" << iHeight;
    EXPECT_EQ(iHeight, 480);
}

// Closing the window (the window manager's delete, Ctrl+Alt+Escape under
// evilwm) in play ends the program as Quit does: the game shuts down, the
// status 0.
TEST(Window, ClosingTheWindowQuits)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    if (!VirtualScreen::Get().HasWindowManager())
        DOSK_SKIP_OR_FAIL("no window manager on the virtual screen (./build.sh test installs evilwm)");
    WindowedGame x("close");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForThePlayer(x)) << x.Output();
    ASSERT_TRUE(SkipToTheLevel(x)) << "the level never showed\n" << x.Output();
    const auto xAsked = std::chrono::steady_clock::now();
    x.Tap("ctrl+alt+Escape");
    EXPECT_EQ(x.Wait(30), 0) << x.Output();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - xAsked).count();
    EXPECT_LT(dSeconds, STOP_SECONDS + 1.0) << x.Output();
    const std::string szOutput = x.Output();
    EXPECT_NE(szOutput.find("The window was closed: quitting"), std::string::npos) << szOutput;
    EXPECT_EQ(szOutput.find("Stopped before the game had shut down"), std::string::npos) << szOutput;
}

// The warning screen's second page, as the window shows it while no key is
// pressed: the remote on its strap, whose cord's loop hangs clear of the
// line "Press any button to go on." at the page's foot.
TEST(Window, TheStrapPicturesCordHangsClearOfItsLastLine)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("strap");
    ASSERT_TRUE(x.Start()) << x.Output();
    auto White = [](const uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
    auto Cord = [](const uint8_t* p) { return p[2] > 180 && p[0] < 130 && p[2] - p[0] > 80; };
    auto Grey = [](const uint8_t* p) {
        return p[0] > 90 && std::abs(p[0] - p[1]) < 20 && p[2] >= p[0] && p[2] - p[0] < 50;
    };
    // One picture of the page at full brightness (not fading): the remote
    // white, its cord under it.
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ScreenPicture xScreen;
    std::size_t uAll = 0;
    auto Shown = [&] {
        return x.Geometry(iX, iY, iWidth, iHeight) && VirtualScreen::Get().Read(xScreen) &&
               Count(xScreen, iX, iY, 300, 260, 340, 310, White, uAll) > uAll * 9 / 10 &&
               Count(xScreen, iX, iY, 290, 318, 350, 372, Cord, uAll) > 100;
    };
    ASSERT_TRUE(WaitForPicture(x, Shown)) << x.Output();
    // In it, the line's letters in their band, and no cord there.
    EXPECT_GT(Count(xScreen, iX, iY, 200, 384, 440, 406, Grey, uAll), 100u);
    EXPECT_EQ(Count(xScreen, iX, iY, 200, 380, 440, 410, Cord, uAll), 0u);
}

namespace
{
// A close request ends a run within this. A close as the window appears
// waits for the rest of the start-up and the shutdown, about half a second
// here and four times that on a machine running every test at once.
#if defined(__SANITIZE_THREAD__)
constexpr double CLOSE_SECONDS = 20.0;
#else
constexpr double CLOSE_SECONDS = 5.0;
#endif

// Asks the window to close and waits for the end: the exit status (-1 when
// the request could not be sent or the program did not end), and in
// rdSeconds how long it took from the request.
int CloseAndWait(WindowedGame& rx, double& rdSeconds)
{
    const auto xAsked = std::chrono::steady_clock::now();
    if (!rx.RequestClose())
        return -1;
    const int iStatus = rx.Wait(30);
    rdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - xAsked).count();
    return iStatus;
}

const char* const CLOSED = "The window was closed: quitting";
const char* const STOPPED_EARLY = "Stopped before the game had shut down";
} // namespace

// A run that plays an input script still ends when its window is closed:
// the script stands for the remotes, not for the window.
TEST(Window, ClosingTheWindowEndsARunThatPlaysAnInputScript)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    ScratchFolder xFolder;
    const std::string szScript = xFolder.File("walk.txt");
    // The warning screen skipped, then the stick held forward.
    std::ofstream(szScript) << "doskpad 1\n0 0 connect pod\n380 0 press A\n384 0 release A\n420 0 stick 0 1\n";
    WindowedGame x("close_scripted");
    x.Arg("--input").Arg(szScript).Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    // In play: the hero walks off the start as the script has him.
    std::size_t uStart = 0;
    ASSERT_TRUE(x.WaitFor("Player 2000 at (", START_SECONDS, 0, &uStart)) << x.Output();
    ASSERT_TRUE(x.WaitFor("Player 2000 at (", START_SECONDS, uStart + 1)) << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(CloseAndWait(x, dSeconds), 0) << x.Output();
    EXPECT_LT(dSeconds, CLOSE_SECONDS) << x.Output();
    // In play the game shuts down as by Quit.
    EXPECT_TRUE(x.WaitFor(CLOSED, 1)) << x.Output();
    EXPECT_EQ(x.Output().find(STOPPED_EARLY), std::string::npos) << x.Output();
}

// Closing the window ends the run whenever the request comes: as the window
// appears (before it is shown), during the start-up, the warning screen,
// the level's loading behind it (a level named on the command line) and the
// logo clips. Each ends as Quit does, never by the stop's watchdog. Twenty
// runs in a row, each pair closed a little later.
TEST(Window, ClosingTheWindowEndsTheRunWheneverItComes)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const int aiDelaysMs[] = {0, 300, 700, 1200, 2000, 3000, 4500, 6000, 8000, 10000};
    for (int iRun = 0; iRun < 20; ++iRun)
    {
        const bool bLevel = iRun % 2 == 1;
        const int iDelayMs = aiDelaysMs[iRun / 2];
        SCOPED_TRACE("run " + std::to_string(iRun + 1) + (bLevel ? " with a level" : "") + ", closed " +
                     std::to_string(iDelayMs) + " ms after its window appeared");
        WindowedGame x("close_" + std::to_string(iRun));
        if (bLevel)
            x.Arg("+Menu.LoadNamedEpisode 01_FAR");
        ASSERT_TRUE(x.Launch()) << x.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(iDelayMs));
        double dSeconds = 0.0;
        EXPECT_EQ(CloseAndWait(x, dSeconds), 0) << x.Output();
        EXPECT_LT(dSeconds, CLOSE_SECONDS) << x.Output();
        EXPECT_TRUE(x.WaitFor(CLOSED, 1)) << x.Output();
    }
}

// 2 opens the pause menu and 2 again closes it, whether it is tapped (down
// and up at once), held briefly or held for half a second: a held press
// neither closes the menu it opened nor opens it again. The pause and its
// end are read from the verbose lines; the level's clock, asked through the
// standard input (no console opens), stands still while the menu is up.
TEST(Window, TwoClosesThePauseMenuItOpenedHoweverLongItIsHeld)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const char* const PAUSED = "Paused by player 1";
    const char* const RESUMED = "Pause over";
    WindowedGame x("pause");
    x.Arg("--verbose").Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForThePlayer(x)) << x.Output();
    ASSERT_TRUE(SkipToTheLevel(x)) << "the level never showed\n" << x.Output();
    auto PressTwo = [&](int iHoldMs) {
        if (iHoldMs == 0)
        {
            x.Tap("2");
            return;
        }
        x.Press("2");
        std::this_thread::sleep_for(std::chrono::milliseconds(iHoldMs));
        x.Release("2");
    };
    auto Clock = [&] { return x.Ask("Game.LevelTimer", 30); };
    for (const int iHoldMs : {0, 30, 500})
    {
        SCOPED_TRACE("2 held for " + std::to_string(iHoldMs) + " ms");
        std::size_t uFrom = x.Output().size();
        PressTwo(iHoldMs);
        ASSERT_TRUE(x.WaitFor(PAUSED, 30, uFrom)) << x.Output().substr(uFrom);
        // Once the menu is up (its opening takes a few frames).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string szPaused = Clock();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(Clock(), szPaused) << "the game went on under the pause menu";

        uFrom = x.Output().size();
        PressTwo(iHoldMs);
        ASSERT_TRUE(x.WaitFor(RESUMED, 30, uFrom)) << "2 did not close the pause menu\n" << x.Output().substr(uFrom);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(x.Output().find(PAUSED, uFrom), std::string::npos) << "opened again\n" << x.Output().substr(uFrom);
        const std::string szPlaying = Clock();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_NE(Clock(), szPlaying) << "the game stands still";
    }
}

// Where the virtual screen cannot start (here: no Xvfb on the path) the
// window scenarios skip, saying why; with DOSK_NO_SKIPS=1, as ./build.sh test
// runs them, they fail instead.
TEST(Window, WithoutAScreenTheyAreSkippedOrUnderDoskNoSkipsFailed)
{
    ExpectSkippedOrFailed("Window.TheStrapPicturesCordHangsClearOfItsLastLine", "PATH=/nonexistent",
                          "no virtual X server for windowed scenarios: Xvfb is not installed");
}
