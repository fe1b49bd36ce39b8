#pragma once
// The console's NAND flash file system for the game's own files, over a host
// directory. The game sees one home directory of flat files with names of at
// most 12 characters.
//
// Every write goes to a temporary file in the same directory; committing it
// (Close of a file opened for writing by Open, SafeClose of one opened by
// SafeOpen) flushes it, renames it over the old one and flushes the directory,
// so a file is always either its old or its new content, never a mix, whatever
// happens during the write. Close of a safely opened file drops its changes. Transfer buffers must be 32-byte aligned, as on the console.
//
// A file made by Create stays in memory, empty, until its first commit puts
// it on the host: a program stopped before then leaves no empty file behind.
// The directory is locked for the program's life, so that a second program
// never removes the temporary files of the first, and every call works in
// the directory taken: while its path leads elsewhere (the folder removed or
// moved, another made in its place), a call is refused and touches nothing.
//
// Asynchronous calls queue their work on one worker thread and report through
// their callback, which runs on that thread; a call that fails at once returns
// its error and never calls back.
#include "console/os/Console_OS_HostFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Console::NAND
{
enum Result : int32_t
{
    Result_Ok = 0,
    Result_Access = -1,
    Result_AllocFailed = -2,
    Result_Busy = -3,
    Result_Corrupt = -4,
    Result_EccCrit = -5,
    Result_Exists = -6,
    Result_Invalid = -8,
    Result_MaxBlocks = -9,
    Result_MaxFd = -10,
    Result_MaxFiles = -11,
    Result_NoExists = -12,
    Result_NotEmpty = -13,
    Result_OpenFd = -14,
    Result_Unknown = -64,
    Result_Fatal = -128,
};

constexpr uint8_t kAccessRead = 1;
constexpr uint8_t kAccessWrite = 2;
constexpr uint8_t kAccessReadWrite = 3;

constexpr uint8_t kPermOwnerRead = 0x10;
constexpr uint8_t kPermOwnerWrite = 0x20;

constexpr int32_t kSeekSet = 0;
constexpr int32_t kSeekCur = 1;
constexpr int32_t kSeekEnd = 2;

constexpr uint32_t kMaxNameLength = 12;
constexpr uint32_t kMaxPathLength = 64;
constexpr uint32_t kBlockSize = 16384;
constexpr uint32_t kTransferAlignment = 32;

// Bits of the answer of Check: the home directory's own limits, then the
// whole file system's.
constexpr uint32_t kCheckHomeBlocks = 0x1;
constexpr uint32_t kCheckHomeInodes = 0x2;
constexpr uint32_t kCheckSystemBlocks = 0x4;
constexpr uint32_t kCheckSystemInodes = 0x8;

struct FileInfo
{
    int fd = -1;
    uint8_t access = 0;
    bool replacing = false; // fd is a temporary file that replaces `name` when committed
    bool safe = false;      // opened by SafeOpen: only SafeClose commits, Close discards
    uint32_t position = 0;
    const void* expected = nullptr; // ReplaceOnlyIf's bytes, null for none
    uint32_t expectedLength = 0;
    char name[kMaxNameLength + 1] = {};
    Console::OS::TemporaryFile temp; // the file fd writes, put in place at the commit
};

struct CommandBlock
{
    void* userData = nullptr;
};

using Callback = void (*)(int32_t result, CommandBlock* block);

// Banner record: a 160-byte header (signature, flags, icon speeds, title and
// subtitle of 32 big-endian 16-bit characters each), the 192 x 64 banner image
// and eight 48 x 48 icons, all as file bytes.
struct Banner
{
    static constexpr uint32_t kHeaderSize = 160;
    static constexpr uint32_t kImageSize = 192 * 64 * 2;
    static constexpr uint32_t kIconSize = 48 * 48 * 2;
    static constexpr uint32_t kIconCount = 8;
    static constexpr uint32_t kFlagsOffset = 4;
    static constexpr uint32_t kIconSpeedOffset = 8;
    static constexpr uint32_t kTitleOffset = 32;
    static constexpr uint32_t kSubtitleOffset = 96;
    static constexpr uint32_t kTextLength = 32;

    uint8_t header[kHeaderSize];
    uint8_t image[kImageSize];
    uint8_t icons[kIconCount][kIconSize];
};
static_assert(sizeof(Banner) == 61600, "banner record layout");

// --- Host set-up -----------------------------------------------------------

// The default save folder: $XDG_DATA_HOME/<program>, else
// ~/.local/share/<program>; empty when neither can be found.
std::string DefaultHostDirectory(const char* program);

// Makes `dir` the home directory and locks it; leftover temporary files of
// interrupted writes are then removed. With `create`, a missing folder (and
// its parents) is made first. False, with a report, when the folder cannot be
// used or another program holds it.
bool SetHostDirectory(const char* dir, bool create);
const std::string& GetHostDirectory();
// What keeps the save folder from use now that it was taken: empty while its
// path leads to it, else "the save folder DIR is gone", "... is not a
// folder" or "... was replaced" (removed, a file put in its place, or
// another folder made there, while the program runs).
std::string FolderProblem();
// Whether the last look at the name found no plain file there (a folder, a
// pipe, a device, a link loop), which the NAND has named in a line.
bool IsNoPlainFile(const char* name);
// What that look found there ("it is a folder, not a file"), else empty.
std::string NoPlainFileProblem(const char* name);
// How many such lines the NAND has said: each name once, so that a caller
// can tell whether the line for its request was said during it.
uint32_t NoPlainFileLinesSaid();

// Limits of the home directory, as Check and Create apply them (kNoLimit,
// until set: the host folder may hold any number of the user's own files).
constexpr uint32_t kNoLimit = UINT32_MAX;
void SetLimits(uint32_t blocks, uint32_t inodes);

// --- Test hooks --------------------------------------------------------------

enum class Call
{
    Open,
    Close,
    GetLength,
    Read,
    Write,
    Seek,
    Create,
    Delete,
    SafeOpen,
    SafeClose,
    Check,
    GetHomeDir,
    ChangeDir,
    ReadDir,
    Truncate,
    FlushFile,   // the temporary file's data, before it replaces the old file
    FlushFolder, // the directory, after the rename
};

struct Request
{
    Call call;
    bool issue;         // true when an asynchronous call is being issued, false when it runs
    const char* name;   // file or path, when the call has one
    uint32_t length;    // bytes asked to read or write, blocks to check
    uint32_t inodes;    // inodes to check
};

// Consulted at the start of every call, and before each flush to the device;
// a value makes the call or the flush return it without doing anything (an
// issued asynchronous call then fails at once). The hook must not call the
// NAND itself.
using FaultHook = std::function<std::optional<int32_t>(const Request&)>;
void SetFaultHook(FaultHook hook);

// Points inside the replacement of a file, for tests that stop a writer there.
enum class Step
{
    TempOpened,
    TempWritten,
    TempFlushed,
    Renamed,
    FolderFlushed,
};
void SetStepHook(void (*hook)(Step));

// Waits until every queued asynchronous call has run and called back.
void WaitIdle();
// The same for at most the time given (a callback waits for the interrupt
// lock, which a stuck thread may hold): false when calls remain.
bool WaitIdleFor(unsigned uMilliseconds);

// Stops the worker thread (queued calls still run first).
void Shutdown();

// --- File calls ----------------------------------------------------------------

int32_t Open(const char* path, FileInfo* info, uint8_t access);
int32_t Close(FileInfo* info);
int32_t GetLength(FileInfo* info, uint32_t* length);
int32_t Read(FileInfo* info, void* buffer, uint32_t length);         // bytes read, or an error
int32_t Write(FileInfo* info, const void* buffer, uint32_t length);  // bytes written, or an error
int32_t Seek(FileInfo* info, int32_t offset, int32_t whence);        // new position, or an error
int32_t Create(const char* path, uint8_t permission, uint8_t attributes);
// Removes a plain file; anything else under the name is refused (Result_Access)
// and left as it is, named once as a read or write would name it.
int32_t Delete(const char* path);
int32_t SafeOpen(const char* path, FileInfo* info, uint8_t access, void* copyBuffer, uint32_t copyBufferSize);
int32_t SafeClose(FileInfo* info);
// The commit of a file opened for writing replaces it only while it holds
// exactly `length` bytes of `expected` (kept by the caller until then), read
// back once more after the flush, just before the rename; else the commit
// fails, Result_NoExists when the file is gone and Result_Exists when
// something else stands there, and nothing is changed.
int32_t ReplaceOnlyIf(FileInfo* info, const void* expected, uint32_t length);
// Cuts a file opened for writing at its position. The console keeps a file's
// length when it is written again; this host call lets a writer of a whole
// file leave exactly its bytes (committed with the rest of the write).
int32_t Truncate(FileInfo* info);
// What a result means, for messages ("no room left", ...).
const char* ResultText(int32_t result);
int32_t Check(uint32_t blocks, uint32_t inodes, uint32_t* answer);
int32_t GetHomeDir(char path[kMaxPathLength]);
int32_t ChangeDir(const char* path);
// Names one after another, each ending with a zero byte. With a null buffer
// only the count is given; else at most *count names are written. A listing
// that cannot be read whole fails.
int32_t ReadDir(const char* path, char* names, uint32_t* count);
void InitBanner(Banner* banner, uint32_t flags, const char16_t* title, const char16_t* subtitle);

int32_t OpenAsync(const char* path, FileInfo* info, uint8_t access, Callback callback, CommandBlock* block);
int32_t CloseAsync(FileInfo* info, Callback callback, CommandBlock* block);
int32_t GetLengthAsync(FileInfo* info, uint32_t* length, Callback callback, CommandBlock* block);
int32_t ReadAsync(FileInfo* info, void* buffer, uint32_t length, Callback callback, CommandBlock* block);
int32_t WriteAsync(FileInfo* info, const void* buffer, uint32_t length, Callback callback, CommandBlock* block);
int32_t SeekAsync(FileInfo* info, int32_t offset, int32_t whence, Callback callback, CommandBlock* block);
int32_t CreateAsync(const char* path, uint8_t permission, uint8_t attributes, Callback callback, CommandBlock* block);
int32_t DeleteAsync(const char* path, Callback callback, CommandBlock* block);
int32_t SafeOpenAsync(const char* path, FileInfo* info, uint8_t access, void* copyBuffer, uint32_t copyBufferSize,
                      Callback callback, CommandBlock* block);
int32_t SafeCloseAsync(FileInfo* info, Callback callback, CommandBlock* block);
} // namespace Console::NAND
