/*
 * Turns disc names into host files under one root folder and runs reads, seeks and disc checks on
 * them. A name is matched component by component, its host path gets an entry number, and opening
 * that number yields a descriptor in the caller's FileInfo. Commands then pass through a queue to
 * one worker, which executes each and calls its callback before counting it as finished. One Drive
 * object holds the queue, root and entry table, while the reason for a failed open is kept per
 * thread. The root must be set before names resolve, and a FileInfo must stay alive until its
 * commands have completed.
 */
#include "console/dvd/Console_DVD.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/os/Console_OS_HostFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Console::DVD
{
namespace
{
// One queued request. A set check makes it a disc check, which carries no file; otherwise isRead
// tells a read from a seek. The info and dest pointers are borrowed from the caller and used when
// the command runs, not when it is queued.
struct Command
{
    FileInfo* info;
    void* dest;
    int32_t length;
    int32_t offset;
    Callback callback;
    bool isRead;
    void (*check)(int32_t result) = nullptr;
};

struct Drive
{
    std::mutex mutex;
    // Notified when a command arrives, the hold changes or the drive stops; idle is notified after
    // each finished command.
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Command> queue;
    // Counts queued commands plus the one running, its callback included, so zero means that no
    // callback of the worker is still under way.
    int pending = 0;
    bool stopping = false;
    bool held = false;
    std::atomic<bool> atOnce{false};
    std::thread worker;

    std::string root;
    std::vector<std::string> entries;
    bool autoFatalMessaging = false;

    std::mutex statusMutex;
    std::function<int32_t()> statusSource;

    // Held while the worker starts, without the queue's mutex: a thread that
    // cannot start ends the program, whose exit stops the drive, which takes
    // the queue's mutex.
    std::mutex startMutex;

    ~Drive() { Stop(); }

    // Drains the queue, then ends the worker. The hold is dropped first, because held commands
    // would keep pending above zero and the wait below would not end. It must not run from a
    // callback on the worker, whose own command is still counted.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = false;
        }
        wake.notify_all();
        {
            std::unique_lock<std::mutex> lock(mutex);
            idle.wait(lock, [this] { return pending == 0; });
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
        {
            worker.join();
        }
        // With the worker joined and stopping cleared, the next Queue call finds no joinable
        // thread and starts a fresh one.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
};

Drive& TheDrive()
{
    static Drive drive;
    return drive;
}

// Why this thread's last open failed (and whether nothing was at its name),
// and the last read error of the drive.
thread_local std::string t_sOpenProblem;
thread_local bool t_bFoundNoFile = false;
std::atomic<int> g_iLastReadError{0};

// The largest multiple of 32 that fits a signed 32-bit integer, so a file's padded end can still
// be given as an int32_t offset or length.
constexpr uint64_t kMaxFileSize = 0x7FFFFFE0u;

// What keeps the host path from being a disc file, in words.
void DescribeHostPath(const std::string& path)
{
    struct stat st;
    // Only ENOENT counts as nothing there. A missing permission, for example, leaves the flag
    // false, since something may exist at that name.
    t_bFoundNoFile = stat(path.c_str(), &st) != 0 && errno == ENOENT;
    t_sOpenProblem = Console::OS::HostFileProblem(path, st);
    if (!t_sOpenProblem.empty())
        return;
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize)
        t_sOpenProblem = "it is larger than the 2 GiB the drive can address";
    else
        t_sOpenProblem = "it cannot be opened";
}

// Gives the value the callback receives: 1 or 0 for a disc check, 0 for a seek, the full length
// for a read, or kResultFatalError. It touches no queue state, so it can run on the worker or
// directly on the caller's thread.
int32_t Execute(const Command& cmd)
{
    if (cmd.check)
    {
        return TheDrive().root.empty() ? 0 : 1;
    }
    if (!cmd.isRead)
    {
        return 0;
    }
    // Rounds the size up to 32 and refuses reads beyond it. For a 100-byte file padded is 128: 64
    // bytes at offset 64 end at 128 and pass, while 65 bytes end at 129 and fail. The 64-bit sums
    // cannot wrap.
    const uint64_t padded = (static_cast<uint64_t>(cmd.info->length) + 31u) & ~uint64_t{31};
    const uint64_t end = static_cast<uint64_t>(cmd.offset) + static_cast<uint64_t>(cmd.length);
    if (end > padded)
    {
        return kResultFatalError;
    }
    uint8_t* dest = static_cast<uint8_t*>(cmd.dest);
    size_t done = 0;
    const size_t want = static_cast<size_t>(cmd.length);
    while (done < want)
    {
        // pread takes its own offset, so commands on one descriptor do not depend on a file
        // position. It may return fewer bytes than asked for, hence the loop.
        const ssize_t got = pread(cmd.info->hostFile, dest + done, want - done, static_cast<off_t>(cmd.offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            g_iLastReadError.store(errno);
            return kResultFatalError;
        }
        if (got == 0)
        {
            break;
        }
        done += static_cast<size_t>(got);
    }
    // The disc pads every file to 32 bytes; a host file that shrank since it
    // was opened is a read error.
    const uint64_t inFile = cmd.info->length > static_cast<uint64_t>(cmd.offset) ? cmd.info->length - static_cast<uint64_t>(cmd.offset) : 0;
    // Of those 64 bytes at offset 64, the 100-byte file holds 36, so stopping at 36 is normal and
    // stopping at 30 is an error. A read that starts in the padding has inFile 0 and needs no
    // bytes at all.
    if (done < std::min<uint64_t>(want, inFile))
    {
        g_iLastReadError.store(EIO);
        return kResultFatalError;
    }
    // Fills the padding, 28 bytes in that example; the result is still 64, not 36.
    for (size_t i = done; i < want; ++i)
    {
        dest[i] = 0;
    }
    return cmd.length;
}

void Complete(const Command& cmd, int32_t result)
{
    if (cmd.check)
    {
        cmd.check(result);
    }
    else if (cmd.callback)
    {
        cmd.callback(result, cmd.info);
    }
}

// Takes one command at a time, in queue order, and runs it without the mutex, so a callback may
// queue further commands.
void WorkerMain(Drive* drive)
{
    for (;;)
    {
        Command cmd;
        {
            std::unique_lock<std::mutex> lock(drive->mutex);
            // Stopping overrides the hold. The worker returns only once the queue is empty, so
            // commands left at that moment are still run.
            drive->wake.wait(lock, [drive] { return drive->stopping || (!drive->queue.empty() && !drive->held); });
            if (drive->queue.empty())
            {
                return;
            }
            cmd = drive->queue.front();
            drive->queue.pop_front();
        }
        const int32_t result = Execute(cmd);
        Complete(cmd, result);
        {
            std::lock_guard<std::mutex> lock(drive->mutex);
            // Lowered only after the callback has returned; otherwise WaitIdle could let Close
            // release a file that the callback still uses.
            --drive->pending;
        }
        drive->idle.notify_all();
    }
}

bool Queue(const Command& cmd)
{
    Drive& drive = TheDrive();
    // This path skips the queue, the hold and the pending count, so such a command never makes the
    // drive look busy.
    if (drive.atOnce.load())
    {
        Complete(cmd, Execute(cmd));
        return true;
    }
    {
        // Keeps two callers from both finding no worker and starting one each; assigning over a
        // joinable std::thread would terminate the program.
        std::lock_guard<std::mutex> start(drive.startMutex);
        bool bRunning = false;
        {
            std::lock_guard<std::mutex> lock(drive.mutex);
            bRunning = drive.worker.joinable();
        }
        if (!bRunning)
        {
            std::thread worker = Console::OS::StartHostThread("the disc drive's", WorkerMain, &drive);
            std::lock_guard<std::mutex> lock(drive.mutex);
            drive.worker = std::move(worker);
        }
    }
    {
        std::lock_guard<std::mutex> lock(drive.mutex);
        drive.queue.push_back(cmd);
        // Counted under the same lock as the push, so no waiter can see a queued command while
        // pending is zero.
        ++drive.pending;
    }
    drive.wake.notify_one();
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path, bool* isDirectory)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
    {
        return false;
    }
    *isDirectory = S_ISDIR(st.st_mode);
    // Pipes, sockets and devices count as absent. When stat fails, the caller's isDirectory is
    // left as it was.
    return *isDirectory || S_ISREG(st.st_mode);
}

// Finds `component` in `directory`: the exact name first, else the first
// name, in byte order, that matches without regard to case.
bool FindComponent(const std::string& directory, const std::string& component, std::string* found)
{
    bool isDirectory = false;
    if (Exists(directory + "/" + component, &isDirectory))
    {
        *found = component;
        return true;
    }
    DIR* dir = opendir(directory.c_str());
    if (!dir)
    {
        return false;
    }
    bool any = false;
    while (const dirent* entry = readdir(dir))
    {
        // readdir gives no fixed order, so the smallest name is kept to make the choice
        // repeatable: asked for "data" with "Data" and "DATA" present, it picks "DATA".
        if (strcasecmp(entry->d_name, component.c_str()) == 0 && (!any || *found > entry->d_name))
        {
            *found = entry->d_name;
            any = true;
        }
    }
    closedir(dir);
    return any;
}
} // namespace

bool SetDiscRoot(const char* directory)
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    // Entry numbers are positions in this list, so changing the root invalidates those handed out
    // earlier, even if the new folder is refused.
    drive.entries.clear();
    if (!directory || !IsDirectory(directory))
    {
        drive.root.clear();
        return false;
    }
    drive.root = directory;
    // ResolvePath adds its own separator and GetEntryName skips exactly one, so trailing ones are
    // cut. A root of "/" alone is kept.
    while (drive.root.size() > 1 && drive.root.back() == '/')
    {
        drive.root.pop_back();
    }
    return true;
}

const std::string& GetDiscRoot() { return TheDrive().root; }

void Init()
{
    const char* pszRoot = Console::OS::GetHostSettings().szDiscRoot;
    if (pszRoot && !SetDiscRoot(pszRoot))
    {
        Console::OS::Report("Disc folder not usable: %s\n", pszRoot);
    }
}

void SetAutoFatalMessaging(bool enable) { TheDrive().autoFatalMessaging = enable; }

bool GetAutoFatalMessaging() { return TheDrive().autoFatalMessaging; }

// Walks the name from the root, replacing each component with its spelling on the host. On failure
// it leaves hostPath alone and records the reason for this thread.
bool ResolvePath(std::string_view name, std::string* hostPath)
{
    t_bFoundNoFile = false;
    Drive& drive = TheDrive();
    if (drive.root.empty())
    {
        t_sOpenProblem = "there is no disc folder";
        return false;
    }
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '/' || name.front() == '\\' ||
        name.find('\0') != std::string_view::npos)
    {
        t_sOpenProblem = "it is not a name on the disc";
        return false;
    }
    std::string path = drive.root;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
        {
            end = name.size();
        }
        const std::string component(name.substr(start, end - start));
        start = end + 1;
        // Doubled or trailing separators and "." add nothing, so "a//./b" resolves like "a/b" and
        // "." alone gives the root folder.
        if (component.empty() || component == ".")
        {
            continue;
        }
        if (component == "..")
        {
            t_sOpenProblem = "it is not a name on the disc";
            return false;
        }
        std::string found;
        if (!FindComponent(path, component, &found))
        {
            DescribeHostPath(path + "/" + component);
            return false;
        }
        path += "/";
        path += found;
    }
    bool isDirectory = false;
    // FindComponent's search without regard to case does not look at file types, so a pipe matched
    // that way is refused here.
    if (!Exists(path, &isDirectory))
    {
        DescribeHostPath(path);
        return false;
    }
    t_sOpenProblem.clear();
    *hostPath = path;
    return true;
}

namespace
{
std::mutex g_reportedLock;
std::set<std::string> g_reported;
} // namespace

void ForgetReports()
{
    std::lock_guard<std::mutex> lock(g_reportedLock);
    g_reported.clear();
}

namespace
{
// A file's key among those named: by the disc folder of the time (tests
// change it), case, '\\' or '/' and leading separators aside.
std::string ReportKey(std::string_view name)
{
    // With root "/disc", both "\Data\A.bin" and "data/a.bin" become "/disc/data/a.bin". The root
    // keeps its case.
    std::string key = TheDrive().root;
    size_t start = name.find_first_not_of("/\\");
    if (start == std::string_view::npos)
        start = name.size();
    key += '/';
    for (char c : name.substr(start))
        key += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
} // namespace

bool FirstReportOf(std::string_view name)
{
    std::string key = ReportKey(name);
    std::lock_guard<std::mutex> lock(g_reportedLock);
    // insert reports whether the key was new, so testing and marking are one step under the lock
    // and two threads cannot both be first.
    return g_reported.insert(std::move(key)).second;
}

bool WasReported(std::string_view name)
{
    const std::string key = ReportKey(name);
    std::lock_guard<std::mutex> lock(g_reportedLock);
    return g_reported.count(key) != 0;
}

int32_t ConvertPathToEntrynum(const char* name)
{
    if (!name)
    {
        return -1;
    }
    // Never look further than one character past the longest name.
    std::string hostPath;
    // An overlong name is cut to 256 characters, still over the limit, so it is refused rather
    // than resolved as a shortened name.
    if (!ResolvePath(std::string_view(name, strnlen(name, kMaxNameLength + 1)), &hostPath))
    {
        return -1;
    }
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    // A path already listed keeps its number, so spellings that resolve to the same host path
    // share one entry.
    for (size_t i = 0; i < drive.entries.size(); ++i)
    {
        if (drive.entries[i] == hostPath)
        {
            return static_cast<int32_t>(i);
        }
    }
    drive.entries.push_back(hostPath);
    return static_cast<int32_t>(drive.entries.size() - 1);
}

std::string GetEntryName(int32_t entry)
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (entry < 0 || static_cast<size_t>(entry) >= drive.entries.size())
    {
        return std::string();
    }
    const std::string& hostPath = drive.entries[static_cast<size_t>(entry)];
    // For root "/disc" and path "/disc/data/a.bin", skip is 6 and leaves "data/a.bin". The root's
    // own entry has nothing left after the skip, so its whole host path is returned.
    const size_t skip = hostPath.compare(0, drive.root.size(), drive.root) == 0 ? drive.root.size() + 1 : 0;
    return skip < hostPath.size() ? hostPath.substr(skip) : hostPath;
}

const char* GetOpenProblem() { return t_sOpenProblem.c_str(); }

// A successful FastOpen clears the text but not the flag, so the flag counts only while a problem
// is recorded.
bool LastOpenFoundNoFile() { return !t_sOpenProblem.empty() && t_bFoundNoFile; }

int GetLastReadError() { return g_iLastReadError.load(); }

bool Open(const char* name, FileInfo* info)
{
    return info && FastOpen(ConvertPathToEntrynum(name), info);
}

// The path is copied under the lock and opened without it, so a slow host does not hold up the
// queue. The caller's info is filled in only on success.
bool FastOpen(int32_t entry, FileInfo* info)
{
    if (!info || entry < 0)
    {
        return false;
    }
    std::string hostPath;
    {
        Drive& drive = TheDrive();
        std::lock_guard<std::mutex> lock(drive.mutex);
        if (static_cast<size_t>(entry) >= drive.entries.size())
        {
            return false;
        }
        hostPath = drive.entries[static_cast<size_t>(entry)];
    }
    // Never wait on a pipe that took the file's place since it was named.
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        DescribeHostPath(hostPath);
        return false;
    }
    // fstat asks the open descriptor, so type and size belong to the file that will be read, even
    // if the name now leads elsewhere. A folder can be opened read-only and is turned away here.
    struct stat st;
    // The drive addresses files with 32-bit offsets.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFileSize)
    {
        close(fd);
        DescribeHostPath(hostPath);
        return false;
    }
    t_sOpenProblem.clear();
    info->length = static_cast<uint32_t>(st.st_size);
    info->hostFile = fd;
    info->entry = entry;
    info->callback = nullptr;
    return true;
}

bool Close(FileInfo* info)
{
    if (!info || info->hostFile < 0)
    {
        return false;
    }
    // Queued commands read hostFile through the info pointer, so the descriptor must outlive them.
    // This waits for the whole drive, not just this file; called from a worker's callback it would
    // wait for itself, and under a hold it waits until the hold ends.
    WaitIdle();
    close(info->hostFile);
    info->hostFile = -1;
    info->entry = -1;
    info->length = 0;
    return true;
}

// True means only that the command was accepted. A range past the padding is found when the
// command runs and reaches the callback as kResultFatalError. The buffer must stay valid until
// then.
bool ReadAsyncPrio(FileInfo* info, void* dest, int32_t length, int32_t offset, Callback callback, int32_t priority)
{
    if (!info || info->hostFile < 0 || !dest || length < 0 || offset < 0)
    {
        return false;
    }
    info->callback = callback;
    return Queue(Command{info, dest, length, offset, callback, true});
}

bool SeekAsyncPrio(FileInfo* info, int32_t offset, Callback callback, int32_t priority)
{
    if (!info || info->hostFile < 0 || offset < 0)
    {
        return false;
    }
    info->callback = callback;
    // No position is moved, since each read brings its own offset; a seek serves to deliver its
    // callback in queue order.
    return Queue(Command{info, nullptr, 0, offset, callback, false});
}

bool CheckDiskAsync(void (*callback)(int32_t result))
{
    if (!callback)
    {
        return false;
    }
    Command cmd{nullptr, nullptr, 0, 0, nullptr, false};
    cmd.check = callback;
    return Queue(cmd);
}

int32_t GetDriveStatus()
{
    Drive& drive = TheDrive();
    std::function<int32_t()> source;
    {
        std::lock_guard<std::mutex> lock(drive.statusMutex);
        // Copied so that the source runs with no drive lock held and may itself call into the
        // drive.
        source = drive.statusSource;
    }
    if (source)
    {
        return source();
    }
    std::lock_guard<std::mutex> lock(drive.mutex);
    return drive.pending > 0 ? kStateBusy : kStateIdle;
}

void SetDriveStatusSource(std::function<int32_t()> source)
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.statusMutex);
    drive.statusSource = std::move(source);
}

// A command already running is not interrupted; the hold only keeps the worker from taking the
// next one.
void HoldCommands(bool hold)
{
    Drive& drive = TheDrive();
    {
        std::lock_guard<std::mutex> lock(drive.mutex);
        drive.held = hold;
    }
    drive.wake.notify_all();
}

bool WaitIdleFor(int32_t microseconds)
{
    Drive& drive = TheDrive();
    std::unique_lock<std::mutex> lock(drive.mutex);
    // Returns the state of pending at the end, so a time of 0 simply polls.
    return drive.idle.wait_for(lock, std::chrono::microseconds(microseconds), [&drive] { return drive.pending == 0; });
}

// Commands already queued stay with the worker, so call WaitIdle first where order against them
// matters.
void RunCommandsAtOnce(bool atOnce) { TheDrive().atOnce.store(atOnce); }

void WaitIdle()
{
    Drive& drive = TheDrive();
    std::unique_lock<std::mutex> lock(drive.mutex);
    drive.idle.wait(lock, [&drive] { return drive.pending == 0; });
}

// Runs what is queued, held commands included, before the worker ends. The root, entry numbers and
// open files remain.
void Shutdown() { TheDrive().Stop(); }
} // namespace Console::DVD
