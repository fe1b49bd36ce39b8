// The window manager's close request, sent straight to a window: the same
// message its close button sends, without depending on which window the
// manager takes to be the current one. The window destroyed by another
// program, a drag over it from one that has gone, the focus taken by one;
// the window unmapped or reparented by one, the server grabbed by one.
#include "tests/scenarios/Window.h"

#if defined(DOSK_HAVE_X11)
#include <X11/Xlib.h>
#include <unistd.h>

bool SendCloseRequest(const std::string& szDisplay, unsigned long uWindow)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    XEvent xEvent = {};
    xEvent.xclient.type = ClientMessage;
    xEvent.xclient.window = uWindow;
    xEvent.xclient.message_type = XInternAtom(pxDisplay, "WM_PROTOCOLS", False);
    xEvent.xclient.format = 32;
    xEvent.xclient.data.l[0] = long(XInternAtom(pxDisplay, "WM_DELETE_WINDOW", False));
    xEvent.xclient.data.l[1] = CurrentTime;
    const bool bSent = XSendEvent(pxDisplay, uWindow, False, NoEventMask, &xEvent) != 0;
    XSync(pxDisplay, False);
    XCloseDisplay(pxDisplay);
    return bSent;
}

bool DestroyWindowOnDisplay(const std::string& szDisplay, unsigned long uWindow)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    // A window already gone is an error here, which the default handler
    // would end this program on.
    static bool s_bFailed;
    s_bFailed = false;
    XErrorHandler pfnEarlier = XSetErrorHandler([](::Display*, XErrorEvent*) {
        s_bFailed = true;
        return 0;
    });
    XDestroyWindow(pxDisplay, uWindow);
    XSync(pxDisplay, False);
    XSetErrorHandler(pfnEarlier);
    XCloseDisplay(pxDisplay);
    return !s_bFailed;
}

bool SomeoneManagesTheScreen(const std::string& szDisplay)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    // The union of what every client asks of the root window: a window
    // manager is the one client that redirects its children's mapping.
    XWindowAttributes xAttributes = {};
    const bool bManaged = XGetWindowAttributes(pxDisplay, DefaultRootWindow(pxDisplay), &xAttributes) != 0 &&
                          (xAttributes.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(pxDisplay);
    return bManaged;
}
bool DragFromAGoneWindow(const std::string& szDisplay, unsigned long uWindow)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    // A window of this program's, gone before the answer comes.
    const Window uGone = XCreateSimpleWindow(pxDisplay, DefaultRootWindow(pxDisplay), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(pxDisplay, uGone);
    XSync(pxDisplay, False);
    // Where a drag from it is over the window (the drag-and-drop protocol's
    // position message), which the window answers to the source.
    XEvent xEvent = {};
    xEvent.xclient.type = ClientMessage;
    xEvent.xclient.window = uWindow;
    xEvent.xclient.format = 32;
    xEvent.xclient.message_type = XInternAtom(pxDisplay, "XdndPosition", False);
    xEvent.xclient.data.l[0] = long(uGone);
    xEvent.xclient.data.l[2] = (10 << 16) | 10;
    xEvent.xclient.data.l[3] = CurrentTime;
    xEvent.xclient.data.l[4] = long(XInternAtom(pxDisplay, "XdndActionCopy", False));
    const bool bSent = XSendEvent(pxDisplay, uWindow, False, NoEventMask, &xEvent) != 0;
    XSync(pxDisplay, False);
    XCloseDisplay(pxDisplay);
    return bSent;
}

bool TakeTheFocusAway(const std::string& szDisplay)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    XSetInputFocus(pxDisplay, None, RevertToNone, CurrentTime);
    XSync(pxDisplay, False);
    XCloseDisplay(pxDisplay);
    return true;
}
namespace
{
// Errors (a window already gone) are expected here: the default handler
// would end this program on them.
int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }
} // namespace

bool ActOnWindow(const std::string& szDisplay, unsigned long uWindow, WindowAct eAct)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    XErrorHandler pfnEarlier = XSetErrorHandler(IgnoreErrors);
    // A window just asked for by its program: once the server has made it.
    XWindowAttributes xAttributes;
    for (int i = 0; i < 500 && !XGetWindowAttributes(pxDisplay, uWindow, &xAttributes); ++i)
        usleep(10000);
    if (eAct == WindowAct::DESTROY)
        XDestroyWindow(pxDisplay, uWindow);
    else if (eAct == WindowAct::UNMAP)
        XUnmapWindow(pxDisplay, uWindow);
    else if (eAct == WindowAct::REPARENT)
    {
        // Into a window of this connection's, which stays when it closes.
        XSetCloseDownMode(pxDisplay, RetainPermanent);
        const ::Window uParent = XCreateSimpleWindow(pxDisplay, DefaultRootWindow(pxDisplay), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(pxDisplay, uParent);
        XReparentWindow(pxDisplay, uWindow, uParent, 10, 10);
    }
    XSync(pxDisplay, False);
    XSetErrorHandler(pfnEarlier);
    XCloseDisplay(pxDisplay);
    return true;
}

bool ResizeWindowOnDisplay(const std::string& szDisplay, unsigned long uWindow, int iWidth, int iHeight)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return false;
    XErrorHandler pfnEarlier = XSetErrorHandler(IgnoreErrors);
    XMoveResizeWindow(pxDisplay, uWindow, 0, 0, unsigned(iWidth), unsigned(iHeight));
    XSync(pxDisplay, False);
    XSetErrorHandler(pfnEarlier);
    XCloseDisplay(pxDisplay);
    return true;
}

int ExtensionOpcode(const std::string& szDisplay, const char* szExtension)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return -1;
    int iOpcode = -1, iEvent = 0, iError = 0;
    if (!XQueryExtension(pxDisplay, szExtension, &iOpcode, &iEvent, &iError))
        iOpcode = -1;
    XCloseDisplay(pxDisplay);
    return iOpcode;
}

ServerGrab::ServerGrab(const std::string& szDisplay)
{
    ::Display* pxDisplay = XOpenDisplay(szDisplay.c_str());
    if (pxDisplay == nullptr)
        return;
    XGrabServer(pxDisplay);
    XSync(pxDisplay, False);
    m_pDisplay = pxDisplay;
}

ServerGrab::~ServerGrab()
{
    if (m_pDisplay == nullptr)
        return;
    ::Display* pxDisplay = static_cast<::Display*>(m_pDisplay);
    XUngrabServer(pxDisplay);
    XCloseDisplay(pxDisplay);
}

#else
bool ActOnWindow(const std::string&, unsigned long, WindowAct) { return false; }
bool ResizeWindowOnDisplay(const std::string&, unsigned long, int, int) { return false; }
int ExtensionOpcode(const std::string&, const char*) { return -1; }
ServerGrab::ServerGrab(const std::string&) {}
ServerGrab::~ServerGrab() {}
// Built without the X library's headers (./build.sh test installs them).
bool SendCloseRequest(const std::string&, unsigned long) { return false; }
bool DestroyWindowOnDisplay(const std::string&, unsigned long) { return false; }
bool SomeoneManagesTheScreen(const std::string&) { return true; }
bool DragFromAGoneWindow(const std::string&, unsigned long) { return false; }
bool TakeTheFocusAway(const std::string&) { return false; }
#endif
