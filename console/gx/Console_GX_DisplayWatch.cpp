// The window's display watched for its loss. Xlib, told that a connection
// has broken (the server ended, or another program killed this one's
// connection), calls its I/O error handler and then exit(): the game would
// end mid-frame from whichever thread saw it, its saves and outputs
// unfinished, static objects torn down under running threads. The sound
// way out is the one Xlib gives: an exit handler on the display that
// returns, after which Xlib marks the connection dead and every later call
// on it returns at once (jumping out of Xlib would leave its and SDL's
// state half-changed; running the shutdown from inside Xlib would re-enter
// SDL). The handlers only mark the loss and ask for a stop; the game then
// shuts down in order, and from the mark on nothing of it reaches the
// display: no drawing or presenting on the GL thread, no events read, the
// window and GL context never torn down (the process ends with them).
//
// A window destroyed by another program leaves the connection sound: each
// request on the window then fails with an X error, whose default handler
// also ends the process. An error on the window (or its GL drawable) is
// taken as its loss instead; any other error goes to the handler before.
#include "console/gx/Console_GX_Internal.h"

#include "console/os/Console_OS.h"

#if defined(DOSK_HAVE_SDL2) && defined(DOSK_HAVE_X11)
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <string>

namespace Console::GX
{
namespace
{
// The watched window's X id (0: none), the GLX extension's first error
// code (-1: none), and the handlers that were there before.
std::atomic<unsigned long> s_uWindow{0};
int s_iGlxFirstError = -1;
XErrorHandler s_pfnEarlierError = nullptr;
XIOErrorHandler s_pfnEarlierIOError = nullptr;
bool s_bWatching = false;

// Nothing here calls Xlib on the display: neither handler may.
int OnConnectionBroken(Display* pxDisplay)
{
    // Whole, however long the display's name.
    const std::string szLine = std::string("The display ") + DisplayString(pxDisplay) + " was lost: quitting\n";
    Console::OS::LoseDisplay(szLine.c_str());
    return 0;
}

// Xlib takes the display's user lock for the exit it expects and keeps it
// when the handler returns: every other thread's next call on the display
// (the GL thread's present, the main thread's events, the GL library's own
// end at exit) would wait for it for ever. It is given back here; no
// request is made.
void StayAfterConnectionBroken(Display* pxDisplay, void*) { XUnlockDisplay(pxDisplay); }

int OnError(Display* pxDisplay, XErrorEvent* pxError)
{
    const unsigned long uWindow = s_uWindow.load();
    // GLXBadDrawable and GLXBadWindow, counted from the extension's first.
    const int iGlx = s_iGlxFirstError >= 0 ? int(pxError->error_code) - s_iGlxFirstError : -1;
    const bool bWindowGone = pxError->error_code == BadWindow || pxError->error_code == BadDrawable || iGlx == 2 ||
                             iGlx == 12;
    if (uWindow != 0 && ((bWindowGone && pxError->resourceid == uWindow) || Console::OS::IsDisplayLost()))
    {
        Console::OS::LoseDisplay("The window was destroyed: quitting\n");
        return 0;
    }
    return s_pfnEarlierError ? s_pfnEarlierError(pxDisplay, pxError) : 0;
}
} // namespace

void WatchWindowDisplay(void* pxSdlWindow)
{
    SDL_SysWMinfo xInfo;
    SDL_VERSION(&xInfo.version);
    if (s_bWatching || pxSdlWindow == nullptr ||
        !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(pxSdlWindow), &xInfo) || xInfo.subsystem != SDL_SYSWM_X11)
        return;
    Display* pxDisplay = xInfo.info.x11.display;
    int iOpcode = 0, iEvent = 0, iError = 0;
    s_iGlxFirstError = XQueryExtension(pxDisplay, "GLX", &iOpcode, &iEvent, &iError) ? iError : -1;
    s_uWindow.store(xInfo.info.x11.window);
    XSetIOErrorExitHandler(pxDisplay, StayAfterConnectionBroken, nullptr);
    s_pfnEarlierIOError = XSetIOErrorHandler(OnConnectionBroken);
    s_pfnEarlierError = XSetErrorHandler(OnError);
    s_bWatching = true;
}

void StopWatchingWindowDisplay()
{
    if (!s_bWatching)
        return;
    XSetErrorHandler(s_pfnEarlierError);
    XSetIOErrorHandler(s_pfnEarlierIOError);
    s_uWindow.store(0);
    s_bWatching = false;
}
} // namespace Console::GX

#else

namespace Console::GX
{
void WatchWindowDisplay(void*) {}
void StopWatchingWindowDisplay() {}
} // namespace Console::GX

#endif
