// The game in a real window, played at the keyboard: real key events from
// the X server, quick taps as a typist makes them, the console key, a level
// named on the command line, full screen, and the end by a signal.
#include "tests/scenarios/Window.h"

#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;

// The game's main loop answers lines on its standard input from its first
// frame on.
bool WaitForTheMainLoop(WindowedGame& rx) { return !rx.Ask("Wii.ShowFPS", START_SECONDS).empty(); }

// True once the level's first player is in play: the stats it prints (asked
// for on the command line) show the game's frames running.
bool WaitForThePlayer(WindowedGame& rx) { return rx.WaitFor("Player 2000 health", START_SECONDS); }
} // namespace

// A tap of the console key opens the console and leaves it open; a line
// typed into it runs; the next tap closes it.
TEST(Window, TheConsoleKeyOpensOnATapAndClosesOnTheNext)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("console");
    x.Arg("+Menu.LoadNamedEpisode 01_FAR");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(WaitForTheMainLoop(x)) << x.Output();

    x.Tap("grave");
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
    EXPECT_FALSE(x.Ask("Wii.ShowFPS", 30).empty()) << x.Output();
    EXPECT_EQ(x.Output().find("> Help", uClosed), std::string::npos) << "typed with the console closed\n" << x.Output();

    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// A level named on the command line, in a window, shows once the warning
// screen is passed: its memory stays flat, the graphics layer's command
// stream never overflows, the keyboard counts as a remote with its nunchuk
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
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight));
    auto SkyShows = [&] {
        ScreenPicture xScreen;
        if (!VirtualScreen::Get().Read(xScreen))
            return false;
        std::size_t uBlue = 0;
        for (int y = iY + 8; y < iY + iHeight / 5; ++y)
            for (int i = iX + 8; i < iX + iWidth - 8; ++i)
                uBlue += xScreen.At(i, y)[2] > xScreen.At(i, y)[0] + 24 ? 1 : 0;
        return uBlue * 2 > std::size_t(iWidth - 16) * std::size_t(iHeight / 5 - 8);
    };
    x.Press("space");
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(START_SECONDS);
    while (!SkyShows() && std::chrono::steady_clock::now() < xEnd && x.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    x.Release("space");
    ASSERT_TRUE(SkyShows()) << "the level never showed\n" << x.Output();

    // The keyboard is a remote with its nunchuk: the game asks for none.
    EXPECT_EQ(x.Ask("Menu.Wii.ConnectNunchuk1", 30), "false") << x.Output();

    // Memory over a stretch of play: flat, and within bounds.
    std::size_t uFirst = x.ResidentBytes(), uMost = uFirst;
    for (int i = 0; i < 40 && x.Running(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        uMost = std::max(uMost, x.ResidentBytes());
    }
    EXPECT_LT(uMost, std::size_t(300) << 20) << x.Output();
    EXPECT_LT(uMost - uFirst, std::size_t(32) << 20) << "grew from " << uFirst << " bytes\n" << x.Output();

    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
    EXPECT_LT(dSeconds, 1.0) << x.Output();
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
    EXPECT_EQ(x.Stop(SIGINT, 30, dSeconds), 0) << x.Output();
    EXPECT_LT(dSeconds, 1.0) << x.Output();
}
