#pragma once
// Host stand-in for the console's operating system library: report and panic
// output, the memory arenas and the OS heap, threads, mutexes, condition
// variables, the tick counter, reset and power callbacks, the launch
// settings that the host passes to the other console parts, and where the
// picture sits in the host's window.
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Console::OS
{
// ---- report, panic, fatal -------------------------------------------------

void Report(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
// The whole text of a printf format, however long the paths it names.
std::string FormatWhole(const char* szFormat, va_list xArgs);
// Writes to standard output, whole lines at a time. Once its reader has gone
// (a write fails with EPIPE; the program ignores SIGPIPE) nothing more is
// written to it, and the run goes on.
void WriteStandardOutput(const char* pcText, std::size_t uLength);

// Panic and fatal messages end here. The hook receives the formatted text and
// must not return; the default one exits 0 for "Finished\n" (the program's
// normal end) and 1 for anything else, printing the text on stderr.
typedef void (*PanicHook)(const char* szMessage, bool bFatal);
PanicHook SetPanicHook(PanicHook pfnHook);
[[noreturn]] void Panic(const char* szFile, int iLine, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void Fatal(const char* szMessage);
// The same for an end that cannot wait for the program's own shutdown: past
// the hook, the program ends at once with status 1, running no destructor or
// exit handler, since the caller (or another thread) may hold a lock that
// they would wait on for ever.
[[noreturn]] void FatalNow(const char* szMessage);

// Report output goes to stdout unless a hook takes it (tests capture it).
typedef void (*ReportHook)(const char* szText);
ReportHook SetReportHook(ReportHook pfnHook);

// ---- arenas and the OS heap -----------------------------------------------

// The two memory banks' arenas. Each is a host block reserved on first use;
// its size can be chosen before that (or again, for tests, by ResetArenas).
void* GetArenaLo();
void* GetArenaHi();
void SetArenaLo(void* pLo);
void SetArenaHi(void* pHi);
void* GetMEM2ArenaLo();
void* GetMEM2ArenaHi();
void SetMEM2ArenaLo(void* pLo);
void SetMEM2ArenaHi(void* pHi);
constexpr std::size_t DEFAULT_MEM1_ARENA_SIZE = 20u * 1024u * 1024u;
constexpr std::size_t DEFAULT_MEM2_ARENA_SIZE = 52u * 1024u * 1024u;
// Replaces both arenas with fresh blocks of the given sizes and forgets the OS
// heap. Blocks handed out from the old arenas stay valid.
void ResetArenas(std::size_t uMEM1Size, std::size_t uMEM2Size);

typedef int HeapHandle;
// Prepares the OS allocator over [pLo, pHi) with room for iMaxHeaps heaps and
// returns the new low end of the arena.
void* InitAlloc(void* pLo, void* pHi, int iMaxHeaps);
HeapHandle CreateHeap(void* pStart, void* pEnd); // -1 when refused
HeapHandle SetCurrentHeap(HeapHandle hHeap);     // returns the previous one
HeapHandle GetCurrentHeap();
void* AllocFromHeap(HeapHandle hHeap, std::size_t uSize); // null when full

// ---- threads --------------------------------------------------------------

typedef void* (*ThreadFunc)(void* pParam);

// A thread record. Its address is the thread's id.
struct Thread
{
    std::thread xHost;
    ThreadFunc pfnEntry = nullptr;
    void* pParam = nullptr;
    int iPriority = 0;
    bool bDetached = false;
    int iSuspendCount = 0;
};

enum : unsigned short { THREAD_ATTR_DETACH = 1 };

bool CreateThread(Thread* pxThread, ThreadFunc pfnEntry, void* pParam, void* pStackTop,
                  std::size_t uStackSize, int iPriority, unsigned short uAttributes);
// Starts a created thread; returns the suspend count it had before.
int ResumeThread(Thread* pxThread);
// Waits until a started, not detached thread has ended; false otherwise.
bool JoinThread(Thread* pxThread);
Thread* GetCurrentThread();
void YieldThread();
// Makes the next CreateThread calls fail (host fault injection for tests).
void SetRefuseThreadCreation(bool bRefuse);

// Recursive, as the console's are: the owner may take it again and must
// release it as often.
struct Mutex
{
    std::recursive_mutex xHost;
};
void InitMutex(Mutex* pxMutex);
void LockMutex(Mutex* pxMutex);
void UnlockMutex(Mutex* pxMutex);

struct Cond
{
    std::condition_variable_any xHost;
};
void InitCond(Cond* pxCond);
// Releases the mutex (which the caller holds once), waits for a signal,
// retakes it.
void WaitCond(Cond* pxCond, Mutex* pxMutex);
// Wakes every thread waiting on the condition.
void SignalCond(Cond* pxCond);

// ---- time -----------------------------------------------------------------

// The tick counter runs at the console's timer rate: bus clock / 4.
constexpr std::int64_t BUS_CLOCK = 243000000;
constexpr std::int64_t TIMER_CLOCK = BUS_CLOCK / 4;
std::int64_t GetTime();
// With manual time the counter moves only through AdvanceTime (headless runs
// and tests); otherwise it follows the host's steady clock.
void SetManualTime(bool bManual);
bool IsManualTime();
void AdvanceTime(std::int64_t iTicks);

// The console's real-time clock, as local date and time of day.
struct CalendarTime
{
    int iYear;
    int iMonth;   // 1 to 12
    int iDay;     // 1 to 31
    int iWeekDay; // 0 Sunday to 6 Saturday
    int iHour;    // 0 to 23
    int iMinute;  // 0 to 59
    int iSecond;  // 0 to 59 (60 in a leap second)
};
// Reads the clock as it stands. False, with the record all zero, when it
// cannot be read (reported once until it reads again).
bool GetCalendarTime(CalendarTime* pxTime);
// Tests fix the clock: the hook answers in place of the host's local time
// (null goes back to the host). Returns the previous hook.
typedef bool (*ClockHook)(CalendarTime* pxTime);
ClockHook SetClockHook(ClockHook pfnHook);

// ---- interrupts, reset and power ------------------------------------------

// Callbacks that run in interrupt context on the console run on host threads
// under this one lock.
void LockInterrupts();
void UnlockInterrupts();

typedef void (*ResetCallback)();
typedef void (*PowerCallback)();
ResetCallback SetResetCallback(ResetCallback pfnCallback);
PowerCallback SetPowerCallback(PowerCallback pfnCallback);
// The host's equivalents of pressing the buttons.
void PressReset();
void PressPower();

// Restarting the game, returning to the system menu and switching the
// console off. The host has neither a system menu nor a power switch, and a
// restart would lose the launch settings: each reports what was asked and
// asks the program to stop, which then ends as by Quit (the game shut down,
// its saves finished).
void Restart();
void ReturnToMenu();
void ShutdownSystem();

// The signals that ask the program to stop: SIGHUP (the terminal it was
// started from closed) among them, so that a closed terminal ends the run
// as Quit does rather than at once.
inline constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals ask the program to stop; the game loop polls this. Any
// thread may ask: asking changes nothing. The game marks the start of its
// orderly end where it begins it (BeginOrderlyEnd, Console_OS_HostThread.h).
void InstallStopSignals();
// Catches the stop signals as stops (unblocking them, should the program
// have been started with them blocked) without starting the watchdog: the
// program's first step, so that a stop during its start-up is a stop. A
// stop caught before InstallStopSignals starts the watchdog is watched from
// then on. One the program was started with ignored (nohup) stays ignored.
void CatchStopSignals();
bool IsStopRequested();
void RequestStop();
// A stop asked for from outside the game, as a stop signal asks (the window
// closed): the game loop ends at its next frame, and the watchdog ends a run
// still held up in a long step (the start-up, a level loading) as it does
// after a signal.
void RequestStopFromOutside();
// The window's display has gone (its connection broke, or another program
// destroyed the window): says so in the line given, once, and asks for a
// stop from outside as a closed window does. From then on nothing may reach
// the display (no drawing, presenting or reading its events); it stays lost
// for the process. Any thread may call it, inside the window system's
// library too. Without a line it only marks the display gone (a stop asked
// for is already ending the run).
void LoseDisplay(const char* szLine);
bool IsDisplayLost();
// Forgets a stop that has been served, so that the game can run again in the
// same process (the tests run it many times).
void ClearStopRequest();

// ---- launch settings ------------------------------------------------------

// What the host's command line chose, read by the other console parts.
struct HostSettings
{
    const char* szDiscRoot = nullptr;
    const char* szNandRoot = nullptr;
    const char* szLanguage = nullptr;
    // Where the audio goes instead of a device (a WAV file); null for none.
    const char* szAudioWav = nullptr;
    bool bHeadless = false;
};
HostSettings& GetHostSettings();

// ---- the picture in the host's window ---------------------------------------

// A rectangle of a window, x to the right and y down from its top left.
struct WindowRect
{
    int iX = 0;
    int iY = 0;
    int iWidth = 0;
    int iHeight = 0;

    bool Holds(int x, int y) const { return x >= iX && x < iX + iWidth && y >= iY && y < iY + iHeight; }
};

// Where the picture is shown in a window of the given size: as large as the
// window allows, centred, in its shape (16:9 for a wide screen, else 4:3),
// the rest black bars. In the units of the size given, the drawable's pixels
// or the window's own (which differ on a HiDPI screen).
WindowRect PictureInWindow(int iWidth, int iHeight, bool bWide);
// The same in the shape the graphics were started with: the drawing and the
// mouse, on different threads, place the picture alike.
WindowRect PictureInWindow(int iWidth, int iHeight);
void SetWidePicture(bool bWide);
// The size the window really had when the last frame was shown into it, in
// its own units, as its display gave it (where the graphics can ask it):
// the mouse finds the picture where that frame put it. False until then.
void SetShownWindowSize(int iWidth, int iHeight);
bool ShownWindowSize(int& riWidth, int& riHeight);
} // namespace Console::OS
