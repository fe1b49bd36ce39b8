// The window's display watched for its loss, from the first connection to
// it on. Xlib, told that a connection has broken (the server ended, or
// another program killed this one's connection), calls its I/O error
// handler and then exit(): the game would end mid-frame from whichever
// thread saw it, its saves and outputs unfinished, static objects torn
// down under running threads. The sound way out is the one Xlib gives: an
// exit handler on the display that returns, after which Xlib marks the
// connection dead and every later call on it returns at once (jumping out
// of Xlib would leave its and SDL's state half-changed; running the
// shutdown from inside Xlib would re-enter SDL). The handlers only mark
// the loss and ask for a stop; the game then shuts down in order, and from
// the mark on nothing of it reaches the display: no drawing or presenting
// on the GL thread, no events read, the window and GL context never torn
// down (the process ends with them).
//
// Xlib gives no way to learn of SDL's connections before SDL has made its
// first requests on them, so the process's XOpenDisplay is this file's:
// once the watch has begun, each connection gets its exit handler as it is
// made.
//
// The connection is made, the window and its GL context set up, on
// threads that may be held (HoldIfTheDisplayGoes): the GL library does not
// survive a connection that dies under it as it sets up (it reads replies
// that never came, and faults). A loss met there, in Xlib's handler or as
// such a fault with the connection found hung up, holds that thread for
// good, its libraries never told; the thread that waits for it sees the
// loss and goes on to the orderly end.
//
// A window destroyed by another program leaves the connection sound: each
// request on the window then fails with an X error, whose default handler
// also ends the process. An error on the window (or its GL drawable) is
// taken as its loss instead; an error on another window (another
// program's that has gone, as one dragging something over the window may
// have) changes nothing; any other error goes to the handler before.
#include "console/gx/Console_GX_Internal.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"

#include <atomic>
#include <future>

#if defined(DOSK_HAVE_SDL2) && defined(DOSK_HAVE_X11)
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#if defined(DOSK_HAVE_XEXT)
#include <X11/extensions/Xext.h>
#endif

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace Console::GX
{
namespace
{
// The connections taken (SDL opens two), each with its socket and the size
// of its request buffer; a slot is claimed before it is filled.
struct Connection
{
    std::atomic<Display*> pxDisplay{nullptr};
    std::atomic<int> iSocket{-1};
    std::ptrdiff_t iRequestBufferBytes = 0;
};
constexpr int CONNECTIONS = 4;
Connection s_axConnections[CONNECTIONS];
std::atomic<int> s_iConnections{0};
// The first one's "The display :N was lost" line.
std::string s_szLostLine;

std::atomic<bool> s_bWatching{false};
// The watched window's display and X id (none: null and 0), the GLX
// extension's first error code (-1: none), and the handlers that were there
// before.
std::atomic<Display*> s_pxDisplay{nullptr};
std::atomic<unsigned long> s_uWindow{0};
std::atomic<int> s_iGlxFirstError{-1};
XErrorHandler s_pfnEarlierError = nullptr;
XIOErrorHandler s_pfnEarlierIOError = nullptr;
#if defined(DOSK_HAVE_XEXT)
XextErrorHandler s_pfnEarlierExtensionError = nullptr;
#endif
struct sigaction s_axEarlierFault[2];
bool s_bHandlersSet = false;
thread_local bool t_bHeldIfLost = false;
std::atomic<bool> s_bThreadHeld{false};

std::string LostLine(Display* pxDisplay)
{
    // Whole, however long the display's name.
    return std::string("The display ") + DisplayString(pxDisplay) + " was lost: quitting\n";
}

// The thread stays where it is: no signal is taken on it (the stop
// signals go to the others).
[[noreturn]] void HoldForGood()
{
    sigset_t xAll;
    sigfillset(&xAll);
    pthread_sigmask(SIG_BLOCK, &xAll, nullptr);
    s_bThreadHeld.store(true);
    for (;;)
        pause();
}

// Nothing here calls Xlib on the display but to give back its user lock,
// which Xlib takes for the exit it expects (see StayAfterConnectionBroken).
int OnConnectionBroken(Display* pxDisplay)
{
    Console::OS::LoseDisplay(LostLine(pxDisplay).c_str());
    if (t_bHeldIfLost)
    {
        XUnlockDisplay(pxDisplay);
        HoldForGood();
    }
    return 0;
}

// Whether a connection taken has been hung up on (by the server ending, or
// at another program's request). Only a system call: a fault's handler asks.
bool AConnectionHungUp()
{
    for (int i = 0; i < CONNECTIONS; ++i)
    {
        pollfd xSocket = {s_axConnections[i].iSocket.load(), POLLRDHUP, 0};
        if (xSocket.fd >= 0 && poll(&xSocket, 1, 0) > 0 && (xSocket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return true;
    }
    return false;
}

// A fault of a thread setting up the window, with its connection hung up,
// is the GL library reading a reply that never came: the display's loss
// (its line said by the thread waiting for this one). Any other fault goes
// to the handler before, as if this one were not there.
void OnFault(int iSignal, siginfo_t* pxInfo, void* pContext)
{
    if (t_bHeldIfLost && AConnectionHungUp())
        HoldForGood();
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

// Xlib takes the display's user lock for the exit it expects and keeps it
// when the handler returns: every other thread's next call on the display
// (the GL thread's present, the main thread's events, the GL library's own
// end at exit) would wait for it for ever. It is given back here; no
// request is made.
// Before that, with the lock held, the request buffer is given its room
// back, empty. Xlib shuts it while another user of the connection (the GL
// library, through XCB) has the socket, and opens it again only when it
// takes the socket back, which it never does once the connection is dead:
// the next request of whatever call found the loss (SDL's events go on to
// the screen saver's) would be handed a null pointer. Requests put in it
// from now on are dropped as the connection is dead.
void StayAfterConnectionBroken(Display* pxDisplay, void*)
{
    for (Connection& rx : s_axConnections)
    {
        if (rx.pxDisplay.load() == pxDisplay && rx.iRequestBufferBytes > 0)
        {
            pxDisplay->bufptr = pxDisplay->buffer;
            pxDisplay->bufmax = pxDisplay->buffer + rx.iRequestBufferBytes;
        }
    }
    XUnlockDisplay(pxDisplay);
}

// A connection just made, or the window's when the process's XOpenDisplay
// is not SDL's: Xlib has the socket, the request buffer open whole.
void TakeConnection(Display* pxDisplay)
{
    for (const Connection& rx : s_axConnections)
        if (rx.pxDisplay.load() == pxDisplay)
            return;
    const int i = s_iConnections.fetch_add(1);
    if (i >= CONNECTIONS)
        return;
    Connection& rx = s_axConnections[i];
    XLockDisplay(pxDisplay);
    rx.iRequestBufferBytes = pxDisplay->bufmax - pxDisplay->buffer;
    XUnlockDisplay(pxDisplay);
    if (i == 0)
        s_szLostLine = LostLine(pxDisplay);
    XSetIOErrorExitHandler(pxDisplay, StayAfterConnectionBroken, nullptr);
    rx.iSocket.store(ConnectionNumber(pxDisplay));
    rx.pxDisplay.store(pxDisplay);
}

int OnError(Display* pxDisplay, XErrorEvent* pxError)
{
    // Whatever fails once the display has gone is part of its loss.
    if (Console::OS::IsDisplayLost())
        return 0;
    // GLXBadDrawable and GLXBadWindow, counted from the extension's first.
    const int iGlxFirst = s_iGlxFirstError.load();
    const int iGlx = iGlxFirst >= 0 ? int(pxError->error_code) - iGlxFirst : -1;
    const bool bOnAWindow = pxError->error_code == BadWindow || pxError->error_code == BadDrawable || iGlx == 2 ||
                            iGlx == 12;
    const unsigned long uWindow = s_uWindow.load();
    if (bOnAWindow && uWindow != 0 && pxError->resourceid == uWindow)
    {
        Console::OS::LoseDisplay("The window was destroyed: quitting\n");
        return 0;
    }
    if (bOnAWindow)
        return 0;
    return s_pfnEarlierError ? s_pfnEarlierError(pxDisplay, pxError) : 0;
}

#if defined(DOSK_HAVE_XEXT)
// An extension asked for on a display that has gone is missing: nothing
// more to say than the loss's line.
int OnExtensionMissing(Display* pxDisplay, const char* szExtension, const char* szReason)
{
    if (Console::OS::IsDisplayLost())
        return 0;
    return s_pfnEarlierExtensionError ? s_pfnEarlierExtensionError(pxDisplay, szExtension, szReason) : 0;
}
#endif

// Xlib's handlers are the process's: set before the first connection, so
// that SDL's own error handler, set as it connects, hands on to them.
void SetHandlers()
{
    if (s_bHandlersSet)
        return;
    s_pfnEarlierIOError = XSetIOErrorHandler(OnConnectionBroken);
    s_pfnEarlierError = XSetErrorHandler(OnError);
#if defined(DOSK_HAVE_XEXT)
    s_pfnEarlierExtensionError = XSetExtensionErrorHandler(OnExtensionMissing);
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
    s_bHandlersSet = true;
}
} // namespace

void WatchDisplays()
{
    SetHandlers();
    s_bWatching.store(true);
}

void HoldIfTheDisplayGoes(bool bHold) { t_bHeldIfLost = bHold; }

bool IsAThreadHeld() { return s_bThreadHeld.load(); }

void SayTheHeldThreadsDisplayLost()
{
    if (s_bThreadHeld.load() && !Console::OS::IsDisplayLost())
        Console::OS::LoseDisplay(s_szLostLine.empty() ? "The display was lost: quitting\n" : s_szLostLine.c_str());
}

void WatchWindowDisplay(void* pxSdlWindow)
{
    SDL_SysWMinfo xInfo;
    SDL_VERSION(&xInfo.version);
    if (s_pxDisplay.load() != nullptr || pxSdlWindow == nullptr ||
        !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(pxSdlWindow), &xInfo) || xInfo.subsystem != SDL_SYSWM_X11)
        return;
    SetHandlers();
    Display* pxDisplay = xInfo.info.x11.display;
    TakeConnection(pxDisplay);
    int iOpcode = 0, iEvent = 0, iError = 0;
    s_iGlxFirstError.store(XQueryExtension(pxDisplay, "GLX", &iOpcode, &iEvent, &iError) ? iError : -1);
    s_uWindow.store(xInfo.info.x11.window);
    s_pxDisplay.store(pxDisplay);
}

void StopWatchingWindowDisplay()
{
    s_uWindow.store(0);
    s_pxDisplay.store(nullptr);
    s_bWatching.store(false);
    for (Connection& rx : s_axConnections)
    {
        rx.iSocket.store(-1);
        rx.pxDisplay.store(nullptr);
        rx.iRequestBufferBytes = 0;
    }
    s_iConnections.store(0);
    if (!s_bHandlersSet)
        return;
    XSetErrorHandler(s_pfnEarlierError);
    XSetIOErrorHandler(s_pfnEarlierIOError);
#if defined(DOSK_HAVE_XEXT)
    XSetExtensionErrorHandler(s_pfnEarlierExtensionError);
#endif
    sigaction(SIGSEGV, &s_axEarlierFault[0], nullptr);
    sigaction(SIGBUS, &s_axEarlierFault[1], nullptr);
    s_bHandlersSet = false;
}

bool WindowSizeOnItsDisplay(int& riWidth, int& riHeight)
{
    Display* pxDisplay = s_pxDisplay.load();
    const unsigned long uWindow = s_uWindow.load();
    if (pxDisplay == nullptr || uWindow == 0 || Console::OS::IsDisplayLost())
        return false;
    Window uRoot = 0;
    int x = 0, y = 0;
    unsigned uWidth = 0, uHeight = 0, uBorder = 0, uDepth = 0;
    if (!XGetGeometry(pxDisplay, uWindow, &uRoot, &x, &y, &uWidth, &uHeight, &uBorder, &uDepth) ||
        Console::OS::IsDisplayLost())
        return false;
    riWidth = int(uWidth);
    riHeight = int(uHeight);
    return true;
}
} // namespace Console::GX

namespace
{
// Whether the X library has found the connection broken (its own mark).
bool Broken(Display* pxDisplay) { return pxDisplay != nullptr && (pxDisplay->flags & XlibDisplayIOError) != 0; }

// The X library's own function of that name, which the process's passes to.
template <typename Function>
Function TheLibrarys(const char* szName)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, szName));
}
} // namespace

// The process's XOpenDisplay: the X library's, each connection taken once
// the watch has begun.
extern "C" Display* XOpenDisplay(const char* szName)
{
    using Open = Display* (*)(const char*);
    static const Open s_pfnOpen = TheLibrarys<Open>("XOpenDisplay");
    Display* pxDisplay = s_pfnOpen != nullptr ? s_pfnOpen(szName) : nullptr;
    if (pxDisplay != nullptr && Console::GX::s_bWatching.load())
        Console::GX::TakeConnection(pxDisplay);
    return pxDisplay;
}

// The process's XGetAtomName and XGetModifierMapping: the X library's, but
// never null once the connection has broken. SDL uses what they return
// without a check (the name of an atom an event on the screen names, the
// keyboard's modifiers as the window gets the focus), and events read
// before the loss are still handed out after it. An empty name, no
// modifiers; freed with XFree and XFreeModifiermap as ever.
extern "C" char* XGetAtomName(Display* pxDisplay, Atom uAtom)
{
    using Name = char* (*)(Display*, Atom);
    static const Name s_pfnName = TheLibrarys<Name>("XGetAtomName");
    char* szName = s_pfnName != nullptr ? s_pfnName(pxDisplay, uAtom) : nullptr;
    if (szName == nullptr && Broken(pxDisplay))
        szName = static_cast<char*>(calloc(1, 1));
    return szName;
}

extern "C" XModifierKeymap* XGetModifierMapping(Display* pxDisplay)
{
    using Mapping = XModifierKeymap* (*)(Display*);
    static const Mapping s_pfnMapping = TheLibrarys<Mapping>("XGetModifierMapping");
    XModifierKeymap* pxMap = s_pfnMapping != nullptr ? s_pfnMapping(pxDisplay) : nullptr;
    if (pxMap == nullptr && Broken(pxDisplay))
        pxMap = XNewModifiermap(0);
    return pxMap;
}

// The process's _XRead and _XReadPad, which read a reply's data: the X
// library's, but on a connection that has broken they read nothing and
// give zeros. Another thread's call can find the loss between a reply and
// the read of its data, which the library then takes for a broken
// extension library and aborts on.
namespace
{
bool ReadNothing(Display* pxDisplay, char* pData, long lSize)
{
    if (!Broken(pxDisplay))
        return false;
    if (pData != nullptr && lSize > 0)
        std::memset(pData, 0, std::size_t(lSize));
    return true;
}
} // namespace

extern "C" int _XRead(Display* pxDisplay, char* pData, long lSize)
{
    using Read = int (*)(Display*, char*, long);
    static const Read s_pfnRead = TheLibrarys<Read>("_XRead");
    if (ReadNothing(pxDisplay, pData, lSize) || s_pfnRead == nullptr)
        return 0;
    return s_pfnRead(pxDisplay, pData, lSize);
}

extern "C" void _XReadPad(Display* pxDisplay, char* pData, long lSize)
{
    using Read = void (*)(Display*, char*, long);
    static const Read s_pfnRead = TheLibrarys<Read>("_XReadPad");
    if (!ReadNothing(pxDisplay, pData, lSize) && s_pfnRead != nullptr)
        s_pfnRead(pxDisplay, pData, lSize);
}

#else

namespace Console::GX
{
void WatchDisplays() {}
void HoldIfTheDisplayGoes(bool) {}
bool IsAThreadHeld() { return false; }
void SayTheHeldThreadsDisplayLost() {}
void WatchWindowDisplay(void*) {}
void StopWatchingWindowDisplay() {}
bool WindowSizeOnItsDisplay(int&, int&) { return false; }
} // namespace Console::GX

#endif

namespace Console::GX
{
bool RunHeldIfTheDisplayGoes(const char* szName, const std::function<void()>& fnWork)
{
    std::promise<void> xDone;
    std::future<void> xResult = xDone.get_future();
    std::thread xThread = Console::OS::StartHostThread(szName, [&fnWork, &xDone] {
        HoldIfTheDisplayGoes(true);
        fnWork();
        HoldIfTheDisplayGoes(false);
        xDone.set_value();
    });
    if (!AnsweredUnlessHeld(xResult, xThread))
        return false;
    xThread.join();
    return true;
}
} // namespace Console::GX
