#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace OS = Console::OS;

TEST(ConsoleOSArena, ResetArenasGivesBlocksOfTheChosenSize)
{
    OS::ResetArenas(1000000, 3000000);
    auto uLo = reinterpret_cast<std::uintptr_t>(OS::GetArenaLo());
    auto uHi = reinterpret_cast<std::uintptr_t>(OS::GetArenaHi());
    EXPECT_EQ(uHi - uLo, 1000000u);
    auto uLo2 = reinterpret_cast<std::uintptr_t>(OS::GetMEM2ArenaLo());
    auto uHi2 = reinterpret_cast<std::uintptr_t>(OS::GetMEM2ArenaHi());
    EXPECT_EQ(uHi2 - uLo2, 3000000u);
    // The arena is real memory.
    static_cast<unsigned char*>(OS::GetMEM2ArenaLo())[0] = 1;
    static_cast<unsigned char*>(OS::GetMEM2ArenaHi())[-1] = 1;
}

TEST(ConsoleOSArena, OSHeapServesAlignedBlocksUntilFull)
{
    OS::ResetArenas(4096, 4096);
    void* pLo = OS::InitAlloc(OS::GetArenaLo(), OS::GetArenaHi(), 1);
    OS::HeapHandle hHeap = OS::CreateHeap(pLo, OS::GetArenaHi());
    ASSERT_GE(hHeap, 0);
    EXPECT_EQ(OS::CreateHeap(pLo, OS::GetArenaHi()), -1) << "room for one heap only";
    OS::SetCurrentHeap(hHeap);
    EXPECT_EQ(OS::GetCurrentHeap(), hHeap);

    void* pA = OS::AllocFromHeap(hHeap, 100);
    void* pB = OS::AllocFromHeap(hHeap, 100);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pB) % 32, 0u);
    EXPECT_GE(static_cast<char*>(pB) - static_cast<char*>(pA), 100);
    EXPECT_EQ(OS::AllocFromHeap(hHeap, 4096), nullptr);
    EXPECT_EQ(OS::AllocFromHeap(hHeap, SIZE_MAX), nullptr);
    EXPECT_EQ(OS::AllocFromHeap(7, 16), nullptr);
}

TEST(ConsoleOSTime, ManualTimeMovesOnlyWhenAdvanced)
{
    EXPECT_EQ(OS::TIMER_CLOCK, 60750000);
    OS::SetManualTime(true);
    std::int64_t iStart = OS::GetTime();
    EXPECT_EQ(OS::GetTime(), iStart);
    OS::AdvanceTime(OS::TIMER_CLOCK / 60);
    EXPECT_EQ(OS::GetTime() - iStart, 1012500);
    OS::SetManualTime(false);
    std::int64_t iA = OS::GetTime();
    std::int64_t iB = OS::GetTime();
    EXPECT_LE(iA, iB);
}

namespace
{
std::string g_szReported;
void CaptureReport(const char* szText)
{
    g_szReported += szText;
}
int g_iResets = 0;
int g_iPowers = 0;
} // namespace

TEST(ConsoleOSReport, HookTakesTheFormattedText)
{
    g_szReported.clear();
    OS::SetReportHook(CaptureReport);
    OS::Report("Initial heap size: %i\n", 42);
    OS::SetReportHook(nullptr);
    EXPECT_EQ(g_szReported, "Initial heap size: 42\n");
}

namespace
{
bool g_bClockReads = true;
bool FixedClock(OS::CalendarTime* pxTime)
{
    if (!g_bClockReads)
    {
        pxTime->iYear = 1999; // what a failed read left behind is not handed on
        return false;
    }
    *pxTime = {2026, 12, 13, 0, 16, 45, 7};
    return true;
}
} // namespace

TEST(ConsoleOSClock, HostClockOrTheFixedOneAndAFailedReadReportedOnce)
{
    // The host's local time, as the C library breaks it down.
    OS::CalendarTime xHost{};
    const std::time_t iBefore = std::time(nullptr);
    ASSERT_TRUE(OS::GetCalendarTime(&xHost));
    std::tm xLocal{};
    localtime_r(&iBefore, &xLocal);
    EXPECT_EQ(xHost.iYear, xLocal.tm_year + 1900);
    EXPECT_GE(xHost.iYear, 2024);
    EXPECT_TRUE(xHost.iMonth >= 1 && xHost.iMonth <= 12 && xHost.iDay >= 1 && xHost.iDay <= 31) << xHost.iMonth;
    EXPECT_TRUE(xHost.iWeekDay >= 0 && xHost.iWeekDay <= 6 && xHost.iHour <= 23 && xHost.iMinute <= 59);
    EXPECT_FALSE(OS::GetCalendarTime(nullptr));

    g_szReported.clear();
    OS::SetReportHook(CaptureReport);
    EXPECT_EQ(OS::SetClockHook(FixedClock), nullptr);
    OS::CalendarTime x{};
    ASSERT_TRUE(OS::GetCalendarTime(&x));
    EXPECT_TRUE(x.iYear == 2026 && x.iMonth == 12 && x.iDay == 13 && x.iWeekDay == 0 && x.iHour == 16 &&
                x.iMinute == 45 && x.iSecond == 7);

    g_bClockReads = false;
    for (int i = 0; i < 3; ++i)
    {
        x = {2026, 12, 13, 0, 16, 45, 7};
        EXPECT_FALSE(OS::GetCalendarTime(&x));
        EXPECT_TRUE(x.iYear == 0 && x.iMonth == 0 && x.iDay == 0 && x.iHour == 0 && x.iMinute == 0 && x.iSecond == 0);
    }
    EXPECT_EQ(g_szReported, "OS: the clock cannot be read\n") << "once, not every frame";
    g_bClockReads = true;
    EXPECT_TRUE(OS::GetCalendarTime(&x));
    g_bClockReads = false;
    EXPECT_FALSE(OS::GetCalendarTime(&x));
    EXPECT_EQ(g_szReported, "OS: the clock cannot be read\nOS: the clock cannot be read\n")
        << "reported again after it read once more";
    g_bClockReads = true;
    EXPECT_EQ(OS::SetClockHook(nullptr), &FixedClock);
    OS::SetReportHook(nullptr);
}

TEST(ConsoleOSPanic, FinishedEndsTheProgramWithSuccess)
{
    EXPECT_EXIT(OS::Panic(__FILE__, __LINE__, "Finished\n"), ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleOSPanic, AnyOtherPanicOrFatalFailsWithItsMessage)
{
    EXPECT_EXIT(OS::Panic(__FILE__, __LINE__, "bad %d\n", 7), ::testing::ExitedWithCode(1), "bad 7");
    EXPECT_EXIT(OS::Fatal("Finished\n"), ::testing::ExitedWithCode(1), "Finished");
}

// In the test programs a hook takes every end outside a death test: the end
// fails the running test instead of ending the program.
TEST(ConsoleOSPanic, TheTestProgramsHookTurnsAnEndIntoAFailure)
{
    EXPECT_THROW(OS::Panic(__FILE__, __LINE__, "Finished\n"), std::runtime_error);
    EXPECT_THROW(OS::Fatal("bad\n"), std::runtime_error);
}

// A stop signal the program does not answer in time (here a thread that
// sleeps) ends it after the grace, with a status of its own, once the hook
// has run; an orderly end that has begun gets longer, and once the shutdown
// has disarmed the watchdog the end is the program's.
TEST(ConsoleOSStop, AStopNotAnsweredInTimeEndsWithItsOwnStatusUnlessDisarmed)
{
    EXPECT_EXIT(
        {
            OS::SetBeforeForcedStop([] { OS::WriteForcedStopLine("the hook ran with %d\n", 7); });
            OS::InstallStopSignals();
            std::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(OS::FORCED_STOP_STATUS), "Stopped before the game had shut down\nthe hook ran with 7\n");
    EXPECT_EXIT(
        {
            OS::SetBeforeForcedStop([] { OS::WriteForcedStopLine("the hook ran\n"); });
            OS::InstallStopSignals();
            OS::DisarmForcedStop();
            std::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * OS::STOP_GRACE_MS));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(9), "");
    // Once the game has begun its orderly end, the end gets the longer grace.
    EXPECT_EXIT(
        {
            OS::InstallStopSignals();
            OS::BeginOrderlyEnd();
            std::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * OS::STOP_GRACE_MS));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(9), "");
    // A stop served and forgotten (the tests run the game again in the same
    // process) is not forced, however far its grace has run; a new signal,
    // once the watchdog is armed again, is.
    const auto fnServeAStop = [] {
        OS::InstallStopSignals();
        std::raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(OS::STOP_GRACE_MS / 4));
        OS::ClearStopRequest();
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * OS::STOP_GRACE_MS / 2));
        OS::InstallStopSignals();
    };
    EXPECT_EXIT(
        {
            fnServeAStop();
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EXIT(
        {
            fnServeAStop();
            std::raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(OS::FORCED_STOP_STATUS), "Stopped before the game had shut down");
}

// The stop signals are caught before anything else starts, the watchdog
// later: a stop caught in between, or one held pending because the program
// was started with the stop signals blocked, is a stop (never the signal's
// default end), and the watchdog, once started, watches it as it would a
// new one.
TEST(ConsoleOSStop, AStopCaughtBeforeTheWatchdogStartsIsWatchedOnceItDoes)
{
    for (int iSignal : OS::STOP_SIGNALS)
    {
        SCOPED_TRACE(iSignal);
        EXPECT_EXIT(
            {
                sigset_t xStops;
                sigemptyset(&xStops);
                sigaddset(&xStops, iSignal);
                sigprocmask(SIG_BLOCK, &xStops, nullptr);
                std::raise(iSignal);
                OS::CatchStopSignals();
                if (!OS::IsStopRequested())
                    std::_Exit(8);
                OS::InstallStopSignals();
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::_Exit(9);
            },
            ::testing::ExitedWithCode(OS::FORCED_STOP_STATUS), "Stopped before the game had shut down");
    }
    // Answered: the orderly end begun in time, the end is the program's.
    EXPECT_EXIT(
        {
            OS::CatchStopSignals();
            std::raise(SIGTERM);
            OS::InstallStopSignals();
            OS::BeginOrderlyEnd();
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * OS::STOP_GRACE_MS));
            std::_Exit(OS::IsStopRequested() ? 0 : 9);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleOSCallbacks, ButtonsCallTheRegisteredCallbacks)
{
    OS::PressReset(); // nothing registered: nothing happens
    OS::SetResetCallback([] { ++g_iResets; });
    OS::SetPowerCallback([] { ++g_iPowers; });
    OS::PressReset();
    OS::PressPower();
    OS::PressPower();
    EXPECT_EQ(g_iResets, 1);
    EXPECT_EQ(g_iPowers, 2);
}

TEST(ConsoleOSThread, ResumedThreadRunsWithItsOwnRecord)
{
    static OS::Thread s_xThread;
    static unsigned char s_aucStack[1024];
    static OS::Mutex s_xMutex;
    static OS::Cond s_xCond;
    static bool s_bDone = false;
    static OS::Thread* s_pxSeen = nullptr;
    ASSERT_TRUE(OS::CreateThread(
        &s_xThread,
        [](void*) -> void* {
            OS::LockMutex(&s_xMutex);
            s_pxSeen = OS::GetCurrentThread();
            s_bDone = true;
            OS::SignalCond(&s_xCond);
            OS::UnlockMutex(&s_xMutex);
            return nullptr;
        },
        nullptr, s_aucStack + sizeof(s_aucStack), sizeof(s_aucStack), 16, OS::THREAD_ATTR_DETACH));
    EXPECT_EQ(OS::ResumeThread(&s_xThread), 1);
    OS::LockMutex(&s_xMutex);
    while (!s_bDone)
    {
        OS::WaitCond(&s_xCond, &s_xMutex);
    }
    OS::UnlockMutex(&s_xMutex);
    EXPECT_EQ(s_pxSeen, &s_xThread);
    EXPECT_NE(OS::GetCurrentThread(), &s_xThread);
}

TEST(ConsoleOSThread, RefusedCreationReportsFailure)
{
    static OS::Thread s_xThread;
    static unsigned char s_aucStack[64];
    auto pfnEntry = [](void*) -> void* { return nullptr; };
    OS::SetRefuseThreadCreation(true);
    EXPECT_FALSE(OS::CreateThread(&s_xThread, pfnEntry, nullptr, s_aucStack + 64, 64, 16, 0));
    OS::SetRefuseThreadCreation(false);
    EXPECT_FALSE(OS::CreateThread(&s_xThread, pfnEntry, nullptr, nullptr, 64, 16, 0)) << "no stack";
}

// A thread that cannot start ends the program with its line even when the
// caller holds a lock that a part's destructor takes on the way out.
TEST(ConsoleOSThread, AThreadThatCannotStartEndsTheProgramWhateverLockItsCallerHolds)
{
    EXPECT_EXIT(
        {
            static std::mutex s_xLock;
            struct Part
            {
                ~Part()
                {
                    if (!s_xLock.try_lock())
                        std::_Exit(3); // waiting here would never end
                    s_xLock.unlock();
                }
            };
            static Part s_xPart;
            s_xLock.lock();
            OS::HostThreadFailed("a test's", "refused");
        },
        ::testing::ExitedWithCode(1), "dosk: cannot start a test's thread: refused");
}

TEST(ConsoleOSThread, MutexIsRecursiveForItsOwner)
{
    static OS::Mutex s_xMutex;
    OS::LockMutex(&s_xMutex);
    OS::LockMutex(&s_xMutex);
    bool bTaken = true;
    std::thread([&] {
        bTaken = s_xMutex.xHost.try_lock();
        if (bTaken)
        {
            s_xMutex.xHost.unlock();
        }
    }).join();
    EXPECT_FALSE(bTaken);
    OS::UnlockMutex(&s_xMutex);
    OS::UnlockMutex(&s_xMutex);
    std::thread([&] {
        bTaken = s_xMutex.xHost.try_lock();
        if (bTaken)
        {
            s_xMutex.xHost.unlock();
        }
    }).join();
    EXPECT_TRUE(bTaken);
}

TEST(ConsoleOSClock, SourceDateEpochFixesTheHostClockInUTC)
{
    const char* szKept = std::getenv("SOURCE_DATE_EPOCH");
    const std::string szRestore = szKept ? szKept : "";
    // 2026-01-15 10:30:00 UTC, a Thursday.
    setenv("SOURCE_DATE_EPOCH", "1768473000", 1);
    OS::CalendarTime x{};
    ASSERT_TRUE(OS::GetCalendarTime(&x));
    EXPECT_TRUE(x.iYear == 2026 && x.iMonth == 1 && x.iDay == 15 && x.iWeekDay == 4 && x.iHour == 10 &&
                x.iMinute == 30 && x.iSecond == 0)
        << x.iYear << "-" << x.iMonth << "-" << x.iDay << " " << x.iHour << ":" << x.iMinute;
    // What is not a number of seconds leaves the host's clock.
    for (const char* szBad : {"", "12x", "-5"})
    {
        setenv("SOURCE_DATE_EPOCH", szBad, 1);
        ASSERT_TRUE(OS::GetCalendarTime(&x));
        EXPECT_GE(x.iYear, 2024) << szBad;
    }
    if (szKept)
        setenv("SOURCE_DATE_EPOCH", szRestore.c_str(), 1);
    else
        unsetenv("SOURCE_DATE_EPOCH");
}

// A stop from outside the game (the window closed) is watched as a stop
// signal is: a run held up in a long step, which never sees it, is ended
// with the forced stop's status and line once the saves in flight are
// written; a game that has begun its own end by then is let finish.
TEST(ConsoleOSStop, AStopFromOutsideEndsAHeldUpRunButLetsAShutdownFinish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OS::InstallStopSignals();
            OS::SetBeforeForcedStop([] { std::fputs("saves written\n", stderr); });
            OS::RequestStopFromOutside();
            // Held up far longer than the grace.
            std::this_thread::sleep_for(std::chrono::seconds(20));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(OS::FORCED_STOP_STATUS), "Stopped before the game had shut down\nsaves written");
    EXPECT_EXIT(
        {
            OS::InstallStopSignals();
            OS::RequestStopFromOutside();
            if (!OS::IsStopRequested())
                std::_Exit(5);
            OS::BeginOrderlyEnd();
            // An end that takes longer than the first grace ends the run itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(OS::STOP_GRACE_MS + 1000));
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// Asking whether a stop was asked for changes nothing: another thread that
// asks all along (the warning screen's does, each frame) leaves a main thread
// held past the grace to be ended at the grace, as the game has not begun
// its end.
TEST(ConsoleOSStop, AskingForAStopDoesNotBeginTheOrderlyEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OS::InstallStopSignals();
            std::thread([] {
                for (;;)
                {
                    OS::IsStopRequested();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }).detach();
            std::raise(SIGTERM);
            // Held three times the grace, then ending as if in order.
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * OS::STOP_GRACE_MS));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(OS::FORCED_STOP_STATUS), "Stopped before the game had shut down");
}

// The picture in windows of several shapes, in either shape of its own: as
// large as fits, centred (an odd pixel left to the right or bottom bar),
// y down from the window's top; an empty window holds none of it. The shape
// recorded as the graphics start is the one the two-argument form uses.
TEST(ConsoleOSPicture, ThePictureSitsCentredBetweenBarsInItsShape)
{
    struct Case
    {
        int iWidth, iHeight;
        bool bWide;
        int iX, iY, iPictureWidth, iPictureHeight;
    };
    const Case axCases[] = {
        {640, 480, false, 0, 0, 640, 480},     {1000, 500, false, 167, 0, 666, 500},
        {500, 600, false, 0, 112, 500, 375},   {1280, 800, false, 107, 0, 1066, 800},
        {1280, 800, true, 0, 40, 1280, 720},   {854, 480, true, 0, 0, 854, 480},
        {1000, 500, true, 56, 0, 888, 500},    {500, 600, true, 0, 159, 500, 281},
        {0, 0, false, 0, 0, 0, 0},             {-5, 480, true, 0, 0, 0, 0},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::to_string(x.iWidth) + "x" + std::to_string(x.iHeight) + (x.bWide ? " at 16:9" : " at 4:3"));
        const OS::WindowRect xRect = OS::PictureInWindow(x.iWidth, x.iHeight, x.bWide);
        EXPECT_EQ(xRect.iX, x.iX);
        EXPECT_EQ(xRect.iY, x.iY);
        EXPECT_EQ(xRect.iWidth, x.iPictureWidth);
        EXPECT_EQ(xRect.iHeight, x.iPictureHeight);
        OS::SetWidePicture(x.bWide);
        const OS::WindowRect xShown = OS::PictureInWindow(x.iWidth, x.iHeight);
        EXPECT_TRUE(xShown.iX == xRect.iX && xShown.iY == xRect.iY && xShown.iWidth == xRect.iWidth &&
                    xShown.iHeight == xRect.iHeight);
    }
    OS::SetWidePicture(false);
    // Its edges: the first and last column and row are the picture's, the
    // next ones out the bars'.
    const OS::WindowRect xRect = OS::PictureInWindow(1000, 500, false);
    EXPECT_TRUE(xRect.Holds(167, 0) && xRect.Holds(832, 499));
    EXPECT_FALSE(xRect.Holds(166, 250) || xRect.Holds(833, 250) || xRect.Holds(500, -1) || xRect.Holds(500, 500));
}
