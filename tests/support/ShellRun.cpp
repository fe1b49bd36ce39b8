/*
 * Starts shell commands and waits for child processes, with one deadline over both the reading of
 * their output and their end. RunShellCommand makes the pipe, spawns sh in its own process group
 * and hands the read end to WaitForChild, which drains it to the end before it looks for the exit.
 * In that order a child with much to say cannot block on a full pipe while the parent waits for
 * it. ReadChildOutput uses the same reading loop but leaves the descriptor open for its caller.
 */
#include "tests/support/ShellRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// False means only that the deadline passed. True covers the text being found, the end of the
// output and a failed read, so a caller that needs szUntil must look for it. Text already in
// rszOutput counts: if it holds szUntil, nothing is read.
bool ReadUntil(int iOutput, std::string& rszOutput, const std::string& szUntil, Clock::time_point xEnd)
{
    char acBuffer[4096];
    while (szUntil.empty() || rszOutput.find(szUntil) == std::string::npos)
    {
        const long long iLeft = std::chrono::duration_cast<std::chrono::milliseconds>(xEnd - Clock::now()).count();
        if (iLeft <= 0)
            return false;
        pollfd xPoll = {iOutput, POLLIN, 0};
        // Waits in slices of at most a second, which also keeps the cast to int in range: with
        // 2500 ms left, the slices are 1000, 1000 and about 500.
        const int iReady = poll(&xPoll, 1, int(std::min(iLeft, 1000LL)));
        if (iReady == 0 || (iReady < 0 && errno == EINTR))
            continue;
        if (iReady < 0)
            return true;
        const ssize_t iRead = read(iOutput, acBuffer, sizeof(acBuffer));
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            return true;
        rszOutput.append(acBuffer, size_t(iRead));
    }
    return true;
}
} // namespace

bool ReadChildOutput(int iOutput, std::string& rszOutput, const std::string& szUntil, int iSeconds)
{
    return ReadUntil(iOutput, rszOutput, szUntil, Clock::now() + std::chrono::seconds(iSeconds));
}

long long BytesReadBy(pid_t iProcess)
{
    std::ifstream xIO("/proc/" + std::to_string(iProcess) + "/io");
    std::string szKey;
    long long iValue = -1;
    // Each line is a key and a number, and the key keeps its colon. If the file cannot be opened
    // the loop never runs and the result is -1.
    while (xIO >> szKey >> iValue)
        if (szKey == "rchar:")
            return iValue;
    return -1;
}

int WaitForChild(pid_t iChild, int iOutput, std::string& rszOutput, int iSeconds, bool bGroup, ChildUse* pxUse)
{
    const Clock::time_point xEnd = Clock::now() + std::chrono::seconds(iSeconds);
    bool bInTime = true;
    if (iOutput >= 0)
    {
        bInTime = ReadUntil(iOutput, rszOutput, "", xEnd);
        close(iOutput);
    }
    int iStatus = 0;
    for (;;)
    {
        if (pxUse && bInTime)
        {
            // Ended but not yet reaped: its record can still be read.
            siginfo_t xInfo = {};
            // waitid also returns 0 while the child still runs, so the zeroed si_pid tells the two
            // apart. WNOWAIT leaves the child for wait4 below, which reaps it.
            if (waitid(P_PID, id_t(iChild), &xInfo, WEXITED | WNOHANG | WNOWAIT) == 0 && xInfo.si_pid == iChild)
            {
                pxUse->iBytesRead = BytesReadBy(iChild);
                rusage xUse = {};
                if (wait4(iChild, &iStatus, 0, &xUse) != iChild)
                    return -1;
                pxUse->iPeakKiB = xUse.ru_maxrss;
                break;
            }
        }
        // With pxUse the block above does the reaping, and after a timeout the kill below does; 0
        // here stands for "not ended yet".
        const pid_t iDone = bInTime && !pxUse ? waitpid(iChild, &iStatus, WNOHANG) : 0;
        if (iDone == iChild)
            break;
        if (iDone < 0 && errno != EINTR)
            return -1;
        if (!bInTime || Clock::now() > xEnd)
        {
            bInTime = false;
            // A negative number signals the whole group, which works only if the child leads a
            // group numbered by its own pid.
            kill(bGroup ? -iChild : iChild, SIGKILL);
            waitpid(iChild, &iStatus, 0);
            rszOutput += "\n[killed: still running after " + std::to_string(iSeconds) + " s]\n";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

int RunShellCommand(const std::string& szCommand, std::string& rszOutput, int iSeconds, ChildUse* pxUse)
{
    int aiPipe[2];
    if (pipe2(aiPipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t xActions;
    posix_spawn_file_actions_init(&xActions);
    posix_spawn_file_actions_addopen(&xActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&xActions, aiPipe[1], 1);
    // A group of its own, so that what the command starts goes with it.
    posix_spawnattr_t xAttributes;
    posix_spawnattr_init(&xAttributes);
    posix_spawnattr_setflags(&xAttributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&xAttributes, 0);
    const char* apszArgs[] = {"sh", "-c", szCommand.c_str(), nullptr};
    pid_t iChild = -1;
    const int iError = posix_spawn(&iChild, "/bin/sh", &xActions, &xAttributes, const_cast<char* const*>(apszArgs),
                                   environ);
    posix_spawnattr_destroy(&xAttributes);
    posix_spawn_file_actions_destroy(&xActions);
    // While the parent held this end open, the read would never see the end of the output.
    close(aiPipe[1]);
    if (iError != 0)
    {
        close(aiPipe[0]);
        return -1;
    }
    return WaitForChild(iChild, aiPipe[0], rszOutput, iSeconds, true, pxUse);
}

std::string AbsentXDisplay()
{
    int iFree = 150;
    // Either the socket or the lock file marks a number as taken. Nothing reserves the number
    // returned.
    while (access(("/tmp/.X11-unix/X" + std::to_string(iFree)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(iFree) + "-lock").c_str(), F_OK) == 0)
        ++iFree;
    return ":" + std::to_string(iFree);
}
