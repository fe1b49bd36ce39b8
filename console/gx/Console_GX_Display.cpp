// The window's display, owned by one thread: SDL's video is initialised
// there, its events are taken there and handed on in their order, and the
// window, its GL context and its presents are made there (the graphics'
// worker runs on it while there is a window). No other thread calls into
// the display, so a connection is never read by two threads at once, and
// whatever the display does meets that thread alone.
//
// Every wait for the thread has a limit and answers a stop. The thread
// marks each stretch it spends talking to the display (Talking); a thread
// that waits for it gives it up when such a stretch has outlasted its
// limit (the display does not answer: the display is lost, in one line) or
// has gone on a while with a stop asked for. A thread given up never
// touches anything again: as its stretch ends it stays where it is, for
// good. So the waiter may go on with what it shares with it (the graphics'
// records); it never frees what the thread may still hold.
//
// The display's loss is met on the thread too, through Xlib's documented
// handlers: a broken connection (the I/O error handler), the window
// destroyed or an error inside a library as the window is made (the error
// handler), and the GL library's fault on a reply that never came (a
// fault on the thread while its connection is hung up) each hold the
// thread where it is, for good, the loss said. The rest of the game sees
// it and ends in order; a run that left the thread ends with _exit once
// everything is written (the libraries' ends at exit would wait for locks
// the thread holds). Errors that are not the window's loss change
// nothing (said with --verbose).
//
// Before the thread connects, the display is asked in a process of its own
// (the program again, which answers in a constructor and ends): a display
// that does not answer within its limit is none, and a window library that
// crashes on what it finds (SDL on a Wayland socket that accepts and
// closes) crashes there. That process keeps its connection until the
// thread has its own, so that a server that starts over when its last
// client leaves never does in between.
#include "console/gx/Console_GX_Internal.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/os/Console_OS_Verbose.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#if defined(DOSK_HAVE_SDL2)
#include "console/gx/Console_GX_WindowEvents.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(DOSK_HAVE_X11)
#include <X11/Xlib.h>
#endif

extern char** environ;

namespace Console::GX
{
namespace
{
using Clock = std::chrono::steady_clock;

// How long the display may take to answer: the asking process once it
// runs, a call of the thread's in the run, and the window with its GL
// context made (the GL driver loads then). A stop asked for gives up on a
// thread that has waited on the display for STOP_MS.
constexpr int PROBE_MS = 5000;
constexpr int PROBE_START_MS = 60000; // the process started (loaded) under load
constexpr int ANSWER_MS = kDisplayAnswerMs;
constexpr int MAKING_MS = 30000;
constexpr int STOP_MS = 500;
// Looks at a stretch further apart than this do not count its time.
constexpr int LOOKS_APART_MS = 100;
// The variable that makes the program the display's asking process, naming
// the socket it answers on.
constexpr const char* PROBE_VARIABLE = "DOSK_DISPLAY_PROBE";
constexpr int PROBE_SOCKET = 3;

std::int64_t Now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The thread, made once and never freed (a thread given up may hold it).
// iTalk is 0 while the thread is away from the display, the time it began
// talking to it while it is, GIVEN_UP once given up; a waiter gives up
// only the stretch it saw.
constexpr std::int64_t GIVEN_UP = -1;
struct DisplayThread
{
    std::mutex xLock;
    std::condition_variable xWake;
    std::deque<std::function<void()>> xJobs;
    std::atomic<std::int64_t> iTalk{0};
    std::atomic<int> iLimitMs{0};
    std::thread::id xId;
};
DisplayThread* s_pxThread = nullptr;
thread_local int t_iTalking = 0;
// Set while the window and its context are made.
thread_local bool t_bMaking = false;
std::atomic<bool> s_bHeld{false};
// The loss met by a fault, said by the thread that sees the thread given up.
std::atomic<bool> s_bLostInAFault{false};
// "The display :N was lost: quitting", made as the display is first asked.
std::string s_szLostLine = "The display was lost: quitting\n";
std::string s_szDisplayName;
const char* s_szNoDisplay = "no display to open a window on";
std::string s_szWhyNone;

// The sockets of the display's connections, for a fault's handler to ask
// whether one was hung up on.
constexpr int SOCKETS = 8;
std::atomic<int> s_aiSockets[SOCKETS] = {-1, -1, -1, -1, -1, -1, -1, -1};

// The thread stays where it is: no signal is taken on it (the stop
// signals go to the others). Only calls a signal handler may make.
[[noreturn]] void HoldForGood()
{
    sigset_t xAll;
    sigfillset(&xAll);
    pthread_sigmask(SIG_BLOCK, &xAll, nullptr);
    if (s_pxThread != nullptr)
        s_pxThread->iTalk.store(GIVEN_UP);
    s_bHeld.store(true);
    for (;;)
        pause();
}

bool OnTheThread() { return s_pxThread != nullptr && std::this_thread::get_id() == s_pxThread->xId; }

// The loss, said once, met on the display's thread: it goes no further.
[[noreturn]] void LoseAndHold(const char* szLine)
{
    Console::OS::LoseDisplay(szLine);
    HoldForGood();
}

bool AConnectionHungUp()
{
    for (const std::atomic<int>& riSocket : s_aiSockets)
    {
        pollfd xSocket = {riSocket.load(), POLLRDHUP, 0};
        if (xSocket.fd >= 0 && poll(&xSocket, 1, 0) > 0 && (xSocket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return true;
    }
    return false;
}

void KeepSocket(int iSocket)
{
    for (std::atomic<int>& riSocket : s_aiSockets)
    {
        int iFree = -1;
        if (riSocket.load() == iSocket || riSocket.compare_exchange_strong(iFree, iSocket))
            return;
    }
}

// The sockets the process has open (the display's connections are those
// that come with SDL's video).
std::vector<int> OpenSockets()
{
    std::vector<int> aiSockets;
    if (DIR* pxFolder = opendir("/proc/self/fd"))
    {
        while (const dirent* pxEntry = readdir(pxFolder))
        {
            const int fd = std::atoi(pxEntry->d_name);
            struct stat xStat;
            if (pxEntry->d_name[0] != '.' && fd != dirfd(pxFolder) && fstat(fd, &xStat) == 0 && S_ISSOCK(xStat.st_mode))
                aiSockets.push_back(fd);
        }
        closedir(pxFolder);
    }
    return aiSockets;
}

// ---- the window's state, the thread's own ----

SDL_Window* s_pxWindow = nullptr;
unsigned long s_uXWindow = 0;
int s_iScreenWidth = 0;
int s_iScreenHeight = 0;
int s_iWidth = 0;
int s_iHeight = 0;
bool s_bResizeAsked = false;
// GLX's request number and first error, as the asking process found them
// (-1: none).
std::atomic<int> s_iGlxOpcode{-1};
std::atomic<int> s_iGlxFirstError{-1};
std::atomic<int> s_iFullScreenAsks{0};

// The events handed on, and the mouse as they left it.
std::mutex s_xEventLock;
std::vector<SDL_Event> s_axEvents;
WindowMouse s_xMouse;
constexpr std::size_t EVENTS_KEPT = 4096;

#if defined(DOSK_HAVE_X11)
Display* s_pxXDisplay = nullptr;

// Core requests that answer with a reply: a library waits for it, and one
// that fails leaves it with nothing to read.
bool HasReply(int iRequest)
{
    static const unsigned char s_aucReplies[] = {3,  14, 15, 16, 17, 20, 21, 23, 26, 31, 38,  39,  40,  43,
                                                 44, 47, 48, 49, 50, 52, 73, 83, 84, 85, 86,  87,  91,  92,
                                                 97, 98, 99, 101, 103, 106, 108, 110, 116, 117, 118, 119};
    for (const unsigned char uc : s_aucReplies)
        if (int(uc) == iRequest)
            return true;
    return false;
}

std::string ErrorText(Display* pxDisplay, const XErrorEvent& rxError)
{
    char acText[128] = "";
    XGetErrorText(pxDisplay, rxError.error_code, acText, sizeof(acText));
    return std::string(acText) + " on request " + std::to_string(int(rxError.request_code)) + "." +
           std::to_string(int(rxError.minor_code));
}

// A broken connection: the display is lost, met here.
int OnConnectionBroken(Display*) { LoseAndHold(s_szLostLine.c_str()); }

int OnError(Display* pxDisplay, XErrorEvent* pxError)
{
    // GLXBadDrawable and GLXBadWindow, counted from the extension's first.
    const int iGlxFirst = s_iGlxFirstError.load();
    const int iGlx = iGlxFirst >= 0 ? int(pxError->error_code) - iGlxFirst : -1;
    const bool bOnAWindow = pxError->error_code == BadWindow || pxError->error_code == BadDrawable || iGlx == 2 ||
                            iGlx == 12;
    const bool bOurs = s_uXWindow != 0 && pxError->resourceid == s_uXWindow;
    const bool bGlx = s_iGlxOpcode.load() >= 0 && pxError->request_code == s_iGlxOpcode.load();
    if (OnTheThread())
    {
        if (bOnAWindow && bOurs)
            LoseAndHold("The window was destroyed: quitting\n");
        // As the window is made, a request whose answer a library waits for
        // (the GL library's among them) failed: it would go on with what
        // never came.
        if (t_bMaking && (HasReply(pxError->request_code) || bGlx))
        {
            if (bOnAWindow)
                LoseAndHold("The window was destroyed: quitting\n");
            const std::string szLine = "The window could not be made on the display " + s_szDisplayName + " (" +
                                       ErrorText(pxDisplay, *pxError) + "): quitting\n";
            LoseAndHold(szLine.c_str());
        }
    }
    Console::OS::ReportVerbose("Display: %s changed nothing\n", ErrorText(pxDisplay, *pxError).c_str());
    return 0;
}
#endif

// A fault of the display's thread as it talks to the display, with its
// connection hung up, is the GL library reading a reply that never came:
// the display's loss (said by the thread that sees this one given up). Any
// other fault goes to the handler before, as if this one were not there.
struct sigaction s_axEarlierFault[2];

void OnFault(int iSignal, siginfo_t* pxInfo, void* pContext)
{
    if (t_iTalking > 0 && AConnectionHungUp())
    {
        s_bLostInAFault.store(true);
        HoldForGood();
    }
    const struct sigaction& rxEarlier = s_axEarlierFault[iSignal == SIGBUS ? 1 : 0];
    if ((rxEarlier.sa_flags & SA_SIGINFO) != 0 && rxEarlier.sa_sigaction != nullptr)
        rxEarlier.sa_sigaction(iSignal, pxInfo, pContext);
    else if (rxEarlier.sa_handler != SIG_DFL && rxEarlier.sa_handler != SIG_IGN)
        rxEarlier.sa_handler(iSignal);
    else
        // The fault comes again as the handler returns, and takes its
        // default course.
        sigaction(iSignal, &rxEarlier, nullptr);
}

// Xlib's handlers are the process's: set before the first connection, so
// that SDL's own, set as it connects, hands on to them.
void SetHandlers()
{
#if defined(DOSK_HAVE_X11)
    XSetIOErrorHandler(OnConnectionBroken);
    XSetErrorHandler(OnError);
#endif
    // On the stack the handler before ran on (a sanitizer's, for a stack
    // that overflowed), which the faults it is given go on to.
    const int aiFaults[2] = {SIGSEGV, SIGBUS};
    for (int i = 0; i < 2; ++i)
    {
        sigaction(aiFaults[i], nullptr, &s_axEarlierFault[i]);
        struct sigaction xFault = {};
        xFault.sa_sigaction = OnFault;
        xFault.sa_flags = SA_SIGINFO | (s_axEarlierFault[i].sa_flags & SA_ONSTACK);
        sigemptyset(&xFault.sa_mask);
        sigaction(aiFaults[i], &xFault, nullptr);
    }
}

void DisplayThreadMain(DisplayThread* px)
{
    for (;;)
    {
        std::function<void()> fnJob;
        {
            std::unique_lock<std::mutex> xGuard(px->xLock);
            px->xWake.wait(xGuard, [px] { return !px->xJobs.empty(); });
            fnJob = std::move(px->xJobs.front());
            px->xJobs.pop_front();
        }
        fnJob();
    }
}

DisplayThread* StartTheThread()
{
    if (s_pxThread == nullptr)
    {
        DisplayThread* px = new DisplayThread;
        std::thread xThread = Console::OS::StartHostThread("the display's", DisplayThreadMain, px);
        px->xId = xThread.get_id();
        s_pxThread = px;
        // It lives as long as the process: no one waits for its end.
        xThread.detach();
    }
    return s_pxThread;
}

// ---- the asking process ----

// The process that asked the display, and the socket it answered on, kept
// until the thread has its own connection.
pid_t s_iProbe = -1;
int s_iProbeSocket = -1;

void LetGoOfTheProbe()
{
    if (s_iProbeSocket >= 0)
        close(s_iProbeSocket);
    s_iProbeSocket = -1;
    if (s_iProbe > 0)
    {
        kill(s_iProbe, SIGKILL);
        while (waitpid(s_iProbe, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
    s_iProbe = -1;
}

enum class Probe
{
    ANSWERED,
    NONE,
    LOST,
    SILENT,
    STOPPED,
};

// Starts the program as the display's asking process and waits for its
// answer: the time limits above, a stop answered at once.
Probe AskTheDisplay(const char* szDriver)
{
    int aiPair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aiPair) != 0)
        return Probe::NONE;
    // Never the number it takes in the asking process (a copy onto itself
    // would stay closed on exec).
    const int iChildEnd = fcntl(aiPair[1], F_DUPFD_CLOEXEC, PROBE_SOCKET + 1);
    close(aiPair[1]);
    aiPair[1] = iChildEnd;
    if (iChildEnd < 0)
    {
        close(aiPair[0]);
        return Probe::NONE;
    }
    std::vector<std::string> aszEnvironment;
    for (char** psz = environ; psz != nullptr && *psz != nullptr; ++psz)
        if (std::strncmp(*psz, PROBE_VARIABLE, std::strlen(PROBE_VARIABLE)) != 0)
            aszEnvironment.emplace_back(*psz);
    aszEnvironment.push_back(std::string(PROBE_VARIABLE) + "=" + std::to_string(PROBE_SOCKET) + ":" +
                             std::to_string(int(getpid())));
    const char* szChosen = std::getenv("SDL_VIDEODRIVER");
    if (szChosen == nullptr || *szChosen == '\0')
        aszEnvironment.push_back(std::string("SDL_VIDEODRIVER=") + szDriver);
    std::vector<char*> apszEnvironment;
    for (std::string& rsz : aszEnvironment)
        apszEnvironment.push_back(rsz.data());
    apszEnvironment.push_back(nullptr);
    // What the libraries say there is none of the player's business.
    posix_spawn_file_actions_t xActions;
    posix_spawn_file_actions_init(&xActions);
    posix_spawn_file_actions_addopen(&xActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&xActions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&xActions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&xActions, aiPair[1], PROBE_SOCKET);
    char szProgram[] = "/proc/self/exe";
    char* apszArguments[] = {szProgram, nullptr};
    pid_t iChild = -1;
    const int iSpawned = posix_spawn(&iChild, szProgram, &xActions, nullptr, apszArguments, apszEnvironment.data());
    posix_spawn_file_actions_destroy(&xActions);
    close(aiPair[1]);
    if (iSpawned != 0)
    {
        close(aiPair[0]);
        return Probe::NONE;
    }
    s_iProbe = iChild;
    s_iProbeSocket = aiPair[0];
    std::string szAnswer;
    bool bRunning = false;
    std::int64_t iSince = Now();
    for (;;)
    {
        if (Console::OS::IsStopRequested())
        {
            LetGoOfTheProbe();
            return Probe::STOPPED;
        }
        const std::int64_t iLimit = std::int64_t(bRunning ? PROBE_MS : PROBE_START_MS) * 1000000;
        if (Now() - iSince > iLimit)
        {
            LetGoOfTheProbe();
            return Probe::SILENT;
        }
        pollfd xSocket = {s_iProbeSocket, POLLIN, 0};
        if (poll(&xSocket, 1, 10) <= 0)
            continue;
        char acRead[64];
        const ssize_t n = read(s_iProbeSocket, acRead, sizeof(acRead));
        if (n <= 0)
        {
            // Ended (it found none, or its library crashed) before answering.
            LetGoOfTheProbe();
            return Probe::NONE;
        }
        szAnswer.append(acRead, std::size_t(n));
        if (!bRunning && szAnswer[0] == 's')
        {
            bRunning = true;
            iSince = Now();
            szAnswer.erase(0, 1);
        }
        const std::size_t uEnd = szAnswer.find('\n');
        if (uEnd == std::string::npos)
            continue;
        int iOpcode = -1, iError = -1;
        if (szAnswer[0] != 'y')
        {
            LetGoOfTheProbe();
            return szAnswer[0] == 'l' ? Probe::LOST : Probe::NONE;
        }
        if (std::sscanf(szAnswer.c_str(), "y %d %d", &iOpcode, &iError) == 2)
        {
            s_iGlxOpcode.store(iOpcode);
            s_iGlxFirstError.store(iError);
        }
        return Probe::ANSWERED;
    }
}

// The asking process's side: the program started again with the variable
// set answers before anything else of it runs, then ends.
__attribute__((constructor(101))) void AnswerTheDisplaysQuestion()
{
    const char* szProbe = std::getenv(PROBE_VARIABLE);
    if (szProbe == nullptr)
        return;
    int iSocket = -1, iParent = -1;
    if (std::sscanf(szProbe, "%d:%d", &iSocket, &iParent) != 2)
        _exit(1);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != iParent || write(iSocket, "s", 1) != 1)
        _exit(1);
    std::string szAnswer = "n\n";
#if defined(DOSK_HAVE_X11)
    // A connection that breaks as it is asked: the display was there, and
    // went (the program says so as it does for a display lost later).
    s_iProbeSocket = iSocket;
    XSetIOErrorHandler([](Display*) -> int {
        if (write(s_iProbeSocket, "l\n", 2) == 2)
            _exit(0);
        _exit(1);
    });
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    {
        const char* szDriver = SDL_GetCurrentVideoDriver();
        if (szDriver != nullptr && std::strcmp(szDriver, "wayland") == 0)
            szAnswer = "y\n";
#if defined(DOSK_HAVE_X11)
        if (szDriver != nullptr && std::strcmp(szDriver, "x11") == 0)
        {
            szAnswer = "y\n";
            int iOpcode = 0, iEvent = 0, iError = 0;
            if (Display* pxDisplay = XOpenDisplay(nullptr))
                if (XQueryExtension(pxDisplay, "GLX", &iOpcode, &iEvent, &iError))
                    szAnswer = "y " + std::to_string(iOpcode) + " " + std::to_string(iError) + "\n";
        }
#endif
    }
    if (write(iSocket, szAnswer.data(), szAnswer.size()) == ssize_t(szAnswer.size()))
    {
        // Its connections kept until the program lets go.
        char c;
        while (read(iSocket, &c, 1) > 0)
        {
        }
    }
    _exit(0);
}
} // namespace

// ---- the thread's talks with the display ----

void BeginTalking(int iLimitMs)
{
    if (t_iTalking++ > 0 || s_pxThread == nullptr)
        return;
    s_pxThread->iLimitMs.store(iLimitMs);
    s_pxThread->iTalk.store(Now());
}

void EndTalking()
{
    if (--t_iTalking > 0 || s_pxThread == nullptr)
        return;
    std::int64_t iSince = s_pxThread->iTalk.load();
    // Given up meanwhile: the thread goes no further.
    if (iSince == GIVEN_UP || !s_pxThread->iTalk.compare_exchange_strong(iSince, 0))
        HoldForGood();
}

bool DisplayThreadGivenUp() { return s_pxThread != nullptr && s_pxThread->iTalk.load() == GIVEN_UP; }

bool GiveUpOnTheDisplayIfStuck()
{
    if (s_pxThread == nullptr)
        return false;
    std::int64_t iSince = s_pxThread->iTalk.load();
    if (iSince == GIVEN_UP)
    {
        if (s_bLostInAFault.exchange(false))
            Console::OS::LoseDisplay(s_szLostLine.c_str());
        return true;
    }
    if (iSince == 0)
        return false;
    // How long the waiters have seen this stretch go on, their looks at it
    // no further apart than a wait's steps: the time the whole program was
    // held still (SIGSTOP, a debugger) or no one waited is not the
    // display's.
    std::int64_t iTalked = 0;
    {
        static std::mutex s_xLock;
        static std::int64_t s_iStretch = 0, s_iSeen = 0, s_iLastLook = 0;
        std::lock_guard<std::mutex> xGuard(s_xLock);
        const std::int64_t iNow = Now();
        if (iSince != s_iStretch)
        {
            s_iStretch = iSince;
            s_iSeen = 0;
        }
        else if (iNow - s_iLastLook < LOOKS_APART_MS * std::int64_t(1000000))
            s_iSeen += iNow - s_iLastLook;
        s_iLastLook = iNow;
        iTalked = s_iSeen;
    }
    const bool bStop = Console::OS::IsStopRequested() && iTalked > std::int64_t(STOP_MS) * 1000000;
    const bool bLate = iTalked > std::int64_t(s_pxThread->iLimitMs.load()) * 1000000;
    if (!bStop && !bLate)
        return false;
    if (!s_pxThread->iTalk.compare_exchange_strong(iSince, GIVEN_UP))
        return s_pxThread->iTalk.load() == GIVEN_UP;
    s_bHeld.store(true);
    // Left where it waits: nothing more reaches the display. A stop asked
    // for is the run's end already.
    if (bStop)
        Console::OS::LoseDisplay(nullptr);
    else
        Console::OS::LoseDisplay(("The display " + s_szDisplayName + " does not answer: quitting\n").c_str());
    return true;
}

bool WaitOnTheDisplayThread(const std::function<bool()>& fnDone)
{
    while (!fnDone())
    {
        if (GiveUpOnTheDisplayIfStuck())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool RunOnTheDisplayThread(std::function<void()> fnJob)
{
    if (s_pxThread == nullptr || DisplayThreadGivenUp())
        return false;
    {
        std::lock_guard<std::mutex> xGuard(s_pxThread->xLock);
        s_pxThread->xJobs.push_back(std::move(fnJob));
    }
    s_pxThread->xWake.notify_one();
    return true;
}

bool IsAThreadHeld() { return s_bHeld.load(); }

// ---- the window, on the thread ----

namespace
{
void SetSize(int iWidth, int iHeight)
{
    s_iWidth = iWidth;
    s_iHeight = iHeight;
    Console::OS::SetShownWindowSize(iWidth, iHeight);
}

// The window's size asked of its display: once it is made, and once after
// a switch to or from the whole screen (a window manager may have left it
// as it was, while SDL takes it to be the screen's size).
void AskTheSize()
{
#if defined(DOSK_HAVE_X11)
    if (s_pxXDisplay == nullptr || s_uXWindow == 0)
        return;
    ::Window uRoot = 0;
    int x = 0, y = 0;
    unsigned uWidth = 0, uHeight = 0, uBorder = 0, uDepth = 0;
    BeginTalking(ANSWER_MS);
    const bool bAnswered = XGetGeometry(s_pxXDisplay, s_uXWindow, &uRoot, &x, &y, &uWidth, &uHeight, &uBorder, &uDepth);
    EndTalking();
    if (bAnswered)
        SetSize(int(uWidth), int(uHeight));
#endif
}

// An X event on the window, as SDL hands it on: its real size, and its end
// at another program's hands.
void OnXEvent(const SDL_SysWMmsg& rxMessage)
{
#if defined(DOSK_HAVE_X11)
    if (rxMessage.subsystem != SDL_SYSWM_X11 || s_uXWindow == 0)
        return;
    const XEvent& rxEvent = rxMessage.msg.x11.event;
    if (rxEvent.type == ConfigureNotify && rxEvent.xconfigure.window == s_uXWindow)
    {
        SetSize(rxEvent.xconfigure.width, rxEvent.xconfigure.height);
        s_bResizeAsked = false;
    }
    else if (rxEvent.type == DestroyNotify && rxEvent.xdestroywindow.window == s_uXWindow)
        LoseAndHold("The window was destroyed: quitting\n");
#else
    (void)rxMessage;
#endif
}

// The window's close request: the game loop ends at its next frame, and a
// run held up in a long step is ended as after a stop signal.
void WindowClosed()
{
    if (Console::OS::IsStopRequested())
        return;
    Console::OS::Report("The window was closed: quitting\n");
    Console::OS::RequestStopFromOutside();
}

// Whether the window is still there, asked of its display as it is made:
// a window another program destroyed is its loss, and a broken connection
// is met here. Without a window to ask through, the sockets say.
void CheckTheWindow()
{
#if defined(DOSK_HAVE_X11)
    if (s_pxXDisplay != nullptr && s_uXWindow != 0)
    {
        t_bMaking = true;
        BeginTalking(ANSWER_MS);
        XWindowAttributes xAttributes;
        XGetWindowAttributes(s_pxXDisplay, s_uXWindow, &xAttributes);
        EndTalking();
        t_bMaking = false;
        return;
    }
#endif
    if (AConnectionHungUp())
        LoseAndHold(s_szLostLine.c_str());
}

void ForgetTheWindow()
{
    s_pxWindow = nullptr;
    s_uXWindow = 0;
#if defined(DOSK_HAVE_X11)
    s_pxXDisplay = nullptr;
#endif
    {
        std::lock_guard<std::mutex> xGuard(s_xEventLock);
        s_axEvents.clear();
        s_xMouse = WindowMouse();
    }
    Console::OS::SetShownWindowSize(0, 0);
}
} // namespace

bool MakeTheWindow(const Config& rxConfig, SDL_Window*& rpxWindow, SDL_GLContext& rpContext, std::string& rsError)
{
    rpxWindow = nullptr;
    rpContext = nullptr;
    t_bMaking = true;
    BeginTalking(MAKING_MS);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Made hidden, then shown once it is known: its errors are its own
    // before anything of it can be taken away (SDL waits for the window to
    // be shown, which a window another program destroyed never is).
    rpxWindow = SDL_CreateWindow(rxConfig.szTitle ? rxConfig.szTitle : "Dosk", SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, rxConfig.iWindowWidth, rxConfig.iWindowHeight,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (rpxWindow == nullptr)
        rsError = std::string("no window: ") + SDL_GetError();
    else
    {
        s_pxWindow = rpxWindow;
        SetSize(rxConfig.iWindowWidth, rxConfig.iWindowHeight);
        SDL_SysWMinfo xInfo;
        SDL_VERSION(&xInfo.version);
#if defined(DOSK_HAVE_X11)
        if (SDL_GetWindowWMInfo(rpxWindow, &xInfo) && xInfo.subsystem == SDL_SYSWM_X11)
        {
            s_pxXDisplay = xInfo.info.x11.display;
            s_uXWindow = xInfo.info.x11.window;
            KeepSocket(ConnectionNumber(s_pxXDisplay));
            const Screen* pxScreen = DefaultScreenOfDisplay(s_pxXDisplay);
            s_iScreenWidth = WidthOfScreen(pxScreen);
            s_iScreenHeight = HeightOfScreen(pxScreen);
        }
#endif
        SDL_ShowWindow(rpxWindow);
        // The GL context is made on a window no other program can take
        // away meanwhile: SDL asks for the window's visual under its own
        // error handler and goes on with what never came.
#if defined(DOSK_HAVE_X11)
        if (s_pxXDisplay != nullptr)
        {
            XGrabServer(s_pxXDisplay);
            XWindowAttributes xAttributes;
            XGetWindowAttributes(s_pxXDisplay, s_uXWindow, &xAttributes);
        }
#endif
        rpContext = SDL_GL_CreateContext(rpxWindow);
#if defined(DOSK_HAVE_X11)
        if (s_pxXDisplay != nullptr)
        {
            XUngrabServer(s_pxXDisplay);
            XFlush(s_pxXDisplay);
        }
#endif
        if (rpContext == nullptr)
            rsError = std::string("no GL 3.3 core context for the window: ") + SDL_GetError();
        else
        {
            SDL_GL_SetSwapInterval(0);
            if (!SDL_IsTextInputActive())
                SDL_StartTextInput();
        }
    }
    EndTalking();
    t_bMaking = false;
    if (rpContext == nullptr)
    {
        // A failure that is the window's loss, or the connection's, says so.
        CheckTheWindow();
        if (rpxWindow != nullptr)
        {
            BeginTalking(ANSWER_MS);
            SDL_DestroyWindow(rpxWindow);
            EndTalking();
        }
        ForgetTheWindow();
        rpxWindow = nullptr;
        return false;
    }
    AskTheSize();
    return true;
}

void CloseTheWindow(SDL_Window* pxWindow, SDL_GLContext pContext)
{
    // Left as it is when its display has gone: closing it would reach the
    // display.
    if (pxWindow != nullptr && !Console::OS::IsDisplayLost())
    {
        BeginTalking(ANSWER_MS);
        if (pContext != nullptr)
        {
            SDL_GL_MakeCurrent(pxWindow, nullptr);
            SDL_GL_DeleteContext(pContext);
        }
        SDL_DestroyWindow(pxWindow);
        EndTalking();
    }
    ForgetTheWindow();
}

void PumpTheWindow()
{
    if (s_pxWindow == nullptr || Console::OS::IsDisplayLost())
        return;
    for (int iAsks = s_iFullScreenAsks.exchange(0); iAsks > 0; --iAsks)
    {
        BeginTalking(ANSWER_MS);
        const bool bFull = (SDL_GetWindowFlags(s_pxWindow) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(s_pxWindow, bFull ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        EndTalking();
        AskTheSize();
    }
    BeginTalking(ANSWER_MS);
    SDL_PumpEvents();
    EndTalking();
    std::vector<SDL_Event> axTaken;
    SDL_Event axEvents[64];
    int n = 0;
    while ((n = SDL_PeepEvents(axEvents, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const SDL_Event& e = axEvents[i];
            switch (e.type)
            {
            case SDL_SYSWMEVENT:
                if (e.syswm.msg != nullptr)
                    OnXEvent(*e.syswm.msg);
                break;
            case SDL_QUIT:
                WindowClosed();
                break;
            case SDL_TEXTINPUT:
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_WINDOWEVENT:
                axTaken.push_back(e);
                break;
            // A file or text dropped on the window comes with SDL's copy.
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                SDL_free(e.drop.file);
                break;
            default:
                break;
            }
        }
    }
    // Larger than the screen (another program's doing): drawn at no more
    // than the screen's size, the window asked back to it once.
    if ((s_iWidth > s_iScreenWidth || s_iHeight > s_iScreenHeight) && s_iScreenWidth > 0 && !s_bResizeAsked)
    {
        s_bResizeAsked = true;
        BeginTalking(ANSWER_MS);
        SDL_SetWindowSize(s_pxWindow, std::min(s_iWidth, s_iScreenWidth), std::min(s_iHeight, s_iScreenHeight));
        EndTalking();
    }
    WindowMouse xMouse;
    xMouse.uButtons = SDL_GetMouseState(&xMouse.iX, &xMouse.iY);
    xMouse.bOver = SDL_GetMouseFocus() == s_pxWindow;
    std::lock_guard<std::mutex> xGuard(s_xEventLock);
    s_axEvents.insert(s_axEvents.end(), axTaken.begin(), axTaken.end());
    if (s_axEvents.size() > EVENTS_KEPT)
        s_axEvents.erase(s_axEvents.begin(), s_axEvents.end() - std::ptrdiff_t(EVENTS_KEPT));
    s_xMouse = xMouse;
}

bool TheWindowsSize(int& riWidth, int& riHeight)
{
    if (s_pxWindow == nullptr || s_iWidth <= 0 || s_iHeight <= 0)
        return false;
    if (s_iScreenWidth > 0 && (s_iWidth > s_iScreenWidth || s_iHeight > s_iScreenHeight))
        return false;
    riWidth = s_iWidth;
    riHeight = s_iHeight;
    return true;
}

void HandOnWindowEvent(const SDL_Event& rxEvent)
{
    std::lock_guard<std::mutex> xGuard(s_xEventLock);
    s_axEvents.push_back(rxEvent);
    if (s_axEvents.size() > EVENTS_KEPT)
        s_axEvents.erase(s_axEvents.begin());
}

bool TakeWindowEvents(std::vector<SDL_Event>& raxEvents, WindowMouse& rxMouse)
{
    if (Console::OS::IsDisplayLost())
        return false;
    std::lock_guard<std::mutex> xGuard(s_xEventLock);
    raxEvents.insert(raxEvents.end(), s_axEvents.begin(), s_axEvents.end());
    s_axEvents.clear();
    rxMouse = s_xMouse;
    return true;
}

void AskFullScreenSwitch() { s_iFullScreenAsks.fetch_add(1); }

const char* WhyNoDisplay() { return s_szWhyNone.empty() ? nullptr : s_szWhyNone.c_str(); }

bool HostDisplayAvailable()
{
    const auto Set = [](const char* sz) { return sz != nullptr && *sz != '\0'; };
    const char* szX = std::getenv("DISPLAY");
    const char* szWayland = std::getenv("WAYLAND_DISPLAY");
    const char* szRuntime = std::getenv("XDG_RUNTIME_DIR");
    s_szWhyNone = s_szNoDisplay;
    // Only the window systems the environment names are tried (unless the
    // user chose SDL's driver): SDL would go on to others, the Wayland
    // library's default socket among them, whose libraries complain on
    // their own where none runs. A Wayland socket named relative to
    // XDG_RUNTIME_DIR needs that to be a path.
    const bool bX = Set(szX);
    const bool bWayland = Set(szWayland) && (szWayland[0] == '/' || (Set(szRuntime) && szRuntime[0] == '/'));
    if (!bX && !bWayland)
        return false;
    if (s_pxThread != nullptr)
    {
        // Asked again in the same process: the thread answers while it can.
        s_szWhyNone.clear();
        return !DisplayThreadGivenUp() && !Console::OS::IsDisplayLost();
    }
    const char* szDriver = bX && bWayland ? "x11,wayland" : bX ? "x11" : "wayland";
    if (!Set(std::getenv("SDL_VIDEODRIVER")))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, szDriver);
    // The game controllers are the pad's, updated and closed on its thread:
    // the display's thread, taking the window's events, leaves them alone.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_SENSORS, "0");
    s_szDisplayName = bX ? szX : szWayland;
    s_szLostLine = "The display " + s_szDisplayName + " was lost: quitting\n";
    switch (AskTheDisplay(szDriver))
    {
    case Probe::ANSWERED:
        break;
    case Probe::STOPPED:
        s_szWhyNone.clear();
        return false;
    case Probe::SILENT:
        s_szWhyNone = "the display " + s_szDisplayName + " does not answer";
        return false;
    case Probe::NONE:
        return false;
    case Probe::LOST:
        Console::OS::LoseDisplay(s_szLostLine.c_str());
        s_szWhyNone.clear();
        return false;
    }
    // The thread connects: SDL's video, with the handlers set before.
    struct Answer
    {
        std::atomic<int> iWindowSystem{-1};
    };
    auto pxAnswer = std::make_shared<Answer>();
    DisplayThread* px = StartTheThread();
    RunOnTheDisplayThread([pxAnswer] {
        SetHandlers();
        const std::vector<int> aiBefore = OpenSockets();
        BeginTalking(ANSWER_MS);
        bool bWindowSystem = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        EndTalking();
        // When the display named cannot be reached SDL goes on to drivers
        // with no screen of their own (the console's frame buffer, an
        // offscreen one): only a window system counts as a display.
        const char* szDriver = bWindowSystem ? SDL_GetCurrentVideoDriver() : nullptr;
        bWindowSystem =
            szDriver != nullptr && (std::strcmp(szDriver, "x11") == 0 || std::strcmp(szDriver, "wayland") == 0);
        for (const int fd : OpenSockets())
            if (std::find(aiBefore.begin(), aiBefore.end(), fd) == aiBefore.end())
                KeepSocket(fd);
        if (bWindowSystem)
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        pxAnswer->iWindowSystem.store(bWindowSystem ? 1 : 0);
    });
    (void)px;
    const bool bAnswered = WaitOnTheDisplayThread([&] { return pxAnswer->iWindowSystem.load() >= 0; });
    LetGoOfTheProbe();
    if (!bAnswered || Console::OS::IsDisplayLost())
    {
        // The loss has had its line (or the stop is the run's end).
        s_szWhyNone.clear();
        return false;
    }
    if (pxAnswer->iWindowSystem.load() == 1)
    {
        s_szWhyNone.clear();
        return true;
    }
    return false;
}
} // namespace Console::GX

#else

namespace Console::GX
{
void BeginTalking(int) {}
void EndTalking() {}
bool DisplayThreadGivenUp() { return false; }
bool GiveUpOnTheDisplayIfStuck() { return false; }
bool WaitOnTheDisplayThread(const std::function<bool()>& fnDone) { return fnDone(); }
bool RunOnTheDisplayThread(std::function<void()>) { return false; }
bool IsAThreadHeld() { return false; }
bool HostDisplayAvailable() { return false; }
const char* WhyNoDisplay() { return "no display to open a window on"; }
} // namespace Console::GX

#endif
