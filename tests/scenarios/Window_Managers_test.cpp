// The window under each kind of window manager: evilwm, which puts a window
// on the whole screen when asked; twm, which has no such request; and none
// at all. F11 and Alt+Enter (let go in either order) on the title: the
// picture fills the window the game really has, whatever became of the
// request, and the keys are no A. A mouse button held as the window is
// minimized or loses the focus is let go.
#include "tests/scenarios/Window.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;

void Pause(int iMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(iMilliseconds)); }

bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 160 && p[2] < 120; }

// The title's name in yellow letters where a picture filling the window's
// real size (asked of the server) puts them: in the 640x480 picture they
// lie across (150, 140) to (490, 190), and the picture is as large as the
// window allows in its 4:3 shape, centred.
bool TheTitleFillsTheWindow(WindowedGame& rx, std::string& rszSeen)
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ScreenPicture xScreen;
    if (!rx.Geometry(iX, iY, iWidth, iHeight) || !rx.Screen().Read(xScreen))
        return false;
    int iPictureWidth = iWidth, iPictureHeight = iWidth * 3 / 4;
    if (iPictureHeight > iHeight)
    {
        iPictureHeight = iHeight;
        iPictureWidth = iHeight * 4 / 3;
    }
    const int x0 = iX + (iWidth - iPictureWidth) / 2 + 150 * iPictureWidth / 640;
    const int x1 = iX + (iWidth - iPictureWidth) / 2 + 490 * iPictureWidth / 640;
    const int y0 = iY + (iHeight - iPictureHeight) / 2 + 140 * iPictureHeight / 480;
    const int y1 = iY + (iHeight - iPictureHeight) / 2 + 190 * iPictureHeight / 480;
    std::size_t uAll = 0, uYellow = 0;
    for (int y = std::max(y0, 0); y < y1 && y < xScreen.iHeight; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < xScreen.iWidth; ++x, ++uAll)
            uYellow += Yellow(xScreen.At(x, y)) ? 1 : 0;
    rszSeen = "window " + std::to_string(iWidth) + "x" + std::to_string(iHeight) + ", " +
              std::to_string(uAll ? 100 * uYellow / uAll : 0) + "% of the title's box yellow";
    return uAll > 0 && uYellow * 5 > uAll;
}

enum class Manager
{
    EVILWM,
    TWM,
    NONE,
};

VirtualScreen& ScreenUnder(Manager e)
{
    return e == Manager::EVILWM ? VirtualScreen::Get() : e == Manager::TWM ? VirtualScreen::Iconifying()
                                                                         : VirtualScreen::Unmanaged();
}

struct UnderManager
{
    Manager eManager;
    const char* szName;
};

class FullScreen : public ::testing::TestWithParam<UnderManager>
{
};
} // namespace

// On the title (Space held through the warning screen and the clips): F11,
// Alt+Enter with Return let go first, Alt+Enter with Alt let go first
// (Return held on alone until it repeats), and F11 again. After each the
// title still has the focus (none of them was A) and the picture fills the
// window as the server has it; under evilwm the window is on the whole
// screen after the first and the third, back to 640x480 after the others.
TEST_P(FullScreen, ThePictureFillsTheWindowItReallyHasAndTheKeysAreNoA)
{
    const Manager eManager = GetParam().eManager;
    VirtualScreen& rxScreen = ScreenUnder(eManager);
    if (!rxScreen.Ready())
        DOSK_SKIP_OR_FAIL("no virtual X server for windowed scenarios: " << rxScreen.Problem());
    if ((eManager != Manager::NONE) != rxScreen.HasWindowManager())
        DOSK_SKIP_OR_FAIL("the window manager did not start on the virtual screen (./build.sh test installs it)");
    WindowedGame x("full_screen_" + std::string(GetParam().szName));
    x.On(rxScreen);
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
    x.Press("space");
    const bool bTitle = WaitUntil(x, START_SECONDS, [&] { return x.Ask("GUIMenu.FocusedPage", 20) == "PressStart"; });
    x.Release("space");
    ASSERT_TRUE(bTitle) << x.Output();
    std::string szSeen;
    ASSERT_TRUE(WaitUntil(x, 30, [&] { return TheTitleFillsTheWindow(x, szSeen); })) << szSeen;

    const auto AltEnter = [&x](bool bAltFirst) {
        x.Press("Alt_L");
        x.Press("Return");
        if (bAltFirst)
        {
            // Return held on alone past the server's repeat delay: its
            // repeats come too.
            x.Release("Alt_L");
            Pause(1200);
            x.Release("Return");
        }
        else
        {
            x.Release("Return");
            x.Release("Alt_L");
        }
    };
    struct Step
    {
        const char* szName;
        int iKey; // 0 F11, 1 Alt+Enter, 2 Alt+Enter with Alt let go first
        bool bWholeScreen;
    };
    const Step axSteps[] = {
        {"F11", 0, true},
        {"Alt+Enter", 1, false},
        {"Alt+Enter, Alt let go first", 2, true},
        {"F11 again", 0, false},
    };
    for (const Step& rxStep : axSteps)
    {
        SCOPED_TRACE(rxStep.szName);
        if (rxStep.iKey == 0)
            x.Tap("F11");
        else
            AltEnter(rxStep.iKey == 2);
        Pause(1500);
        int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
        const int iWantedWidth = eManager == Manager::EVILWM && rxStep.bWholeScreen ? VirtualScreen::WIDTH : 640;
        EXPECT_TRUE(WaitUntil(x, 30, [&] { return x.Geometry(iX, iY, iWidth, iHeight) && iWidth == iWantedWidth; }))
            << iWidth << "x" << iHeight;
        EXPECT_TRUE(WaitUntil(x, 30, [&] { return TheTitleFillsTheWindow(x, szSeen); })) << szSeen;
        EXPECT_EQ(x.Ask("GUIMenu.FocusedPage", 20), "PressStart") << "the key was taken for A";
    }
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FullScreen,
                         ::testing::Values(UnderManager{Manager::EVILWM, "UnderEvilwm"},
                                           UnderManager{Manager::TWM, "UnderTwm"},
                                           UnderManager{Manager::NONE, "WithNone"}),
                         [](const ::testing::TestParamInfo<UnderManager>& rxInfo) { return rxInfo.param.szName; });

namespace
{
class MouseHeld : public ::testing::TestWithParam<UnderManager>
{
};
} // namespace

// On the slots of a new game, the right mouse button (B) pressed on the
// picture goes back to the save data check and stays down; then, under
// twm, the window is minimized, the button let go where the window cannot
// hear it and the window brought back; or, under evilwm, another program
// takes the keyboard's focus a moment and gives it back, the button still
// down. Space leads to the slots again, and Ctrl (B) goes back: B held
// would leave the press of Ctrl none.
TEST_P(MouseHeld, AButtonHeldAsTheWindowGoesIsLetGo)
{
    const bool bMinimized = GetParam().eManager == Manager::TWM;
    VirtualScreen& rxScreen = ScreenUnder(GetParam().eManager);
    if (!rxScreen.Ready())
        DOSK_SKIP_OR_FAIL("no virtual X server for windowed scenarios: " << rxScreen.Problem());
    if (!rxScreen.HasWindowManager())
        DOSK_SKIP_OR_FAIL("the window manager did not start on the virtual screen (./build.sh test installs it)");
    WindowedGame x("mouse_held");
    x.On(rxScreen);
    ASSERT_TRUE(x.Start()) << x.Output();
    const auto Page = [&x](const std::string& szPage) {
        return WaitUntil(x, START_SECONDS, [&] { return x.Ask("GUIMenu.FocusedPage", 20) == szPage; });
    };
    x.Press("space");
    const bool bTitle = Page("PressStart");
    x.Release("space");
    ASSERT_TRUE(bTitle) << x.Output();
    Pause(300);
    x.Tap("space");
    ASSERT_TRUE(Page("SaveData")) << x.Output();
    Pause(300);
    x.Tap("Down");
    Pause(300);
    x.Tap("space");
    ASSERT_TRUE(Page("NewGame")) << x.Output();

    x.MoveMouse(320, 240);
    x.MouseDown(3);
    ASSERT_TRUE(Page("SaveData")) << "the right button is B\n" << x.Output();
    if (bMinimized)
    {
        const bool bAway = x.Minimize();
        x.MouseUp(3);
        ASSERT_TRUE(bAway && x.Restore()) << x.Output();
    }
    else
    {
        // Long enough for the loss of the focus to count (SDL waits a
        // moment for it to come back).
        ASSERT_TRUE(x.TakeTheFocus()) << x.Output();
        Pause(1000);
        ASSERT_TRUE(x.Focus()) << x.Output();
    }
    Pause(500);
    x.Tap("space");
    ASSERT_TRUE(Page("NewGame")) << x.Output();
    Pause(300);
    x.Tap("Control_L");
    EXPECT_TRUE(Page("SaveData")) << "B was still held\n" << x.Output();
    if (!bMinimized)
        x.MouseUp(3);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MouseHeld,
                         ::testing::Values(UnderManager{Manager::TWM, "AsTheWindowIsMinimized"},
                                           UnderManager{Manager::EVILWM, "AsTheWindowLosesTheFocus"}),
                         [](const ::testing::TestParamInfo<UnderManager>& rxInfo) { return rxInfo.param.szName; });

// Another program makes the window far larger than the screen (16000 x
// 16000, with no window manager to refuse it): nothing is drawn larger
// than the screen; the window is asked back to the screen's size, the
// picture fills it and the game goes on at its pace.
TEST(WindowManagers, AWindowMadeLargerThanTheScreenIsAskedBackToItsSize)
{
    VirtualScreen& rxScreen = VirtualScreen::Unmanaged();
    if (!rxScreen.Ready())
        DOSK_SKIP_OR_FAIL("no virtual X server for windowed scenarios: " << rxScreen.Problem());
    WindowedGame x("larger_than_the_screen");
    x.On(rxScreen);
    ASSERT_TRUE(x.Launch()) << x.Output();
    ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
    ASSERT_TRUE(ResizeWindowOnDisplay(rxScreen.Display(), x.Window(), 16000, 16000));
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    EXPECT_TRUE(WaitUntil(x, 60, [&] {
        return x.Geometry(iX, iY, iWidth, iHeight) && iWidth <= rxScreen.Width() && iHeight <= rxScreen.Height();
    })) << "the window is " << iWidth << "x" << iHeight << "\n" << x.Output();
    std::string szSeen;
    EXPECT_TRUE(WaitUntil(x, 60, [&] { return TheTitleFillsTheWindow(x, szSeen); })) << szSeen;
    EXPECT_FALSE(x.Ask("Vela.ShowFPS", 30).empty()) << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, START_SECONDS, dSeconds), 0) << x.Output();
}
