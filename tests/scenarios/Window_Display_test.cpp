// The display lost as a windowed run starts, at any moment from its first
// connection on (the display asked, the display's thread connecting, the
// window made, its GL context, the first frames): the run ends as it does
// for a display lost later, with status 0, one line and nothing written.
// X errors that are not the window's loss, on another program's window or
// answering any of the game's requests; a display that never answers, or
// answers noise, or hangs up, as X or Wayland; a server grabbed or stopped;
// the window destroyed, unmapped or reparented by another program; the
// requests a steady window makes.
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/Window.h"

#include "tests/support/ScratchFolder.h"

#include <X11/X.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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
// The display is asked first by a process of the program's own.
struct Moment
{
    std::size_t uRequest;
    const char* szWhat;
};
const Moment MOMENTS[] = {
    {1, "the display asked, connecting"},
    {4, "the display asked, SDL asking for the server's extensions"},
    {40, "the display asked, SDL naming its atoms"},
    {99, "the display's thread connecting"},
    {106, "SDL's second connection"},
    {150, "SDL naming its atoms"},
    {199, "the GL library asking for the server's GLX"},
    {216, "the GL library's trial context"},
    {228, "the window made"},
    {240, "the window's properties set"},
    {267, "the GL context made"},
    {277, "the window shown"},
    {295, "the window shown, its keyboard read"},
    {313, "the first frame put on the window"},
    {600, "the frames that follow"},
};


class DisplayEnding : public ::testing::TestWithParam<Moment>
{
};
} // namespace

// The server ends as one of the game's requests comes, for each of the
// moments above, in a run that writes screenshots (a frame's and the
// last's): status 0, the loss said once ("no display" where the first
// connection was never answered: then there was none), no shot written
// from a display that went, and the save folder as it was.
TEST_P(DisplayEnding, AtAnyMomentOfTheStartEndsTheRunInOneLine)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const Moment& rxMoment = GetParam();
    SCOPED_TRACE(std::string("the server ended at request ") + std::to_string(rxMoment.uRequest) + ", " +
                 rxMoment.szWhat);
    const FrontEnd::GameSavedInSlot2 xSaved("display_ending_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    EndingDisplay xDisplay(VirtualScreen::Get(), rxMoment.uRequest);
    ASSERT_TRUE(xDisplay.Ready()) << "no display number free for the relay";
    const std::string szNand = xSaved.Fresh();
    const std::map<std::string, FrontEnd::SavedFile> xBefore = FrontEnd::SavedFiles(szNand);
    ScratchFolder xShots;
    WindowedGame x("display_ending");
    x.Through(xDisplay.Display()).Nand(szNand).Arg("--frames").Arg("3000");
    x.Arg("--screenshot").Arg(xShots.File("last.png")).Arg("--screenshot-at").Arg("2").Arg(xShots.File("early.png"));
    ASSERT_TRUE(x.Begin());
    EXPECT_TRUE(EndedInOneLine(x, rxMoment.uRequest == 1 ? NO_DISPLAY : Lost(xDisplay.Display())));
    EXPECT_TRUE(xDisplay.Ended()) << "the run ended before request " << rxMoment.uRequest << " ("
                                  << xDisplay.Requests() << " came)";
    EXPECT_EQ(FrontEnd::ChangedFiles(xBefore, FrontEnd::SavedFiles(szNand)), "");
}

INSTANTIATE_TEST_SUITE_P(WindowStart, DisplayEnding, ::testing::ValuesIn(MOMENTS),
                         [](const ::testing::TestParamInfo<Moment>& rx) {
                             return "Request" + std::to_string(rx.param.uRequest);
                         });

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

namespace
{
// Lines of an end the game did not choose: any of them, or none at all.
const char* const LOSSES[] = {"was lost", "was destroyed", "does not answer", "could not be made"};

// The game plays on: asked its state it answers, and a stop signal ends it
// with status 0, nothing of a loss or an end out of order said.
::testing::AssertionResult PlaysOnAndEndsWhenAsked(WindowedGame& rx)
{
    if (rx.Ask("Vela.ShowFPS", START_SECONDS).empty())
        return ::testing::AssertionFailure() << "no answer\n" << rx.Output();
    double dSeconds = 0.0;
    const int iStatus = rx.Stop(SIGTERM, START_SECONDS, dSeconds);
    const std::string szOutput = rx.Output();
    if (iStatus != 0)
        return ::testing::AssertionFailure() << "status " << iStatus << "\n" << szOutput;
    for (const char* sz : NOT_IN_ORDER)
        if (szOutput.find(sz) != std::string::npos)
            return ::testing::AssertionFailure() << "\"" << sz << "\"\n" << szOutput;
    for (const char* sz : LOSSES)
        if (szOutput.find(sz) != std::string::npos)
            return ::testing::AssertionFailure() << "\"" << sz << "\"\n" << szOutput;
    return ::testing::AssertionSuccess();
}

// A request of each kind the game makes, answered with an X error: the
// focus asked for as the window is shown where no window manager runs (as
// one asked for on a window not yet shown is refused), a property of the
// window set and one read as it is made, the GL extension's first question
// (the GL library takes the error itself) and the GL context made current
// (SDL does: no window, then). One the game waits for no answer to changes
// nothing (said with --verbose); one a library waits on as the window is
// made is the display's loss, in one line; none ends the run out of order.
struct ErringRequest
{
    const char* szName;
    int iMajor; // -1: the GL extension's
    std::size_t uNth;
    int iError;
    const char* szEnd; // null: the game plays on
    bool bUnmanaged;
};
const ErringRequest ERRING[] = {
    {"FocusAskedAsTheWindowIsShown", X_SetInputFocus, 1, BadMatch, nullptr, true},
    {"PropertySetAsTheWindowIsMade", X_ChangeProperty, 1, BadAlloc, nullptr, false},
    {"PropertyReadAsTheWindowIsMade", X_GetProperty, 10, BadValue, "The window could not be made on the display", false},
    {"TheGLExtensionsFirstQuestion", -1, 1, BadMatch, nullptr, false},
    {"TheGLContextMadeCurrent", -1, 13, BadMatch, "dosk: the window cannot be opened", false},
};

class ErringDisplay : public ::testing::TestWithParam<ErringRequest>
{
};
} // namespace

TEST_P(ErringDisplay, AnErrorTheGameWaitsForNoAnswerToChangesNothingAndOneAsTheWindowIsMadeIsTheLoss)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const ErringRequest& rxRow = GetParam();
    VirtualScreen& rxScreen = rxRow.bUnmanaged ? VirtualScreen::Unmanaged() : VirtualScreen::Get();
    ASSERT_TRUE(rxScreen.Ready()) << rxScreen.Problem();
    RelayPlan xPlan;
    xPlan.iErrMajor = rxRow.iMajor >= 0 ? rxRow.iMajor : ExtensionOpcode(rxScreen.Display(), "GLX");
    ASSERT_GT(xPlan.iErrMajor, 0) << "no GLX on the virtual screen";
    xPlan.uErrNth = rxRow.uNth;
    xPlan.iError = rxRow.iError;
    EndingDisplay xDisplay(rxScreen, xPlan);
    ASSERT_TRUE(xDisplay.Ready()) << "no display number free for the relay";
    WindowedGame x("erring_display");
    x.On(rxScreen).Through(xDisplay.Display()).Arg("--verbose");
    if (rxRow.szEnd != nullptr)
    {
        x.Arg("--frames").Arg("60");
        ASSERT_TRUE(x.Begin());
        const int iStatus = x.Wait(START_SECONDS);
        const std::string szOutput = x.Output();
        const std::size_t uAt = szOutput.find(rxRow.szEnd);
        EXPECT_EQ(iStatus, 0) << szOutput;
        EXPECT_TRUE(uAt != std::string::npos && szOutput.find(rxRow.szEnd, uAt + 1) == std::string::npos)
            << "not once \"" << rxRow.szEnd << "\"\n" << szOutput;
        for (const char* sz : {"fatal error", "X Error", "Xlib", "XIO", "Sanitizer", "runtime error:", "Stopped before"})
            EXPECT_EQ(szOutput.find(sz), std::string::npos) << sz << "\n" << szOutput;
        EXPECT_TRUE(xDisplay.Erred()) << "the request never came";
        return;
    }
    ASSERT_TRUE(x.Launch()) << x.Output();
    EXPECT_TRUE(PlaysOnAndEndsWhenAsked(x));
    EXPECT_TRUE(xDisplay.Erred()) << "the request never came";
}

INSTANTIATE_TEST_SUITE_P(WindowStart, ErringDisplay, ::testing::ValuesIn(ERRING),
                         [](const ::testing::TestParamInfo<ErringRequest>& rx) { return std::string(rx.param.szName); });

namespace
{
// A display that takes connections and never answers, answers noise, or
// hangs up at once: as an X display (its socket where a server's is) or as
// a Wayland one (in a runtime folder of its own).
enum class Fake
{
    SILENT,
    NOISE,
    CLOSE,
};

class FakeDisplay
{
public:
    FakeDisplay(Fake eFake, bool bWayland) : m_eFake(eFake)
    {
        if (bWayland)
        {
            m_szName = "wayland-fake";
            m_xListening.aiListeners.push_back(ListenOnUnixSocket(m_xRuntime.File(m_szName), false));
        }
        else if (ListenAsADisplay(700, m_xListening))
            m_szName = m_xListening.szDisplay;
        if (pipe2(m_aiStop, O_CLOEXEC) == 0)
            m_xThread = std::thread([this] { Serve(); });
    }
    ~FakeDisplay()
    {
        if (m_xThread.joinable())
        {
            const char c = 0;
            if (write(m_aiStop[1], &c, 1) == 1)
                m_xThread.join();
            else
                m_xThread.detach();
        }
        for (const int fd : m_aiStop)
            if (fd >= 0)
                close(fd);
    }
    bool Ready() const
    {
        for (const int fd : m_xListening.aiListeners)
            if (fd < 0)
                return false;
        return !m_szName.empty() && m_xThread.joinable();
    }
    const std::string& Name() const { return m_szName; }
    const std::string& Runtime() const { return m_xRuntime.Path(); }

private:
    void Serve()
    {
        std::vector<int> aiTaken;
        for (;;)
        {
            std::vector<pollfd> axWatch = {{m_aiStop[0], POLLIN, 0}};
            for (const int fd : m_xListening.aiListeners)
                axWatch.push_back({fd, POLLIN, 0});
            if (poll(axWatch.data(), nfds_t(axWatch.size()), -1) < 0 && errno != EINTR)
                break;
            if (axWatch[0].revents != 0)
                break;
            for (std::size_t i = 1; i < axWatch.size(); ++i)
            {
                if ((axWatch[i].revents & POLLIN) == 0)
                    continue;
                const int fd = accept4(axWatch[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                if (m_eFake == Fake::CLOSE)
                {
                    close(fd);
                    continue;
                }
                if (m_eFake == Fake::NOISE)
                {
                    // The same bytes on every run.
                    std::string szNoise(4096, '\0');
                    for (std::size_t k = 0; k < szNoise.size(); ++k)
                        szNoise[k] = char((k * 131 + 7) & 0xFF);
                    if (send(fd, szNoise.data(), szNoise.size(), MSG_NOSIGNAL) < 0)
                        std::perror("the fake display's noise");
                }
                aiTaken.push_back(fd);
            }
        }
        for (const int fd : aiTaken)
            close(fd);
    }

    Fake m_eFake;
    ScratchFolder m_xRuntime;
    std::string m_szName;
    ListeningDisplay m_xListening;
    int m_aiStop[2] = {-1, -1};
    std::thread m_xThread;
};

struct FakeCase
{
    const char* szName;
    Fake eFake;
    bool bWayland;
    bool bStopped; // a stop signal sent as it waits
};
const FakeCase FAKES[] = {
    {"XNeverAnswering", Fake::SILENT, false, false},  {"XNeverAnsweringStopped", Fake::SILENT, false, true},
    {"XAnsweringNoise", Fake::NOISE, false, false},   {"XAnsweringNoiseStopped", Fake::NOISE, false, true},
    {"XHangingUp", Fake::CLOSE, false, false},        {"XHangingUpStopped", Fake::CLOSE, false, true},
    {"WaylandNeverAnswering", Fake::SILENT, true, false}, {"WaylandNeverAnsweringStopped", Fake::SILENT, true, true},
    {"WaylandAnsweringNoise", Fake::NOISE, true, false},  {"WaylandAnsweringNoiseStopped", Fake::NOISE, true, true},
    {"WaylandHangingUp", Fake::CLOSE, true, false},       {"WaylandHangingUpStopped", Fake::CLOSE, true, true},
};

class NoDisplay : public ::testing::TestWithParam<FakeCase>
{
};
} // namespace

// A display that does not answer in a few seconds is none: one line, then
// headless; a stop signal is answered as it waits. The window library's
// crash on what it finds (SDL on a Wayland socket that hangs up) costs
// nothing but the line.
TEST_P(NoDisplay, IsSaidInOneLineAndTheRunGoesOnHeadlessOrStopsWhenAsked)
{
    const FakeCase& rxRow = GetParam();
    FakeDisplay xFake(rxRow.eFake, rxRow.bWayland);
    ASSERT_TRUE(xFake.Ready()) << "no socket for the fake display";
    WindowedGame x("no_display");
    x.Arg("--frames").Arg("30");
    if (rxRow.bWayland)
        x.Env("DISPLAY=").Env("WAYLAND_DISPLAY=" + xFake.Name()).Env("XDG_RUNTIME_DIR=" + xFake.Runtime());
    else
        x.Through(xFake.Name());
    ASSERT_TRUE(x.Begin());
    if (rxRow.bStopped)
    {
        // As it asks the display (a fake that hangs up may have answered
        // by then: the stop comes as it goes on).
        WaitUntil(x, START_SECONDS, [&] { return x.HasAChild(); }, 20);
        double dSeconds = 0.0;
        EXPECT_EQ(x.Stop(SIGTERM, START_SECONDS, dSeconds), 0) << x.Output();
    }
    const int iStatus = x.Wait(START_SECONDS);
    const std::string szOutput = x.Output();
    EXPECT_EQ(iStatus, 0) << szOutput;
    for (const char* sz : NOT_IN_ORDER)
        EXPECT_EQ(szOutput.find(sz), std::string::npos) << sz << "\n" << szOutput;
    const std::size_t uAt = szOutput.find(": running headless\n");
    if (!rxRow.bStopped)
    {
        EXPECT_TRUE(uAt != std::string::npos && szOutput.find(": running headless\n", uAt + 1) == std::string::npos)
            << szOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowStart, NoDisplay, ::testing::ValuesIn(FAKES),
                         [](const ::testing::TestParamInfo<FakeCase>& rx) { return std::string(rx.param.szName); });

namespace
{
// A server grabbed by another program, or stopped (SIGSTOP), before the
// game starts or while it plays; a stop signal sent meanwhile or not.
struct Held
{
    const char* szName;
    bool bGrabbed; // else stopped
    bool bBefore;  // else while it plays
    bool bStopped;
};
const Held HELD[] = {
    {"GrabbedBefore", true, true, false},   {"GrabbedBeforeThenStopped", true, true, true},
    {"GrabbedInPlay", true, false, false},  {"GrabbedInPlayThenStopped", true, false, true},
    {"HaltedBefore", false, true, false},   {"HaltedBeforeThenStopped", false, true, true},
    {"HaltedInPlay", false, false, false},  {"HaltedInPlayThenStopped", false, false, true},
};

class HeldServer : public ::testing::TestWithParam<Held>
{
};
} // namespace

// Before the start, the display does not answer: one line, headless. In
// play, the display that stops answering for a few seconds is lost: one
// line, the orderly end. A stop signal is answered either way, status 0.
TEST_P(HeldServer, AnswersAStopAndCountsAsNoDisplayOrALostOne)
{
    const Held& rxRow = GetParam();
    std::unique_ptr<VirtualScreen> pxScreen = VirtualScreen::OfItsOwn();
    ASSERT_TRUE(pxScreen->Ready()) << pxScreen->Problem();
    const std::string szDisplay = pxScreen->Display();
    std::unique_ptr<ServerGrab> pxGrab;
    auto Hold = [&] {
        if (rxRow.bGrabbed)
            pxGrab = std::make_unique<ServerGrab>(szDisplay);
        else
            pxScreen->Halt(true);
        return !rxRow.bGrabbed || pxGrab->Held();
    };
    WindowedGame x("held_server");
    x.On(*pxScreen).Arg("--frames").Arg(rxRow.bBefore ? "30" : "3000");
    if (rxRow.bBefore)
    {
        ASSERT_TRUE(Hold());
        ASSERT_TRUE(x.Begin());
    }
    else
    {
        ASSERT_TRUE(x.Launch()) << x.Output();
        ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
        ASSERT_TRUE(Hold());
    }
    if (rxRow.bStopped)
    {
        // Before the start, as it asks the display; in play, a second in.
        if (rxRow.bBefore)
            WaitUntil(x, START_SECONDS, [&] { return x.HasAChild(); }, 20);
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
        double dSeconds = 0.0;
        EXPECT_EQ(x.Stop(SIGTERM, START_SECONDS, dSeconds), 0) << x.Output();
        const std::string szOutput = x.Output();
        for (const char* sz : NOT_IN_ORDER)
            EXPECT_EQ(szOutput.find(sz), std::string::npos) << sz << "\n" << szOutput;
    }
    else if (rxRow.bBefore)
        EXPECT_TRUE(EndedInOneLine(x, "dosk: the display " + szDisplay + " does not answer: running headless\n"));
    else
        EXPECT_TRUE(EndedInOneLine(x, "The display " + szDisplay + " does not answer: quitting\n"));
    pxGrab.reset();
    pxScreen->Halt(false);
}

INSTANTIATE_TEST_SUITE_P(WindowStart, HeldServer, ::testing::ValuesIn(HELD),
                         [](const ::testing::TestParamInfo<Held>& rx) { return std::string(rx.param.szName); });

namespace
{
// Another program destroys, unmaps or reparents the game's window as the
// game's Nth request after the one that made it comes (0: once it plays),
// or its Nth question of the window's attributes (SDL asks for them as it
// makes the window's GL context, then reads its visual from the answer).
struct Acting
{
    WindowAct eAct;
    std::size_t uAfter;
    bool bAttributes;
};
std::string ActingName(const ::testing::TestParamInfo<Acting>& rx)
{
    const char* szAct = rx.param.eAct == WindowAct::DESTROY ? "Destroyed" : rx.param.eAct == WindowAct::UNMAP ? "Unmapped"
                                                                                                            : "Reparented";
    if (rx.param.uAfter == 0)
        return std::string(szAct) + "InPlay";
    return std::string(szAct) + (rx.param.bAttributes ? "BeforeAttributesAsked" : "After") + std::to_string(rx.param.uAfter);
}
std::vector<Acting> Actings()
{
    std::vector<Acting> axRows;
    for (const WindowAct eAct : {WindowAct::DESTROY, WindowAct::UNMAP, WindowAct::REPARENT})
    {
        for (const std::size_t uAfter : {std::size_t(1), std::size_t(3), std::size_t(10), std::size_t(25),
                                         std::size_t(40), std::size_t(70), std::size_t(0)})
            axRows.push_back({eAct, uAfter, false});
        for (std::size_t uAfter = 1; uAfter <= 8 && eAct == WindowAct::DESTROY; ++uAfter)
            axRows.push_back({eAct, uAfter, true});
    }
    return axRows;
}

class ActedOnWindow : public ::testing::TestWithParam<Acting>
{
};
} // namespace

// Destroyed, the window ends the run in one line whenever it goes (the
// libraries making it never go on with what it no longer answers);
// unmapped or reparented, it changes nothing the game does.
TEST_P(ActedOnWindow, EndsTheRunInOneLineIfDestroyedAndElseChangesNothing)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const Acting& rxRow = GetParam();
    RelayPlan xPlan;
    xPlan.eAct = rxRow.uAfter == 0 ? WindowAct::NONE : rxRow.eAct;
    xPlan.uActAfter = rxRow.uAfter;
    xPlan.iActBefore = rxRow.bAttributes ? X_GetWindowAttributes : -1;
    EndingDisplay xDisplay(VirtualScreen::Get(), xPlan);
    ASSERT_TRUE(xDisplay.Ready()) << "no display number free for the relay";
    WindowedGame x("acted_on");
    x.Through(xDisplay.Display()).Arg("--frames").Arg("3000");
    if (rxRow.uAfter == 0)
    {
        ASSERT_TRUE(x.Launch()) << x.Output();
        ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
        ASSERT_TRUE(ActOnWindow(VirtualScreen::Get().Display(), x.Window(), rxRow.eAct));
    }
    else
        ASSERT_TRUE(x.Begin());
    if (rxRow.eAct == WindowAct::DESTROY)
        EXPECT_TRUE(EndedInOneLine(x, "The window was destroyed: quitting\n"));
    else
        EXPECT_TRUE(PlaysOnAndEndsWhenAsked(x));
    EXPECT_TRUE(rxRow.uAfter == 0 || xDisplay.Acted()) << "the window was never made\n" << x.Output();
}

INSTANTIATE_TEST_SUITE_P(WindowStart, ActedOnWindow, ::testing::ValuesIn(Actings()), ActingName);

// A steady window asks its display nothing each frame but what showing the
// frame takes (the software GL library's picture, its check of the
// window's size and its sync): the window's size comes from its events.
TEST(Window, ASteadyWindowAsksItsDisplayNothingEachFrame)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    EndingDisplay xDisplay(VirtualScreen::Get(), RelayPlan());
    ASSERT_TRUE(xDisplay.Ready()) << "no display number free for the relay";
    WindowedGame x("steady_window");
    x.Through(xDisplay.Display());
    ASSERT_TRUE(x.Launch()) << x.Output();
    ASSERT_FALSE(x.Ask("Vela.ShowFPS", START_SECONDS).empty()) << x.Output();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int iShm = ExtensionOpcode(VirtualScreen::Get().Display(), "MIT-SHM");
    const std::map<int, std::size_t> xBefore = xDisplay.RequestsByKind();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    std::map<int, std::size_t> xDuring = xDisplay.RequestsByKind();
    for (const auto& rx : xBefore)
        xDuring[rx.first] -= rx.second;
    const std::size_t uFrames = xDuring[X_PutImage] + (iShm > 0 ? xDuring[iShm] : 0);
    ASSERT_GE(uFrames, 20u) << "too few frames shown to tell";
    std::string szKinds;
    for (const auto& rx : xDuring)
    {
        szKinds += " " + std::to_string(rx.first) + ":" + std::to_string(rx.second);
        if (rx.second != 0 && rx.first != X_PutImage && rx.first != iShm && rx.first != X_GetGeometry &&
            rx.first != X_GetInputFocus && rx.first != X_ForceScreenSaver)
            ADD_FAILURE() << "request " << rx.first << " made " << rx.second << " times in " << uFrames << " frames";
    }
    EXPECT_LE(xDuring[X_GetGeometry], uFrames + 2) << "in " << uFrames << " frames:" << szKinds;
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, START_SECONDS, dSeconds), 0) << x.Output();
}
