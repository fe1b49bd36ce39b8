/*
 * Lowers the soft limit on open files, then opens /dev/null until that fails; the destructor
 * closes those descriptors and restores the limit.
 */
#include "tests/support/OpenFilesUsedUp.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

OpenFilesUsedUp::OpenFilesUsedUp()
{
    if (getrlimit(RLIMIT_NOFILE, &m_xBefore) != 0)
        return;
    // A few more than are open now: the rest are taken below.
    rlim_t uOpen = 0;
    if (DIR* pxDir = opendir("/proc/self/fd"))
    {
        while (readdir(pxDir))
            ++uOpen;
        closedir(pxDir);
    }
    struct rlimit xLow = m_xBefore;
    // The count includes ".", ".." and the folder's own descriptor: with 0 to 4 open it is 8,
    // giving a limit of 16.
    xLow.rlim_cur = uOpen + 8;
    if (xLow.rlim_cur >= m_xBefore.rlim_cur || setrlimit(RLIMIT_NOFILE, &xLow) != 0)
        return;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        m_aiTaken.push_back(fd);
    // Another error would mean that opening stopped before the limit was reached.
    m_bHolds = errno == EMFILE;
}

OpenFilesUsedUp::~OpenFilesUsedUp()
{
    for (int fd : m_aiTaken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &m_xBefore);
}
