#pragma once
// Remotes and pods: buttons, pointer, acceleration, stick and rumble on
// four channels. The state of a frame is gathered on its first use and stays
// fixed until EndFrame, so that every reader of one frame sees the same
// input. Sources, first match wins: a loaded input script, the host's
// devices (keyboard, mouse and game controllers, when built with SDL2 and
// opened), or nothing (every channel empty).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Console::PAD
{
enum : int
{
    CHANNEL_COUNT = 4,
    PROBE_NONE = -1, // no remote on the channel
    PROBE_OK = 0,
    MAX_READ_SAMPLES = 16,
};

// The remote's and pod's button bits in a sample's held word.
enum : std::uint32_t
{
    BUTTON_LEFT = 0x0001,
    BUTTON_RIGHT = 0x0002,
    BUTTON_DOWN = 0x0004,
    BUTTON_UP = 0x0008,
    BUTTON_PLUS = 0x0010,
    BUTTON_2 = 0x0100,
    BUTTON_1 = 0x0200,
    BUTTON_B = 0x0400,
    BUTTON_A = 0x0800,
    BUTTON_MINUS = 0x1000,
    BUTTON_Z = 0x2000,
    BUTTON_C = 0x4000,
    BUTTON_HOME = 0x8000,
    BUTTON_ALL = 0xFF1F,
};

// What is plugged into the remote.
enum : unsigned char
{
    DEVICE_REMOTE = 0,
    DEVICE_POD = 1,
    DEVICE_CLASSIC = 2,
    DEVICE_OTHER = 3,
    DEVICE_IDENTIFYING = 253,
    DEVICE_NONE = 255,
};

struct Vec2
{
    float x;
    float y;
};

struct Vec3
{
    float x;
    float y;
    float z;
};

// One sample of one remote.
struct Status
{
    std::uint32_t uHold;    // buttons held
    std::uint32_t uTrigger; // buttons that went down since the previous frame
    std::uint32_t uRelease; // buttons that went up since the previous frame
    Vec3 xAcc;              // remote acceleration, in g
    Vec2 xPointer;          // screen position, -1 to 1 on both axes
    bool bPointerValid;     // the pointer is on and aimed at the screen
    unsigned char ucDeviceType;
    Vec2 xStick;      // pod stick, -1 to 1 (y up)
    Vec3 xPodAcc; // pod acceleration, in g
};

typedef void* (*AllocFunc)(unsigned long uSize);
typedef int (*FreeFunc)(void* pBlock);

// The pad's work memory comes from these once registered (before Init).
void RegisterAllocator(AllocFunc pfnAlloc, FreeFunc pfnFree);
void SetAutoSleepTime(unsigned char ucMinutes);

void Init();
void Reset();
// Closes the host devices, drops the script and frees the work memory.
void Shutdown();
bool IsInitialised();

// Reading parameters of a channel; kept for the caller, the host ignores them.
enum Param
{
    PARAM_POINTER,
    PARAM_HORIZON,
    PARAM_DISTANCE,
    PARAM_ACCELERATION,
    PARAM_BUTTON_REPEAT,
    PARAM_COUNT
};
void SetParam(int iChannel, Param eParam, float fFirst, float fSecond);
bool GetParam(int iChannel, Param eParam, float& rfFirst, float& rfSecond);

// PROBE_OK and the device type, or PROBE_NONE. A bad channel is PROBE_NONE.
int Probe(int iChannel, unsigned char* pucDeviceType);
bool IsPointerEnabled(int iChannel);
void EnablePointer(int iChannel);
void DisablePointer(int iChannel);
// The new samples since the channel's last read, newest first: at most one
// per frame. 0 when there are none, the channel is empty or the arguments
// are bad.
int Read(int iChannel, Status* pxSamples, int iMaxSamples);
// Drops the remote: it stays away until its source brings it back (a script
// line connecting it, or a button press on the host device).
void Disconnect(int iChannel);

void ControlMotor(int iChannel, bool bOn);
bool IsMotorOn(int iChannel);
// Frames ended with the motor on, since Init.
std::uint32_t GetMotorOnFrames(int iChannel);

// Ends the frame: the next use gathers the next frame's state.
void EndFrame();
// Frames ended since Init.
std::uint32_t GetFrame();

// Input scripts, a text format:
//   doskpad 1
//   # FRAME CHANNEL COMMAND [ARGUMENTS]; frames never go back
//   0 0 connect pod        (remote | pod | classic | other)
//   0 0 press A B              (A B C Z UP DOWN LEFT RIGHT PLUS MINUS 1 2 HOME)
//   5 0 release A
//   5 0 buttons                (exactly these held; none when empty)
//   6 0 stick -0.5 0.8         (each -1 to 1)
//   6 0 acc 0 0 1.5            (remote acceleration, each -8 to 8)
//   6 0 nacc 0 0 1             (pod acceleration)
//   7 0 pointer 0.25 -0.5      (each -2 to 2)
//   9 0 disconnect
//   9 0 type Help me       (characters typed on the keyboard, words spaced;
//                           a line holds at most 4096 characters)
//   9 0 key console        (console return backspace delete left right
//                           home end up down)
//   9 0 reset              (the console's reset button pressed, on any
//   9 0 power               channel: Console::OS::PressReset; its power
//                           button: PressPower)
// Frame F's lines act when frame F is gathered (F counts EndFrame calls
// since the script was set). A script that breaks any rule is refused
// whole, with a report naming the line, and the current one stays.
bool LoadScript(const char* szPath);
bool SetScript(const void* pData, std::size_t uSize, const char* szName);
// The same rules without loading anything or reporting: false with the
// problem ("line 4: unknown button") when the script breaks one.
bool CheckScript(const void* pData, std::size_t uSize, std::string& rszProblem);
// A script file's bytes: false with the problem for a file that cannot be
// read, is not a plain file (a pipe is never waited on) or is over 1 MiB.
bool ReadScriptFile(const char* szPath, std::vector<char>& racData, std::string& rszProblem);
void ClearScript();
bool HasScript();
// A steered script grows while it plays, for a program that decides what
// to press by what the game prints; its lines are dropped once they have
// acted, so that it holds only those still to come. Before the lines of each frame act, the
// pad reports "steer FRAME" and reads lines from the descriptor up to an
// empty one: lines of the script's form (without its header), each frame
// not before the previous line's; a frame already past acts at once. A line
// that breaks a rule is reported and skipped. The end of the stream ends
// the steering, and the script plays out what it holds. Each frame waits
// for its lines, so a steered run repeats as a scripted one does. The pad
// owns the descriptor from now on (it closes it); false for none.
bool SetSteering(int iDescriptor);
bool IsSteered();
// True while lines remain for later frames.
bool IsScriptRunning();

// Typing on the host's keyboard, for text entry on a PC (the command
// console): the characters typed and the editing keys pressed, in order.
enum TypedKey : std::uint16_t
{
    KEY_NONE = 0,      // the entry is a character
    KEY_CONSOLE = 1,   // the console key (` or F1)
    KEY_RETURN = 2,
    KEY_BACKSPACE = 3,
    KEY_DELETE = 4,
    KEY_LEFT = 5,
    KEY_RIGHT = 6,
    KEY_HOME = 7,
    KEY_END = 8,
    KEY_UP = 9,
    KEY_DOWN = 10,
};
struct Typed
{
    char16_t cCharacter = 0;
    std::uint16_t eKey = KEY_NONE;
};
// However long the typing is not read (the warning screen, a level's
// loading), this many entries wait for it; past them an entry is lost, and
// the next take says how many were.
constexpr std::uint32_t kTypedQueueSize = 1u << 16;
// Adds an entry (the host's keyboard; tests and replays).
void PushTyped(const Typed& rxTyped);
// Takes up to uRoom entries, oldest first; the number taken. The rest wait.
std::uint32_t TakeTyped(Typed* pxOut, std::uint32_t uRoom);

// The host's devices (SDL2 game controllers, keyboard and mouse). False when
// the build has no SDL2 or it cannot start; the pad then has no input.
bool OpenHostDevices();
void CloseHostDevices();
bool HasHostDevices();
// What the host's keys, mouse and game controller do, one line each (the
// remote's buttons they stand for and what the game does with them), ended
// by a null.
const char* const* HostControlLines();
} // namespace Console::PAD
