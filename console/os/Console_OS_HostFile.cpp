#include "console/os/Console_OS_HostFile.h"

#include <cerrno>
#include <cstring>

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
} // namespace Console::OS
