/*
 * Turns the console part's tick counts into frame durations, a scaled game time slice, running
 * totals and a smoothed rate. Reset must come before the first frame, because it fetches the tick
 * frequency the frame step divides by. Each frame then derives its values from a single tick
 * count, some from the raw count and some from a rate with a lower limit.
 */
#include "engine/core/Orvan_Timers.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Orvan_Timers::s_fTickFrequency = 0.0f;
f32 Orvan_Timers::s_fTicksPerMilliSecond = 0.0f;
f32 Orvan_Timers::s_fFrameRate = 0.0f;
f32 Orvan_Timers::s_fActualFrameRate = 0.0f;
f32 Orvan_Timers::s_fSmoothedFrameRate = 0.0f;
f32 Orvan_Timers::s_fFrameTime = 0.0f;
f32 Orvan_Timers::s_fActualFrameTime = 0.0f;
f32 Orvan_Timers::s_fPreviousFrameTime = 0.0f;
f32 Orvan_Timers::s_fGameTime = 0.0f;
f32 Orvan_Timers::s_fGameTimeScale = 1.0f;
bool Orvan_Timers::s_bSystemPause = false;
f32 Orvan_Timers::s_fLocalUnscaledTime = 0.0f;
std::atomic<f32> Orvan_Timers::s_fLocalScaledTime{0.0f};
std::atomic<f32> Orvan_Timers::s_fServerAbsoluteTime{0.0f};
u32 Orvan_Timers::s_uFrameNumber = 0;
u32 Orvan_Timers::s_uMilliSecondsSinceStart = 0;
f32 Orvan_Timers::s_fFixedFrameTime = 0.0f;
f32 Orvan_Timers::s_fFixedFrameRate = 0.0f;
f32 Orvan_Timers::s_fMaxFrameRate = 0.0f;
f32 Orvan_Timers::s_afFrameRateRing[Orvan_Timers::FrameRateRingSize] = {};
u32 Orvan_Timers::s_uFrameRateRingIndex = 0;

// A fixed game time slice per frame; 0 is off. Nothing sets it.
static f32 s_fFixedGameTime = 0.0f;

void Orvan_Timers::Initialise()
{
    Platform_Initialise();
    s_uFrameNumber = 0;
    s_uMilliSecondsSinceStart = 0;
    // Reset leaves the frame number and the millisecond count alone, so both are cleared here and
    // run on across later resets.
    Reset();
    Orvan_CommandConsole::AddVar(u"Game.TimeScale", &s_fGameTimeScale, 0.0f, 2.0f,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

void Orvan_Timers::Reset()
{
    Platform_Reset();

    s_fTickFrequency = Platform_GetTickFrequency();
    // The product is taken in double, so a frequency in whole kilohertz gives
    // an exact tick count per millisecond.
    s_fTicksPerMilliSecond = static_cast<f32>(s_fTickFrequency * 0.001);

    s_fFrameRate = Platform_GetDefaultFrameRate();
    s_fLocalUnscaledTime = 0.0f;
    s_fLocalScaledTime = 0.0f;
    s_fFixedGameTime = 0.0f;
    s_fFixedFrameRate = 0.0f;
    s_fFixedFrameTime = 0.0f;

    s_fFrameTime = 1.0f / s_fFrameRate;
    s_fPreviousFrameTime = s_fFrameTime;
    s_fActualFrameTime = s_fFrameTime;
    s_fSmoothedFrameRate = s_fFrameRate;
    s_fActualFrameRate = s_fFrameRate;
    // With every entry at the default rate, the first averages start there instead of climbing
    // from zero.
    for (f32& fRate : s_afFrameRateRing)
        fRate = s_fFrameRate;

    s_fGameTimeScale = 1.0f;
    s_fServerAbsoluteTime = 0.0f;
}

void Orvan_Timers::Shutdown() { Platform_Shutdown(); }

f32 Orvan_Timers::GetTimeInFrame()
{
    return static_cast<f32>(Platform_GetTicksInFrame()) / Platform_GetTickFrequency();
}

void Orvan_Timers::HandlePrimaryTimer()
{
    // The wait comes before the update so that the time spent waiting counts towards the frame
    // being measured.
    if (s_fFixedFrameTime > 0.0f)
        WaitUntilTimeInFrame(s_fFixedFrameTime);
    Platform_Update();

    const u32 uTicks = Platform_GetTicksThisFrame();

    // Halves round away from zero: 16.5 ms counts as 17.
    if (s_fTicksPerMilliSecond > 0.0f)
        s_uMilliSecondsSinceStart += static_cast<u32>(std::lround(static_cast<f32>(uTicks) / s_fTicksPerMilliSecond));

    s_fPreviousFrameTime = s_fFrameTime;

    // A frame of zero ticks takes the default rate, which avoids a division by zero and still
    // moves local time on.
    f32 fRate = uTicks == 0 ? Platform_GetDefaultFrameRate() : s_fTickFrequency / static_cast<f32>(uTicks);
    // One stall never makes a slice longer than 0.2 s.
    if (fRate < MinimumFrameRate)
        fRate = MinimumFrameRate;
    s_fFrameRate = fRate;
    s_fActualFrameRate = fRate;

    s_fFrameTime = 1.0f / fRate;
    s_fActualFrameTime = s_fFrameTime;
    s_fLocalUnscaledTime += s_fFrameTime;

    // The scale is 0 during a system pause: the slice becomes 0 and scaled time stands still,
    // while unscaled time runs on.
    const f32 fScale = GetGameTimeScale();
    s_fGameTime = (s_fFixedGameTime > 0.0f ? s_fFixedGameTime : s_fFrameTime) * fScale;
    // Load and store are two separate steps, so only one thread may advance this total.
    s_fLocalScaledTime.store(s_fLocalScaledTime.load() + s_fGameTime);

    ++s_uFrameNumber;

    s_afFrameRateRing[s_uFrameRateRingIndex] = fRate;
    s_uFrameRateRingIndex = (s_uFrameRateRingIndex + 1) % FrameRateRingSize;

    // Raw ticks are used here: a stall of 1 s adds 1 s, but only 0.2 s to the unscaled local time.
    s_fServerAbsoluteTime.store(s_fServerAbsoluteTime.load() + static_cast<f32>(uTicks) / s_fTickFrequency);

    f32 fSum = 0.0f;
    for (f32 fEntry : s_afFrameRateRing)
        fSum += fEntry;
    // The factor is one over the ring size of 10 and must change with it. Nine frames at 60 and
    // one at 5 give 54.5.
    s_fSmoothedFrameRate = 0.1f * fSum;
}
