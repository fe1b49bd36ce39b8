#include "console/os/Console_OS_HostFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Console::OS
{
std::string HostFileProblem(const std::string& path, struct stat& st)
{
    if (::stat(path.c_str(), &st) != 0)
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
std::atomic<unsigned> g_uTempCounter{0};

std::string ErrnoText(int error) { return std::strerror(error); }

// Into what is there already (a plain file emptied first), never removed; a
// pipe's open does not wait for a reader.
bool WriteInPlace(const std::string& path, bool plain, const void* data, std::size_t size, std::string& problem)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (plain ? O_TRUNC : 0));
    if (fd < 0)
    {
        problem = errno == ENXIO ? "it is a pipe that nothing reads" : ErrnoText(errno);
        return false;
    }
    // A reader is there: it is written at the reader's pace.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool ok = WriteAll(fd, data, size);
    int error = errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
        problem = ErrnoText(error);
    return ok;
}

// A new file beside `target`, renamed over it once whole.
bool Replace(const std::string& target, const struct stat* old, const void* data, std::size_t size,
             std::string& problem)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = folder + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(g_uTempCounter++) +
               ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        // A file the user may write in a folder that takes no new file.
        if (old && (errno == EACCES || errno == EPERM || errno == EROFS))
            return WriteInPlace(target, true, data, size, problem);
        problem = ErrnoText(errno);
        return false;
    }
    // The file replaced keeps its permissions.
    if (old)
        ::fchmod(fd, old->st_mode & 07777);
    bool ok = WriteAll(fd, data, size);
    int error = errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        problem = ErrnoText(error);
    }
    return ok;
}
} // namespace

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* pc = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(fd, pc, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            return false;
        }
        pc += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteNamedFile(const std::string& path, const void* data, std::size_t size, std::string& problem)
{
    problem.clear();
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
        return Replace(path, nullptr, data, size, problem);
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
    {
        problem = errno == ENOENT ? "it is a symbolic link to nothing" : ErrnoText(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode))
    {
        problem = "it is a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode))
        return WriteInPlace(path, false, data, size, problem);
    if (!S_ISLNK(link.st_mode))
        return Replace(path, &st, data, size, problem);
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
    {
        problem = ErrnoText(errno);
        return false;
    }
    return Replace(resolved, &st, data, size, problem);
}
} // namespace Console::OS
