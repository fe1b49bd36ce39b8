// Files the user names for the program's outputs: written whole or not at
// all, and never removed when they are not the program's (a device, a pipe,
// a link).
#include "console/os/Console_OS_HostFile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace OS = Console::OS;

namespace
{
std::vector<std::string> Names(const ScratchFolder& xFolder)
{
    std::vector<std::string> asNames;
    for (const auto& xEntry : std::filesystem::directory_iterator(xFolder.Path()))
        asNames.push_back(xEntry.path().filename().string());
    std::sort(asNames.begin(), asNames.end());
    return asNames;
}

bool Write(const std::string& sPath, const std::vector<uint8_t>& x, std::string& rsProblem)
{
    return OS::WriteNamedFile(sPath, x.data(), x.size(), rsProblem);
}
} // namespace

// A plain file, new or there, is replaced whole and keeps its permissions;
// through a link the file it points to is replaced and the link stays.
TEST(NamedFile, APlainFileOrALinkedOneIsReplacedWhole)
{
    ScratchFolder xFolder;
    const std::vector<uint8_t> xBytes = ScratchPattern(70000, 3);
    std::string sProblem;
    ASSERT_TRUE(Write(xFolder.File("new.png"), xBytes, sProblem)) << sProblem;

    xFolder.Write("there.png", ScratchPattern(100, 4));
    ASSERT_EQ(chmod(xFolder.File("there.png").c_str(), 0640), 0);
    ASSERT_TRUE(Write(xFolder.File("there.png"), xBytes, sProblem)) << sProblem;
    struct stat xInfo;
    ASSERT_EQ(stat(xFolder.File("there.png").c_str(), &xInfo), 0);
    EXPECT_EQ(xInfo.st_mode & 07777, 0640u);

    xFolder.Write("target.png", ScratchPattern(100, 5));
    ASSERT_EQ(symlink("target.png", xFolder.File("link.png").c_str()), 0);
    ASSERT_TRUE(Write(xFolder.File("link.png"), xBytes, sProblem)) << sProblem;
    ASSERT_EQ(lstat(xFolder.File("link.png").c_str(), &xInfo), 0);
    EXPECT_TRUE(S_ISLNK(xInfo.st_mode)) << "the link is kept";

    for (const char* pszName : {"new.png", "there.png", "target.png"})
    {
        std::vector<uint8_t> xRead;
        ASSERT_TRUE(xFolder.Read(pszName, xRead)) << pszName;
        EXPECT_EQ(xRead, xBytes) << pszName;
    }
    EXPECT_EQ(Names(xFolder), (std::vector<std::string>{"link.png", "new.png", "target.png", "there.png"}))
        << "no file of the writing is left";
}

// A write that fails says why, and removes nothing the program did not make:
// a full device keeps its node, a pipe nothing reads is not waited on, and a
// plain file cut off by a file size limit is left as it was.
TEST(NamedFile, AFailedWriteSaysWhyAndRemovesNothingItDidNotMake)
{
    ScratchFolder xFolder;
    const std::vector<uint8_t> xBytes = ScratchPattern(70000, 6);
    ASSERT_EQ(mkfifo(xFolder.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(xFolder.File("folder").c_str(), 0700), 0);
    // The full device's numbers, in a folder of the test's own (only root
    // may make a device node; /dev/full stands for it otherwise).
    const bool bNode = mknod(xFolder.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const struct
    {
        std::string sPath;
        mode_t uType;
        const char* pszProblem;
    } axCases[] = {
        {"/dev/full", S_IFCHR, "No space left on device"},
        {xFolder.File("full"), S_IFCHR, "No space left on device"},
        {xFolder.File("pipe"), S_IFIFO, "it is a pipe that nothing reads"},
        {xFolder.File("folder"), S_IFDIR, "it is a folder"},
    };
    for (const auto& c : axCases)
    {
        if (c.sPath == xFolder.File("full") && !bNode)
            continue;
        SCOPED_TRACE(c.sPath);
        std::string sProblem;
        EXPECT_FALSE(Write(c.sPath, xBytes, sProblem));
        EXPECT_EQ(sProblem, c.pszProblem);
        struct stat xInfo;
        ASSERT_EQ(lstat(c.sPath.c_str(), &xInfo), 0) << "the node is kept";
        EXPECT_EQ(xInfo.st_mode & S_IFMT, c.uType);
    }

    // A file size limit below the picture's size (the signal the limit
    // raises is ignored, as the program ignores it).
    const std::vector<uint8_t> xEarlier = ScratchPattern(100, 7);
    xFolder.Write("earlier.png", xEarlier);
    const auto pfnOld = std::signal(SIGXFSZ, SIG_IGN);
    rlimit xOld{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &xOld), 0);
    rlimit xLimit = xOld;
    xLimit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &xLimit), 0);
    std::string sProblem;
    const bool bWritten = Write(xFolder.File("earlier.png"), xBytes, sProblem);
    const bool bNewWritten = Write(xFolder.File("new.png"), xBytes, sProblem);
    setrlimit(RLIMIT_FSIZE, &xOld);
    std::signal(SIGXFSZ, pfnOld);
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(bNewWritten);
    EXPECT_EQ(sProblem, "File too large");
    std::vector<uint8_t> xRead;
    ASSERT_TRUE(xFolder.Read("earlier.png", xRead));
    EXPECT_EQ(xRead, xEarlier) << "the earlier file is as it was";
    std::vector<std::string> asExpected = {"earlier.png", "folder", "pipe"};
    if (bNode)
        asExpected.insert(asExpected.begin() + 2, "full");
    EXPECT_EQ(Names(xFolder), asExpected) << "no file of the writing is left";
}
