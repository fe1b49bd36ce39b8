// The window manager's close request, sent straight to a window: the same
// message its close button sends, without depending on which window the
// manager takes to be the current one. The window destroyed by another
// program, a drag over it from one that has gone, the focus taken by one.
#include "tests/scenarios/Window.h"

#if defined(DOSK_HAVE_X11)
#include <X11/Xlib.h>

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
#else
// Built without the X library's headers (./build.sh test installs them).
bool SendCloseRequest(const std::string&, unsigned long) { return false; }
bool DestroyWindowOnDisplay(const std::string&, unsigned long) { return false; }
bool SomeoneManagesTheScreen(const std::string&) { return true; }
bool DragFromAGoneWindow(const std::string&, unsigned long) { return false; }
bool TakeTheFocusAway(const std::string&) { return false; }
#endif
