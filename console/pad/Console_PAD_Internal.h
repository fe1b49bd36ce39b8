#pragma once
// Between the pad's front and its sources (script, host devices).
#include "console/pad/Console_PAD.h"

namespace Console::PAD
{
// What a source says of one channel for the current frame.
struct ChannelState
{
    bool bConnected;
    unsigned char ucDeviceType;
    std::uint32_t uHold;
    Vec3 xAcc;
    Vec3 xPodAcc;
    Vec2 xStick;
    Vec2 xPointer;
    bool bPointerValid;
};

ChannelState DefaultChannelState();

bool Script_HasScript();
void Script_Gather(ChannelState (&raxStates)[CHANNEL_COUNT]);
void Script_Disconnect(int iChannel);
void Script_EndFrame();
// Back to the script's first frame (the pad was reset).
void Script_Restart();

// The presses and releases of one key or mouse button that the game has
// not read yet, handed to it one state a frame: a tap within a frame reads
// held, then let go, so n taps give n presses over the frames after it.
// Each one flips the state, so how many wait says them all.
struct PressQueue
{
    bool bShown = false; // the state the game read last
    std::uint16_t uWaiting = 0;
};
// How many may wait, far more than a hand taps within the longest stall (a
// thousand taps): past it a new one and the last kept cancel out (a tap is
// dropped), and the state the key ends in still holds.
constexpr std::uint16_t PRESSES_KEPT = 2048;
// A press (bDown) or a release; one that changes nothing (a held key's
// repeat) is none.
void QueuePress(PressQueue& rxQueue, bool bDown);
// The state the game reads this frame: the next one waiting, or with none
// bHeldNow, what the device says.
bool NextPressState(PressQueue& rxQueue, bool bHeldNow);

bool Host_IsOpen();
void Host_Gather(ChannelState (&raxStates)[CHANNEL_COUNT]);
// The window's own events while a script stands for the devices: a close
// request ends the run and the full-screen keys work; the keys, buttons
// and the rest are taken off the queue and dropped.
void Host_PumpWindow();
void Host_Disconnect(int iChannel);
void Host_SetMotor(int iChannel, bool bOn);
} // namespace Console::PAD
