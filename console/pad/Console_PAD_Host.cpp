// The host's devices through SDL2, when the build has it. Channel 0 is the
// keyboard and mouse together with the first game controller; channels 1 to
// 3 are the further game controllers.
//
// Keyboard: arrows the control pad, Space or Return A, left Ctrl B, Q C, E Z,
// = plus, - minus, 1 and 2, Escape or Home HOME; W A S D the pod stick;
// I K J L tilt the remote; R shakes the remote and F flicks it while held,
// T shakes the pod. Mouse: the pointer (over the picture, not the bars
// around it), left button A, right button B.
// Controller: A B X Y as A B 1 2, shoulders C and Z, Start plus, Back
// minus, Guide HOME, left stick the pod stick, right stick the pointer.
#include "console/pad/Console_PAD_Internal.h"

#include "console/os/Console_OS.h"

namespace Console::PAD
{
const char* const* HostControlLines()
{
    static const char* const s_apszLines[] = {
        "Keys (the remote and pod they stand for, and what the game does):",
        "  W A S D        pod stick: run",
        "  Space, Return  A: jump, use; A twice in the air: double jump",
        "  Left Ctrl      B: punch (again for the combo)",
        "  E              Z: hold to lock on a target, tap to put the camera behind",
        "  Q              C: switch character",
        "  R and T        shake remote and pod together: spin attack",
        "  R, F, T        shake the remote, flick it, shake the pod",
        "  I K J L        tilt the remote",
        "  Arrows         control pad",
        "  2              button 2: pause; 1: objectives",
        "  = and -        plus and minus",
        "  Escape, Home   HOME menu",
        "  Mouse          pointer; left button A, right button B",
        "  ` or F1        command console",
        "  F11, Alt+Enter full screen or back to a window",
        "Game controller: left stick the pod stick, right stick the pointer, A B X Y as A B 1 2,",
        "  shoulders C and Z, Start plus, Back minus, Guide HOME, the pad the control pad.",
        nullptr,
    };
    return s_apszLines;
}

void QueuePress(PressQueue& rxQueue, bool bDown)
{
    // The state once every one waiting has been read.
    const bool bLast = rxQueue.bShown != ((rxQueue.ucWaiting & 1u) != 0);
    if (bDown == bLast)
        return;
    if (rxQueue.ucWaiting >= PRESSES_KEPT)
        --rxQueue.ucWaiting;
    else
        ++rxQueue.ucWaiting;
}

bool NextPressState(PressQueue& rxQueue, bool bHeldNow)
{
    if (rxQueue.ucWaiting > 0)
    {
        rxQueue.bShown = !rxQueue.bShown;
        --rxQueue.ucWaiting;
    }
    else
    {
        rxQueue.bShown = bHeldNow;
    }
    return rxQueue.bShown;
}
} // namespace Console::PAD

#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Console::PAD
{
namespace
{
bool s_bOpen = false;
SDL_GameController* s_apxControllers[CHANNEL_COUNT] = {};
bool s_abDropped[CHANNEL_COUNT] = {};
bool s_abHadButtons[CHANNEL_COUNT] = {};
std::uint32_t s_uShakeFrame = 0;

float Axis(SDL_GameController* pxController, SDL_GameControllerAxis eAxis)
{
    const float fValue = float(SDL_GameControllerGetAxis(pxController, eAxis)) / 32767.0f;
    return fValue < -1.0f ? -1.0f : (fValue > 1.0f ? 1.0f : fValue);
}

void OpenControllers()
{
    int iNext = 0;
    for (int i = 0; i < SDL_NumJoysticks() && iNext < CHANNEL_COUNT; ++i)
    {
        if (!SDL_IsGameController(i))
            continue;
        while (iNext < CHANNEL_COUNT && s_apxControllers[iNext] != nullptr)
            ++iNext;
        if (iNext >= CHANNEL_COUNT)
            break;
        SDL_GameController* pxController = SDL_GameControllerOpen(i);
        bool bKnown = false;
        for (SDL_GameController* pxOpen : s_apxControllers)
            bKnown = bKnown || pxOpen == pxController;
        if (pxController != nullptr && !bKnown)
            s_apxControllers[iNext] = pxController;
    }
}

void ControllerState(SDL_GameController* pxController, ChannelState& rxState)
{
    struct Map
    {
        SDL_GameControllerButton eButton;
        std::uint32_t uBit;
    };
    static const Map s_axMap[] = {
        {SDL_CONTROLLER_BUTTON_A, BUTTON_A},          {SDL_CONTROLLER_BUTTON_B, BUTTON_B},
        {SDL_CONTROLLER_BUTTON_X, BUTTON_1},          {SDL_CONTROLLER_BUTTON_Y, BUTTON_2},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, BUTTON_C}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, BUTTON_Z},
        {SDL_CONTROLLER_BUTTON_START, BUTTON_PLUS},   {SDL_CONTROLLER_BUTTON_BACK, BUTTON_MINUS},
        {SDL_CONTROLLER_BUTTON_GUIDE, BUTTON_HOME},   {SDL_CONTROLLER_BUTTON_DPAD_UP, BUTTON_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, BUTTON_DOWN}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, BUTTON_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, BUTTON_RIGHT},
    };
    for (const Map& rxMap : s_axMap)
        if (SDL_GameControllerGetButton(pxController, rxMap.eButton))
            rxState.uHold |= rxMap.uBit;
    rxState.ucDeviceType = DEVICE_POD;
    rxState.xStick = {Axis(pxController, SDL_CONTROLLER_AXIS_LEFTX), -Axis(pxController, SDL_CONTROLLER_AXIS_LEFTY)};
    rxState.xPointer = {Axis(pxController, SDL_CONTROLLER_AXIS_RIGHTX), -Axis(pxController, SDL_CONTROLLER_AXIS_RIGHTY)};
    rxState.bPointerValid = true;
}

// The keys that stand for the remote's buttons.
struct KeyButton
{
    SDL_Scancode eKey;
    std::uint32_t uBit;
};
const KeyButton s_axKeyButtons[] = {
    {SDL_SCANCODE_UP, BUTTON_UP},       {SDL_SCANCODE_DOWN, BUTTON_DOWN},     {SDL_SCANCODE_LEFT, BUTTON_LEFT},
    {SDL_SCANCODE_RIGHT, BUTTON_RIGHT}, {SDL_SCANCODE_SPACE, BUTTON_A},       {SDL_SCANCODE_RETURN, BUTTON_A},
    {SDL_SCANCODE_LCTRL, BUTTON_B},     {SDL_SCANCODE_Q, BUTTON_C},           {SDL_SCANCODE_E, BUTTON_Z},
    {SDL_SCANCODE_EQUALS, BUTTON_PLUS}, {SDL_SCANCODE_MINUS, BUTTON_MINUS},   {SDL_SCANCODE_1, BUTTON_1},
    {SDL_SCANCODE_2, BUTTON_2},         {SDL_SCANCODE_ESCAPE, BUTTON_HOME},   {SDL_SCANCODE_HOME, BUTTON_HOME},
};

// Each key's presses and releases not yet read, for the buttons and the
// stick alike, and the same for the mouse's buttons (by SDL_BUTTON number
// less one), pressed on the picture: a press on a bar around it is none,
// and one that began on it holds wherever the mouse goes.
PressQueue s_axKeyPresses[SDL_NUM_SCANCODES];
PressQueue s_axMousePresses[32];

// Where the picture is in the window, in the window's units (the mouse's),
// which on a HiDPI screen are not the drawable's pixels.
Console::OS::WindowRect PictureIn(SDL_Window* pxWindow)
{
    int iWidth = 0;
    int iHeight = 0;
    if (pxWindow != nullptr)
        SDL_GetWindowSize(pxWindow, &iWidth, &iHeight);
    return Console::OS::PictureInWindow(iWidth, iHeight);
}

void MouseButtonEvent(const SDL_MouseButtonEvent& rxEvent, bool bForTheGame)
{
    if (!bForTheGame || rxEvent.button < 1 || rxEvent.button > 32)
        return;
    const bool bOnPicture = PictureIn(SDL_GetWindowFromID(rxEvent.windowID)).Holds(rxEvent.x, rxEvent.y);
    QueuePress(s_axMousePresses[rxEvent.button - 1], rxEvent.type == SDL_MOUSEBUTTONDOWN && bOnPicture);
}

// A window that loses the focus, is minimized or is hidden may never hear
// the release of what is held then (a window manager that iconifies can
// leave the focus on the root window, where the key's release goes), so
// everything held is let go at that moment: the keys at once, and a
// button or stick of a game controller or the mouse until it is seen
// released (or centred). While minimized or hidden the devices give
// nothing, and what the keys did meanwhile (a held key's repeats still
// queued for the window as it went) is let go again when it comes back.
bool s_bWindowAway = false;
bool s_bLetGoPending = false;
std::uint32_t s_auLetGo[CHANNEL_COUNT] = {};
bool s_abStickLetGo[CHANNEL_COUNT] = {};

void LetGoOfEverything()
{
    // SDL's own key state: every key up.
    SDL_ResetKeyboard();
    std::fill(std::begin(s_axKeyPresses), std::end(s_axKeyPresses), PressQueue());
    std::fill(std::begin(s_axMousePresses), std::end(s_axMousePresses), PressQueue());
    s_bLetGoPending = true;
}

void WindowEvent(const SDL_WindowEvent& rxEvent)
{
    switch (rxEvent.event)
    {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        s_bWindowAway = true;
        LetGoOfEverything();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        LetGoOfEverything();
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (s_bWindowAway)
            LetGoOfEverything();
        s_bWindowAway = false;
        break;
    default:
        break;
    }
}

// A channel's state with what was held when the window was left taken
// out: a button stays let go until it is seen up, a stick until it is
// seen near the centre.
void LeaveWhatWasLetGo(int iChannel, ChannelState& rxState)
{
    const bool bCentred = rxState.xStick.x * rxState.xStick.x + rxState.xStick.y * rxState.xStick.y < 0.04f;
    if (s_bLetGoPending)
    {
        s_auLetGo[iChannel] = rxState.uHold;
        s_abStickLetGo[iChannel] = !bCentred;
    }
    s_auLetGo[iChannel] &= rxState.uHold;
    rxState.uHold &= ~s_auLetGo[iChannel];
    if (bCentred)
        s_abStickLetGo[iChannel] = false;
    if (s_abStickLetGo[iChannel])
        rxState.xStick = {0.0f, 0.0f};
}

std::uint32_t KeyButtonBit(SDL_Scancode eKey, bool bAlt)
{
    // Alt+Enter is the full-screen switch, not A.
    if (bAlt && eKey == SDL_SCANCODE_RETURN)
        return 0;
    for (const KeyButton& rxMap : s_axKeyButtons)
        if (rxMap.eKey == eKey)
            return rxMap.uBit;
    return 0;
}

void KeyboardAndMouse(ChannelState& rxState)
{
    int iKeys = 0;
    const Uint8* pucHeld = SDL_GetKeyboardState(&iKeys);
    Uint8 pucKeys[SDL_NUM_SCANCODES];
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i)
        pucKeys[i] = NextPressState(s_axKeyPresses[i], i < iKeys && pucHeld[i] != 0) ? 1 : 0;
    const bool bAlt = (SDL_GetModState() & KMOD_ALT) != 0;
    for (const KeyButton& rxMap : s_axKeyButtons)
        if (pucKeys[rxMap.eKey])
            rxState.uHold |= KeyButtonBit(rxMap.eKey, bAlt);

    // The keyboard is a remote with its pod plugged in for the whole run.
    rxState.ucDeviceType = DEVICE_POD;
    rxState.xStick = {float(pucKeys[SDL_SCANCODE_D]) - float(pucKeys[SDL_SCANCODE_A]),
                      float(pucKeys[SDL_SCANCODE_W]) - float(pucKeys[SDL_SCANCODE_S])};
    // Shakes alternate the sign every frame; a flick is one strong push.
    const float fShake = (s_uShakeFrame & 1u) ? 2.5f : -2.5f;
    rxState.xAcc = {float(pucKeys[SDL_SCANCODE_J]) - float(pucKeys[SDL_SCANCODE_L]), -1.0f,
                    float(pucKeys[SDL_SCANCODE_I]) - float(pucKeys[SDL_SCANCODE_K])};
    if (pucKeys[SDL_SCANCODE_R])
        rxState.xAcc.x += fShake;
    if (pucKeys[SDL_SCANCODE_F])
        rxState.xAcc.z += (s_uShakeFrame & 1u) ? 4.0f : 0.0f;
    rxState.xPodAcc = {pucKeys[SDL_SCANCODE_T] ? fShake : 0.0f, -1.0f, 0.0f};

    int iX = 0;
    int iY = 0;
    const Uint32 uMouseHeld = SDL_GetMouseState(&iX, &iY);
    Uint32 uMouse = 0;
    for (int i = 0; i < 32; ++i)
    {
        // With none waiting, a press from the picture holds while the
        // mouse says the button is down.
        PressQueue& rxQueue = s_axMousePresses[i];
        if (NextPressState(rxQueue, rxQueue.bShown && (uMouseHeld & (1u << i)) != 0))
            uMouse |= 1u << i;
    }
    if (uMouse & SDL_BUTTON(SDL_BUTTON_LEFT))
        rxState.uHold |= BUTTON_A;
    if (uMouse & SDL_BUTTON(SDL_BUTTON_RIGHT))
        rxState.uHold |= BUTTON_B;
    // The pointer across the picture; over a bar it points at nothing. The
    // window's size is read each frame: it may have been resized or put on
    // the whole screen since.
    SDL_Window* pxWindow = SDL_GetMouseFocus();
    const Console::OS::WindowRect xPicture = PictureIn(pxWindow);
    if (pxWindow != nullptr && xPicture.Holds(iX, iY))
    {
        rxState.xPointer = {2.0f * float(iX - xPicture.iX) / float(xPicture.iWidth) - 1.0f,
                            2.0f * float(iY - xPicture.iY) / float(xPicture.iHeight) - 1.0f};
        rxState.bPointerValid = true;
    }
}
} // namespace

bool OpenHostDevices()
{
    if (s_bOpen)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        return false;
    s_bOpen = true;
    OpenControllers();
    return true;
}

void CloseHostDevices()
{
    if (!s_bOpen)
        return;
    for (SDL_GameController*& rpxController : s_apxControllers)
    {
        if (rpxController != nullptr)
            SDL_GameControllerClose(rpxController);
        rpxController = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    s_bOpen = false;
}

bool HasHostDevices() { return s_bOpen; }

bool Host_IsOpen() { return s_bOpen; }

static void ToggleFullScreen(std::uint32_t uWindowID)
{
    SDL_Window* pxWindow = SDL_GetWindowFromID(uWindowID);
    if (pxWindow == nullptr)
        return;
    const bool bFull = (SDL_GetWindowFlags(pxWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(pxWindow, bFull ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

namespace
{
// The editing keys of the console's line, which repeat while held; the
// others act once, when they go down.
TypedKey TypedKeyOf(SDL_Scancode eKey, bool bRepeat)
{
    switch (eKey)
    {
    case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_F1:
        return bRepeat ? KEY_NONE : KEY_CONSOLE;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return bRepeat ? KEY_NONE : KEY_RETURN;
    case SDL_SCANCODE_UP:
        return bRepeat ? KEY_NONE : KEY_UP;
    case SDL_SCANCODE_DOWN:
        return bRepeat ? KEY_NONE : KEY_DOWN;
    case SDL_SCANCODE_BACKSPACE:
        return KEY_BACKSPACE;
    case SDL_SCANCODE_DELETE:
        return KEY_DELETE;
    case SDL_SCANCODE_LEFT:
        return KEY_LEFT;
    case SDL_SCANCODE_RIGHT:
        return KEY_RIGHT;
    case SDL_SCANCODE_HOME:
        return KEY_HOME;
    case SDL_SCANCODE_END:
        return KEY_END;
    default:
        return KEY_NONE;
    }
}

void TypeText(const char* szText)
{
    // UTF-8 to 16-bit units (characters beyond the first plane are dropped).
    const unsigned char* p = reinterpret_cast<const unsigned char*>(szText);
    while (*p != 0)
    {
        std::uint32_t c = *p++;
        int iMore = c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : (c >= 0xC0 ? 1 : 0));
        c &= iMore == 3 ? 0x07 : (iMore == 2 ? 0x0F : (iMore == 1 ? 0x1F : 0x7F));
        for (; iMore > 0 && (*p & 0xC0) == 0x80; --iMore)
            c = (c << 6) | (*p++ & 0x3F);
        if (iMore == 0 && c >= 0x20 && c != '`' && c < 0x10000)
            PushTyped({char16_t(c), KEY_NONE});
    }
}
} // namespace

// Key events in the order they came: text as characters, the editing keys,
// the full-screen switch, and the presses and releases of keys queued for
// the buttons. Only a key going down types or acts. Without bForTheGame
// only the full-screen switch acts.
static void GatherKeyEvents(bool bForTheGame)
{
    if (!SDL_IsTextInputActive())
        SDL_StartTextInput();
    SDL_Event axEvents[32];
    int n = 0;
    while ((n = SDL_PeepEvents(axEvents, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_TEXTINPUT)) > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const SDL_Event& e = axEvents[i];
            if (e.type == SDL_TEXTINPUT)
            {
                if (bForTheGame)
                    TypeText(e.text.text);
                continue;
            }
            if (e.type == SDL_KEYUP && bForTheGame && e.key.keysym.scancode >= 0 &&
                e.key.keysym.scancode < SDL_NUM_SCANCODES)
                QueuePress(s_axKeyPresses[e.key.keysym.scancode], false);
            if (e.type != SDL_KEYDOWN)
                continue;
            const SDL_Scancode eKey = e.key.keysym.scancode;
            const bool bAlt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // F11 and Alt+Enter switch the window between full screen and
            // a window: the picture keeps its aspect either way.
            if (eKey == SDL_SCANCODE_F11 || (eKey == SDL_SCANCODE_RETURN && bAlt))
            {
                if (!e.key.repeat)
                    ToggleFullScreen(e.key.windowID);
                continue;
            }
            if (!bForTheGame)
                continue;
            if (!e.key.repeat && eKey >= 0 && eKey < SDL_NUM_SCANCODES)
                QueuePress(s_axKeyPresses[eKey], true);
            const TypedKey eTyped = TypedKeyOf(eKey, e.key.repeat != 0);
            if (eTyped != KEY_NONE)
                PushTyped({0, eTyped});
        }
    }
}

// The window's close request: the game loop ends at its next frame, and a
// run held up in a long step is ended as after a stop signal.
static void WindowClosed()
{
    if (Console::OS::IsStopRequested())
        return;
    Console::OS::Report("The window was closed: quitting\n");
    Console::OS::RequestStopFromOutside();
}

void WatchForWindowClose()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || Console::OS::IsDisplayLost())
        return;
    SDL_PumpEvents();
    SDL_Event xEvent;
    if (SDL_PeepEvents(&xEvent, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0)
        WindowClosed();
}

// Every other event is taken off the queue, so that the queue never fills
// (a full one drops key presses). Closing the window ends the program as
// Quit does.
static void DrainOtherEvents(bool bForTheGame)
{
    SDL_Event axEvents[64];
    int n = 0;
    while ((n = SDL_PeepEvents(axEvents, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            // A file or text dropped on the window comes with SDL's copy.
            if (axEvents[i].type == SDL_DROPFILE || axEvents[i].type == SDL_DROPTEXT)
                SDL_free(axEvents[i].drop.file);
            // A quick click counts by where it was pressed.
            if (axEvents[i].type == SDL_MOUSEBUTTONDOWN || axEvents[i].type == SDL_MOUSEBUTTONUP)
                MouseButtonEvent(axEvents[i].button, bForTheGame);
            if (axEvents[i].type == SDL_QUIT)
                WindowClosed();
            if (axEvents[i].type == SDL_WINDOWEVENT)
                WindowEvent(axEvents[i].window);
        }
    }
}

void Host_PumpWindow()
{
    if (Console::OS::IsDisplayLost())
        return;
    SDL_PumpEvents();
    GatherKeyEvents(false);
    DrainOtherEvents(false);
}

void Host_Gather(ChannelState (&raxStates)[CHANNEL_COUNT])
{
    // A display that has gone is not read again (reading its events would
    // reach it): from then on the window is away, nothing held.
    const bool bDisplayLost = Console::OS::IsDisplayLost();
    if (!bDisplayLost)
    {
        SDL_PumpEvents();
        GatherKeyEvents(true);
    }
    DrainOtherEvents(!bDisplayLost);
    if (bDisplayLost)
    {
        if (!s_bWindowAway)
            LetGoOfEverything();
        s_bWindowAway = true;
    }
    SDL_GameControllerUpdate();
    for (SDL_GameController*& rpxController : s_apxControllers)
    {
        if (rpxController != nullptr && !SDL_GameControllerGetAttached(rpxController))
        {
            SDL_GameControllerClose(rpxController);
            rpxController = nullptr;
        }
    }
    OpenControllers();
    ++s_uShakeFrame;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        ChannelState xState = DefaultChannelState();
        xState.xAcc = {0.0f, -1.0f, 0.0f};
        if (i == 0)
        {
            xState.bConnected = true;
            KeyboardAndMouse(xState);
        }
        if (s_apxControllers[i] != nullptr)
        {
            xState.bConnected = true;
            ControllerState(s_apxControllers[i], xState);
        }
        LeaveWhatWasLetGo(i, xState);
        if (s_bWindowAway)
        {
            xState.uHold = 0;
            xState.xStick = {0.0f, 0.0f};
            xState.xAcc = {0.0f, -1.0f, 0.0f};
            xState.xPodAcc = {0.0f, -1.0f, 0.0f};
        }
        // A dropped remote comes back on a fresh button press.
        const bool bButtons = xState.uHold != 0;
        if (s_abDropped[i] && bButtons && !s_abHadButtons[i])
            s_abDropped[i] = false;
        s_abHadButtons[i] = bButtons;
        if (s_abDropped[i])
            xState.bConnected = false;
        raxStates[i] = xState;
    }
    s_bLetGoPending = false;
}

void Host_Disconnect(int iChannel)
{
    if (iChannel >= 0 && iChannel < CHANNEL_COUNT)
        s_abDropped[iChannel] = true;
}

void Host_SetMotor(int iChannel, bool bOn)
{
    if (iChannel >= 0 && iChannel < CHANNEL_COUNT && s_apxControllers[iChannel] != nullptr)
        SDL_GameControllerRumble(s_apxControllers[iChannel], bOn ? 0xC000 : 0, bOn ? 0xC000 : 0, bOn ? 50 : 0);
}
} // namespace Console::PAD

#else

namespace Console::PAD
{
bool OpenHostDevices() { return false; }
void CloseHostDevices() {}
bool HasHostDevices() { return false; }
bool Host_IsOpen() { return false; }
void Host_Gather(ChannelState (&)[CHANNEL_COUNT]) {}
void Host_PumpWindow() {}
void WatchForWindowClose() {}
void Host_Disconnect(int) {}
void Host_SetMotor(int, bool) {}
} // namespace Console::PAD

#endif
