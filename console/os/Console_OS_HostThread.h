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
// still running STOP_GRACE_MS after SIGINT, SIGTERM or a stop from outside
// (RequestStopFromOutside) is ended there with status 0, once the hook set
// here (saves in flight) has returned; one whose game is shutting down by
// then is given SHUTDOWN_GRACE_MS more to finish.
constexpr int STOP_GRACE_MS = 400;
constexpr int SHUTDOWN_GRACE_MS = 5000;
void SetBeforeForcedStop(void (*pfnHook)());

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
