// The display lost as a windowed run starts, at any moment from its first
// connection on (the display's check, the window made, its GL context, the
// first frames): the run ends as it does for a display lost later, with
// status 0, one line and nothing written. And an X error on another
// program's window, which is no loss of the game's.
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/Window.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;

// What a run's end shows that is no end in order: the X library's own
// ending, the stop's watchdog, a sanitizer, a second line of the loss.
const char* const NOT_IN_ORDER[] = {"fatal error", "X connection", "XIO",           "X Error",
                                    "Xlib",        "Stopped before", "Sanitizer",    "runtime error:",
                                    "GX: ",        "Graphics: ",    "cannot be opened"};

// The run ended with status 0 and, of what it said, the one line expected
// once and nothing of an end out of order.
::testing::AssertionResult EndedInOneLine(WindowedGame& rx, const std::string& szLine)
{
    const int iStatus = rx.Wait(START_SECONDS);
    const std::string szOutput = rx.Output();
    const std::size_t uAt = szOutput.find(szLine);
    if (iStatus != 0 || uAt == std::string::npos || szOutput.find(szLine, uAt + 1) != std::string::npos)
        return ::testing::AssertionFailure() << "status " << iStatus << ", not once \"" << szLine << "\"\n" << szOutput;
    for (const char* sz : NOT_IN_ORDER)
        if (szOutput.find(sz) != std::string::npos)
            return ::testing::AssertionFailure() << "\"" << sz << "\"\n" << szOutput;
    return ::testing::AssertionSuccess();
}

std::string Lost(const std::string& szDisplay) { return "The display " + szDisplay + " was lost: quitting\n"; }
const char* const NO_DISPLAY = "dosk: no display to open a window on: running headless\n";

// The moments, by the request of the game's that its server never sees:
// what each was in a start on Xvfb with SDL 2.26 and Mesa 22.3 (another
// library's version sends other requests there, all within the start).
struct Moment
{
    std::size_t uRequest;
    const char* szWhat;
};
const Moment MOMENTS[] = {
    {1, "the display's check connecting"},
    {4, "SDL asking for the server's extensions"},
    {8, "SDL's second connection"},
    {40, "SDL naming its atoms"},
    {70, "SDL reading the keyboard and the screens"},
    {100, "the GL library asking for the server's GLX"},
    {118, "the GL library's trial context"},
    {126, "the window made"},
    {150, "the window's properties set"},
    {166, "the window shown"},
    {176, "the GL context made"},
    {190, "the GL context made current"},
    {204, "the first frame put on the window"},
    {400, "the frames that follow"},
};
} // namespace

// The server ends as one of the game's requests comes, for each of the
// moments above: status 0, the loss said once ("no display" where the
// first connection was never answered: then there was none), and the save
// folder as it was.
TEST(WindowStart, TheDisplayEndingAtAnyMomentOfTheStartEndsTheRunInOneLine)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("display_ending_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    for (const Moment& rxMoment : MOMENTS)
    {
        SCOPED_TRACE(std::string("the server ended at request ") + std::to_string(rxMoment.uRequest) + ", " +
                     rxMoment.szWhat);
        EndingDisplay xDisplay(VirtualScreen::Get(), rxMoment.uRequest);
        ASSERT_TRUE(xDisplay.Ready()) << "no display number free for the relay";
        const std::string szNand = xSaved.Fresh();
        const std::map<std::string, FrontEnd::SavedFile> xBefore = FrontEnd::SavedFiles(szNand);
        WindowedGame x("display_ending");
        x.Through(xDisplay.Display()).Nand(szNand).Arg("--frames").Arg("3000");
        ASSERT_TRUE(x.Begin());
        EXPECT_TRUE(EndedInOneLine(x, rxMoment.uRequest == 1 ? NO_DISPLAY : Lost(xDisplay.Display())));
        EXPECT_TRUE(xDisplay.Ended()) << "the run ended before request " << rxMoment.uRequest << " ("
                                      << xDisplay.Requests() << " came)";
        EXPECT_EQ(FrontEnd::ChangedFiles(xBefore, FrontEnd::SavedFiles(szNand)), "");
    }
}

// A server of its own ended by its process as the program starts (it may
// be gone before the display is checked: then there was none), as soon as
// the window exists, and once the game's main loop runs.
TEST(WindowStart, ItsServerEndedAtSeveralMomentsEndsTheRunInOneLine)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    enum class When
    {
        STARTING,
        WINDOW_MADE,
        PLAYING,
    };
    for (const When eWhen : {When::STARTING, When::WINDOW_MADE, When::PLAYING})
    {
        SCOPED_TRACE(eWhen == When::STARTING ? "as it starts" : eWhen == When::WINDOW_MADE ? "its window made" : "playing");
        std::unique_ptr<VirtualScreen> pxScreen = VirtualScreen::OfItsOwn();
        ASSERT_TRUE(pxScreen->Ready()) << pxScreen->Problem();
        const std::string szDisplay = pxScreen->Display();
        WindowedGame x("server_ended");
        x.On(*pxScreen).Arg("--frames").Arg("3000");
        ASSERT_TRUE(eWhen == When::STARTING ? x.Begin() : x.Launch()) << x.Output();
        ASSERT_TRUE(eWhen != When::PLAYING || !x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
        ASSERT_TRUE(pxScreen->End());
        x.Wait(START_SECONDS);
        const bool bNoDisplay = eWhen == When::STARTING && x.Output().find(NO_DISPLAY) != std::string::npos;
        EXPECT_TRUE(EndedInOneLine(x, bNoDisplay ? NO_DISPLAY : Lost(szDisplay)));
    }
}

// A server started without -noreset starts over each time its last client
// has gone and refuses the connection that comes meanwhile: the display's
// check never leaves it, so the window's connection is never the one
// refused (a run then said "x11 not available" and went on headless with
// the server up).
TEST(WindowStart, AServerThatStartsOverWhenItsLastClientGoesStillGivesTheWindow)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    EndingDisplay xDisplay(VirtualScreen::Get(), 0, true);
    ASSERT_TRUE(xDisplay.Ready()) << "no display number free for the relay";
    WindowedGame x("starting_over");
    x.Through(xDisplay.Display()).Arg("--frames").Arg("120");
    ASSERT_TRUE(x.Begin());
    EXPECT_EQ(x.Wait(START_SECONDS), 0) << x.Output();
    const std::string szOutput = x.Output();
    for (const char* sz : NOT_IN_ORDER)
        EXPECT_EQ(szOutput.find(sz), std::string::npos) << sz << "\n" << szOutput;
    EXPECT_EQ(szOutput.find("running headless"), std::string::npos) << szOutput;
}

// Another program drags something over the game's window and ends as it
// does: the window's answer to the drag's source fails with an X error on
// that program's window, which is none of the game's. The game plays on,
// and ends as it is asked to.
TEST(Window, AnErrorOnAnotherProgramsWindowChangesNothing)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("other_window");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
    ASSERT_TRUE(x.DragFromAGoneWindow()) << x.Output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(x.Ask("Vela.ShowFPS", 30).empty()) << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
    const std::string szOutput = x.Output();
    for (const char* sz : {"The window was destroyed", "was lost", "X Error", "fatal error"})
        EXPECT_EQ(szOutput.find(sz), std::string::npos) << sz << "\n" << szOutput;
}
