#pragma once
// Runs other programs from a test with a bounded wait: a child that would
// run for ever is killed and fails its test instead of hanging the suite.
#include <string>
#include <sys/types.h>

// Longer than any one run takes under the sanitizers on a loaded machine.
constexpr int CHILD_TIME_LIMIT = 300;

// What a child used in all, counted by the system as it ended (-1 when not
// known): the bytes its reads delivered and its peak resident memory.
struct ChildUse
{
    long long iBytesRead = -1;
    long long iPeakKiB = -1;
};

// The bytes the reads of a process (or of one that has ended and is not yet
// reaped) have delivered, as the system counts them; -1 when not known.
long long BytesReadBy(pid_t iProcess);

// Runs a shell command line (standard input from /dev/null) and collects its
// standard output; returns its exit status, -1 when it could not run, did
// not exit or was killed at the time limit (with all it started). With
// pxUse, what the command used (a command that ends by exec'ing a program:
// that program's use).
int RunShellCommand(const std::string& szCommand, std::string& rszOutput, int iSeconds = CHILD_TIME_LIMIT,
                    ChildUse* pxUse = nullptr);

// Adds what the child writes into `iOutput` to rszOutput until `szUntil` is
// in it (empty: until the end of the output) or `iSeconds` pass. False when
// the time ran out.
bool ReadChildOutput(int iOutput, std::string& rszOutput, const std::string& szUntil, int iSeconds);

// Reads the child's output (iOutput < 0: none; it is closed after) and
// waits for its end, both within `iSeconds`; returns its exit status, or -1
// when a signal ended it. A child still running at the time limit is killed,
// with its process group when `bGroup`, and the output says so.
int WaitForChild(pid_t iChild, int iOutput, std::string& rszOutput, int iSeconds = CHILD_TIME_LIMIT,
                 bool bGroup = false, ChildUse* pxUse = nullptr);

// An X display name (":N") that no X server here has taken.
std::string AbsentXDisplay();
