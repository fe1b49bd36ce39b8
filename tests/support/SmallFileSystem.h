#pragma once
// A small file system of a test's own: a tmpfs of a given size mounted on a
// folder for one child process alone, in a mount namespace of its own, so
// that nothing outside sees it and it goes when the child ends (there is no
// unmount to forget). Root mounts; another user first maps itself to root
// in a user namespace of its own.
#include <functional>
#include <string>

// The exit status of a child whose mount was refused (the reason on its
// output).
constexpr int SMALL_FILE_SYSTEM_REFUSED = 97;

// Runs fnChild in a child process of its own group, what it writes to its
// standard output and error collected in rszOutput: its return value is the
// exit status (-1 when it did not exit, or ran past the time limit).
int RunInChild(const std::function<int()>& fnChild, std::string& rszOutput);

// In such a child (never the test program itself): a tmpfs of szSize
// ("64k", "16m") on szFolder. False with the reason when this machine
// allows it not.
bool MountSmallFileSystem(const std::string& szFolder, const std::string& szSize, std::string& rszWhy);

// In such a child: the file system image szImage (made by the caller, an
// XFS one, say) mounted through a loop device on szFolder, for this child
// alone. False with the reason when this machine allows it not (a user
// that is not root, no loop devices, a kernel without the file system).
bool MountFileSystemImage(const std::string& szFolder, const std::string& szImage, std::string& rszWhy);

// Runs a shell command line (standard input from /dev/null, its standard
// output collected) in a child with a tmpfs of szSize on szFolder: its exit
// status, SMALL_FILE_SYSTEM_REFUSED when the mount was refused.
int RunOnSmallFileSystem(const std::string& szFolder, const std::string& szSize, const std::string& szCommand,
                         std::string& rszOutput);
