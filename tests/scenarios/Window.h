#pragma once
// Scenarios in a real window: a virtual X server (Xvfb) started once for the
// test program, the built `dosk` run in a window on it, real key events sent
// through the server's XTEST extension (xdotool), console lines written to
// the program's standard input to ask for its state, and the screen's pixels
// read from the server's frame buffer.
//
//   WINDOWED_SCENARIO_NEEDS_A_SCREEN();
//   WindowedGame x("console");
//   ASSERT_TRUE(x.Start()) << x.Output();
//   x.Tap("grave");
//   EXPECT_TRUE(x.WaitFor("Player.ShowStats", 20)) << x.Output();
//
// A machine where the server cannot start skips these tests with a line
// saying why (and fails them with DOSK_NO_SKIPS=1).
#include <gtest/gtest.h>

#include "tests/support/SkipOrFail.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScratchFolder;

// The screen's pixels, RGBA, top row first.
struct ScreenPicture
{
    int iWidth = 0;
    int iHeight = 0;
    std::vector<uint8_t> xRGBA;

    const uint8_t* At(int x, int y) const { return &xRGBA[(std::size_t(y) * iWidth + x) * 4]; }
};

class VirtualScreen
{
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    // This test program's screen, started on first use and stopped when the
    // program ends, with the small window manager evilwm.
    static VirtualScreen& Get();
    // A screen of its own under twm, a window manager that iconifies a
    // minimized window (unmaps it, leaving the focus on the root window).
    static VirtualScreen& Iconifying();
    // A screen of its own of 1280x800 (a common laptop's, 16:10) under
    // evilwm, where a picture put on the whole screen has bars in either of
    // its shapes.
    static VirtualScreen& Laptop();
    // A screen of its own with no window manager at all.
    static VirtualScreen& Unmanaged();
    // A screen for one test alone, which it may end.
    static std::unique_ptr<VirtualScreen> OfItsOwn();
    ~VirtualScreen();
    // Ends the server by its process, as a session logging out ends it;
    // false when it was not running or did not end.
    bool End();
    // Holds the server still (SIGSTOP), as a server that hangs does; lets
    // it go on.
    bool Halt(bool bHalt);

    bool Ready() const { return m_iServer > 0; }
    int Width() const { return m_iWidth; }
    int Height() const { return m_iHeight; }
    // Why the screen could not start.
    const std::string& Problem() const { return m_szProblem; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_szDisplay; }
    bool Read(ScreenPicture& rxPicture) const;
    // True once a window manager runs on the screen (full screen needs one).
    bool HasWindowManager();

private:
    enum class Manager
    {
        EVILWM,
        TWM,
        NONE,
    };
    VirtualScreen(Manager eManager, int iWidth, int iHeight);
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iServer = -1;
    int m_iManager = -1;
    std::string m_szProblem;
    std::string m_szDisplay;
    std::unique_ptr<ScratchFolder> m_pxFolder; // the server's frame buffer file
};

#define WINDOWED_SCENARIO_NEEDS_A_SCREEN()                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!VirtualScreen::Get().Ready())                                                                             \
            DOSK_SKIP_OR_FAIL("no virtual X server for windowed scenarios: " << VirtualScreen::Get().Problem());     \
    } while (false)

// The same for VirtualScreen::Iconifying(), whose window manager must run.
#define WINDOWED_SCENARIO_NEEDS_AN_ICONIFYING_SCREEN()                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        VirtualScreen& rxIconifying = VirtualScreen::Iconifying();                                                     \
        if (!rxIconifying.Ready())                                                                                     \
            DOSK_SKIP_OR_FAIL("no virtual X server for windowed scenarios: " << rxIconifying.Problem());             \
        if (!rxIconifying.HasWindowManager())                                                                          \
            DOSK_SKIP_OR_FAIL("no iconifying window manager on the virtual screen (./build.sh test installs twm)");   \
    } while (false)

// Sends the window manager's close request to the window (its X id) on the
// display.
bool SendCloseRequest(const std::string& szDisplay, unsigned long uWindow);
// Destroys the window (its X id) on the display, as another program may.
bool DestroyWindowOnDisplay(const std::string& szDisplay, unsigned long uWindow);
// Whether a window manager has taken the display's screen.
bool SomeoneManagesTheScreen(const std::string& szDisplay);
// A drag over the window (its X id) from a window of another program's
// that is gone by then (it ended as it dragged): the window's answer to the
// drag's source fails with an X error on that window.
bool DragFromAGoneWindow(const std::string& szDisplay, unsigned long uWindow);
// The keyboard's focus taken from every window (to none), as a program
// taking it for itself does.
bool TakeTheFocusAway(const std::string& szDisplay);

// A Unix socket listening at the path, or with bAbstract at the same name
// in the abstract namespace (where the X libraries look first); -1 when it
// cannot.
int ListenOnUnixSocket(const std::string& szPath, bool bAbstract);
// A display number no server has, from iFirst on, listened on as a server
// listens (both its socket names, its lock file made): closed and removed
// as this goes.
struct ListeningDisplay
{
    std::string szDisplay; // ":N"
    std::string szSocket;
    std::string szLock;
    std::vector<int> aiListeners;
    ListeningDisplay() = default;
    ListeningDisplay(const ListeningDisplay&) = delete;
    ListeningDisplay& operator=(const ListeningDisplay&) = delete;
    ~ListeningDisplay();
};
bool ListenAsADisplay(int iFirst, ListeningDisplay& rxDisplay);

// What another program does to a window.
enum class WindowAct
{
    NONE,
    DESTROY,
    UNMAP,
    REPARENT, // into a window of its own
};
// Acts on the window (its X id) on the display; false when it could not.
bool ActOnWindow(const std::string& szDisplay, unsigned long uWindow, WindowAct eAct);
// The window (its X id) moved to the screen's top left and made this size
// by another program, past any window manager.
bool ResizeWindowOnDisplay(const std::string& szDisplay, unsigned long uWindow, int iWidth, int iHeight);
// An extension's major request number on the display (-1: none).
int ExtensionOpcode(const std::string& szDisplay, const char* szExtension);
// The server grabbed by another program (XGrabServer) while this lives:
// no other client's request is answered meanwhile.
class ServerGrab
{
public:
    explicit ServerGrab(const std::string& szDisplay);
    ~ServerGrab();
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
    bool Held() const { return m_pDisplay != nullptr; }

private:
    void* m_pDisplay = nullptr;
};

// What a relay in front of a display does to its clients' requests besides
// passing them on. Requests are counted over every client, the
// connections' set-ups among them.
struct RelayPlan
{
    // The server ends, as its clients see it, as this request comes (0:
    // never): it hangs up on every connection and takes no new one.
    std::size_t uEndAt = 0;
    // It starts over, as a server started without -noreset does, each time
    // its last client has gone: the connection that comes first after that
    // is refused.
    bool bStartsOver = false;
    // The uErrNth request of this major number (-1: none) never reaches the
    // server: it is answered with the X error iError, in its place among
    // the answers, as a server that refuses it answers.
    int iErrMajor = -1;
    std::size_t uErrNth = 1;
    int iError = 0;
    // Another program acts on the game's window (the first window made
    // iActWidth x iActHeight) as the uActAfter-th request after the one that
    // made it comes (of major number iActBefore, -1: of any), before the
    // server sees that one.
    WindowAct eAct = WindowAct::NONE;
    std::size_t uActAfter = 0;
    int iActBefore = -1;
    int iActWidth = 640;
    int iActHeight = 480;
};

// A relay in front of a virtual screen's server, listening as a display of
// its own, that carries out a RelayPlan. The moments are the same on every
// run: a client that waits for an answer to a request the server never
// sees waits at the same place.
class EndingDisplay
{
public:
    EndingDisplay(const VirtualScreen& rxScreen, const RelayPlan& rxPlan);
    // The server ends at request uRequest (see RelayPlan).
    EndingDisplay(const VirtualScreen& rxScreen, std::size_t uRequest, bool bStartsOver = false);
    ~EndingDisplay();
    EndingDisplay(const EndingDisplay&) = delete;
    EndingDisplay& operator=(const EndingDisplay&) = delete;

    bool Ready() const { return !m_szDisplay.empty(); }
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_szDisplay; }
    // Whether it has ended; the requests that have come so far.
    bool Ended() const { return m_bEnded.load(); }
    std::size_t Requests() const { return m_uRequests.load(); }
    // The times it has started over.
    std::size_t StartsOver() const { return m_uStartsOver.load(); }
    // Whether the error was sent, and the act done.
    bool Erred() const { return m_bErred.load(); }
    bool Acted() const { return m_bActed.load(); }
    // The requests that have come, by major number.
    std::map<int, std::size_t> RequestsByKind() const;

private:
    void Relay();

    RelayPlan m_xPlan;
    std::string m_szScreen;
    std::string m_szDisplay;
    std::string m_szServerSocket;
    ListeningDisplay m_xListening;
    int m_aiStop[2] = {-1, -1};
    std::atomic<std::size_t> m_uRequests{0};
    std::atomic<bool> m_bEnded{false};
    std::atomic<std::size_t> m_uStartsOver{0};
    std::atomic<bool> m_bErred{false};
    std::atomic<bool> m_bActed{false};
    mutable std::mutex m_xKindsLock;
    std::map<int, std::size_t> m_xKinds;
    std::thread m_xThread;
};

// A run of the game in a window on the virtual screen.
class WindowedGame
{
public:
    explicit WindowedGame(std::string szName);
    ~WindowedGame();
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    // Any argument of the program ("+Menu.LoadNamedEpisode 01_FAR").
    WindowedGame& Arg(const std::string& szArg);
    // Runs on this screen instead of VirtualScreen::Get().
    WindowedGame& On(VirtualScreen& rxScreen);
    // The program's display, when not its screen's (an EndingDisplay's in
    // front of it).
    WindowedGame& Through(const std::string& szDisplay);
    VirtualScreen& Screen() const;
    // An environment variable set for the program ("WAYLAND_DISPLAY=w",
    // "DISPLAY=" for none), over any other of the same name.
    WindowedGame& Env(const std::string& szAssignment);
    // This save folder instead of a fresh one.
    WindowedGame& Nand(const std::string& szPath);
    // The leak checker of a sanitised build runs at the program's end (off
    // by default: the checks of memory over a run would count what it keeps).
    WindowedGame& CheckLeaks();
    // Starts the program and waits for its window to take the keyboard's
    // focus; false (with the reason in the output) when either fails.
    bool Start();
    // Starts the program and returns as soon as its window exists, which may
    // be before it is shown.
    bool Launch();
    // Starts the program and returns at once.
    bool Begin();
    bool Running();
    // Whether the program has a process of its own running (the one that
    // asks the display as it starts).
    bool HasAChild() const;
    // Asks the window to close, as a window manager does when its close
    // button is pressed (the WM_DELETE_WINDOW message); false when it could
    // not be sent.
    bool RequestClose();
    // Another program destroys the window; or has the server close the
    // program's connection (xdotool's windowkill).
    bool DestroyWindow();
    bool KillConnection();
    // A drag over the window from a window that is gone
    // (DragFromAGoneWindow); another program taking the keyboard's focus.
    bool DragFromAGoneWindow();
    bool TakeTheFocus();
    // Gives the window the keyboard's focus.
    bool Focus();
    // The window's X id (0 until Launch has found it).
    unsigned long Window() const;

    // Waits until a line of the output from byte uFrom on holds szText;
    // false when it has not within iSeconds. The line's position goes to puAt.
    bool WaitFor(const std::string& szText, int iSeconds, std::size_t uFrom = 0, std::size_t* puAt = nullptr);
    // Runs a console line typed into the program's standard input.
    void Send(const std::string& szLine);
    // A console variable's value, asked through the standard input; empty
    // when no answer came within iSeconds.
    std::string Ask(const std::string& szVariable, int iSeconds);
    // Keys by their X names ("grave", "space", "Down", "Control_L", "F11"):
    // a quick tap (pressed and released at once; iTimes of them 10 ms
    // apart), a press and a release.
    void Tap(const std::string& szKey, int iTimes = 1);
    void Press(const std::string& szKey);
    void Release(const std::string& szKey);
    // Text typed key by key.
    void Type(const std::string& szText);
    // The mouse moved to a spot of the window (its pixels from its top
    // left), a button (1 left, 3 right) clicked there quickly, pressed or
    // released where the mouse is.
    void MoveMouse(int x, int y);
    void Click(int x, int y, int iButton = 1);
    void MouseDown(int iButton = 1);
    void MouseUp(int iButton = 1);
    // Asks the window manager for this size at the screen's top left and
    // waits until the window has it.
    bool Resize(int iWidth, int iHeight);
    // Asks the window manager to minimize the window and waits until it is
    // no longer shown; maps it again, with the pointer over it.
    bool Minimize();
    bool Restore();

    // The window's place and size on the screen.
    bool Geometry(int& riX, int& riY, int& riWidth, int& riHeight);
    // The program's resident memory in bytes (0 once it has ended).
    std::size_t ResidentBytes();
    // Sends the signal and waits at most iSeconds for the end: the exit
    // status (-1 when the program did not end or was killed by a signal),
    // and in rdSeconds how long it took.
    int Stop(int iSignal, int iSeconds, double& rdSeconds);
    // Waits at most iSeconds for the program to end by itself.
    int Wait(int iSeconds);
    // Holds the program still (SIGSTOP), as a long frame does, while the
    // events sent meanwhile wait for it; lets it go on (SIGCONT).
    bool Halt();
    bool Resume();

    std::string Output() const;

private:
    bool Xdotool(const std::vector<std::string>& axArgs, std::string* pszOutput = nullptr);

    std::string m_szName;
    std::vector<std::string> m_axArgs;
    std::string m_szNand;
    std::string m_szThrough;
    std::vector<std::string> m_axSettings;
    bool m_bCheckLeaks = false;
    VirtualScreen* m_pxScreen = nullptr;
    std::unique_ptr<ScratchFolder> m_pxFolder;
    int m_iChild = -1;
    int m_iInput = -1;
    int m_iStatus = -1;
    std::string m_szWindow;
};

// Asks fnDone every iPauseMs until it says yes; false once iSeconds have
// passed or the game has ended.
template <class Done> bool WaitUntil(WindowedGame& rx, int iSeconds, Done&& fnDone, int iPauseMs = 200)
{
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    while (!fnDone())
    {
        if (std::chrono::steady_clock::now() > xEnd || !rx.Running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(iPauseMs));
    }
    return true;
}
