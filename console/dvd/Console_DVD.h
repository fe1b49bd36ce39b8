#pragma once
// The disc drive, backed by a host directory.
//
// Every name is resolved under the disc root: components are matched without
// regard to case, '\' and '/' both separate them, and absolute names, ".."
// components, embedded NUL and names over 255 characters are refused.
// Reads and seeks run on one worker thread and end with the caller's
// completion callback, as on the console. The drive status can be injected so
// that tests can play a busy or failing drive.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Console::DVD
{
// Drive states, as the drive reports them.
enum : int32_t
{
    kStateFatalError = -1,
    kStateIdle = 0,
    kStateBusy = 1,
    kStateWaiting = 2,
    kStateCoverClosed = 3,
    kStateNoDisc = 4,
    kStateCoverOpen = 5,
    kStateWrongDisc = 6,
    kStateMotorStopped = 7,
    kStatePausing = 8,
    kStateIgnored = 9,
    kStateCanceled = 10,
    kStateRetry = 11,
};

// Result of a failed command, passed to its callback.
constexpr int32_t kResultFatalError = -1;

// Longest name the drive accepts, in characters.
constexpr size_t kMaxNameLength = 255;
// The disc pads every file to a multiple of this many bytes.
constexpr uint32_t kFilePadding = 32;
// Whether a file of `length` bytes holds more than its contents' `extent`
// and the padding after it.
constexpr bool PastPadding(uint64_t extent, uint64_t length)
{
    return length > ((extent + kFilePadding - 1) & ~uint64_t{kFilePadding - 1});
}

struct FileInfo;
typedef void (*Callback)(int32_t result, FileInfo* info);

// An open disc file. `length` is the file's size in bytes; the rest belongs
// to the drive.
struct FileInfo
{
    uint32_t length = 0;
    int hostFile = -1;
    int32_t entry = -1;
    Callback callback = nullptr;
};

// The host directory that stands for the disc. Returns false when it is not
// a directory. Without a root every name is refused.
bool SetDiscRoot(const char* directory);
const std::string& GetDiscRoot();

void Init();
void SetAutoFatalMessaging(bool enable);
bool GetAutoFatalMessaging();

// Resolves a disc name to the host path of an existing file or directory
// under the disc root. False for refused or missing names.
bool ResolvePath(std::string_view name, std::string* hostPath);

// Each disc file's problems are named in one line, once a run however often
// the file is opened again: true the first time this is asked for the file
// `name` names under the disc root (case, '\\' or '/' and leading
// separators aside), false after.
bool FirstReportOf(std::string_view name);
// Whether a line has named the file this run (FirstReportOf said true for
// it), without marking it.
bool WasReported(std::string_view name);
// Every file may be named again: a new run of the game's file access (its
// start-up; tests that stand for many runs in one process).
void ForgetReports();

// A number for an existing file or directory, or -1.
int32_t ConvertPathToEntrynum(const char* name);

// The name under the disc root ('/' between folders) of an entry number,
// for messages; empty for a number no name gave.
std::string GetEntryName(int32_t entry);

bool Open(const char* name, FileInfo* info);
// Opens the file of an entry number; false for a number no name gave.
bool FastOpen(int32_t entry, FileInfo* info);
bool Close(FileInfo* info);
// Why the last ResolvePath, ConvertPathToEntrynum, Open or FastOpen of the
// calling thread failed ("there is no such file", "it is a folder", ...);
// empty after one that succeeded.
const char* GetOpenProblem();
// Whether the calling thread's last failed open found nothing at its name
// (a file the game may lack), rather than something that is no file.
bool LastOpenFoundNoFile();
// The host's error number of the last read that failed, 0 when none has.
int GetLastReadError();

// Queue a read of `length` bytes at `offset` (the file's length rounded up
// to 32 may be read; the padding reads as zeros) or a seek. The callback runs
// on the worker thread with the bytes read (0 for a seek) or
// kResultFatalError. False when the command is refused outright; the callback
// is then not called.
// Asks whether a disc is in the drive; the callback runs on the worker
// thread with 1 when it is (a disc root is set), 0 otherwise. False when
// refused (no callback).
bool CheckDiskAsync(void (*callback)(int32_t result));

bool ReadAsyncPrio(FileInfo* info, void* dest, int32_t length, int32_t offset, Callback callback, int32_t priority);
bool SeekAsyncPrio(FileInfo* info, int32_t offset, Callback callback, int32_t priority);

// The drive status: the injected one when a source is set, else busy while a
// command is queued or running, else idle.
int32_t GetDriveStatus();

// Tests play the drive through this; an empty function restores the real one.
void SetDriveStatusSource(std::function<int32_t()> source);

// While held, queued commands wait (a stalled drive); tests use it to see
// callers wait for completion.
void HoldCommands(bool hold);

// The same, for at most the given time; true when the drive is idle.
bool WaitIdleFor(int32_t microseconds);

// While set, each command runs on the caller's thread as it is queued, its
// callback included. Fuzzing reads many small files, where handing each read
// to the worker costs more than the read.
void RunCommandsAtOnce(bool atOnce);

// Waits until every queued command has completed and its callback has run.
void WaitIdle();

// Stops the worker thread (it starts again with the next command).
void Shutdown();
} // namespace Console::DVD
