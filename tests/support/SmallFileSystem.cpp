/*
 * Runs a function or command in a forked child that can mount a file system for itself alone.
 * RunInChild forks, sends the child's output into a pipe and leaves the wait and the time limit to
 * WaitForChild. The two mount functions change the namespace of the process that calls them, so
 * they belong inside that child; RunOnSmallFileSystem joins the steps, mounting first and then
 * replacing the child with sh.
 */
#include "tests/support/SmallFileSystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/ShellRun.h"

namespace
{
bool WriteFile(const char* szPath, const std::string& szText)
{
    const int iFile = open(szPath, O_WRONLY | O_CLOEXEC);
    if (iFile < 0)
        return false;
    // A short write counts as failure, since an id map has to arrive in a single write.
    const bool bWritten = write(iFile, szText.data(), szText.size()) == ssize_t(szText.size());
    close(iFile);
    return bWritten;
}
} // namespace

int RunInChild(const std::function<int()>& fnChild, std::string& rszOutput)
{
    int aiPipe[2];
    if (pipe2(aiPipe, O_CLOEXEC) != 0)
        return -1;
    // Text still buffered at the fork would be copied into the child and come out a second time,
    // through the pipe.
    std::fflush(nullptr);
    const pid_t iChild = fork();
    if (iChild == 0)
    {
        // Makes the child a group leader, as the group kill in WaitForChild requires.
        setpgid(0, 0);
        const int iNull = open("/dev/null", O_RDONLY);
        dup2(iNull, 0);
        dup2(aiPipe[1], 1);
        dup2(aiPipe[1], 2);
        const int iStatus = fnChild();
        std::fflush(nullptr);
        // Leaves without running the exit handlers and static destructors copied from the test
        // program.
        _exit(iStatus);
    }
    close(aiPipe[1]);
    if (iChild < 0)
    {
        close(aiPipe[0]);
        return -1;
    }
    return WaitForChild(iChild, aiPipe[0], rszOutput, CHILD_TIME_LIMIT, true);
}

bool MountSmallFileSystem(const std::string& szFolder, const std::string& szSize, std::string& rszWhy)
{
    // Read before unshare: in a new user namespace without a map, these calls no longer give the
    // caller's real ids.
    const uid_t uUser = geteuid();
    const gid_t uGroup = getegid();
    if (uUser == 0 ? unshare(CLONE_NEWNS) != 0 : unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    {
        rszWhy = std::string("no mount namespace of its own: ") + std::strerror(errno);
        return false;
    }
    // The order matters: without privilege, the kernel accepts gid_map only after setgroups is
    // denied. For user 1000 the map reads "0 1000 1": id 0 inside is 1000 outside, for one id.
    if (uUser != 0 && (!WriteFile("/proc/self/setgroups", "deny") ||
                       !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uUser) + " 1") ||
                       !WriteFile("/proc/self/gid_map", "0 " + std::to_string(uGroup) + " 1")))
    {
        rszWhy = std::string("no root of its own in a user namespace: ") + std::strerror(errno);
        return false;
    }
    // Nothing mounted here reaches the test program's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", szFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + szSize).c_str()) != 0)
    {
        rszWhy = "no tmpfs on " + szFolder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool MountFileSystemImage(const std::string& szFolder, const std::string& szImage, std::string& rszWhy)
{
    // Loop devices are the machine's: only root attaches one.
    if (geteuid() != 0)
    {
        rszWhy = "a file system image is mounted by root alone";
        return false;
    }
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        rszWhy = std::string("no mount namespace of its own: ") + std::strerror(errno);
        return false;
    }
    std::string szOutput;
    // The shell inherits this process's mount namespace, so the mount it makes is visible here
    // too. Its error text is joined to the output to give the reason.
    if (RunShellCommand("exec mount -o loop '" + szImage + "' '" + szFolder + "' 2>&1", szOutput) != 0)
    {
        rszWhy = "no loop mount of " + szImage + ": " + szOutput;
        return false;
    }
    return true;
}

int RunOnSmallFileSystem(const std::string& szFolder, const std::string& szSize, const std::string& szCommand,
                         std::string& rszOutput)
{
    return RunInChild(
        [&] {
            std::string szWhy;
            if (!MountSmallFileSystem(szFolder, szSize, szWhy))
            {
                std::printf("%s\n", szWhy.c_str());
                return SMALL_FILE_SYSTEM_REFUSED;
            }
            execl("/bin/sh", "sh", "-c", szCommand.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails, as success replaces this process.
            std::printf("sh cannot be run: %s\n", std::strerror(errno));
            return 127;
        },
        rszOutput);
}
