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
    Vec3 xNunchukAcc;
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

bool Host_IsOpen();
void Host_Gather(ChannelState (&raxStates)[CHANNEL_COUNT]);
// The window's own events while a script stands for the devices: a close
// request ends the run and the full-screen keys work; the keys, buttons
// and the rest are taken off the queue and dropped.
void Host_PumpWindow();
void Host_Disconnect(int iChannel);
void Host_SetMotor(int iChannel, bool bOn);
} // namespace Console::PAD
