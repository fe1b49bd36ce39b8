#include "console/os/Console_OS_HostFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Console::OS
{
std::string HostFileProblem(const std::string& path, struct stat& st, int folder)
{
    if (::fstatat(folder, path.c_str(), &st, 0) != 0)
    {
        switch (errno)
        {
        case ENOENT:
            return "there is no such file";
        case ELOOP:
            return "its path loops through symbolic links";
        case ENOTDIR:
            return "a part of its path is a file, not a folder";
        default:
            return std::string("it cannot be opened: ") + std::strerror(errno);
        }
    }
    if (S_ISDIR(st.st_mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(st.st_mode))
        return "it is a pipe, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "it is a device, not a file";
    if (!S_ISREG(st.st_mode))
        return "it is not a plain file";
    return std::string();
}

namespace
{
std::atomic<WriteFunction> g_pfnWrite{nullptr};

// offset < 0: at the descriptor's position.
bool WriteLoop(int fd, const void* data, std::size_t size, off_t offset, std::size_t* done)
{
    const WriteFunction pfnWrite = g_pfnWrite.load();
    const char* pc = static_cast<const char*>(data);
    std::size_t written = 0;
    bool ok = true;
    while (written < size)
    {
        const std::size_t left = size - written;
        const off_t at = offset < 0 ? offset : offset + static_cast<off_t>(written);
        const ssize_t n = pfnWrite  ? pfnWrite(fd, pc + written, left, at)
                          : at < 0 ? ::write(fd, pc + written, left)
                                   : ::pwrite(fd, pc + written, left, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (done)
        *done = written;
    return ok;
}
} // namespace

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* done)
{
    return WriteLoop(fd, data, size, -1, done);
}

void SetWriteFunction(WriteFunction pfnWrite) { g_pfnWrite.store(pfnWrite); }

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset, std::size_t* done)
{
    if (offset < 0)
    {
        errno = EINVAL;
        if (done)
            *done = 0;
        return false;
    }
    return WriteLoop(fd, data, size, offset, done);
}

// ---- temporary files --------------------------------------------------------

namespace
{
// The temporary files a forced stop removes, each in a slot of its own: a
// forced stop reads them from another thread while the writers may be held
// anywhere, so the slots take no lock.
enum : int
{
    SLOT_FREE,
    SLOT_NAMING, // its path being written; no file under it yet
    SLOT_MADE,   // a file may be there under its path
    SLOT_RENAMING,
    SLOT_ABANDONED, // removed by a forced stop; never used again
};
constexpr int SLOTS = 32;
struct Slot
{
    std::atomic<int> state{SLOT_FREE};
    int folder = AT_FDCWD;
    char path[PATH_MAX];
};
Slot g_axSlots[SLOTS];
std::atomic<bool> g_bAbandoned{false};
std::atomic<unsigned> g_uTempCounter{0};
std::atomic<void (*)(TemporaryStep, const char*)> g_pfnTemporaryHook{nullptr};

// A forced stop is ending the program: the thread goes no further.
[[noreturn]] void Hold()
{
    for (;;)
        ::pause();
}

int ClaimSlot()
{
    for (int i = 0; i < SLOTS; ++i)
    {
        int free = SLOT_FREE;
        if (g_axSlots[i].state.compare_exchange_strong(free, SLOT_NAMING))
            return i;
    }
    return -1;
}

void ReleaseSlot(int slot, int from)
{
    if (slot >= 0)
        g_axSlots[slot].state.compare_exchange_strong(from, SLOT_FREE);
}

// The folder's limit on a name's length (`folder` a path in the open folder `at`).
std::size_t NameLimit(const std::string& folder, int at)
{
    const long limit = folder.empty() && at != AT_FDCWD ? ::fpathconf(at, _PC_NAME_MAX)
                                                        : ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// `name` cut to at most `most` bytes, never inside a UTF-8 character.
std::string CutName(const std::string& name, std::size_t most)
{
    if (name.size() <= most)
        return name;
    std::size_t n = most;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}
} // namespace

bool MakeTemporaryFile(const std::string& target, const char* prefix, mode_t mode, TemporaryFile& file, int at)
{
    file = TemporaryFile();
    if (g_bAbandoned.load())
        Hold();
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t limit = NameLimit(folder, at);
    const int slot = ClaimSlot();
    int fd = -1;
    std::string temp;
    bool tracked = false;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        const std::string tail =
            "." + std::to_string(::getpid()) + "." + std::to_string(g_uTempCounter.fetch_add(1)) + ".tmp";
        const std::string head = std::string(".") + prefix;
        const std::size_t room = limit > head.size() + tail.size() ? limit - head.size() - tail.size() : 0;
        temp = folder + head + CutName(base, room) + tail;
        tracked = slot >= 0 && temp.size() < sizeof(g_axSlots[slot].path);
        if (tracked)
        {
            g_axSlots[slot].folder = at;
            std::memcpy(g_axSlots[slot].path, temp.c_str(), temp.size() + 1);
        }
        if (void (*pfnHook)(TemporaryStep, const char*) = g_pfnTemporaryHook.load())
            pfnHook(TemporaryStep::MAKE, temp.c_str());
        fd = ::openat(at, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        const int error = errno;
        // Marked made only once it is ours: a name someone else's file
        // already has is never removed by a forced stop.
        if (fd >= 0 && tracked)
            g_axSlots[slot].state.store(SLOT_MADE);
        // A forced stop that came before the mark: no file of it may stay.
        // Whoever takes the slot back from made removes the file, once.
        if (g_bAbandoned.load())
        {
            int made = SLOT_MADE;
            if (fd >= 0 && (!tracked || g_axSlots[slot].state.compare_exchange_strong(made, SLOT_NAMING)))
                ::unlinkat(at, temp.c_str(), 0);
            Hold();
        }
        errno = error;
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        const int error = errno;
        ReleaseSlot(slot, SLOT_NAMING);
        errno = error;
        return false;
    }
    file.fd = fd;
    file.path = temp;
    file.folder = at;
    file.slot = tracked ? slot : -1;
    if (slot >= 0 && file.slot < 0)
        ReleaseSlot(slot, SLOT_NAMING);
    return true;
}

bool PutTemporaryFileInPlace(TemporaryFile& file, const std::string& target)
{
    if (file.fd >= 0)
    {
        const int fd = file.fd;
        file.fd = -1;
        if (::close(fd) != 0)
        {
            RemoveTemporaryFile(file);
            return false;
        }
    }
    if (void (*pfnHook)(TemporaryStep, const char*) = g_pfnTemporaryHook.load())
        pfnHook(TemporaryStep::PUT_IN_PLACE, file.path.c_str());
    int made = SLOT_MADE;
    if (file.slot >= 0 && !g_axSlots[file.slot].state.compare_exchange_strong(made, SLOT_RENAMING))
        Hold(); // removed by a forced stop
    if (file.slot < 0 && g_bAbandoned.load())
        Hold();
    if (::renameat(file.folder, file.path.c_str(), file.folder, target.c_str()) != 0)
    {
        if (file.slot >= 0)
        {
            int renaming = SLOT_RENAMING;
            g_axSlots[file.slot].state.compare_exchange_strong(renaming, SLOT_MADE);
        }
        RemoveTemporaryFile(file);
        return false;
    }
    ReleaseSlot(file.slot, SLOT_RENAMING);
    file = TemporaryFile();
    return true;
}

void RemoveTemporaryFile(TemporaryFile& file)
{
    // A clean-up after a failure: the failure's errno stays.
    const int error = errno;
    if (file.fd >= 0)
        ::close(file.fd);
    if (!file.path.empty())
        ::unlinkat(file.folder, file.path.c_str(), 0);
    ReleaseSlot(file.slot, SLOT_MADE);
    file = TemporaryFile();
    errno = error;
}

void AbandonTemporaryFiles()
{
    g_bAbandoned.store(true);
    for (Slot& rxSlot : g_axSlots)
    {
        for (int state = rxSlot.state.load(); state == SLOT_MADE || state == SLOT_RENAMING;)
        {
            // A rename under way either finds its file gone or has put it in
            // place already.
            if (rxSlot.state.compare_exchange_weak(state, SLOT_ABANDONED))
            {
                ::unlinkat(rxSlot.folder, rxSlot.path, 0);
                break;
            }
        }
    }
}

void SetTemporaryFileHook(void (*pfnHook)(TemporaryStep, const char*)) { g_pfnTemporaryHook.store(pfnHook); }

// ---- files the user names -------------------------------------------------

namespace
{
std::string ErrnoText(int error) { return std::strerror(error); }

// Whether this process may remove another's entry from a folder with the
// sticky bit: it needs the capability that overrides file ownership.
bool MayOverrideOwnership()
{
    if (FILE* pxStatus = std::fopen("/proc/self/status", "re"))
    {
        char acLine[256];
        while (std::fgets(acLine, sizeof(acLine), pxStatus))
        {
            if (std::strncmp(acLine, "CapEff:", 7) == 0)
            {
                std::fclose(pxStatus);
                constexpr unsigned long long CAP_FOWNER_BIT = 1ull << 3;
                return (std::strtoull(acLine + 7, nullptr, 16) & CAP_FOWNER_BIT) != 0;
            }
        }
        std::fclose(pxStatus);
    }
    return ::geteuid() == 0;
}

// Whether a plain file in a folder this process may write to may be renamed
// over: in a folder with the sticky bit only by the file's or the folder's
// owner.
bool MayReplace(const std::string& file, const struct stat& st)
{
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0)
        return true;
    return st.st_uid == ::geteuid() || dir.st_uid == ::geteuid() || MayOverrideOwnership();
}

// A temporary file's folder that takes no new file: a plain file there is
// written in place.
bool FolderTakesNoFile(int error) { return error == EACCES || error == EPERM || error == EROFS; }

enum class Way
{
    NEW,      // nothing there: a new file put in its place
    REPLACE,  // a plain file, replaced
    PLAIN,    // a plain file written in place
    IN_PLACE, // a device or a pipe
};

// How `path` is written, and the file that is (through a link, the one it
// points to); false with why not.
bool Plan(const std::string& path, Way& way, std::string& file, struct stat& st, std::string& problem)
{
    file = path;
    if (path.empty())
    {
        problem = "no file name";
        return false;
    }
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0)
    {
        if (errno != ENOENT)
        {
            problem = ErrnoText(errno);
            return false;
        }
        way = Way::NEW;
        return true;
    }
    if (::stat(path.c_str(), &st) != 0)
    {
        problem = errno == ENOENT ? "it is a symbolic link to nothing"
                  : errno == ELOOP ? "its path loops through symbolic links"
                                   : ErrnoText(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode))
    {
        problem = "it is a folder, not a file";
        return false;
    }
    if (S_ISSOCK(st.st_mode))
    {
        problem = "it is a socket, not a file";
        return false;
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    {
        way = Way::IN_PLACE;
        return true;
    }
    if (!S_ISREG(st.st_mode))
    {
        problem = "it is not a plain file";
        return false;
    }
    if (S_ISLNK(link.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr)
        {
            problem = ErrnoText(errno);
            return false;
        }
        file = resolved;
    }
    way = MayReplace(file, st) ? Way::REPLACE : Way::PLAIN;
    return true;
}

// Opens what is there for writing, without waiting for a pipe's reader.
int OpenInPlace(const std::string& path, std::string& problem)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        problem = errno == ENXIO ? "it is a pipe that nothing reads" : ErrnoText(errno);
    return fd;
}

bool Closed(int fd, bool ok, int& error)
{
    if (::close(fd) != 0 && ok)
    {
        error = errno;
        return false;
    }
    return ok;
}

// Into a device or a pipe, at the reader's pace.
bool WriteInPlace(const std::string& path, const void* data, std::size_t size, std::string& problem)
{
    const int fd = OpenInPlace(path, problem);
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool ok = WriteAll(fd, data, size);
    int error = errno;
    ok = Closed(fd, ok, error);
    if (!ok)
        problem = ErrnoText(error);
    return ok;
}

// Over a plain file that cannot be replaced: nothing of it is changed until
// the whole is known to fit (the file size limit, the disc's room reserved).
bool WritePlainInPlace(const std::string& path, const void* data, std::size_t size, std::string& problem)
{
    const int fd = OpenInPlace(path, problem);
    if (fd < 0)
        return false;
    int error = 0;
    rlimit limit{};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        error = EFBIG;
    else if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
             (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        error = errno;
    bool ok = error == 0;
    if (ok && (!WriteAllAt(fd, data, size, 0) || ::ftruncate(fd, static_cast<off_t>(size)) != 0))
    {
        error = errno;
        ok = false;
    }
    ok = Closed(fd, ok, error);
    if (!ok)
        problem = ErrnoText(error);
    return ok;
}

// A new file beside `target`, renamed over it once whole; where the folder
// takes no new file or the rename is refused, the plain file there (`old`)
// is written in place.
bool Replace(const std::string& target, const struct stat* old, const void* data, std::size_t size,
             std::string& problem)
{
    TemporaryFile temp;
    if (!MakeTemporaryFile(target, "", 0666, temp))
    {
        if (old && FolderTakesNoFile(errno))
            return WritePlainInPlace(target, data, size, problem);
        problem = ErrnoText(errno);
        return false;
    }
    // The file replaced keeps its permissions.
    if (old)
        ::fchmod(temp.fd, old->st_mode & 07777);
    if (!WriteAll(temp.fd, data, size))
    {
        problem = ErrnoText(errno);
        RemoveTemporaryFile(temp);
        return false;
    }
    if (!PutTemporaryFileInPlace(temp, target))
    {
        if (old && (errno == EPERM || errno == EACCES))
            return WritePlainInPlace(target, data, size, problem);
        problem = ErrnoText(errno);
        return false;
    }
    return true;
}
} // namespace

bool WriteNamedFile(const std::string& path, const void* data, std::size_t size, std::string& problem)
{
    problem.clear();
    Way way = Way::NEW;
    std::string file;
    struct stat st{};
    if (!Plan(path, way, file, st, problem))
        return false;
    switch (way)
    {
    case Way::NEW:
        return Replace(file, nullptr, data, size, problem);
    case Way::REPLACE:
        return Replace(file, &st, data, size, problem);
    case Way::PLAIN:
        return WritePlainInPlace(file, data, size, problem);
    case Way::IN_PLACE:
        break;
    }
    return WriteInPlace(file, data, size, problem);
}

std::string NamedFileProblem(const std::string& path)
{
    std::string problem;
    Way way = Way::NEW;
    std::string file;
    struct stat st{};
    if (!Plan(path, way, file, st, problem))
        return problem;
    if (way == Way::NEW || way == Way::REPLACE)
    {
        TemporaryFile temp;
        if (MakeTemporaryFile(file, "", 0600, temp))
        {
            RemoveTemporaryFile(temp);
            return std::string();
        }
        if (way == Way::NEW || !FolderTakesNoFile(errno))
            return ErrnoText(errno);
    }
    else if (S_ISFIFO(st.st_mode))
    {
        return std::string();
    }
    const int fd = OpenInPlace(file, problem);
    if (fd >= 0)
        ::close(fd);
    return problem;
}
} // namespace Console::OS
