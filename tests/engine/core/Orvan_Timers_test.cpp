/*
 * Drives the frame timers with a clock that moves only when told, then tests the calendar record.
 * Each frame advances the tick counter and lets HandlePrimaryTimer turn the difference into frame
 * rate, frame time and running totals. The timers are static state shared between tests, so the
 * fixture puts the counts back before each case. The calendar test swaps in its own clock and
 * report hooks and puts the old ones back at the end.
 */
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_Time_System.h"
#include "engine/core/Orvan_Timers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
constexpr u32 kTicksPerSecond = 60750000; // bus clock / 4
constexpr u32 kTicksPerFrame = kTicksPerSecond / 60;

class TimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before Reset, which takes the frame mark from the clock; the mark must be a
        // reading of the stepped one.
        Console::OS::SetManualTime(true);
        Orvan_Timers::Reset();
        // Reset keeps the running counts and the ring's place (the ring is refilled);
        // each case counts from a fresh start.
        Orvan_Timers::s_uFrameNumber = 0;
        Orvan_Timers::s_uMilliSecondsSinceStart = 0;
        Orvan_Timers::s_uFrameRateRingIndex = 0;
    }

    // The ticks are added before the timer call, so they are the length of the frame being closed,
    // and the new frame starts with 0 time in it.
    static void Frame(u32 ticks)
    {
        Console::OS::AdvanceTime(ticks);
        Orvan_Timers::HandlePrimaryTimer();
    }
};
} // namespace

TEST_F(TimersTest, ResetRestoresTheDefaultsButKeepsTheRunningCounts)
{
    // A long frame first, so that the values differ from the defaults and the running counts are
    // not zero.
    Frame(kTicksPerSecond);
    Orvan_Timers::s_fGameTimeScale = 0.5f;
    const u32 frames = Orvan_Timers::s_uFrameNumber;
    const u32 ms = Orvan_Timers::s_uMilliSecondsSinceStart;

    Orvan_Timers::Reset();
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fFrameTime, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fPreviousFrameTime, 1.0f / 60.0f);
    EXPECT_EQ(Orvan_Timers::s_fFrameRate, 60.0f);
    EXPECT_EQ(Orvan_Timers::s_fSmoothedFrameRate, 60.0f);
    for (f32 rate : Orvan_Timers::s_afFrameRateRing)
        EXPECT_EQ(rate, 60.0f);
    EXPECT_EQ(Orvan_Timers::s_fGameTimeScale, 1.0f);
    EXPECT_EQ(Orvan_Timers::s_fServerAbsoluteTime, 0.0f);
    EXPECT_EQ(Orvan_Timers::s_fLocalUnscaledTime, 0.0f);
    EXPECT_EQ(Orvan_Timers::s_fLocalScaledTime, 0.0f);
    EXPECT_EQ(Orvan_Timers::s_uFrameNumber, frames);
    EXPECT_EQ(Orvan_Timers::s_uMilliSecondsSinceStart, ms);
    // The frame mark moved: the next frame measures from the reset.
    EXPECT_EQ(Orvan_Timers::GetTimeInFrame(), 0.0f);
}

TEST_F(TimersTest, FrameRateAndTimeFollowTheTicks)
{
    struct Case
    {
        u32 ticks;
        // The rate is 1 over the frame's seconds, with the seconds capped at 0.2: both stalls give
        // 1 / 0.2 = 5.
        f32 rate;
    } cases[] = {
        {kTicksPerFrame, 60.0f},
        {kTicksPerSecond, 5.0f},         // a stall counts as 0.2 s
        {kTicksPerSecond * 10, 5.0f},
        {0, 60.0f},                      // no ticks: the default rate
        {kTicksPerSecond / 30, 30.0f},
    };
    for (const Case& c : cases)
    {
        const f32 unscaled = Orvan_Timers::s_fLocalUnscaledTime;
        // Read before the frame, since the call moves the current frame time into the previous
        // one.
        const f32 previous = Orvan_Timers::s_fFrameTime;
        Frame(c.ticks);
        EXPECT_FLOAT_EQ(Orvan_Timers::s_fFrameRate, c.rate) << c.ticks;
        EXPECT_FLOAT_EQ(Orvan_Timers::s_fActualFrameRate, c.rate);
        EXPECT_FLOAT_EQ(Orvan_Timers::s_fFrameTime, 1.0f / c.rate);
        EXPECT_FLOAT_EQ(Orvan_Timers::s_fGameTime, 1.0f / c.rate);
        EXPECT_EQ(Orvan_Timers::s_fPreviousFrameTime, previous);
        // Local time adds the capped frame time, and a frame without ticks still adds 1/60 s here
        // though it adds nothing to server time.
        EXPECT_FLOAT_EQ(Orvan_Timers::s_fLocalUnscaledTime, unscaled + 1.0f / c.rate);
    }
    EXPECT_EQ(Orvan_Timers::s_uFrameNumber, 5u);
    // Server time sums the raw ticks, without the 0.2 s cap.
    EXPECT_NEAR(Orvan_Timers::s_fServerAbsoluteTime, 1.0f / 60 + 1 + 10 + 1.0f / 30, 1e-4);
}

TEST_F(TimersTest, MilliSecondsRoundHalvesAwayFromZero)
{
    struct Case
    {
        u32 ticks;
        // 16.5 and 0.5 ms separate the rounding rules: rounding halves to even would give 16 and
        // 0.
        u32 ms;
    } cases[] = {
        {kTicksPerSecond / 2000 * 33, 17}, // 16.5 ms
        {kTicksPerSecond / 10000 * 164, 16}, // 16.4 ms
        {kTicksPerSecond / 2000, 1},       // 0.5 ms
        {0, 0},
    };
    for (const Case& c : cases)
    {
        // Each frame is rounded by itself and then added, so the test looks at the growth and not
        // at the total.
        const u32 before = Orvan_Timers::s_uMilliSecondsSinceStart;
        Frame(c.ticks);
        EXPECT_EQ(Orvan_Timers::s_uMilliSecondsSinceStart - before, c.ms) << c.ticks;
    }
}

TEST_F(TimersTest, PauseStopsGameTimeButNotRealTime)
{
    Orvan_Timers::s_fGameTimeScale = 2.0f;
    Frame(kTicksPerFrame);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fGameTime, 2.0f / 60);

    Orvan_Timers::s_bSystemPause = true;
    EXPECT_EQ(Orvan_Timers::GetGameTimeScale(), 0.0f);
    // Taken after one running frame, so it is above zero and the paused frame must leave it there.
    const f32 scaled = Orvan_Timers::s_fLocalScaledTime;
    Frame(kTicksPerFrame);
    EXPECT_EQ(Orvan_Timers::s_fGameTime, 0.0f);
    EXPECT_EQ(Orvan_Timers::GetGameTimeSlice(), 0.0f);
    EXPECT_EQ(Orvan_Timers::s_fLocalScaledTime, scaled);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fFrameTime, 1.0f / 60);
    // Unscaled and server time count both frames, and the scale of 2 does not touch them.
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fLocalUnscaledTime, 2.0f / 60);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fServerAbsoluteTime, 2.0f / 60);

    Orvan_Timers::s_bSystemPause = false;
    // Pausing hides the scale without overwriting it, so the 2 is back once the pause ends.
    EXPECT_EQ(Orvan_Timers::GetGameTimeScale(), 2.0f);
}

TEST_F(TimersTest, SmoothedRateIsTheMeanOfTheLastTenFrames)
{
    Frame(kTicksPerSecond / 30);
    // The ring is full of 60s from Reset, so one frame at 30 gives (9 * 60 + 30) / 10 = 57.
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fSmoothedFrameRate, 57.0f);
    for (int i = 0; i < 9; ++i)
        Frame(kTicksPerSecond / 30);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fSmoothedFrameRate, 30.0f);
    // The ring wraps: the oldest entry goes first.
    Frame(kTicksPerFrame);
    // Nine entries of 30 and a new 60 make 330 / 10.
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fSmoothedFrameRate, 33.0f);
    // Eleven frames in a ring of ten, counted from the index 0 set in SetUp.
    EXPECT_EQ(Orvan_Timers::s_uFrameRateRingIndex, 1u);
}

TEST_F(TimersTest, HeadlessFramesOfASixtiethGiveTheSameTotalsEveryRun)
{
    for (int i = 0; i < 60; ++i)
    {
        Frame(kTicksPerFrame);
        ASSERT_EQ(Orvan_Timers::s_fFrameRate, 60.0f);
        ASSERT_EQ(Orvan_Timers::GetTimeInFrame(), 0.0f);
    }
    EXPECT_NEAR(Orvan_Timers::s_fServerAbsoluteTime, 1.0f, 1e-4);
    // A frame of 16.67 ms is rounded to 17 before it is added, so 60 frames count 1020 ms while
    // server time shows 1 s.
    EXPECT_EQ(Orvan_Timers::s_uMilliSecondsSinceStart, 60u * 17);

    // The 32-bit counter wraps every 70 s; a frame across the wrap is normal.
    Console::OS::AdvanceTime(0xFFFFFFFFu - 1000);
    // Moves the frame mark past the long advance, so the next frame measures its own ticks alone.
    Orvan_Timers::Reset();
    Frame(kTicksPerFrame);
    EXPECT_EQ(Orvan_Timers::s_fFrameRate, 60.0f);
}

TEST_F(TimersTest, TimeInFrameCountsFromTheMark)
{
    Console::OS::AdvanceTime(kTicksPerSecond / 1000);
    EXPECT_FLOAT_EQ(Orvan_Timers::GetTimeInFrame(), 0.001f);
    Orvan_Timers::HandlePrimaryTimer();
    EXPECT_EQ(Orvan_Timers::GetTimeInFrame(), 0.0f);
    // Pacing waits never run against a stepped clock.
    Orvan_Timers::s_fMaxFrameRate = 30.0f;
    Orvan_Timers::s_fFixedFrameTime = 0.05f;
    Frame(kTicksPerFrame);
    // The direct timer call above and the one inside Frame. Getting here matters as well: the
    // clock stands still between advances, so a loop waiting for it would not end.
    EXPECT_EQ(Orvan_Timers::s_uFrameNumber, 2u);
}

TEST_F(TimersTest, InitialiseRegistersTheTimeScaleAndRestartsTheCounts)
{
    // Leaves counts above zero for Initialise to clear.
    Frame(kTicksPerFrame);
    Orvan_Timers::Initialise();
    EXPECT_EQ(Orvan_Timers::s_uFrameNumber, 0u);
    EXPECT_EQ(Orvan_Timers::s_uMilliSecondsSinceStart, 0u);

    typedef Orvan_CommandConsole_VarRepository Vars;
    Vars::Var* var = Vars::Find("game.timescale");
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->m_eType, Vars::Var::TYPE_FLOAT);
    // The variable points at the timer's own static, so a value set by name takes effect in the
    // next frame without a copy step.
    EXPECT_EQ(var->m_xData.pValue, &Orvan_Timers::s_fGameTimeScale);
    EXPECT_EQ(var->m_xData.xMin.f, 0.0f);
    EXPECT_EQ(var->m_xData.xMax.f, 2.0f);
    EXPECT_EQ(var->m_xData.uFlags, 0u);
    EXPECT_EQ(var->m_eRemove, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN);

    // Written in another case than the name looked up above; both must reach the same variable.
    EXPECT_TRUE(Vars::SetFloatValue("Game.TimeScale", 0.5f));
    Frame(kTicksPerFrame);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fGameTime, 0.5f / 60);
}

namespace
{
// At file scope because the hooks are plain functions without a user argument.
Console::OS::CalendarTime g_xClock;
bool g_bClockReads = true;
bool TestClock(Console::OS::CalendarTime* pxTime)
{
    *pxTime = g_xClock;
    // The record is filled even when this returns false, so the "no clock" row proves that the
    // result is heeded and not just the data.
    return g_bClockReads;
}
std::string g_szReported;
void CaptureReport(const char* szText)
{
    // Appends, so a report made in several calls is still searched as one text.
    g_szReported += szText;
}
} // namespace

TEST(TimeSystem, TheRecordHoldsTheClocksDateOrZeroWhenItGivesNone)
{
    // Hooks are shared by the whole process, so the old ones are kept for the end of the test.
    const auto pfnOldClock = Console::OS::SetClockHook(TestClock);
    const auto pfnOldReport = Console::OS::SetReportHook(CaptureReport);
    const struct
    {
        const char* pszName;
        // Year, month, day, weekday, hour, minute, second, with weekday 0 for Sunday. A year of
        // 65536 + 2026 cut to 16 bits would pass as 2026, so it has to be refused before it is
        // narrowed.
        Console::OS::CalendarTime xClock;
        bool bReads;
        // Equal to the clock's fields when they form a date, except that second 60 is stored as
        // 59. February has 29 days in 2000 but not in 2100, since a century year is a leap year
        // only if 400 divides it.
        Orvan_Time xExpected; // all zero: no date
        bool bReported;
    } axCases[] = {
        {"a plain date", {2026, 12, 13, 0, 16, 45, 7}, true, {2026, 12, 13, 0, 16, 45, 7}, false},
        {"first and last of the year", {1999, 12, 31, 5, 23, 59, 59}, true, {1999, 12, 31, 5, 23, 59, 59}, false},
        {"29 February of a leap year", {2024, 2, 29, 4, 0, 0, 0}, true, {2024, 2, 29, 4, 0, 0, 0}, false},
        {"29 February of 2000", {2000, 2, 29, 2, 0, 0, 0}, true, {2000, 2, 29, 2, 0, 0, 0}, false},
        {"a leap second", {2016, 12, 31, 6, 23, 59, 60}, true, {2016, 12, 31, 6, 23, 59, 59}, false},
        {"no clock", {2026, 12, 13, 0, 16, 45, 7}, false, {}, false},
        {"29 February of 2100", {2100, 2, 29, 1, 0, 0, 0}, true, {}, true},
        {"31 April", {2026, 4, 31, 5, 0, 0, 0}, true, {}, true},
        {"month 13", {2026, 13, 1, 5, 0, 0, 0}, true, {}, true},
        {"month 0", {2026, 0, 1, 5, 0, 0, 0}, true, {}, true},
        {"hour 24", {2026, 1, 1, 4, 24, 0, 0}, true, {}, true},
        {"minute 60", {2026, 1, 1, 4, 1, 60, 0}, true, {}, true},
        {"weekday 7", {2026, 1, 1, 7, 1, 0, 0}, true, {}, true},
        {"a year beyond 16 bits", {65536 + 2026, 1, 1, 4, 1, 0, 0}, true, {}, false},
        {"a negative day", {2026, 1, -1, 4, 1, 0, 0}, true, {}, false},
    };
    for (const auto& c : axCases)
    {
        // A valid old date is put in first, so a refused reading must clear the record and not
        // merely leave it alone.
        Orvan_Time_System::s_xTime = {2020, 1, 1, 3, 1, 1, 1}; // an earlier reading
        g_xClock = c.xClock;
        g_bClockReads = c.bReads;
        g_szReported.clear();
        const Orvan_Time* time = Orvan_Time_System::GetCurrentDateAndTime();
        ASSERT_EQ(time, &Orvan_Time_System::s_xTime);
        // Compares the raw bytes of the whole record, so one field left over from the old date is
        // enough to fail.
        EXPECT_EQ(std::memcmp(time, &c.xExpected, sizeof(Orvan_Time)), 0) << c.pszName;
        // A year of 0 is what marks a record without a date.
        EXPECT_EQ(Orvan_Time_System::IsDateAndTime(*time), c.xExpected.uYear != 0) << c.pszName;
        if (c.bReported)
        {
            EXPECT_NE(g_szReported.find("is no date"), std::string::npos) << c.pszName;
        }
    }
    g_bClockReads = true;
    Console::OS::SetClockHook(pfnOldClock);
    Console::OS::SetReportHook(pfnOldReport);
}
