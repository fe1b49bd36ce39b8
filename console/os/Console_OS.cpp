#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostFile.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/os/Console_OS_Verbose.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <semaphore.h>
#include <system_error>
#include <sys/mman.h>
#include <unistd.h>

namespace Console::OS
{
namespace
{
std::atomic<ReportHook> s_pfnReportHook{nullptr};
std::atomic<PanicHook> s_pfnPanicHook{nullptr};
std::mutex s_xReportMutex;
bool s_bStandardOutputGone = false;
// Read on any thread (files open on the loading thread too).
std::atomic<bool> s_bVerbose{false};

void ReportList(const char* szFormat, va_list xArgs)
{
    const std::string szText = Console::OS::FormatWhole(szFormat, xArgs);
    ReportHook pfnHook = s_pfnReportHook.load();
    if (pfnHook)
    {
        pfnHook(szText.c_str());
        return;
    }
    Console::OS::WriteStandardOutput(szText.data(), szText.size());
}

// Straight to the descriptor, past the stream's lock: for ends that may
// come while another thread holds it. Nothing is left to report a failure to.
void WriteToStandardError(const char* pcText, std::size_t uLength)
{
    Console::OS::WriteAll(STDERR_FILENO, pcText, uLength);
}

[[noreturn]] void DefaultPanic(const char* szMessage, bool bFatal)
{
    std::fflush(stdout);
    if (!bFatal && std::strcmp(szMessage, "Finished\n") == 0)
    {
        std::exit(0);
    }
    std::fputs(szMessage, stderr);
    std::fflush(stderr);
    std::exit(1);
}

[[noreturn]] void EndThroughHook(const char* szMessage, bool bFatal)
{
    PanicHook pfnHook = s_pfnPanicHook.load();
    if (pfnHook)
    {
        pfnHook(szMessage, bFatal);
    }
    // A hook that returns cannot resume the caller.
    DefaultPanic(szMessage, bFatal);
}
} // namespace

std::string FormatWhole(const char* szFormat, va_list xArgs)
{
    va_list xCopy;
    va_copy(xCopy, xArgs);
    const int iLength = szFormat ? std::vsnprintf(nullptr, 0, szFormat, xCopy) : 0;
    va_end(xCopy);
    if (iLength <= 0)
        return std::string();
    std::string szText(std::size_t(iLength) + 1, '\0');
    va_copy(xCopy, xArgs);
    std::vsnprintf(szText.data(), szText.size(), szFormat, xCopy);
    va_end(xCopy);
    szText.resize(std::size_t(iLength));
    return szText;
}

void Report(const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    ReportList(szFormat, xArgs);
    va_end(xArgs);
}

void SetVerbose(bool bVerbose) { s_bVerbose.store(bVerbose); }

bool IsVerbose() { return s_bVerbose.load(); }

void ReportVerbose(const char* szFormat, ...)
{
    if (!IsVerbose())
        return;
    va_list xArgs;
    va_start(xArgs, szFormat);
    ReportList(szFormat, xArgs);
    va_end(xArgs);
}

void WriteStandardOutput(const char* pcText, std::size_t uLength)
{
    std::lock_guard<std::mutex> xLock(s_xReportMutex);
    if (s_bStandardOutputGone)
    {
        return;
    }
    std::fwrite(pcText, 1, uLength, stdout);
    if (std::fflush(stdout) != 0 && errno == EPIPE)
    {
        s_bStandardOutputGone = true;
    }
}

ReportHook SetReportHook(ReportHook pfnHook)
{
    return s_pfnReportHook.exchange(pfnHook);
}

PanicHook SetPanicHook(PanicHook pfnHook)
{
    return s_pfnPanicHook.exchange(pfnHook);
}

void Panic(const char* szFile, int iLine, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    const std::string szText = FormatWhole(szFormat, xArgs);
    va_end(xArgs);
    EndThroughHook(szText.c_str(), false);
}

void Fatal(const char* szMessage)
{
    EndThroughHook(szMessage ? szMessage : "", true);
}

void FatalNow(const char* szMessage)
{
    const char* szText = szMessage ? szMessage : "";
    PanicHook pfnHook = s_pfnPanicHook.load();
    if (pfnHook)
    {
        pfnHook(szText, true);
    }
    std::fflush(stdout);
    WriteToStandardError(szText, std::strlen(szText));
    _exit(1);
}

void Restart()
{
    Report("System: restart\n");
    RequestStop();
}

void ReturnToMenu()
{
    Report("System: return to the system menu\n");
    RequestStop();
}

void ShutdownSystem()
{
    Report("System: power off\n");
    RequestStop();
}

// ---- arenas and the OS heap -----------------------------------------------

namespace
{
struct Arena
{
    std::uintptr_t uLo = 0;
    std::uintptr_t uHi = 0;
    std::size_t uSize;
    bool bReserved = false;
};

struct OSHeap
{
    std::uintptr_t uStart = 0;
    std::uintptr_t uEnd = 0;
    std::uintptr_t uNext = 0;
};

constexpr int MAX_OS_HEAPS = 4;

struct ArenaState
{
    std::mutex xMutex;
    Arena xMEM1{0, 0, DEFAULT_MEM1_ARENA_SIZE, false};
    Arena xMEM2{0, 0, DEFAULT_MEM2_ARENA_SIZE, false};
    OSHeap axHeaps[MAX_OS_HEAPS];
    int iMaxHeaps = 0;
    int iNumHeaps = 0;
    HeapHandle hCurrent = -1;
};

ArenaState& State()
{
    static ArenaState s_xState;
    return s_xState;
}

// Arenas are reserved lazily so that untouched pages cost nothing.
void Reserve(Arena& xArena)
{
    if (xArena.bReserved)
    {
        return;
    }
    void* pBlock = mmap(nullptr, xArena.uSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pBlock == MAP_FAILED)
    {
        Fatal("Console: cannot reserve the memory arena.\n");
    }
    xArena.uLo = reinterpret_cast<std::uintptr_t>(pBlock);
    xArena.uHi = xArena.uLo + xArena.uSize;
    xArena.bReserved = true;
}

void* Lo(Arena& xArena)
{
    std::lock_guard<std::mutex> xLock(State().xMutex);
    Reserve(xArena);
    return reinterpret_cast<void*>(xArena.uLo);
}

void* Hi(Arena& xArena)
{
    std::lock_guard<std::mutex> xLock(State().xMutex);
    Reserve(xArena);
    return reinterpret_cast<void*>(xArena.uHi);
}

void SetLo(Arena& xArena, void* p)
{
    std::lock_guard<std::mutex> xLock(State().xMutex);
    Reserve(xArena);
    xArena.uLo = reinterpret_cast<std::uintptr_t>(p);
}

void SetHi(Arena& xArena, void* p)
{
    std::lock_guard<std::mutex> xLock(State().xMutex);
    Reserve(xArena);
    xArena.uHi = reinterpret_cast<std::uintptr_t>(p);
}
} // namespace

void* GetArenaLo() { return Lo(State().xMEM1); }
void* GetArenaHi() { return Hi(State().xMEM1); }
void SetArenaLo(void* pLo) { SetLo(State().xMEM1, pLo); }
void SetArenaHi(void* pHi) { SetHi(State().xMEM1, pHi); }
void* GetMEM2ArenaLo() { return Lo(State().xMEM2); }
void* GetMEM2ArenaHi() { return Hi(State().xMEM2); }
void SetMEM2ArenaLo(void* pLo) { SetLo(State().xMEM2, pLo); }
void SetMEM2ArenaHi(void* pHi) { SetHi(State().xMEM2, pHi); }

void ResetArenas(std::size_t uMEM1Size, std::size_t uMEM2Size)
{
    ArenaState& xState = State();
    std::lock_guard<std::mutex> xLock(xState.xMutex);
    xState.xMEM1 = Arena{0, 0, uMEM1Size, false};
    xState.xMEM2 = Arena{0, 0, uMEM2Size, false};
    xState.iMaxHeaps = 0;
    xState.iNumHeaps = 0;
    xState.hCurrent = -1;
}

void* InitAlloc(void* pLo, void* pHi, int iMaxHeaps)
{
    ArenaState& xState = State();
    std::lock_guard<std::mutex> xLock(xState.xMutex);
    xState.iMaxHeaps = iMaxHeaps < 0 ? 0 : (iMaxHeaps > MAX_OS_HEAPS ? MAX_OS_HEAPS : iMaxHeaps);
    xState.iNumHeaps = 0;
    xState.hCurrent = -1;
    // The heap table lives in our own statics, so the arena only loses the
    // alignment to 32 bytes.
    std::uintptr_t uLo = (reinterpret_cast<std::uintptr_t>(pLo) + 31u) & ~std::uintptr_t(31u);
    if (uLo > reinterpret_cast<std::uintptr_t>(pHi))
    {
        uLo = reinterpret_cast<std::uintptr_t>(pHi);
    }
    return reinterpret_cast<void*>(uLo);
}

HeapHandle CreateHeap(void* pStart, void* pEnd)
{
    ArenaState& xState = State();
    std::lock_guard<std::mutex> xLock(xState.xMutex);
    std::uintptr_t uStart = reinterpret_cast<std::uintptr_t>(pStart);
    std::uintptr_t uEnd = reinterpret_cast<std::uintptr_t>(pEnd);
    if (xState.iNumHeaps >= xState.iMaxHeaps || uEnd <= uStart)
    {
        return -1;
    }
    HeapHandle hHeap = xState.iNumHeaps++;
    xState.axHeaps[hHeap] = OSHeap{uStart, uEnd, uStart};
    return hHeap;
}

HeapHandle SetCurrentHeap(HeapHandle hHeap)
{
    ArenaState& xState = State();
    std::lock_guard<std::mutex> xLock(xState.xMutex);
    HeapHandle hPrevious = xState.hCurrent;
    xState.hCurrent = hHeap;
    return hPrevious;
}

HeapHandle GetCurrentHeap()
{
    ArenaState& xState = State();
    std::lock_guard<std::mutex> xLock(xState.xMutex);
    return xState.hCurrent;
}

void* AllocFromHeap(HeapHandle hHeap, std::size_t uSize)
{
    ArenaState& xState = State();
    std::lock_guard<std::mutex> xLock(xState.xMutex);
    if (hHeap < 0 || hHeap >= xState.iNumHeaps)
    {
        return nullptr;
    }
    // The OS heap only ever serves a few large blocks: a bump allocator with
    // 32-byte alignment is all it needs.
    OSHeap& xHeap = xState.axHeaps[hHeap];
    std::uintptr_t uBlock = (xHeap.uNext + 31u) & ~std::uintptr_t(31u);
    if (uBlock > xHeap.uEnd || uSize > xHeap.uEnd - uBlock)
    {
        return nullptr;
    }
    xHeap.uNext = uBlock + uSize;
    return reinterpret_cast<void*>(uBlock);
}

// ---- time -----------------------------------------------------------------

namespace
{
std::atomic<bool> s_bManualTime{false};
std::atomic<std::int64_t> s_iManualTicks{0};
} // namespace

std::int64_t GetTime()
{
    if (s_bManualTime.load())
    {
        return s_iManualTicks.load();
    }
    using namespace std::chrono;
    static const steady_clock::time_point s_xStart = steady_clock::now();
    auto xNanoseconds = duration_cast<nanoseconds>(steady_clock::now() - s_xStart).count();
    // 60.75 ticks per microsecond; split to keep the product in range.
    std::int64_t iSeconds = xNanoseconds / 1000000000;
    std::int64_t iRest = xNanoseconds % 1000000000;
    return iSeconds * TIMER_CLOCK + iRest * TIMER_CLOCK / 1000000000;
}

void SetManualTime(bool bManual)
{
    if (bManual && !s_bManualTime.load())
    {
        s_iManualTicks.store(0);
    }
    s_bManualTime.store(bManual);
}

bool IsManualTime()
{
    return s_bManualTime.load();
}

void AdvanceTime(std::int64_t iTicks)
{
    s_iManualTicks.fetch_add(iTicks);
}

namespace
{
std::atomic<ClockHook> s_pfnClockHook{nullptr};
std::atomic<bool> s_bClockFailureReported{false};

// SOURCE_DATE_EPOCH (seconds since 1970, the reproducible builds' variable)
// fixes the clock at that moment in UTC, so that a run shows the same dates
// every time; otherwise the host's local time.
bool ReadHostClock(CalendarTime* pxTime)
{
    std::time_t iNow = std::time(nullptr);
    std::tm xLocal{};
    const char* szFixed = std::getenv("SOURCE_DATE_EPOCH");
    char* pcEnd = nullptr;
    const long long iFixed = szFixed ? std::strtoll(szFixed, &pcEnd, 10) : 0;
    if (szFixed && *szFixed && pcEnd && *pcEnd == 0 && iFixed >= 0)
    {
        iNow = static_cast<std::time_t>(iFixed);
        if (!gmtime_r(&iNow, &xLocal))
        {
            return false;
        }
    }
    else if (iNow == static_cast<std::time_t>(-1) || !localtime_r(&iNow, &xLocal))
    {
        return false;
    }
    pxTime->iYear = xLocal.tm_year + 1900;
    pxTime->iMonth = xLocal.tm_mon + 1;
    pxTime->iDay = xLocal.tm_mday;
    pxTime->iWeekDay = xLocal.tm_wday;
    pxTime->iHour = xLocal.tm_hour;
    pxTime->iMinute = xLocal.tm_min;
    pxTime->iSecond = xLocal.tm_sec;
    return true;
}
} // namespace

bool GetCalendarTime(CalendarTime* pxTime)
{
    if (!pxTime)
    {
        return false;
    }
    CalendarTime xRead{};
    const ClockHook pfnHook = s_pfnClockHook.load();
    const bool bRead = pfnHook ? pfnHook(&xRead) : ReadHostClock(&xRead);
    if (!bRead)
    {
        *pxTime = CalendarTime{};
        if (!s_bClockFailureReported.exchange(true))
        {
            Report("OS: the clock cannot be read\n");
        }
        return false;
    }
    s_bClockFailureReported.store(false);
    *pxTime = xRead;
    return true;
}

ClockHook SetClockHook(ClockHook pfnHook)
{
    return s_pfnClockHook.exchange(pfnHook);
}

// ---- interrupts, reset and power ------------------------------------------

namespace
{
std::recursive_mutex& InterruptLock()
{
    static std::recursive_mutex s_xLock;
    return s_xLock;
}
std::atomic<ResetCallback> s_pfnReset{nullptr};
std::atomic<PowerCallback> s_pfnPower{nullptr};
volatile std::sig_atomic_t s_iStopSignal = 0;
std::atomic<bool> s_bStopRequested{false};
sem_t s_xStopSignalled;
volatile std::sig_atomic_t s_iWatchdogReady = 0;
std::atomic<void (*)()> s_pfnBeforeForcedEnd{nullptr};
// Armed from InstallStopSignals until the orderly shutdown disarms it;
// firing once it has begun to end the program.
enum : int
{
    WATCHDOG_ARMED,
    WATCHDOG_DISARMED,
    WATCHDOG_FIRING,
};
std::atomic<int> s_iWatchdogState{WATCHDOG_ARMED};
// When the game began its orderly end (steady clock, nanoseconds; 0: not yet).
std::atomic<std::int64_t> s_iOrderlyEndAt{0};
// A stop asked for from outside the game (the window closed), watched as a
// signal is.
std::atomic<bool> s_bStopFromOutside{false};

extern "C" void OnStopSignal(int)
{
    s_iStopSignal = 1;
    if (s_iWatchdogReady != 0)
        sem_post(&s_xStopSignalled);
}

// The game loop ends the program soon after a stop signal; one held up
// inside a long step (a level loading, a movie, a wait for the graphics)
// or in a shutdown that cannot finish is ended here, with a status of its
// own, once what can be finished without the stuck thread is.
void StopWatchdog()
{
    using Clock = std::chrono::steady_clock;
    for (;;)
    {
        while (sem_wait(&s_xStopSignalled) != 0)
        {
        }
        const Clock::time_point xSignalled = Clock::now();
        bool bFire = false;
        // A signal served already (the tests run the game again) or one the
        // orderly end has answered in time passes.
        while (!bFire && (s_iStopSignal != 0 || s_bStopFromOutside.load()) &&
               s_iWatchdogState.load() == WATCHDOG_ARMED)
        {
            Clock::time_point xDeadline = xSignalled + std::chrono::milliseconds(STOP_GRACE_MS);
            if (const std::int64_t iBegun = s_iOrderlyEndAt.load())
                xDeadline = std::max(xDeadline, Clock::time_point(std::chrono::nanoseconds(iBegun)) +
                                                    std::chrono::milliseconds(SHUTDOWN_GRACE_MS));
            const Clock::time_point xNow = Clock::now();
            int iArmed = WATCHDOG_ARMED;
            if (xNow >= xDeadline)
                bFire = s_iWatchdogState.compare_exchange_strong(iArmed, WATCHDOG_FIRING);
            else
                std::this_thread::sleep_for(std::min<Clock::duration>(xDeadline - xNow, std::chrono::milliseconds(10)));
        }
        if (bFire)
            break;
    }
    WriteForcedStopLine("Stopped before the game had shut down\n");
    if (void (*pfn)() = s_pfnBeforeForcedEnd.load())
        pfn();
    _exit(FORCED_STOP_STATUS);
}
} // namespace

void LockInterrupts() { InterruptLock().lock(); }
void UnlockInterrupts() { InterruptLock().unlock(); }

ResetCallback SetResetCallback(ResetCallback pfnCallback)
{
    return s_pfnReset.exchange(pfnCallback);
}

PowerCallback SetPowerCallback(PowerCallback pfnCallback)
{
    return s_pfnPower.exchange(pfnCallback);
}

void PressReset()
{
    LockInterrupts();
    if (ResetCallback pfn = s_pfnReset.load())
    {
        pfn();
    }
    UnlockInterrupts();
}

void PressPower()
{
    LockInterrupts();
    if (PowerCallback pfn = s_pfnPower.load())
    {
        pfn();
    }
    UnlockInterrupts();
}

void SetBeforeForcedStop(void (*pfnHook)()) { s_pfnBeforeForcedEnd.store(pfnHook); }

void BeginOrderlyEnd()
{
    std::int64_t iExpected = 0;
    s_iOrderlyEndAt.compare_exchange_strong(
        iExpected,
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void DisarmForcedStop()
{
    int iState = WATCHDOG_ARMED;
    if (s_iWatchdogState.compare_exchange_strong(iState, WATCHDOG_DISARMED) || iState == WATCHDOG_DISARMED)
        return;
    // The watchdog is ending the program already: this thread must not go
    // on to tear down what it is finishing.
    for (;;)
        pause();
}

void WriteForcedStopLine(const char* szFormat, ...)
{
    // No allocation (its lock may be held): room on the stack for a line
    // that names two paths of the longest the system has.
    char acLine[2 * PATH_MAX + 512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    const int iLength = std::vsnprintf(acLine, sizeof(acLine), szFormat, xArgs);
    va_end(xArgs);
    if (iLength > 0)
        WriteToStandardError(acLine, std::min(std::size_t(iLength), sizeof(acLine) - 1));
}

void InstallStopSignals()
{
    static bool s_bWatching = false;
    int iDisarmed = WATCHDOG_DISARMED;
    s_iWatchdogState.compare_exchange_strong(iDisarmed, WATCHDOG_ARMED);
    s_iOrderlyEndAt.store(0);
    if (!s_bWatching && sem_init(&s_xStopSignalled, 0, 0) == 0)
    {
        s_bWatching = true;
        // Without it a stop still ends the game, at its next frame.
        try
        {
            std::thread(StopWatchdog).detach();
            s_iWatchdogReady = 1;
            // A stop caught before the watchdog was there.
            if (s_iStopSignal != 0)
                sem_post(&s_xStopSignalled);
        }
        catch (const std::system_error&)
        {
        }
    }
    CatchStopSignals();
}

void CatchStopSignals()
{
    // A stop signal the program was started with ignored (nohup, a job a
    // shell put in the background, a service manager) was meant not to end
    // it: it stays ignored. The first call sees the dispositions as started.
    static bool s_bLooked = false;
    static bool s_abIgnored[std::size(STOP_SIGNALS)] = {};
    // One held while they were blocked comes now, to the handler.
    sigset_t xStops;
    sigemptyset(&xStops);
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
    {
        const int iSignal = STOP_SIGNALS[i];
        struct sigaction xAction = {};
        if (!s_bLooked)
            s_abIgnored[i] = sigaction(iSignal, nullptr, &xAction) == 0 && xAction.sa_handler == SIG_IGN;
        if (s_abIgnored[i])
            continue;
        std::signal(iSignal, OnStopSignal);
        sigaddset(&xStops, iSignal);
    }
    s_bLooked = true;
    pthread_sigmask(SIG_UNBLOCK, &xStops, nullptr);
}

bool IsStopRequested() { return s_iStopSignal != 0 || s_bStopRequested.load(); }

void RequestStop()
{
    s_bStopRequested.store(true);
}

void RequestStopFromOutside()
{
    s_bStopFromOutside.store(true);
    s_bStopRequested.store(true);
    if (s_iWatchdogReady != 0)
        sem_post(&s_xStopSignalled);
}

namespace
{
std::atomic<bool> s_bDisplayLost{false};
}

void LoseDisplay(const char* szLine)
{
    if (s_bDisplayLost.exchange(true) || szLine == nullptr)
        return;
    Report("%s", szLine);
    RequestStopFromOutside();
}

bool IsDisplayLost() { return s_bDisplayLost.load(); }

void ClearStopRequest()
{
    s_iStopSignal = 0;
    s_bStopRequested.store(false);
    s_bStopFromOutside.store(false);
}

HostSettings& GetHostSettings()
{
    static HostSettings s_xSettings;
    return s_xSettings;
}

namespace
{
std::atomic<bool> s_bWidePicture{false};
}

WindowRect PictureInWindow(int iWidth, int iHeight, bool bWide)
{
    WindowRect xRect;
    if (iWidth <= 0 || iHeight <= 0)
        return xRect;
    const int iAcross = bWide ? 16 : 4, iDown = bWide ? 9 : 3;
    xRect.iWidth = iWidth;
    xRect.iHeight = iWidth * iDown / iAcross;
    if (xRect.iHeight > iHeight)
    {
        xRect.iHeight = iHeight;
        xRect.iWidth = iHeight * iAcross / iDown;
    }
    xRect.iX = (iWidth - xRect.iWidth) / 2;
    xRect.iY = (iHeight - xRect.iHeight) / 2;
    return xRect;
}

WindowRect PictureInWindow(int iWidth, int iHeight) { return PictureInWindow(iWidth, iHeight, s_bWidePicture.load()); }

void SetWidePicture(bool bWide) { s_bWidePicture.store(bWide); }

namespace
{
// Width and height in one word, so that neither is read without the other.
std::atomic<std::uint64_t> s_uShownWindowSize{0};
} // namespace

void SetShownWindowSize(int iWidth, int iHeight)
{
    s_uShownWindowSize.store(std::uint64_t(std::uint32_t(iWidth)) << 32 | std::uint32_t(iHeight));
}

bool ShownWindowSize(int& riWidth, int& riHeight)
{
    const std::uint64_t u = s_uShownWindowSize.load();
    if (u == 0)
        return false;
    riWidth = int(std::uint32_t(u >> 32));
    riHeight = int(std::uint32_t(u));
    return true;
}
} // namespace Console::OS
