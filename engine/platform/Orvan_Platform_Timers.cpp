/*
 * Measures frames in ticks of a 32-bit counter and holds a frame back when a maximum rate is set.
 * g_uLastFrameTick marks the frame's start: Platform_Reset and Platform_GetTicksThisFrame move it,
 * while Platform_GetTicksInFrame just measures from it.
 */
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The console's 32-bit tick counter; frame lengths are taken modulo 2^32.
u32 Orvan_ReadTick() { return static_cast<u32>(Console::OS::GetTime()); }

const f32 g_fTickFrequency = static_cast<f32>(Console::OS::TIMER_CLOCK);
u32 g_uLastFrameTick = 0;
} // namespace

void Orvan_Timers::Platform_Initialise() {}

void Orvan_Timers::Platform_Shutdown() {}

void Orvan_Timers::Platform_Reset() { g_uLastFrameTick = Orvan_ReadTick(); }

void Orvan_Timers::Platform_Update()
{
    // A limit of 50 gives a frame of at least 0.02 seconds; zero or less means no limit.
    if (s_fMaxFrameRate > 0.0f)
        WaitUntilTimeInFrame(1.0f / s_fMaxFrameRate);
}

void Orvan_Timers::WaitUntilTimeInFrame(f32 fSeconds)
{
    // The loop below ends only when the clock moves on by itself, so manual time skips it.
    if (Console::OS::IsManualTime())
        return;
    while (GetTimeInFrame() < fSeconds)
    {
    }
}

u32 Orvan_Timers::Platform_GetTicksThisFrame()
{
    const u32 uNow = Orvan_ReadTick();
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ticks.
    const u32 uTicks = uNow - g_uLastFrameTick;
    g_uLastFrameTick = uNow;
    return uTicks;
}

u32 Orvan_Timers::Platform_GetTicksInFrame() { return Orvan_ReadTick() - g_uLastFrameTick; }

f32 Orvan_Timers::Platform_GetTickFrequency() { return g_fTickFrequency; }

f32 Orvan_Timers::Platform_GetDefaultFrameRate() { return 60.0f; }
