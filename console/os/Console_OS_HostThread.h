#pragma once
// The host's own threads (the drive, the save files, the graphics, the
// clock, the game's threads). The program cannot go on without one: a host
// that cannot start it (too little memory, too many threads) ends the
// program with one line naming it, exit status 1.
#include <system_error>
#include <thread>
#include <utility>

namespace Console::OS
{
// The stop signals' watchdog (started by InstallStopSignals): a program
// that has not begun its orderly end STOP_GRACE_MS after a stop signal or
// a stop from outside (RequestStopFromOutside, the window closed),
// or whose orderly end has not finished SHUTDOWN_GRACE_MS after it began,
// says so in one line on standard error, runs the hook set here (what can
// be finished without the stuck thread: saves in flight, the outputs) and
// ends with FORCED_STOP_STATUS. BeginOrderlyEnd marks the start of the end
// (the game loop has seen the stop; its last frame and its shutdown
// follow); DisarmForcedStop stands the watchdog down once the shutdown is
// past where it could hang (a call that comes after the watchdog has begun
// waits for its end). InstallStopSignals arms it again.
constexpr int STOP_GRACE_MS = 2000;
constexpr int SHUTDOWN_GRACE_MS = 30000;
constexpr int FORCED_STOP_STATUS = 4;
void SetBeforeForcedStop(void (*pfnHook)());
void BeginOrderlyEnd();
void DisarmForcedStop();
// A line for standard error that takes no lock another thread may hold:
// the forced stop's reports.
void WriteForcedStopLine(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void HostThreadFailed(const char* szName, const char* szReason);

template <class Function, class... Arguments>
std::thread StartHostThread(const char* szName, Function&& fnEntry, Arguments&&... xArguments)
{
    try
    {
        return std::thread(std::forward<Function>(fnEntry), std::forward<Arguments>(xArguments)...);
    }
    catch (const std::system_error& rxError)
    {
        HostThreadFailed(szName, rxError.code().message().c_str());
    }
}
} // namespace Console::OS
