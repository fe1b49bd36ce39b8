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
    const bool bLast = rxQueue.bShown != ((rxQueue.uWaiting & 1u) != 0);
    if (bDown == bLast)
        return;
    if (rxQueue.uWaiting >= PRESSES_KEPT)
        --rxQueue.uWaiting;
    else
        ++rxQueue.uWaiting;
}

bool NextPressState(PressQueue& rxQueue, bool bHeldNow)
{
    if (rxQueue.uWaiting > 0)
    {
        rxQueue.bShown = !rxQueue.bShown;
        --rxQueue.uWaiting;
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

#include "console/gx/Console_GX_WindowEvents.h"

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
// Each key held or not as the events taken so far leave it. SDL's own key
// state is what every event pumped leaves, ahead of the one being taken,
// and keeps a key held whose release went to another window.
bool s_abKeyHeld[SDL_NUM_SCANCODES];

// Return pressed with Alt switched full screen: it is no button until it
// is let go, whichever of the two is let go first. (One pressed before Alt
// stays A until it is let go.)
bool s_bReturnSwitched = false;

bool AltHeld() { return s_abKeyHeld[SDL_SCANCODE_LALT] || s_abKeyHeld[SDL_SCANCODE_RALT]; }

// Where the picture is in the window, in the window's units (the mouse's),
// which on a HiDPI screen are not the drawable's pixels: where the frames
// shown put it, in the size the window really has (SDL's own may be one it
// assumed, after a full-screen request that went unanswered).
Console::OS::WindowRect PictureIn()
{
    int iWidth = 0;
    int iHeight = 0;
    Console::OS::ShownWindowSize(iWidth, iHeight);
    return Console::OS::PictureInWindow(iWidth, iHeight);
}

// Where the mouse was as the last events were taken.
Console::GX::WindowMouse s_xMouse;

// A window that loses the focus, is minimized or is hidden may never hear
// the release of what is held then (a window manager that iconifies can
// leave the focus on the root window, where the key's release goes), so
// everything held is let go at that moment, in its place among the events:
// the keys and the mouse's buttons as if released then (a tap before it
// still counts, and a press after it is a new one), a button or stick of a
// game controller until it is seen released (or centred). While minimized
// or hidden the devices give nothing: the keys pressed meanwhile (a held
// key's repeats still queued for the window as it went) are none.
bool s_bWindowAway = false;
bool s_bLetGoPending = false;
std::uint32_t s_auLetGo[CHANNEL_COUNT] = {};
bool s_abStickLetGo[CHANNEL_COUNT] = {};

void LetGoOfEverything()
{
    std::fill(std::begin(s_abKeyHeld), std::end(s_abKeyHeld), false);
    s_bReturnSwitched = false;
    for (PressQueue& rxQueue : s_axKeyPresses)
        QueuePress(rxQueue, false);
    for (PressQueue& rxQueue : s_axMousePresses)
        QueuePress(rxQueue, false);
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

void MouseButtonEvent(const SDL_MouseButtonEvent& rxEvent, bool bForTheGame)
{
    if (!bForTheGame || rxEvent.button < 1 || rxEvent.button > 32)
        return;
    const bool bOnPicture = PictureIn().Holds(rxEvent.x, rxEvent.y);
    QueuePress(s_axMousePresses[rxEvent.button - 1],
               rxEvent.type == SDL_MOUSEBUTTONDOWN && bOnPicture && !s_bWindowAway);
}

// A game controller's state with what was held when the window was left
// taken out: a button stays let go until it is seen up, a stick until it
// is seen near the centre. (The keys and the mouse have had theirs.)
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

void KeyboardAndMouse(ChannelState& rxState)
{
    Uint8 pucKeys[SDL_NUM_SCANCODES];
    // Alt+Enter is the full-screen switch, not A: its Return was never
    // queued, and while it stays down it is not held.
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i)
    {
        const bool bHeld = s_abKeyHeld[i] && !(i == SDL_SCANCODE_RETURN && s_bReturnSwitched);
        pucKeys[i] = NextPressState(s_axKeyPresses[i], bHeld) ? 1 : 0;
    }
    for (const KeyButton& rxMap : s_axKeyButtons)
        if (pucKeys[rxMap.eKey])
            rxState.uHold |= rxMap.uBit;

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

    const int iX = s_xMouse.iX;
    const int iY = s_xMouse.iY;
    const Uint32 uMouseHeld = s_xMouse.uButtons;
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
    const Console::OS::WindowRect xPicture = PictureIn();
    if (s_xMouse.bOver && xPicture.Holds(iX, iY))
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
    // A later opening starts with nothing held or waiting.
    std::fill(std::begin(s_axKeyPresses), std::end(s_axKeyPresses), PressQueue());
    std::fill(std::begin(s_axMousePresses), std::end(s_axMousePresses), PressQueue());
    std::fill(std::begin(s_abKeyHeld), std::end(s_abKeyHeld), false);
    s_bReturnSwitched = false;
    s_bWindowAway = false;
    s_bLetGoPending = false;
    s_xMouse = Console::GX::WindowMouse();
}

bool HasHostDevices() { return s_bOpen; }

bool Host_IsOpen() { return s_bOpen; }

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

// A key's press or release: queued for the buttons, and going down, the
// full-screen switch, an editing key, or nothing. Only a key going down
// types or acts, not its repeats. Without bForTheGame only the full-screen
// switch acts.
static void KeyEvent(const SDL_KeyboardEvent& rxEvent, bool bForTheGame)
{
    const SDL_Scancode eKey = rxEvent.keysym.scancode;
    if (eKey < 0 || eKey >= SDL_NUM_SCANCODES)
        return;
    const bool bDown = rxEvent.type == SDL_KEYDOWN;
    if (bDown && s_bWindowAway)
        return;
    // Held already as the events go: a repeat (SDL calls a press of a key
    // whose release it never heard one too; that is a new press here).
    const bool bRepeat = bDown && s_abKeyHeld[eKey];
    s_abKeyHeld[eKey] = bDown;
    if (eKey == SDL_SCANCODE_RETURN && !bDown)
        s_bReturnSwitched = false;
    // F11 and Alt+Enter switch the window between full screen and a
    // window: the picture keeps its aspect either way.
    if (bDown && (eKey == SDL_SCANCODE_F11 || (eKey == SDL_SCANCODE_RETURN && AltHeld())))
    {
        if (!bRepeat)
            Console::GX::AskFullScreenSwitch();
        if (eKey == SDL_SCANCODE_RETURN && !bRepeat)
            s_bReturnSwitched = true;
        return;
    }
    // Nor are its repeats, Alt let go (the key held past the repeat's delay).
    if (bDown && eKey == SDL_SCANCODE_RETURN && s_bReturnSwitched)
        return;
    if (!bForTheGame)
        return;
    QueuePress(s_axKeyPresses[eKey], bDown);
    const TypedKey eTyped = bDown ? TypedKeyOf(eKey, bRepeat) : KEY_NONE;
    if (eTyped != KEY_NONE)
        PushTyped({0, eTyped});
}

// Every event the window's display's thread has taken, each in the order it
// came, so that a let-go (the window left) applies to what was held at that
// moment and a press after it counts: text as characters, the keys, the
// mouse's buttons and the window's comings and goings. Without bForTheGame
// only the window's own events and the full-screen keys act. False when
// there is no window to take them from.
static bool TakeEvents(bool bForTheGame)
{
    std::vector<SDL_Event> axEvents;
    if (!Console::GX::TakeWindowEvents(axEvents, s_xMouse))
        return false;
    {
        for (const SDL_Event& e : axEvents)
        {
            switch (e.type)
            {
            case SDL_TEXTINPUT:
                if (bForTheGame && !s_bWindowAway)
                    TypeText(e.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                KeyEvent(e.key, bForTheGame);
                break;
            // A quick click counts by where it was pressed.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                MouseButtonEvent(e.button, bForTheGame);
                break;
            case SDL_WINDOWEVENT:
                WindowEvent(e.window);
                break;
            default:
                break;
            }
        }
    }
    return true;
}

void Host_PumpWindow() { TakeEvents(false); }

void Host_Gather(ChannelState (&raxStates)[CHANNEL_COUNT])
{
    // Once the display has gone the window is away, nothing held.
    if (!TakeEvents(true) && Console::OS::IsDisplayLost())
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
        ChannelState xPad = DefaultChannelState();
        if (s_apxControllers[i] != nullptr)
            ControllerState(s_apxControllers[i], xPad);
        LeaveWhatWasLetGo(i, xPad);
        if (s_apxControllers[i] != nullptr)
        {
            xState.bConnected = true;
            xState.uHold |= xPad.uHold;
            xState.ucDeviceType = xPad.ucDeviceType;
            xState.xStick = xPad.xStick;
            xState.xPointer = xPad.xPointer;
            xState.bPointerValid = xPad.bPointerValid;
        }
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
void Host_Disconnect(int) {}
void Host_SetMotor(int, bool) {}
} // namespace Console::PAD

#endif
