#pragma once
// Frame timing. HandlePrimaryTimer runs once at the end of every step of the
// game's main loop and publishes, as statics read everywhere on the main
// thread, the frame's real duration, the scaled game time slice, running
// totals, the frame number and a smoothed frame rate.
#include "engine/core/Orvan_Types.h"

#include <atomic>

class Orvan_Timers
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void HandlePrimaryTimer();

    // Seconds since the last frame mark.
    static f32 GetTimeInFrame();

    static f32 GetGameTimeSlice() { return s_fGameTime; }
    static f32 GetGameTimeScale() { return s_bSystemPause ? 0.0f : s_fGameTimeScale; }
    static void SetGameTimeScale(f32 fScale) { s_fGameTimeScale = fScale; }
    static f32 GetLocalScaledTime() { return s_fLocalScaledTime; }
    static f32 GetServerAbsoluteTime() { return s_fServerAbsoluteTime; }

    // One process holds server and client: there is nothing to synchronise.
    static void UpdateServerAbsoluteTime(f32, f32, bool) {}
    static bool HasServerAbsoluteTimeBeenSynchronised() { return false; }

    // Console part.
    static void Platform_Initialise();
    static void Platform_Shutdown();
    static void Platform_Reset();
    static void Platform_Update();
    static u32 Platform_GetTicksThisFrame();
    static u32 Platform_GetTicksInFrame();
    static f32 Platform_GetTickFrequency();
    static f32 Platform_GetDefaultFrameRate();

    static constexpr u32 FrameRateRingSize = 10;
    static constexpr f32 MinimumFrameRate = 5.0f;

    static f32 s_fTickFrequency;
    static f32 s_fTicksPerMilliSecond;
    static f32 s_fFrameRate;
    static f32 s_fActualFrameRate;
    static f32 s_fSmoothedFrameRate;
    static f32 s_fFrameTime;
    static f32 s_fActualFrameTime;
    static f32 s_fPreviousFrameTime;
    static f32 s_fGameTime;
    static f32 s_fGameTimeScale;
    static bool s_bSystemPause;
    static f32 s_fLocalUnscaledTime;
    // The loading thread reads these two (the entities it makes take their
    // times from them) while the main thread's load page frames move them.
    static std::atomic<f32> s_fLocalScaledTime;
    static std::atomic<f32> s_fServerAbsoluteTime;
    static u32 s_uFrameNumber;
    static u32 s_uMilliSecondsSinceStart;
    static f32 s_fFixedFrameTime;
    static f32 s_fFixedFrameRate;
    static f32 s_fMaxFrameRate;
    static f32 s_afFrameRateRing[FrameRateRingSize];
    static u32 s_uFrameRateRingIndex;

private:
    // Busy-waits on the tick counter; never on the console layer's manual
    // clock (headless runs and tests), which moves only when told.
    static void WaitUntilTimeInFrame(f32 fSeconds);
};
