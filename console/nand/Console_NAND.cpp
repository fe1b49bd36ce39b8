#include "console/nand/Console_NAND.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostFile.h"
#include "console/os/Console_OS_HostThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Console::NAND
{
namespace
{
constexpr const char* kHomeDir = "/home";
constexpr const char* kRootDir = "/";
// Temporary files: ".nand-<name>.<process>.<n>.tmp" (the one maker's names
// with this prefix), never a valid game file name.
constexpr const char* kTempPrefix = "nand-";
constexpr const char* kTempStart = ".nand-";
constexpr const char* kTempSuffix = ".tmp";

// File system state, shared by the callers' threads and the worker.
std::mutex g_xLock;
std::string g_sHostDir;
// The folder exists and this program holds its lock; until then nothing has
// been written to it.
bool g_bFolderMade = false;
// The folder taken, open (and locked) for the program's life: every file
// call works in it, whatever its path leads to meanwhile.
int g_iFolderLock = -1;
dev_t g_uFolderDevice = 0;
ino_t g_uFolderInode = 0;
// Names made by Create that no commit has put on the host yet.
std::set<std::string> g_xCreated;
// Names found to be no plain file, each said once (and how many such lines
// were said); and those the last look found to be none, with what they are.
std::set<std::string> g_xReportedNotFiles;
uint32_t g_uNotFileLines = 0;
std::map<std::string, std::string> g_xNotFilesNow;
bool g_bInHome = true;
// None by default: the host folder holds the user's files beside the
// game's, and its file system's own room is checked.
uint32_t g_uLimitBlocks = kNoLimit;
uint32_t g_uLimitInodes = kNoLimit;

std::mutex g_xHookLock;
FaultHook g_xFaultHook;
std::atomic<void (*)(Step)> g_pfnStepHook{nullptr};

std::optional<int32_t> Fault(Call call, bool issue, const char* name = nullptr, uint32_t length = 0,
                             uint32_t inodes = 0)
{
    FaultHook hook;
    {
        std::lock_guard<std::mutex> guard(g_xHookLock);
        hook = g_xFaultHook;
    }
    if (!hook)
    {
        return std::nullopt;
    }
    return hook(Request{call, issue, name, length, inodes});
}

void StepReached(Step step)
{
    if (void (*hook)(Step) = g_pfnStepHook.load())
    {
        hook(step);
    }
}

bool IsAligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) % kTransferAlignment) == 0; }

// A file name of the home directory: 1 to 12 printable characters, no '/',
// not starting with '.' (temporary files use those names).
bool IsValidName(const char* name, size_t length)
{
    if (length == 0 || length > kMaxNameLength || name[0] == '.')
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= 0x20 || c >= 0x7F || c == '/' || c == '\\')
        {
            return false;
        }
    }
    return true;
}

int32_t CheckFolder();

// Resolves a path (a name in the current directory, or "/home/name") to the
// name of a file in the folder taken; refused while the folder's path leads
// elsewhere. Caller holds g_xLock.
int32_t Resolve(const char* path, char* nameOut)
{
    if (path == nullptr)
    {
        return Result_Invalid;
    }
    if (g_sHostDir.empty())
    {
        return Result_Fatal;
    }
    const size_t length = strnlen(path, kMaxPathLength);
    if (length == kMaxPathLength)
    {
        return Result_Invalid;
    }
    const char* name = path;
    const size_t homeLength = std::strlen(kHomeDir);
    if (path[0] == '/')
    {
        if (std::strncmp(path, kHomeDir, homeLength) != 0 || path[homeLength] != '/')
        {
            return Result_Access;
        }
        name = path + homeLength + 1;
    }
    else if (!g_bInHome)
    {
        return Result_Access;
    }
    const size_t nameLength = std::strlen(name);
    if (!IsValidName(name, nameLength))
    {
        return Result_Invalid;
    }
    std::memcpy(nameOut, name, nameLength + 1);
    return CheckFolder();
}

void RemoveLeftoverTempFiles();

// The folder taken, for reading its entries; null with errno set.
DIR* OpenFolderListing()
{
    const int fd = ::openat(g_iFolderLock, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (fd >= 0 && dir == nullptr)
    {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

int32_t FromErrno(int error)
{
    switch (error)
    {
    case ENOENT:
        return Result_NoExists;
    case EEXIST:
        return Result_Exists;
    case EACCES:
    case EPERM:
    case EROFS:
        return Result_Access;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Result_MaxBlocks;
    case EMFILE:
    case ENFILE:
        return Result_MaxFd;
    case ENOMEM:
        return Result_AllocFailed;
    case EIO:
        return Result_EccCrit;
    default:
        return Result_Unknown;
    }
}

int32_t FlushFolderNow(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        return FromErrno(errno);
    }
    const int32_t result = ::fsync(fd) == 0 ? Result_Ok : FromErrno(errno);
    ::close(fd);
    return result;
}

// Flushes the temporary file `fd` or the home directory to the device, unless
// the fault hook answers for it. Caller holds g_xLock.
int32_t Flush(Call call, const char* name, int fd)
{
    if (std::optional<int32_t> fault = Fault(call, false, name))
    {
        return *fault;
    }
    if (call == Call::FlushFile)
    {
        return ::fsync(fd) == 0 ? Result_Ok : FromErrno(errno);
    }
    return ::fsync(g_iFolderLock) == 0 ? Result_Ok : FromErrno(errno);
}

// The change is made; only its flush to the device failed. Caller holds g_xLock.
void FlushFolderAfter(const char* what, const char* name)
{
    if (Flush(Call::FlushFolder, name, -1) != Result_Ok)
    {
        Console::OS::Report("NAND: %s %s, but the save folder could not be flushed: a power cut now may undo it\n",
                            name, what);
    }
}

// Result_Ok for a plain file `name`, Result_NoExists for none (a link to
// nothing included), else Result_Access: a folder, a pipe, a device or a
// link loop under a save's name is said once in a line, and is never taken
// for no file. Nothing here opens it. Caller holds g_xLock.
int32_t CheckPlainFile(const char* name)
{
    struct stat st;
    if (::fstatat(g_iFolderLock, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        (::fstatat(g_iFolderLock, name, &st, 0) != 0 && errno == ENOENT))
    {
        g_xNotFilesNow.erase(name);
        return errno == ENOENT ? Result_NoExists : FromErrno(errno);
    }
    const std::string problem = Console::OS::HostFileProblem(name, st, g_iFolderLock);
    if (problem.empty())
    {
        g_xNotFilesNow.erase(name);
        return Result_Ok;
    }
    g_xNotFilesNow[name] = problem;
    if (g_xReportedNotFiles.insert(name).second)
    {
        ++g_uNotFileLines;
        Console::OS::Report("NAND: %s in the save folder cannot be used: %s\n", name, problem.c_str());
    }
    return Result_Access;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `path` and every missing folder above it. False, with a report, on failure.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            Console::OS::Report("NAND: cannot create the save folder %s: %s\n", part.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos)
        {
            return true;
        }
    }
}

// The deepest folder of `path` that exists ("/" at worst).
std::string NearestFolder(std::string path)
{
    while (path.size() > 1 && !IsDirectory(path))
    {
        const size_t slash = path.find_last_of('/');
        path.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    }
    return path;
}

void ReleaseFolder()
{
    if (g_iFolderLock >= 0)
    {
        ::close(g_iFolderLock);
    }
    g_iFolderLock = -1;
    g_bFolderMade = false;
}

// Why the folder's path no longer leads to the folder taken; empty while it
// does (or before one is taken). Caller holds g_xLock.
std::string FolderProblemNow()
{
    struct stat st;
    if (!g_bFolderMade)
    {
        return std::string();
    }
    if (::stat(g_sHostDir.c_str(), &st) != 0)
    {
        return errno == ENOENT || errno == ENOTDIR ? "the save folder " + g_sHostDir + " is gone" : std::string();
    }
    if (!S_ISDIR(st.st_mode))
    {
        return "the save folder " + g_sHostDir + " is not a folder";
    }
    if (st.st_dev != g_uFolderDevice || st.st_ino != g_uFolderInode)
    {
        return "the save folder " + g_sHostDir + " was replaced";
    }
    return std::string();
}

// Result_Ok while the folder's path leads to the folder taken: a file call
// never reaches a folder put in its place (another program's, maybe).
int32_t CheckFolder() { return FolderProblemNow().empty() ? Result_Ok : Result_NoExists; }

// Takes the folder for this program: its lock, then the leftovers of writes
// that were cut short. Caller holds g_xLock.
bool TakeFolder(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        Console::OS::Report("NAND: cannot open the save folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        if (error == EWOULDBLOCK)
        {
            ::close(fd);
            Console::OS::Report("NAND: the save folder %s is in use by another program\n", dir.c_str());
            return false;
        }
        // A file system without locks still saves; it is only unguarded.
        Console::OS::Report("NAND: the save folder %s cannot be locked: %s\n", dir.c_str(), std::strerror(error));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        Console::OS::Report("NAND: cannot open the save folder %s: %s\n", dir.c_str(), std::strerror(errno));
        ::close(fd);
        return false;
    }
    g_iFolderLock = fd;
    g_uFolderDevice = st.st_dev;
    g_uFolderInode = st.st_ino;
    g_sHostDir = dir;
    g_bFolderMade = true;
    RemoveLeftoverTempFiles();
    return true;
}

// Makes and takes a folder that was set up to be made on first use. Caller
// holds g_xLock.
int32_t EnsureFolder()
{
    if (g_bFolderMade)
    {
        return Result_Ok;
    }
    if (g_sHostDir.empty())
    {
        return Result_Fatal;
    }
    const std::string parent = NearestFolder(g_sHostDir);
    char resolved[PATH_MAX];
    if (!MakeFolders(g_sHostDir) || ::realpath(g_sHostDir.c_str(), resolved) == nullptr || !TakeFolder(resolved))
    {
        return Result_Access;
    }
    // The new folder's entry must outlive a power cut as much as its files.
    FlushFolderNow(parent);
    return Result_Ok;
}

struct HostFile
{
    std::string name;
    uint64_t size;
};

// The home directory's files, sorted by name (temporary files and anything
// that is not a valid name are left out), with the created ones not yet
// written; every one however many, or an error. Caller holds g_xLock.
int32_t ListFiles(std::vector<HostFile>& files)
{
    files.clear();
    if (g_bFolderMade)
    {
        if (const int32_t folder = CheckFolder(); folder != Result_Ok)
        {
            return folder;
        }
        DIR* dir = OpenFolderListing();
        if (dir == nullptr)
        {
            return FromErrno(errno);
        }
        for (;;)
        {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr)
            {
                // A listing cut short is no listing.
                if (errno != 0)
                {
                    const int32_t result = FromErrno(errno);
                    ::closedir(dir);
                    return result;
                }
                break;
            }
            const size_t length = std::strlen(entry->d_name);
            if (!IsValidName(entry->d_name, length))
            {
                continue;
            }
            // What is no plain file is listed too, as a file of no length:
            // the game finds it cannot be read rather than that there is none.
            struct stat st;
            if (::fstatat(g_iFolderLock, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                g_xCreated.count(entry->d_name) == 0)
            {
                const bool plain = ::fstatat(g_iFolderLock, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
                files.push_back(HostFile{entry->d_name, plain ? static_cast<uint64_t>(st.st_size) : 0});
            }
        }
        ::closedir(dir);
    }
    for (const std::string& name : g_xCreated)
    {
        files.push_back(HostFile{name, 0});
    }
    std::sort(files.begin(), files.end(), [](const HostFile& a, const HostFile& b) { return a.name < b.name; });
    return Result_Ok;
}

void RemoveLeftoverTempFiles()
{
    DIR* dir = OpenFolderListing();
    if (dir == nullptr)
    {
        return;
    }
    std::vector<std::string> stale;
    const size_t prefixLength = std::strlen(kTempStart);
    const size_t suffixLength = std::strlen(kTempSuffix);
    while (const dirent* entry = ::readdir(dir))
    {
        // Only what this layer made: the folder may hold other things.
        const size_t length = std::strlen(entry->d_name);
        if (length > prefixLength + suffixLength && std::strncmp(entry->d_name, kTempStart, prefixLength) == 0 &&
            std::strcmp(entry->d_name + length - suffixLength, kTempSuffix) == 0)
        {
            stale.push_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : stale)
    {
        ::unlinkat(g_iFolderLock, name.c_str(), 0);
    }
}

void Discard(FileInfo* info)
{
    if (info->fd >= 0)
    {
        ::close(info->fd);
    }
    if (info->replacing)
    {
        Console::OS::RemoveTemporaryFile(info->temp);
    }
    info->fd = -1;
    info->replacing = false;
    info->safe = false;
    info->expected = nullptr;
    info->expectedLength = 0;
    info->temp = Console::OS::TemporaryFile();
    info->access = 0;
    info->position = 0;
}

// Opens `name` for writing: a temporary copy of the file that replaces it
// when closed. Caller holds g_xLock.
int32_t OpenReplacement(const char* name, FileInfo* info, uint8_t access, bool safe)
{
    // A created file not yet written has nothing to copy; what is no plain
    // file is not written over.
    if (const int32_t plain = CheckPlainFile(name);
        plain != Result_Ok && (plain != Result_NoExists || g_xCreated.count(name) == 0))
    {
        return plain;
    }
    // Not held by a pipe that took the place of the file since.
    const int source = ::openat(g_iFolderLock, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    if (source < 0 && (openError != ENOENT || g_xCreated.count(name) == 0))
    {
        return FromErrno(openError);
    }
    struct stat sourceStat;
    if (source >= 0 && (::fstat(source, &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)))
    {
        ::close(source);
        return Result_Access;
    }
    if (int32_t result = EnsureFolder(); result != Result_Ok)
    {
        if (source >= 0)
        {
            ::close(source);
        }
        return result;
    }
    Console::OS::TemporaryFile temp;
    if (!Console::OS::MakeTemporaryFile(name, kTempPrefix, 0600, temp, g_iFolderLock))
    {
        // A folder that is there and makes no file (/proc) does not allow it.
        const int32_t result = errno == ENOENT ? Result_Access : FromErrno(errno);
        if (source >= 0)
        {
            ::close(source);
        }
        return result;
    }
    StepReached(Step::TempOpened);
    // The copy keeps what the writer does not overwrite, as the console does.
    std::vector<uint8_t> chunk(kBlockSize);
    off_t offset = 0;
    while (source >= 0)
    {
        const ssize_t n = ::read(source, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0 || (n > 0 && !Console::OS::WriteAllAt(temp.fd, chunk.data(), static_cast<size_t>(n), offset)))
        {
            const int32_t result = FromErrno(errno);
            ::close(source);
            Console::OS::RemoveTemporaryFile(temp);
            return result;
        }
        if (n == 0)
        {
            ::close(source);
            break;
        }
        offset += n;
    }
    // The descriptor is the open file's; the temporary file keeps its name.
    info->fd = temp.fd;
    temp.fd = -1;
    info->access = access;
    info->replacing = true;
    info->safe = safe;
    info->position = 0;
    info->expected = nullptr;
    info->expectedLength = 0;
    info->temp = temp;
    std::memcpy(info->name, name, std::strlen(name) + 1);
    return Result_Ok;
}

// Result_Ok when the file `name` holds exactly `length` bytes of `expected`;
// Result_NoExists when there is none, Result_Exists when another file
// stands there, Result_Access for what is no plain file (named once). A
// read back that fails on its own (too many open files, no permission)
// says so. Caller holds g_xLock.
int32_t HoldsExactly(const char* name, const void* expected, uint32_t length)
{
    int fd = ::openat(g_iFolderLock, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
    {
        // A link: the file it leads to is read, as the first read back did
        // (and as a save the player asks for replaces it); a loop is named.
        if (const int32_t plain = CheckPlainFile(name); plain != Result_Ok)
        {
            return plain;
        }
        fd = ::openat(g_iFolderLock, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
    {
        return FromErrno(errno);
    }
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == length;
    std::vector<uint8_t> chunk(kBlockSize);
    const uint8_t* want = static_cast<const uint8_t*>(expected);
    for (uint32_t done = 0; same && done < length;)
    {
        const ssize_t n = ::pread(fd, chunk.data(), std::min<uint32_t>(kBlockSize, length - done), done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            const int32_t result = FromErrno(errno);
            ::close(fd);
            return result;
        }
        same = n > 0 && std::memcmp(chunk.data(), want + done, static_cast<size_t>(n)) == 0;
        done += same ? static_cast<uint32_t>(n) : 0;
    }
    ::close(fd);
    return same ? Result_Ok : Result_Exists;
}

// Flushes the temporary file, renames it over the old one and flushes the
// folder. On failure the old file stays as it was. Caller holds g_xLock.
int32_t Commit(FileInfo* info)
{
    if (const int32_t result = Flush(Call::FlushFile, info->name, info->fd); result != Result_Ok)
    {
        Discard(info);
        return result;
    }
    StepReached(Step::TempFlushed);
    // Looked at again as late as can be: the folder's path, and the file a
    // rewrite may replace only as it was.
    int32_t check = CheckFolder();
    if (check == Result_Ok && info->expected != nullptr)
    {
        check = HoldsExactly(info->name, info->expected, info->expectedLength);
    }
    if (check != Result_Ok)
    {
        Discard(info);
        return check;
    }
    info->temp.fd = info->fd;
    info->fd = -1;
    if (!Console::OS::PutTemporaryFileInPlace(info->temp, info->name))
    {
        const int32_t result = FromErrno(errno);
        Discard(info);
        return result;
    }
    StepReached(Step::Renamed);
    info->replacing = false;
    g_xCreated.erase(info->name);
    // The new file is in place: a failed flush of the folder is reported, but
    // the save has been made.
    FlushFolderAfter("is saved", info->name);
    StepReached(Step::FolderFlushed);
    Discard(info);
    return Result_Ok;
}

bool IsOpen(const FileInfo* info) { return info != nullptr && info->fd >= 0; }

// Caller holds g_xLock.
int32_t OpenForReading(const char* name, FileInfo* info, uint8_t access, bool safe)
{
    if (const int32_t plain = CheckPlainFile(name);
        plain != Result_Ok && (plain != Result_NoExists || g_xCreated.count(name) == 0))
    {
        return plain;
    }
    // Never waits on a pipe that took the place of the file since.
    int fd = ::openat(g_iFolderLock, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && g_xCreated.count(name) != 0)
    {
        // Created and not yet written: it reads as empty.
        fd = ::memfd_create("nand", MFD_CLOEXEC);
    }
    if (fd < 0)
    {
        return FromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return Result_Access;
    }
    info->fd = fd;
    info->access = access;
    info->replacing = false;
    info->safe = safe;
    info->position = 0;
    info->expected = nullptr;
    info->expectedLength = 0;
    info->temp = Console::OS::TemporaryFile();
    std::memcpy(info->name, name, std::strlen(name) + 1);
    return Result_Ok;
}

// A file opened for writing is committed by SafeClose, or by Close when it
// was not safely opened; otherwise its changes are dropped.
int32_t CloseFile(Call call, FileInfo* info, bool safeClose)
{
    if (std::optional<int32_t> fault = Fault(call, false, info ? info->name : nullptr))
    {
        return *fault;
    }
    if (!IsOpen(info))
    {
        return Result_Invalid;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    if (info->replacing && (safeClose || !info->safe))
    {
        return Commit(info);
    }
    Discard(info);
    return Result_Ok;
}

// The worker that runs asynchronous calls in order.
class Worker
{
public:
    ~Worker() { Stop(); }

    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> guard(m_xLock);
        if (!m_xThread.joinable())
        {
            m_bStop = false;
            m_xThread = Console::OS::StartHostThread("the save files'", [this] { Run(); });
        }
        m_xJobs.push_back(std::move(job));
        ++m_uPending;
        m_xWake.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_xLock);
        m_xIdle.wait(lock, [this] { return m_uPending == 0; });
    }

    bool WaitIdleFor(std::chrono::milliseconds xMost)
    {
        std::unique_lock<std::mutex> lock(m_xLock);
        return m_xIdle.wait_for(lock, xMost, [this] { return m_uPending == 0; });
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(m_xLock);
            m_bStop = true;
            m_xWake.notify_all();
        }
        if (m_xThread.joinable())
        {
            m_xThread.join();
        }
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_xLock);
        for (;;)
        {
            m_xWake.wait(lock, [this] { return m_bStop || !m_xJobs.empty(); });
            if (m_xJobs.empty())
            {
                return;
            }
            std::function<void()> job = std::move(m_xJobs.front());
            m_xJobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            --m_uPending;
            if (m_uPending == 0)
            {
                m_xIdle.notify_all();
            }
        }
    }

    std::mutex m_xLock;
    std::condition_variable m_xWake;
    std::condition_variable m_xIdle;
    std::deque<std::function<void()>> m_xJobs;
    uint32_t m_uPending = 0;
    bool m_bStop = false;
    std::thread m_xThread;
};

Worker g_xWorker;

int32_t Post(Call call, const char* name, uint32_t length, Callback callback, CommandBlock* block,
             std::function<int32_t()> work)
{
    if (callback == nullptr)
    {
        return Result_Invalid;
    }
    if (std::optional<int32_t> fault = Fault(call, true, name, length))
    {
        return *fault;
    }
    g_xWorker.Post([work = std::move(work), callback, block] {
        const int32_t result = work();
        // Callbacks ran in interrupt context on the console.
        Console::OS::LockInterrupts();
        callback(result, block);
        Console::OS::UnlockInterrupts();
    });
    return Result_Ok;
}
} // namespace

std::string DefaultHostDirectory(const char* program)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME counts; a relative one is ignored.
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        return std::string(dataHome) + "/" + program;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        return std::string(home) + "/.local/share/" + program;
    }
    return std::string();
}

bool SetHostDirectory(const char* dir, bool create)
{
    std::lock_guard<std::mutex> guard(g_xLock);
    ReleaseFolder();
    g_sHostDir.clear();
    g_xCreated.clear();
    g_xReportedNotFiles.clear();
    g_xNotFilesNow.clear();
    g_bInHome = true;
    if (dir == nullptr || dir[0] == 0)
    {
        Console::OS::Report("NAND: no save folder given\n");
        return false;
    }
    char resolved[PATH_MAX];
    if (::realpath(dir, resolved) == nullptr)
    {
        const bool missing = errno == ENOENT;
        std::string path(dir);
        char cwd[PATH_MAX];
        if (path[0] != '/' && ::getcwd(cwd, sizeof(cwd)) != nullptr)
        {
            path = std::string(cwd) + "/" + path;
        }
        // Made now, so that it is locked from the start like a folder that
        // was there: a second program on it is refused before it plays.
        if (create && missing && ::access(NearestFolder(path).c_str(), W_OK | X_OK) == 0)
        {
            g_sHostDir = path;
            if (EnsureFolder() == Result_Ok)
            {
                return true;
            }
            g_sHostDir.clear();
            return false;
        }
        Console::OS::Report(create ? "NAND: cannot create the save folder %s\n" : "NAND: the save folder %s does not exist\n",
                            dir);
        return false;
    }
    if (!IsDirectory(resolved))
    {
        Console::OS::Report("NAND: the save folder %s does not exist\n", dir);
        return false;
    }
    if (::access(resolved, R_OK | W_OK | X_OK) != 0)
    {
        Console::OS::Report("NAND: the save folder %s cannot be written\n", dir);
        return false;
    }
    if (!TakeFolder(resolved))
    {
        return false;
    }
    // Permissions do not tell everything (root in /proc, a read-only mount):
    // a file is made and removed, so that the first save is not the one to find out.
    Console::OS::TemporaryFile probe;
    if (!Console::OS::MakeTemporaryFile("probe", kTempPrefix, 0600, probe, g_iFolderLock))
    {
        Console::OS::Report("NAND: the save folder %s cannot be written: %s\n", dir, std::strerror(errno));
        ReleaseFolder();
        g_sHostDir.clear();
        return false;
    }
    Console::OS::RemoveTemporaryFile(probe);
    return true;
}

const std::string& GetHostDirectory() { return g_sHostDir; }

std::string FolderProblem()
{
    std::lock_guard<std::mutex> guard(g_xLock);
    return FolderProblemNow();
}

bool IsNoPlainFile(const char* name) { return !NoPlainFileProblem(name).empty(); }

std::string NoPlainFileProblem(const char* name)
{
    std::lock_guard<std::mutex> guard(g_xLock);
    const auto it = name != nullptr ? g_xNotFilesNow.find(name) : g_xNotFilesNow.end();
    return it != g_xNotFilesNow.end() ? it->second : std::string();
}

uint32_t NoPlainFileLinesSaid()
{
    std::lock_guard<std::mutex> guard(g_xLock);
    return g_uNotFileLines;
}

void SetLimits(uint32_t blocks, uint32_t inodes)
{
    std::lock_guard<std::mutex> guard(g_xLock);
    g_uLimitBlocks = blocks;
    g_uLimitInodes = inodes;
}

void SetFaultHook(FaultHook hook)
{
    std::lock_guard<std::mutex> guard(g_xHookLock);
    g_xFaultHook = std::move(hook);
}

void SetStepHook(void (*hook)(Step)) { g_pfnStepHook.store(hook); }

void WaitIdle() { g_xWorker.WaitIdle(); }

bool WaitIdleFor(unsigned uMilliseconds) { return g_xWorker.WaitIdleFor(std::chrono::milliseconds(uMilliseconds)); }

void Shutdown() { g_xWorker.Stop(); }

int32_t Open(const char* path, FileInfo* info, uint8_t access)
{
    if (std::optional<int32_t> fault = Fault(Call::Open, false, path))
    {
        return *fault;
    }
    if (info == nullptr || access == 0 || access > kAccessReadWrite)
    {
        return Result_Invalid;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    char name[kMaxNameLength + 1];
    if (int32_t result = Resolve(path, name); result != Result_Ok)
    {
        return result;
    }
    if (access & kAccessWrite)
    {
        return OpenReplacement(name, info, access, false);
    }
    return OpenForReading(name, info, access, false);
}

int32_t Close(FileInfo* info) { return CloseFile(Call::Close, info, false); }

int32_t GetLength(FileInfo* info, uint32_t* length)
{
    if (std::optional<int32_t> fault = Fault(Call::GetLength, false, info ? info->name : nullptr))
    {
        return *fault;
    }
    if (!IsOpen(info) || length == nullptr)
    {
        return Result_Invalid;
    }
    struct stat st;
    if (::fstat(info->fd, &st) != 0)
    {
        return FromErrno(errno);
    }
    if (static_cast<uint64_t>(st.st_size) > INT32_MAX)
    {
        return Result_Invalid;
    }
    *length = static_cast<uint32_t>(st.st_size);
    return Result_Ok;
}

int32_t Read(FileInfo* info, void* buffer, uint32_t length)
{
    if (std::optional<int32_t> fault = Fault(Call::Read, false, info ? info->name : nullptr, length))
    {
        return *fault;
    }
    if (!IsOpen(info) || !(info->access & kAccessRead) || buffer == nullptr || !IsAligned(buffer) ||
        length > INT32_MAX)
    {
        return Result_Invalid;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < length)
    {
        const ssize_t n = ::pread(info->fd, out + done, length - done, static_cast<off_t>(info->position) + done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return FromErrno(errno);
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    info->position += done;
    return static_cast<int32_t>(done);
}

int32_t Write(FileInfo* info, const void* buffer, uint32_t length)
{
    if (std::optional<int32_t> fault = Fault(Call::Write, false, info ? info->name : nullptr, length))
    {
        return *fault;
    }
    if (!IsOpen(info) || !(info->access & kAccessWrite) || buffer == nullptr || !IsAligned(buffer) ||
        length > INT32_MAX || static_cast<uint64_t>(info->position) + length > INT32_MAX)
    {
        return Result_Invalid;
    }
    if (!Console::OS::WriteAllAt(info->fd, buffer, length, static_cast<off_t>(info->position)))
    {
        return FromErrno(errno);
    }
    info->position += length;
    StepReached(Step::TempWritten);
    return static_cast<int32_t>(length);
}

int32_t Seek(FileInfo* info, int32_t offset, int32_t whence)
{
    if (std::optional<int32_t> fault = Fault(Call::Seek, false, info ? info->name : nullptr))
    {
        return *fault;
    }
    if (!IsOpen(info))
    {
        return Result_Invalid;
    }
    uint32_t length = 0;
    if (int32_t result = GetLength(info, &length); result != Result_Ok)
    {
        return result;
    }
    int64_t base = 0;
    switch (whence)
    {
    case kSeekSet:
        base = 0;
        break;
    case kSeekCur:
        base = info->position;
        break;
    case kSeekEnd:
        base = length;
        break;
    default:
        return Result_Invalid;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(length))
    {
        return Result_Invalid;
    }
    info->position = static_cast<uint32_t>(target);
    return static_cast<int32_t>(target);
}

int32_t Create(const char* path, uint8_t permission, uint8_t attributes)
{
    if (std::optional<int32_t> fault = Fault(Call::Create, false, path))
    {
        return *fault;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    char name[kMaxNameLength + 1];
    if (int32_t result = Resolve(path, name); result != Result_Ok)
    {
        return result;
    }
    // Whatever holds the name, a link that leads nowhere included.
    struct stat st;
    if (::fstatat(g_iFolderLock, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || g_xCreated.count(name) != 0)
    {
        return Result_Exists;
    }
    if (g_uLimitInodes != kNoLimit)
    {
        std::vector<HostFile> files;
        if (const int32_t listed = ListFiles(files); listed != Result_Ok)
        {
            return listed;
        }
        if (files.size() >= g_uLimitInodes)
        {
            return Result_MaxFiles;
        }
    }
    // The host sees the file only once something is written to it.
    g_xCreated.insert(name);
    return Result_Ok;
}

int32_t Delete(const char* path)
{
    if (std::optional<int32_t> fault = Fault(Call::Delete, false, path))
    {
        return *fault;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    char name[kMaxNameLength + 1];
    if (int32_t result = Resolve(path, name); result != Result_Ok)
    {
        return result;
    }
    // What is no plain file is not the game's to remove.
    if (const int32_t plain = CheckPlainFile(name); plain == Result_Access)
    {
        return plain;
    }
    const bool created = g_xCreated.erase(name) != 0;
    if (::unlinkat(g_iFolderLock, name, 0) != 0)
    {
        const int error = errno;
        return created && error == ENOENT ? Result_Ok : FromErrno(error);
    }
    FlushFolderAfter("is deleted", name);
    return Result_Ok;
}

int32_t SafeOpen(const char* path, FileInfo* info, uint8_t access, void* copyBuffer, uint32_t copyBufferSize)
{
    if (std::optional<int32_t> fault = Fault(Call::SafeOpen, false, path))
    {
        return *fault;
    }
    if (info == nullptr || access == 0 || access > kAccessReadWrite || copyBuffer == nullptr ||
        !IsAligned(copyBuffer) || copyBufferSize == 0 || copyBufferSize % kBlockSize != 0)
    {
        return Result_Invalid;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    char name[kMaxNameLength + 1];
    if (int32_t result = Resolve(path, name); result != Result_Ok)
    {
        return result;
    }
    if (!(access & kAccessWrite))
    {
        // Nothing to protect: a plain read.
        return OpenForReading(name, info, access, true);
    }
    return OpenReplacement(name, info, access, true);
}

int32_t SafeClose(FileInfo* info) { return CloseFile(Call::SafeClose, info, true); }

int32_t ReplaceOnlyIf(FileInfo* info, const void* expected, uint32_t length)
{
    if (!IsOpen(info) || !(info->access & kAccessWrite) || !info->replacing || expected == nullptr)
    {
        return Result_Invalid;
    }
    info->expected = expected;
    info->expectedLength = length;
    return Result_Ok;
}

int32_t Truncate(FileInfo* info)
{
    if (std::optional<int32_t> fault = Fault(Call::Truncate, false, info ? info->name : nullptr))
    {
        return *fault;
    }
    // Only the temporary copy is cut: the file itself changes at the commit.
    if (!IsOpen(info) || !(info->access & kAccessWrite) || !info->replacing)
    {
        return Result_Invalid;
    }
    if (::ftruncate(info->fd, static_cast<off_t>(info->position)) != 0)
    {
        return FromErrno(errno);
    }
    return Result_Ok;
}

const char* ResultText(int32_t result)
{
    switch (result)
    {
    case Result_Ok:
        return "no error";
    case Result_Access:
        return "not allowed";
    case Result_AllocFailed:
        return "out of memory";
    case Result_Busy:
        return "the save memory is busy";
    case Result_Corrupt:
        return "the save memory is damaged";
    case Result_EccCrit:
        return "a read or write error";
    case Result_Exists:
        return "the file exists";
    case Result_Invalid:
        return "a bad request";
    case Result_MaxBlocks:
        return "no room left (a full disc or a file size limit)";
    case Result_MaxFd:
        return "too many open files";
    case Result_MaxFiles:
        return "too many files";
    case Result_NoExists:
        return "no such file or folder";
    case Result_NotEmpty:
        return "the folder is not empty";
    case Result_OpenFd:
        return "the file is open";
    case Result_Fatal:
        return "no save folder";
    default:
        return "an unknown error";
    }
}

int32_t Check(uint32_t blocks, uint32_t inodes, uint32_t* answer)
{
    if (std::optional<int32_t> fault = Fault(Call::Check, false, nullptr, blocks, inodes))
    {
        return *fault;
    }
    if (answer == nullptr)
    {
        return Result_Invalid;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    if (g_sHostDir.empty())
    {
        return Result_Fatal;
    }
    std::vector<HostFile> files;
    if (g_uLimitBlocks != kNoLimit || g_uLimitInodes != kNoLimit)
    {
        if (const int32_t listed = ListFiles(files); listed != Result_Ok)
        {
            return listed;
        }
    }
    else if (const int32_t folder = CheckFolder(); folder != Result_Ok)
    {
        return folder;
    }
    uint64_t usedBlocks = 0;
    for (const HostFile& file : files)
    {
        usedBlocks += (file.size + kBlockSize - 1) / kBlockSize;
    }
    uint32_t result = 0;
    if (g_uLimitBlocks != kNoLimit && usedBlocks + blocks > g_uLimitBlocks)
    {
        result |= kCheckHomeBlocks;
    }
    if (g_uLimitInodes != kNoLimit && static_cast<uint64_t>(files.size()) + inodes > g_uLimitInodes)
    {
        result |= kCheckHomeInodes;
    }
    struct statvfs fs;
    if (g_bFolderMade ? ::fstatvfs(g_iFolderLock, &fs) == 0 : ::statvfs(NearestFolder(g_sHostDir).c_str(), &fs) == 0)
    {
        if (static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < static_cast<uint64_t>(blocks) * kBlockSize)
        {
            result |= kCheckSystemBlocks;
        }
        if (fs.f_files != 0 && fs.f_favail < inodes)
        {
            result |= kCheckSystemInodes;
        }
    }
    *answer = result;
    return Result_Ok;
}

int32_t GetHomeDir(char path[kMaxPathLength])
{
    if (std::optional<int32_t> fault = Fault(Call::GetHomeDir, false))
    {
        return *fault;
    }
    if (path == nullptr)
    {
        return Result_Invalid;
    }
    std::snprintf(path, kMaxPathLength, "%s", kHomeDir);
    return Result_Ok;
}

int32_t ChangeDir(const char* path)
{
    if (std::optional<int32_t> fault = Fault(Call::ChangeDir, false, path))
    {
        return *fault;
    }
    if (path == nullptr)
    {
        return Result_Invalid;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    if (std::strcmp(path, kHomeDir) == 0)
    {
        g_bInHome = true;
        return Result_Ok;
    }
    if (std::strcmp(path, ".") == 0)
    {
        return Result_Ok;
    }
    if (std::strcmp(path, kRootDir) == 0)
    {
        g_bInHome = false;
        return Result_Ok;
    }
    return Result_NoExists;
}

int32_t ReadDir(const char* path, char* names, uint32_t* count)
{
    if (std::optional<int32_t> fault = Fault(Call::ReadDir, false, path))
    {
        return *fault;
    }
    if (path == nullptr || count == nullptr)
    {
        return Result_Invalid;
    }
    std::lock_guard<std::mutex> guard(g_xLock);
    const bool home = std::strcmp(path, kHomeDir) == 0 || (g_bInHome && std::strcmp(path, ".") == 0);
    if (!home)
    {
        return Result_Access;
    }
    if (g_sHostDir.empty())
    {
        return Result_Fatal;
    }
    std::vector<HostFile> files;
    if (const int32_t listed = ListFiles(files); listed != Result_Ok)
    {
        return listed;
    }
    if (names == nullptr)
    {
        *count = static_cast<uint32_t>(files.size());
        return Result_Ok;
    }
    const uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(files.size()));
    for (uint32_t i = 0; i < n; ++i)
    {
        std::memcpy(names, files[i].name.c_str(), files[i].name.size() + 1);
        names += files[i].name.size() + 1;
    }
    *count = n;
    return Result_Ok;
}

void InitBanner(Banner* banner, uint32_t flags, const char16_t* title, const char16_t* subtitle)
{
    std::memset(banner->header, 0, sizeof(banner->header));
    const uint8_t signature[4] = {'V', 'E', 'B', 'N'};
    std::memcpy(banner->header, signature, 4);
    for (int i = 0; i < 4; ++i)
    {
        banner->header[Banner::kFlagsOffset + i] = static_cast<uint8_t>(flags >> (24 - 8 * i));
    }
    // Texts are cut to 31 characters so that they always end.
    const auto putText = [banner](uint32_t offset, const char16_t* text) {
        for (uint32_t i = 0; text != nullptr && i + 1 < Banner::kTextLength && text[i] != 0; ++i)
        {
            banner->header[offset + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
            banner->header[offset + 2 * i + 1] = static_cast<uint8_t>(text[i]);
        }
    };
    putText(Banner::kTitleOffset, title);
    putText(Banner::kSubtitleOffset, subtitle);
}

int32_t OpenAsync(const char* path, FileInfo* info, uint8_t access, Callback callback, CommandBlock* block)
{
    std::string name = path ? path : "";
    return Post(Call::Open, path, 0, callback, block, [name, info, access, valid = path != nullptr] {
        return Open(valid ? name.c_str() : nullptr, info, access);
    });
}

int32_t CloseAsync(FileInfo* info, Callback callback, CommandBlock* block)
{
    return Post(Call::Close, info ? info->name : nullptr, 0, callback, block, [info] { return Close(info); });
}

int32_t GetLengthAsync(FileInfo* info, uint32_t* length, Callback callback, CommandBlock* block)
{
    return Post(Call::GetLength, info ? info->name : nullptr, 0, callback, block,
                [info, length] { return GetLength(info, length); });
}

int32_t ReadAsync(FileInfo* info, void* buffer, uint32_t length, Callback callback, CommandBlock* block)
{
    return Post(Call::Read, info ? info->name : nullptr, length, callback, block,
                [info, buffer, length] { return Read(info, buffer, length); });
}

int32_t WriteAsync(FileInfo* info, const void* buffer, uint32_t length, Callback callback, CommandBlock* block)
{
    return Post(Call::Write, info ? info->name : nullptr, length, callback, block,
                [info, buffer, length] { return Write(info, buffer, length); });
}

int32_t SeekAsync(FileInfo* info, int32_t offset, int32_t whence, Callback callback, CommandBlock* block)
{
    return Post(Call::Seek, info ? info->name : nullptr, 0, callback, block,
                [info, offset, whence] { return Seek(info, offset, whence); });
}

int32_t CreateAsync(const char* path, uint8_t permission, uint8_t attributes, Callback callback, CommandBlock* block)
{
    std::string name = path ? path : "";
    return Post(Call::Create, path, 0, callback, block, [name, permission, attributes, valid = path != nullptr] {
        return Create(valid ? name.c_str() : nullptr, permission, attributes);
    });
}

int32_t DeleteAsync(const char* path, Callback callback, CommandBlock* block)
{
    std::string name = path ? path : "";
    return Post(Call::Delete, path, 0, callback, block,
                [name, valid = path != nullptr] { return Delete(valid ? name.c_str() : nullptr); });
}

int32_t SafeOpenAsync(const char* path, FileInfo* info, uint8_t access, void* copyBuffer, uint32_t copyBufferSize,
                      Callback callback, CommandBlock* block)
{
    std::string name = path ? path : "";
    return Post(Call::SafeOpen, path, 0, callback, block,
                [name, info, access, copyBuffer, copyBufferSize, valid = path != nullptr] {
                    return SafeOpen(valid ? name.c_str() : nullptr, info, access, copyBuffer, copyBufferSize);
                });
}

int32_t SafeCloseAsync(FileInfo* info, Callback callback, CommandBlock* block)
{
    return Post(Call::SafeClose, info ? info->name : nullptr, 0, callback, block, [info] { return SafeClose(info); });
}
} // namespace Console::NAND
