// Files the user names for the program's outputs: written whole or not at
// all, and never removed when they are not the program's (a device, a pipe,
// a link); the start-up check that says so before the run; and the one
// write-all loop and maker of temporary files the console layers share.
#include "console/os/Console_OS_HostFile.h"

#include "console/ax/Console_AX.h"
#include "console/gx/Console_GX_ProgramCache.h"
#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace OS = Console::OS;

namespace
{
std::vector<std::string> Names(const std::string& sFolder)
{
    std::vector<std::string> asNames;
    for (const auto& xEntry : std::filesystem::directory_iterator(sFolder))
        asNames.push_back(xEntry.path().filename().string());
    std::sort(asNames.begin(), asNames.end());
    return asNames;
}
std::vector<std::string> Names(const ScratchFolder& xFolder) { return Names(xFolder.Path()); }

bool Write(const std::string& sPath, const std::vector<uint8_t>& x, std::string& rsProblem)
{
    return OS::WriteNamedFile(sPath, x.data(), x.size(), rsProblem);
}

bool ReadFile(const std::string& sPath, std::vector<uint8_t>& rx)
{
    std::error_code xError;
    const auto uSize = std::filesystem::file_size(sPath, xError);
    FILE* p = xError ? nullptr : std::fopen(sPath.c_str(), "rb");
    if (p == nullptr)
        return false;
    rx.resize(uSize);
    const bool bRead = std::fread(rx.data(), 1, rx.size(), p) == rx.size();
    std::fclose(p);
    return bRead;
}

// The users the tests give files to, and become, when run as root.
constexpr uid_t OTHER_USER = 65533;
constexpr uid_t TEST_USER = 65534;

// Runs fnBody in a child process as TEST_USER; what it returns (a list of
// what went wrong, empty when nothing did), or why it could not run.
std::string AsTestUser(const std::function<std::string()>& fnBody)
{
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
        return "no pipe";
    const pid_t iChild = fork();
    if (iChild == 0)
    {
        close(aiPipe[0]);
        std::string s;
        if (setgroups(0, nullptr) != 0 || setresgid(TEST_USER, TEST_USER, TEST_USER) != 0 ||
            setresuid(TEST_USER, TEST_USER, TEST_USER) != 0)
            s = "cannot become another user";
        else
            s = fnBody();
        OS::WriteAll(aiPipe[1], s.data(), s.size());
        _exit(0);
    }
    close(aiPipe[1]);
    std::string s;
    char ac[512];
    for (ssize_t n; (n = read(aiPipe[0], ac, sizeof(ac))) > 0;)
        s.append(ac, std::size_t(n));
    close(aiPipe[0]);
    int iStatus = 0;
    waitpid(iChild, &iStatus, 0);
    if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        s += "the child did not end well";
    return s;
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
// plain file cut off by a file size limit is left as it was. The start-up
// check refuses what the writer would, in the same words; only a device's
// room and a pipe's reader are found when the picture is written.
TEST(NamedFile, AFailedWriteSaysWhyAndRemovesNothingItDidNotMakeAndTheCheckSaysSoFirst)
{
    ScratchFolder xFolder;
    const std::vector<uint8_t> xBytes = ScratchPattern(70000, 6);
    ASSERT_EQ(mkfifo(xFolder.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(xFolder.File("folder").c_str(), 0700), 0);
    ASSERT_TRUE(ScratchSocket(xFolder.File("socket")));
    ASSERT_EQ(symlink("nothing", xFolder.File("dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", xFolder.File("loop").c_str()), 0);
    // The full device's numbers, in a folder of the test's own (only root
    // may make a device node; /dev/full stands for it otherwise).
    const bool bNode = mknod(xFolder.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const struct
    {
        std::string sPath;
        mode_t uType;
        const char* pszProblem;
        bool bCheckRefuses;
    } axCases[] = {
        {"/dev/full", S_IFCHR, "No space left on device", false},
        {xFolder.File("full"), S_IFCHR, "No space left on device", false},
        {xFolder.File("pipe"), S_IFIFO, "it is a pipe that nothing reads", false},
        {xFolder.File("folder"), S_IFDIR, "it is a folder, not a file", true},
        {xFolder.File("socket"), S_IFSOCK, "it is a socket, not a file", true},
        {xFolder.File("dangling"), S_IFLNK, "it is a symbolic link to nothing", true},
        {xFolder.File("loop"), S_IFLNK, "its path loops through symbolic links", true},
        {xFolder.File("none/x.png"), 0, "No such file or directory", true},
    };
    for (const auto& c : axCases)
    {
        if (c.sPath == xFolder.File("full") && !bNode)
            continue;
        SCOPED_TRACE(c.sPath);
        EXPECT_EQ(OS::NamedFileProblem(c.sPath), c.bCheckRefuses ? c.pszProblem : "");
        std::string sProblem;
        EXPECT_FALSE(Write(c.sPath, xBytes, sProblem));
        EXPECT_EQ(sProblem, c.pszProblem);
        struct stat xInfo;
        if (c.uType == 0)
            continue;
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
    std::vector<std::string> asExpected = {"dangling", "earlier.png", "folder", "loop", "pipe", "socket"};
    if (bNode)
        asExpected.insert(asExpected.begin() + 3, "full");
    EXPECT_EQ(Names(xFolder), asExpected) << "no file of the writing is left";
    if (!bNode)
        DOSK_SKIP_OR_FAIL("a device node cannot be made here (it needs root): its row was not run");
}

// A name as long as the folder allows is written: the temporary file made
// beside it takes a shorter name. The check and the writer agree on a name
// one longer.
TEST(NamedFile, ANameAsLongAsTheFolderAllowsIsWritten)
{
    ScratchFolder xFolder;
    const std::vector<uint8_t> xBytes = ScratchPattern(5000, 8);
    for (const std::size_t uLength : {243u, 250u, 255u})
    {
        SCOPED_TRACE(uLength);
        const std::string sPath = xFolder.File(std::string(uLength - 4, 'n') + ".png");
        EXPECT_EQ(OS::NamedFileProblem(sPath), "");
        std::string sProblem;
        ASSERT_TRUE(Write(sPath, xBytes, sProblem)) << sProblem;
        ASSERT_TRUE(Write(sPath, xBytes, sProblem)) << "over the earlier one: " << sProblem;
        std::vector<uint8_t> xRead;
        ASSERT_TRUE(ReadFile(sPath, xRead));
        EXPECT_EQ(xRead, xBytes);
        EXPECT_EQ(Names(xFolder).size(), 1u) << "no file of the writing is left";
        std::filesystem::remove(sPath);
    }
    const std::string sTooLong = xFolder.File(std::string(252, 'n') + ".png");
    EXPECT_EQ(OS::NamedFileProblem(sTooLong), "File name too long");
    std::string sProblem;
    EXPECT_FALSE(Write(sTooLong, xBytes, sProblem));
    EXPECT_EQ(sProblem, "File name too long");
}

// A pipe that a reader holds passes the check, which does not open it (the
// reader would take the close for the end), and the reader gets the whole
// picture.
TEST(NamedFile, APipeWithAReaderGetsThePicture)
{
    ScratchFolder xFolder;
    const std::string sPipe = xFolder.File("pipe");
    ASSERT_EQ(mkfifo(sPipe.c_str(), 0600), 0);
    const std::vector<uint8_t> xBytes = ScratchPattern(200000, 9);
    std::future<std::vector<uint8_t>> xRead = std::async(std::launch::async, [&] {
        std::vector<uint8_t> x;
        const int iFile = open(sPipe.c_str(), O_RDONLY);
        uint8_t ac[4096];
        for (ssize_t n; iFile >= 0 && (n = read(iFile, ac, sizeof(ac))) > 0;)
            x.insert(x.end(), ac, ac + n);
        if (iFile >= 0)
            close(iFile);
        return x;
    });
    // The reader is there once its open waits for a writer.
    std::string sProblem = "not tried";
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sProblem == "it is a pipe that nothing reads" || sProblem == "not tried")
    {
        EXPECT_EQ(OS::NamedFileProblem(sPipe), "");
        if (Write(sPipe, xBytes, sProblem) || std::chrono::steady_clock::now() > xEnd)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sProblem, "");
    if (xRead.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        // A reader still waiting is let go, to fail rather than hang.
        const int iWriter = open(sPipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (iWriter >= 0)
            close(iWriter);
    }
    EXPECT_EQ(xRead.get(), xBytes);
}

// A plain file that may be written but not replaced (another user's in a
// folder open to all with the sticky bit; one in a folder that takes no new
// file) is written in place, whole, and the check lets it through; one that
// may not be written either is refused by both. A write in place that would
// not fit (a file size limit) leaves the earlier file as it was. Run as
// another user than the files' owner: root's child takes another identity.
TEST(NamedFile, AFileThatMayBeWrittenButNotReplacedIsWrittenInPlaceOrNotAtAll)
{
    if (geteuid() != 0)
        DOSK_SKIP_OR_FAIL("another user's file can be made only by root");
    ScratchFolder xFolder;
    ASSERT_EQ(chmod(xFolder.Path().c_str(), 0755), 0);
    const std::string sSticky = xFolder.File("sticky"), sClosed = xFolder.File("closed");
    ASSERT_EQ(mkdir(sSticky.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sSticky.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(sClosed.c_str(), 0755), 0);
    const std::vector<uint8_t> xEarlier = ScratchPattern(25, 10), xBytes = ScratchPattern(9000, 11);
    const struct
    {
        std::string sPath;
        mode_t uMode;
        rlim_t uLimit;
        const char* pszProblem;
    } axCases[] = {
        {sSticky + "/open.png", 0666, RLIM_INFINITY, ""},
        {sSticky + "/kept.png", 0644, RLIM_INFINITY, "Permission denied"},
        {sClosed + "/open.png", 0666, RLIM_INFINITY, ""},
        {sClosed + "/limited.png", 0666, 4096, "File too large"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.sPath);
        {
            FILE* p = std::fopen(c.sPath.c_str(), "wb");
            ASSERT_NE(p, nullptr);
            std::fwrite(xEarlier.data(), 1, xEarlier.size(), p);
            std::fclose(p);
        }
        ASSERT_EQ(chown(c.sPath.c_str(), OTHER_USER, OTHER_USER), 0);
        ASSERT_EQ(chmod(c.sPath.c_str(), c.uMode), 0);
        const bool bLimited = c.uLimit != RLIM_INFINITY;
        EXPECT_EQ(AsTestUser([&] {
                      std::string sWrong;
                      const std::string sCheck = OS::NamedFileProblem(c.sPath);
                      if (sCheck != (bLimited ? "" : c.pszProblem))
                          sWrong += "the check says '" + sCheck + "'; ";
                      std::signal(SIGXFSZ, SIG_IGN);
                      const rlimit xLimit{c.uLimit, c.uLimit};
                      setrlimit(RLIMIT_FSIZE, &xLimit);
                      std::string sProblem;
                      if (Write(c.sPath, xBytes, sProblem) != (*c.pszProblem == '\0') || sProblem != c.pszProblem)
                          sWrong += "the writer says '" + sProblem + "'";
                      return sWrong;
                  }),
                  "");
        std::vector<uint8_t> xRead;
        ASSERT_TRUE(ReadFile(c.sPath, xRead));
        EXPECT_EQ(xRead, *c.pszProblem == '\0' ? xBytes : xEarlier);
        struct stat xInfo;
        ASSERT_EQ(stat(c.sPath.c_str(), &xInfo), 0);
        EXPECT_EQ(xInfo.st_uid, OTHER_USER) << "written in place, never replaced";
    }
    EXPECT_EQ(Names(sSticky).size(), 2u) << "no file of the writing is left";
    EXPECT_EQ(Names(sClosed).size(), 2u) << "no file of the writing is left";
}

namespace
{
// A write that takes nothing, for every descriptor but the standard streams.
ssize_t TakesNothing(int iFile, const void* p, std::size_t n, off_t iAt)
{
    if (iFile > 2)
        return 0;
    return iAt < 0 ? write(iFile, p, n) : pwrite(iFile, p, n, iAt);
}

std::string g_sReported;
void Reported(const char* sz) { g_sReported += sz; }
} // namespace

// A write that takes no byte means one thing to every writer: the device
// takes no more. The picture, the program cache, the save folder and the
// sound all fail on it, saying so, and none waits on it.
TEST(WriteAll, AWriteThatTakesNothingIsAFullDeviceToEveryWriter)
{
    ScratchFolder xFolder;
    const std::vector<uint8_t> xBytes = ScratchPattern(3000, 12);
    alignas(32) static uint8_t s_aucSave[64];
    ASSERT_TRUE(Console::NAND::SetHostDirectory(xFolder.File("saves").c_str(), true));
    ASSERT_EQ(Console::NAND::Create("save.0", Console::NAND::kPermOwnerRead | Console::NAND::kPermOwnerWrite, 0),
              Console::NAND::Result_Ok);
    const struct
    {
        const char* szWriter;
        std::function<bool()> fnFailsSaying; // true when the writer failed, saying why
    } axCases[] = {
        {"a picture",
         [&] {
             xFolder.Write("earlier.png", {1, 2, 3});
             std::string sProblem;
             std::vector<uint8_t> xRead;
             return !Write(xFolder.File("earlier.png"), xBytes, sProblem) && sProblem == "No space left on device" &&
                    xFolder.Read("earlier.png", xRead) && xRead == std::vector<uint8_t>{1, 2, 3};
         }},
        {"the program cache",
         [&] {
             Console::GX::ProgramCache::Entry xEntry;
             xEntry.sDriver = "driver";
             xEntry.sVertex = "vertex";
             xEntry.sFragment = "fragment";
             return !Console::GX::ProgramCache::Write(
                        Console::GX::ProgramCache::FileFor(xFolder.File("cache"), xEntry.sVertex, xEntry.sFragment),
                        xEntry, xBytes) &&
                    g_sReported.find("No space left on device") != std::string::npos;
         }},
        {"the save folder",
         [&] {
             Console::NAND::FileInfo xInfo;
             if (Console::NAND::Open("save.0", &xInfo, Console::NAND::kAccessWrite) != Console::NAND::Result_Ok)
                 return false;
             const int32_t iWritten = Console::NAND::Write(&xInfo, s_aucSave, sizeof(s_aucSave));
             Console::NAND::Close(&xInfo);
             return iWritten == Console::NAND::Result_MaxBlocks;
         }},
        {"the sound",
         [&] {
             Console::OS::SetManualTime(true);
             Console::AX::SetOutput(Console::AX::OUTPUT_WAV, xFolder.File("sound.wav").c_str());
             Console::AX::Init();
             Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK);
             Console::AX::Pump();
             const bool bFailed = Console::AX::WavWriteFailed();
             Console::AX::Quit();
             Console::AX::SetOutput(Console::AX::OUTPUT_AUTO);
             Console::OS::SetManualTime(false);
             return bFailed && g_sReported.find("No space left on device") != std::string::npos;
         }},
    };
    OS::SetReportHook(Reported);
    OS::SetWriteFunction(TakesNothing);
    for (const auto& c : axCases)
    {
        g_sReported.clear();
        std::future<bool> xFailed = std::async(std::launch::async, c.fnFailsSaying);
        const bool bInTime = xFailed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(bInTime) << c.szWriter << " waits on a write that takes nothing";
        if (!bInTime)
            continue; // it never returns: what it holds is left to the process's end
        EXPECT_TRUE(xFailed.get()) << c.szWriter << "\n" << g_sReported;
    }
    OS::SetWriteFunction(nullptr);
    OS::SetReportHook(nullptr);
    Console::NAND::WaitIdle();
    // The file the failed write was closed on, as written: nothing.
    EXPECT_EQ(Names(xFolder.File("saves")), std::vector<std::string>{"save.0"}) << "no temporary file is left";
}

// A forced stop that comes while a picture is put in place removes its
// temporary file, and the picture is never put in place after it: the
// earlier file stays as it was, and nothing of the writing is left. (Death
// tests run in a fresh copy of the program: the child checks its own
// folder.)
TEST(TemporaryFiles, AForcedStopRemovesThoseNotYetPutInPlace)
{
    EXPECT_EXIT(
        {
            static ScratchFolder* s_pxFolder = new ScratchFolder;
            const std::vector<uint8_t> xEarlier = ScratchPattern(25, 13);
            s_pxFolder->Write("s.png", xEarlier);
            static std::atomic<bool> s_bHeld{false};
            OS::SetTemporaryFileHook([](OS::TemporaryStep eStep, const char*) {
                if (eStep != OS::TemporaryStep::PUT_IN_PLACE)
                    return;
                s_bHeld.store(true);
                std::this_thread::sleep_for(std::chrono::seconds(2));
            });
            std::thread([] {
                std::string sProblem;
                Write(s_pxFolder->File("s.png"), ScratchPattern(9000, 14), sProblem);
                std::fputs("written after the stop\n", stderr);
            }).detach();
            while (!s_bHeld.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            OS::AbandonTemporaryFiles();
            // Long past the hold: the writer never goes on.
            std::this_thread::sleep_for(std::chrono::seconds(4));
            std::vector<uint8_t> xRead;
            if (!s_pxFolder->Read("s.png", xRead) || xRead != xEarlier)
                std::fputs("the earlier file changed\n", stderr);
            if (Names(*s_pxFolder) != std::vector<std::string>{"s.png"})
                std::fputs("a file of the writing is left\n", stderr);
            delete s_pxFolder;
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(4), "^$");
}

// A forced stop that comes while the temporary name the writer tries is
// someone else's file leaves that file alone: only what the program made is
// removed.
TEST(TemporaryFiles, AForcedStopNeverRemovesAFileAtTheNameTried)
{
    EXPECT_EXIT(
        {
            static ScratchFolder* s_pxFolder = new ScratchFolder;
            static std::string* s_psPlanted = new std::string;
            static std::atomic<bool> s_bHeld{false};
            s_pxFolder->Write("s.png", ScratchPattern(25, 13));
            OS::SetTemporaryFileHook([](OS::TemporaryStep eStep, const char* szPath) {
                if (eStep != OS::TemporaryStep::MAKE || s_bHeld.load())
                    return;
                *s_psPlanted = szPath;
                std::FILE* p = std::fopen(szPath, "wx");
                if (p)
                    std::fclose(p);
                s_bHeld.store(true);
                std::this_thread::sleep_for(std::chrono::seconds(2));
            });
            std::thread([] {
                std::string sProblem;
                Write(s_pxFolder->File("s.png"), ScratchPattern(9000, 14), sProblem);
            }).detach();
            while (!s_bHeld.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            OS::AbandonTemporaryFiles();
            std::this_thread::sleep_for(std::chrono::seconds(4));
            struct stat xInfo;
            if (::lstat(s_psPlanted->c_str(), &xInfo) != 0)
                std::fputs("the file at the name tried was removed\n", stderr);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(4), "^$");
}
