// The program cache between runs: files used only whole, by the driver and
// for the sources they were written for, and a damaged file never reaches
// the driver.
#include "console/gx/Console_GX_ProgramCache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS_HostFile.h"
#include "tests/console/gx/GXTestScene.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/SmallFileSystem.h"

namespace PC = Console::GX::ProgramCache;

namespace
{
PC::Entry SomeEntry()
{
    PC::Entry x;
    x.sDriver = "Mesa\nllvmpipe (LLVM 15.0.6, 256 bits)\n4.5 (Core Profile) Mesa 22.3.6\n4.50\n";
    x.sVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    x.sFragment = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    x.uFormat = 0x8741;
    return x;
}

// The files of a folder, by full path.
std::vector<std::string> FilesIn(const std::string& sFolder)
{
    std::vector<std::string> as;
    if (DIR* p = opendir(sFolder.c_str()))
    {
        while (dirent* e = readdir(p))
        {
            if (e->d_name[0] != '.')
                as.push_back(sFolder + "/" + e->d_name);
        }
        closedir(p);
    }
    return as;
}

bool ReadFile(const std::string& sPath, std::vector<uint8_t>& rx)
{
    FILE* p = std::fopen(sPath.c_str(), "rb");
    if (p == nullptr)
        return false;
    rx.clear();
    uint8_t ac[4096];
    size_t n;
    while ((n = std::fread(ac, 1, sizeof(ac), p)) > 0)
        rx.insert(rx.end(), ac, ac + n);
    std::fclose(p);
    return true;
}

// XDG_CACHE_HOME pointed elsewhere while this lives.
class CacheHome
{
public:
    explicit CacheHome(const std::string& sPath)
    {
        const char* sz = std::getenv("XDG_CACHE_HOME");
        m_bHad = sz != nullptr;
        m_sOld = sz ? sz : "";
        setenv("XDG_CACHE_HOME", sPath.c_str(), 1);
    }
    ~CacheHome()
    {
        if (m_bHad)
            setenv("XDG_CACHE_HOME", m_sOld.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

private:
    bool m_bHad = false;
    std::string m_sOld;
};

void WriteFile(const std::string& sPath, const std::vector<uint8_t>& x)
{
    FILE* p = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(std::fwrite(x.data(), 1, x.size(), p), x.size());
    std::fclose(p);
}
} // namespace

TEST(GXProgramCache, AFileIsUsedOnlyByItsDriverForItsSources)
{
    ScratchFolder xScratch;
    const PC::Entry xEntry = SomeEntry();
    // The folder is made when missing.
    const std::string sPath = PC::FileFor(xScratch.File("a/b"), xEntry.sVertex, xEntry.sFragment);
    EXPECT_NE(sPath, PC::FileFor(xScratch.File("a/b"), xEntry.sVertex, xEntry.sFragment + " "));
    const std::vector<uint8_t> xBinary = ScratchPattern(3000, 7);
    ASSERT_TRUE(PC::Write(sPath, xEntry, xBinary));

    PC::Entry xWanted = SomeEntry();
    xWanted.uFormat = 0;
    std::vector<uint8_t> xRead;
    ASSERT_TRUE(PC::Read(sPath, xWanted, xRead));
    EXPECT_EQ(xRead, xBinary);
    EXPECT_EQ(xWanted.uFormat, xEntry.uFormat);

    // Another driver, or other sources at the same file, find nothing and
    // say nothing: the file is simply replaced.
    GXTest::Reports xReports;
    const struct
    {
        const char* szName;
        void (*pfnChange)(PC::Entry&);
    } cases[] = {
        {"another driver version", [](PC::Entry& x) { x.sDriver.replace(x.sDriver.find("22.3.6"), 6, "23.0.1"); }},
        {"another renderer", [](PC::Entry& x) { x.sDriver.replace(x.sDriver.find("LLVM 15"), 7, "LLVM 16"); }},
        {"other vertex code", [](PC::Entry& x) { x.sVertex += "\n"; }},
        {"other fragment code", [](PC::Entry& x) { x.sFragment[x.sFragment.size() - 5] = '0'; }},
    };
    for (const auto& c : cases)
    {
        PC::Entry xOther = SomeEntry();
        c.pfnChange(xOther);
        std::vector<uint8_t> x;
        EXPECT_FALSE(PC::Read(sPath, xOther, x)) << c.szName;
        EXPECT_TRUE(x.empty()) << c.szName;
    }
    EXPECT_TRUE(GXTest::Reports::Lines().empty());
    PC::Entry xAbsent = SomeEntry();
    EXPECT_FALSE(PC::Read(xScratch.File("none.bin"), xAbsent, xRead));
}

TEST(GXProgramCache, ADamagedFileIsRefusedWithADiagnostic)
{
    ScratchFolder xScratch;
    const PC::Entry xEntry = SomeEntry();
    const std::string sPath = xScratch.File("program.bin");
    ASSERT_TRUE(PC::Write(sPath, xEntry, ScratchPattern(5000, 3)));
    std::vector<uint8_t> xGood;
    ASSERT_TRUE(ReadFile(sPath, xGood));
    const size_t uHeader = 40;
    auto put64 = [](std::vector<uint8_t>& x, size_t uAt, uint64_t u) { std::memcpy(&x[uAt], &u, 8); };
    auto put32 = [](std::vector<uint8_t>& x, size_t uAt, uint32_t u) { std::memcpy(&x[uAt], &u, 4); };
    const struct
    {
        const char* szName;
        std::function<void(std::vector<uint8_t>&)> pfnDamage;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& x) { x.clear(); }},
        {"inside the header", [](std::vector<uint8_t>& x) { x.resize(17); }},
        {"header alone", [&](std::vector<uint8_t>& x) { x.resize(uHeader); }},
        {"binary cut short", [](std::vector<uint8_t>& x) { x.pop_back(); }},
        {"a byte too many", [](std::vector<uint8_t>& x) { x.push_back(0); }},
        {"not ours", [](std::vector<uint8_t>& x) { x[0] = 'X'; }},
        {"binary of a terabyte", [&](std::vector<uint8_t>& x) { put64(x, 24, uint64_t(1) << 40); }},
        {"binary of no bytes", [&](std::vector<uint8_t>& x) { put64(x, 24, 0); }},
        {"driver name of 4 GB", [&](std::vector<uint8_t>& x) { put32(x, 8, 0xFFFFFFFFu); }},
        {"sizes that wrap", [&](std::vector<uint8_t>& x) { put32(x, 12, 0x80000000u); put32(x, 16, 0x80000000u); }},
        {"a bit of the binary flipped", [](std::vector<uint8_t>& x) { x[x.size() - 100] ^= 0x10; }},
        {"a bit of the driver's name flipped", [&](std::vector<uint8_t>& x) { x[uHeader + 2] ^= 0x01; }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> xBad = xGood;
        c.pfnDamage(xBad);
        WriteFile(sPath, xBad);
        GXTest::Reports xReports;
        PC::Entry xWanted = SomeEntry();
        std::vector<uint8_t> xRead(1, 0);
        EXPECT_FALSE(PC::Read(sPath, xWanted, xRead)) << c.szName;
        EXPECT_TRUE(xRead.empty()) << c.szName;
        EXPECT_TRUE(xReports.Saw("program cache file")) << c.szName;
    }
    // Written whole again, it reads.
    WriteFile(sPath, xGood);
    PC::Entry xWanted = SomeEntry();
    std::vector<uint8_t> xRead;
    EXPECT_TRUE(PC::Read(sPath, xWanted, xRead));
}

// Something else in a program's place (a pipe, a folder, a link) is
// refused at once with a diagnostic, never waited on nor followed; writing
// the program puts a file in the place of a pipe or link.
TEST(GXProgramCache, APipeFolderOrLinkInAFilesPlaceIsRefusedAtOnce)
{
    ScratchFolder xScratch;
    const PC::Entry xEntry = SomeEntry();
    const std::vector<uint8_t> xBinary = ScratchPattern(2000, 5);
    const std::string sGood = xScratch.File("good.bin");
    ASSERT_TRUE(PC::Write(sGood, xEntry, xBinary));
    std::vector<uint8_t> xGoodBytes;
    ASSERT_TRUE(ReadFile(sGood, xGoodBytes));
    const struct
    {
        const char* szName;
        std::function<bool(const std::string&)> pfnMake;
        bool bReplaced;
    } cases[] = {
        {"a pipe", [](const std::string& s) { return mkfifo(s.c_str(), 0600) == 0; }, true},
        {"a folder", [](const std::string& s) { return mkdir(s.c_str(), 0700) == 0; }, false},
        {"a link to a device", [](const std::string& s) { return symlink("/dev/zero", s.c_str()) == 0; }, true},
        {"a link to a good file", [&](const std::string& s) { return symlink(sGood.c_str(), s.c_str()) == 0; }, true},
    };
    int iCase = 0;
    for (const auto& c : cases)
    {
        const std::string sPath = xScratch.File("program-" + std::to_string(++iCase) + ".bin");
        ASSERT_TRUE(c.pfnMake(sPath)) << c.szName;
        GXTest::Reports xReports;
        auto xRead = std::async(std::launch::async, [&] {
            PC::Entry xWanted = SomeEntry();
            std::vector<uint8_t> x;
            return PC::Read(sPath, xWanted, x);
        });
        if (xRead.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        {
            // A reader waiting on the pipe is let go, to fail rather than hang.
            const int iWriter = open(sPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (iWriter >= 0)
                close(iWriter);
            ADD_FAILURE() << c.szName << ": the read waited";
        }
        EXPECT_FALSE(xRead.get()) << c.szName;
        EXPECT_TRUE(xReports.Saw("program cache file " + sPath)) << c.szName;

        EXPECT_EQ(PC::Write(sPath, xEntry, xBinary), c.bReplaced) << c.szName;
        PC::Entry xWanted = SomeEntry();
        std::vector<uint8_t> x;
        EXPECT_EQ(PC::Read(sPath, xWanted, x), c.bReplaced) << c.szName;
    }
    std::vector<uint8_t> xAfter;
    ASSERT_TRUE(ReadFile(sGood, xAfter));
    EXPECT_EQ(xAfter, xGoodBytes) << "a link's target is never written";
}

// A link planted at the name the writer makes for its temporary file, just
// before it makes it, is never followed, whatever the name: what it points
// at stays as it was, the link stays, and the program is written beside it.
TEST(GXProgramCache, ALinkPlantedAtATemporaryNameIsNeverFollowed)
{
    ScratchFolder xScratch;
    static std::string s_sVictim;
    static std::vector<std::string> s_asPlanted;
    s_sVictim = xScratch.File("victim");
    s_asPlanted.clear();
    const std::vector<uint8_t> xPrecious = ScratchPattern(100, 9);
    WriteFile(s_sVictim, xPrecious);
    const PC::Entry xEntry = SomeEntry();
    const std::string sPath = PC::FileFor(xScratch.File("dosk"), xEntry.sVertex, xEntry.sFragment);
    Console::OS::SetTemporaryFileHook([](Console::OS::TemporaryStep eStep, const char* szPath) {
        if (eStep == Console::OS::TemporaryStep::MAKE && s_asPlanted.empty() &&
            symlink(s_sVictim.c_str(), szPath) == 0)
            s_asPlanted.push_back(szPath);
    });
    const bool bWritten = PC::Write(sPath, xEntry, ScratchPattern(3000, 1));
    Console::OS::SetTemporaryFileHook(nullptr);
    ASSERT_TRUE(bWritten);
    ASSERT_EQ(s_asPlanted.size(), 1u) << "the writer made no temporary file";
    std::vector<uint8_t> x;
    ASSERT_TRUE(ReadFile(s_sVictim, x));
    EXPECT_EQ(x, xPrecious);
    struct stat xStat;
    EXPECT_TRUE(lstat(s_asPlanted[0].c_str(), &xStat) == 0 && S_ISLNK(xStat.st_mode)) << s_asPlanted[0];
    PC::Entry xWanted = SomeEntry();
    EXPECT_TRUE(PC::Read(sPath, xWanted, x));
    // Only the program and the link: no temporary file is left.
    DIR* p = opendir(xScratch.File("dosk").c_str());
    ASSERT_NE(p, nullptr);
    std::size_t uEntries = 0;
    while (dirent* e = readdir(p))
        uEntries += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 ? 1 : 0;
    closedir(p);
    EXPECT_EQ(uEntries, 2u);
}

// The cache lives only in a folder of this user's that nobody else may
// write to; it is made for this user alone. Elsewhere it is off, in one line.
TEST(GXProgramCache, TheCacheLivesOnlyInAFolderOfThisUsersThatNobodyElseMayWrite)
{
    ScratchFolder xScratch;
    struct stat xStat;
    {
        GXTest::Reports xReports;
        const std::string sMade = xScratch.File("made/dosk");
        EXPECT_TRUE(PC::UseFolder(sMade));
        ASSERT_EQ(stat(sMade.c_str(), &xStat), 0);
        EXPECT_EQ(xStat.st_mode & 07777, 0700u);
        EXPECT_TRUE(GXTest::Reports::Lines().empty());
    }
    // Another user's folder: as root, one given away; else the system's own.
    std::string sOthers = "/usr";
    if (geteuid() == 0)
    {
        sOthers = xScratch.File("others");
        ASSERT_EQ(mkdir(sOthers.c_str(), 0755), 0);
        ASSERT_EQ(chown(sOthers.c_str(), 65534, 65534), 0);
    }
    const struct
    {
        const char* szName;
        mode_t uMode;
        const char* szWhy;
    } cases[] = {
        {"open to all", 0777, "may be written by others"},
        {"open to its group", 0770, "may be written by others"},
        {"open to all, sticky", 01777, "may be written by others"},
        {"another user's", 0, "belongs to another user"},
    };
    for (const auto& c : cases)
    {
        std::string sFolder = sOthers;
        if (c.uMode != 0)
        {
            sFolder = xScratch.File(std::to_string(c.uMode));
            ASSERT_EQ(mkdir(sFolder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(sFolder.c_str(), c.uMode), 0);
        }
        GXTest::Reports xReports;
        EXPECT_FALSE(PC::UseFolder(sFolder)) << c.szName;
        EXPECT_EQ(GXTest::Reports::Lines().size(), 1u) << c.szName;
        EXPECT_TRUE(xReports.Saw(c.szWhy)) << c.szName;
        const PC::Entry xEntry = SomeEntry();
        EXPECT_FALSE(PC::Write(PC::FileFor(sFolder, xEntry.sVertex, xEntry.sFragment), xEntry, ScratchPattern(10, 2)))
            << c.szName;
        if (c.uMode != 0)
        {
            EXPECT_TRUE(FilesIn(sFolder).empty()) << c.szName;
            ASSERT_EQ(stat(sFolder.c_str(), &xStat), 0);
            EXPECT_EQ(xStat.st_mode & 07777, c.uMode) << c.szName << ": left as it was";
        }
    }
}

// The GL driver maps its cache's index file whole and writes into its pages
// as programs are compiled: a page the file system must find room for then,
// and has none, kills the run, whenever the disc filled. Its cache goes into
// the program cache's folder, as the kind that makes no folder as it goes,
// whatever kind was asked for; the index's room is set aside before the
// driver loads (holes the driver left in it too); where that cannot be (no
// room for the index and a few programs, a read-only file system, something
// else in the index's place) the cache is off, why kept for the one line.
// Where it is kept its files are held to half of what was free (a smaller
// limit of the user's stays). Each case in a child with a file system of its
// own of that size.
TEST(GXProgramCache, TheDriversCacheIsKeptOnlyWithItsIndexsRoomSetAsideAndHeldToHalfOfWhatIsFree)
{
    ScratchFolder xScratch;
    const std::string sSmall = xScratch.File("small");
    ASSERT_EQ(mkdir(sSmall.c_str(), 0700), 0);
    const std::string sFolder = sSmall + "/dosk/mesa_shader_cache_db";
    constexpr off_t INDEX_BYTES = 8 + 65536 * 20;
    const struct
    {
        const char* szName;
        const char* szSize;
        const char* szLimitBefore; // the user's MESA_SHADER_CACHE_MAX_SIZE
        std::function<bool()> fnBefore;
        const char* szLimit; // MESA_SHADER_CACHE_MAX_SIZE after
        const char* szOff;   // why the cache is off; null when kept
    } cases[] = {
        {"64 KiB", "64k", nullptr, nullptr, nullptr, "has 64 KiB free, under the 4.0 MiB the shader caches need"},
        {"64 KiB, a limit of the user's", "64k", "1M", nullptr, "1M", "has 64 KiB free, under the 4.0 MiB"},
        // Said under what is needed, never as the same figure.
        {"just under 4 MiB", "4092k", nullptr, nullptr, nullptr, "has 3.9 MiB free, under the 4.0 MiB"},
        {"16 MiB", "16m", nullptr, nullptr, "8192K", nullptr},
        {"16 MiB, a smaller limit of the user's", "16m", "1M", nullptr, "1M", nullptr},
        {"16 MiB, a larger limit of the user's", "16m", "2G", nullptr, "8192K", nullptr},
        {"16 MiB, a limit of no number", "16m", "lots", nullptr, "8192K", nullptr},
        {"16 MiB, read-only",
         "16m",
         nullptr,
         [&] { return mount(nullptr, sSmall.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; },
         nullptr,
         "is on a read-only file system"},
        {"16 MiB, a folder in the index's place",
         "16m",
         nullptr,
         [&] { return system(("mkdir -p '" + sFolder + "/index'").c_str()) == 0; },
         nullptr,
         "holds index, which is a folder"},
        // A driver that keeps its database in part folders.
        {"16 MiB, the database in parts",
         "16m",
         nullptr,
         [&] {
             return system(("mkdir -p '" + sFolder + "/part0' && : > '" + sFolder + "/part0/mesa_cache.db'").c_str()) ==
                    0;
         },
         "8192K",
         nullptr},
        {"16 MiB, a pipe in a part",
         "16m",
         nullptr,
         [&] {
             return system(("mkdir -p '" + sFolder + "/part3' && mkfifo '" + sFolder + "/part3/mesa_cache.idx'")
                               .c_str()) == 0;
         },
         nullptr,
         "holds part3/mesa_cache.idx, which is a pipe"},
        {"16 MiB, a folder not of the parts' names",
         "16m",
         nullptr,
         [&] { return system(("mkdir -p '" + sFolder + "/part3x'").c_str()) == 0; },
         nullptr,
         "holds part3x, which is a folder"},
        {"16 MiB, an index the driver left with holes",
         "16m",
         nullptr,
         [&] {
             if (system(("mkdir -p '" + sFolder + "'").c_str()) != 0)
                 return false;
             const int iFile = open((sFolder + "/index").c_str(), O_RDWR | O_CREAT, 0644);
             const bool bMade = iFile >= 0 && ftruncate(iFile, INDEX_BYTES) == 0;
             close(iFile);
             return bMade;
         },
         "8192K",
         nullptr},
    };
    for (const auto& c : cases)
    {
        std::string sOutput;
        const int iStatus = RunInChild(
            [&] {
                std::string sWhy;
                if (!MountSmallFileSystem(sSmall, c.szSize, sWhy))
                {
                    std::printf("%s\n", sWhy.c_str());
                    return SMALL_FILE_SYSTEM_REFUSED;
                }
                if (c.fnBefore && !c.fnBefore())
                {
                    std::printf("the case cannot be set up: %s\n", std::strerror(errno));
                    return 1;
                }
                setenv("XDG_CACHE_HOME", sSmall.c_str(), 1);
                for (const char* sz : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                                       "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_MAX_SIZE"})
                    unsetenv(sz);
                // The user asks for another kind.
                setenv("MESA_DISK_CACHE_SINGLE_FILE", "1", 1);
                if (c.szLimitBefore != nullptr)
                    setenv("MESA_SHADER_CACHE_MAX_SIZE", c.szLimitBefore, 1);
                PC::SteerDriverCache();
                for (const char* sz : {"MESA_SHADER_CACHE_DISABLE", "MESA_SHADER_CACHE_MAX_SIZE", "MESA_SHADER_CACHE_DIR",
                                       "MESA_DISK_CACHE_DATABASE", "MESA_DISK_CACHE_SINGLE_FILE"})
                    std::printf("%s=%s\n", sz, std::getenv(sz) ? std::getenv(sz) : "(unset)");
                std::printf("off: %s\n", PC::DriverCacheOff().c_str());
                struct stat xIndex = {};
                const bool bIndex = stat((sFolder + "/index").c_str(), &xIndex) == 0 && S_ISREG(xIndex.st_mode);
                std::printf("index: %s\n", !bIndex                                           ? "none"
                                            : xIndex.st_size == INDEX_BYTES &&
                                                      off_t(xIndex.st_blocks) * 512 >= INDEX_BYTES ? "set aside"
                                                                                                   : "with holes");
                return 0;
            },
            sOutput);
        if (iStatus == SMALL_FILE_SYSTEM_REFUSED)
            DOSK_SKIP_OR_FAIL("a small file system cannot be mounted here: " << sOutput);
        ASSERT_EQ(iStatus, 0) << c.szName << "\n" << sOutput;
        const bool bKept = c.szOff == nullptr;
        const auto Says = [&](const std::string& sLine) {
            EXPECT_NE(sOutput.find(sLine), std::string::npos) << c.szName << ": " << sLine << "\n" << sOutput;
        };
        Says(std::string("MESA_SHADER_CACHE_DISABLE=") + (bKept ? "(unset)" : "true") + "\n");
        Says(std::string("MESA_SHADER_CACHE_MAX_SIZE=") + (c.szLimit ? c.szLimit : "(unset)") + "\n");
        Says("MESA_SHADER_CACHE_DIR=" + sSmall + "/dosk\n");
        Says("MESA_DISK_CACHE_DATABASE=1\nMESA_DISK_CACHE_SINGLE_FILE=(unset)\n");
        Says(bKept ? "off: \n" : "off: shader cache folder " + sFolder + " " + c.szOff);
        if (bKept)
            Says("index: set aside\n");
    }
}

// An index copied with reflinks (a restored backup, a copy on XFS) shares
// its blocks with the copy: setting them aside takes no room, and once the
// disc is full the driver's first write to one of its mapped pages needs
// room for a block of its own, and ends the run with a bus error. Its blocks
// are given room of their own before the driver loads: here, on an XFS of
// the test's own, the index is the reflinked copy of a backup, the disc is
// filled, and every page of the mapped index is written, as the driver would.
// Where no XFS can be made and mounted it is skipped, in a line.
TEST(GXProgramCache, TheDriversIndexSharingItsBlocksWithACopyIsGivenRoomOfItsOwn)
{
    ScratchFolder xScratch;
    const std::string sDisc = xScratch.File("disc");
    const std::string sImage = xScratch.File("xfs.img");
    ASSERT_EQ(mkdir(sDisc.c_str(), 0700), 0);
    std::string sOutput;
    // The smallest XFS its tools make; what it holds takes a fifth of it.
    if (RunShellCommand("truncate -s 300M '" + sImage + "' && exec mkfs.xfs -q -m reflink=1 '" + sImage + "' 2>&1",
                        sOutput) != 0)
        DOSK_SKIP_OR_FAIL("no XFS with reflinks can be made here (./build.sh test installs xfsprogs): " << sOutput);
    constexpr off_t INDEX_BYTES = 8 + 65536 * 20;
    const int iStatus = RunInChild(
        [&] {
            std::string sWhy;
            if (!MountFileSystemImage(sDisc, sImage, sWhy))
            {
                std::printf("%s\n", sWhy.c_str());
                return SMALL_FILE_SYSTEM_REFUSED;
            }
            const std::string sFolder = sDisc + "/dosk/mesa_shader_cache_db";
            const int iBackup = open((sDisc + "/index.backup").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const std::vector<uint8_t> xBytes = ScratchPattern(size_t(INDEX_BYTES), 3);
            const int iIndex = system(("mkdir -p '" + sFolder + "'").c_str()) == 0
                                   ? open((sFolder + "/index").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                                   : -1;
            if (iBackup < 0 || write(iBackup, xBytes.data(), xBytes.size()) != ssize_t(xBytes.size()) ||
                fsync(iBackup) != 0 || iIndex < 0 || ioctl(iIndex, FICLONE, iBackup) != 0)
            {
                std::printf("no reflinked copy: %s\n", std::strerror(errno));
                return 1;
            }
            close(iBackup);
            setenv("XDG_CACHE_HOME", sDisc.c_str(), 1);
            for (const char* sz : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                                   "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_MAX_SIZE"})
                unsetenv(sz);
            PC::SteerDriverCache();
            std::printf("off: %s\n", PC::DriverCacheOff().c_str());
            // Filled by another program: every block it can have.
            const int iFill = open((sDisc + "/fill").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            off_t iAt = 0;
            for (off_t iStep = off_t(1) << 30; iFill >= 0 && iStep >= 4096;)
            {
                if (fallocate(iFill, 0, iAt, iStep) == 0)
                    iAt += iStep;
                else
                    iStep /= 2;
            }
            while (iFill >= 0 && write(iFill, xBytes.data(), 4096) > 0)
            {
            }
            std::printf("filled: %s\n", std::strerror(errno));
            std::fflush(stdout);
            auto* pIndex = static_cast<uint8_t*>(
                mmap(nullptr, size_t(INDEX_BYTES), PROT_READ | PROT_WRITE, MAP_SHARED, iIndex, 0));
            if (pIndex == MAP_FAILED)
                return 1;
            for (off_t i = 0; i < INDEX_BYTES; i += 4096)
                pIndex[i] ^= 0xFF;
            const bool bSynced = msync(pIndex, size_t(INDEX_BYTES), MS_SYNC) == 0;
            std::printf("every page written%s\n", bSynced ? "" : ", not synced");
            return 0;
        },
        sOutput);
    if (iStatus == SMALL_FILE_SYSTEM_REFUSED)
        DOSK_SKIP_OR_FAIL("no XFS can be mounted here: " << sOutput);
    EXPECT_EQ(iStatus, 0) << "a bus error ends the child (-1)\n" << sOutput;
    EXPECT_NE(sOutput.find("off: \n"), std::string::npos) << sOutput;
    EXPECT_NE(sOutput.find("filled: No space left on device\n"), std::string::npos) << sOutput;
    EXPECT_NE(sOutput.find("every page written\n"), std::string::npos) << sOutput;
}

// What the driver maps of its folder is looked at once it has loaded: the
// index whose room was set aside, or nothing there, is as it should be; any
// other file there (a driver that keeps another index, the index replaced
// meanwhile) is said, in one line's words.
TEST(GXProgramCache, WhatTheDriverMapsOfItsFolderIsTheIndexSetAside)
{
    ScratchFolder xScratch;
    std::string sOutput;
    const int iStatus = RunInChild(
        [&] {
            setenv("XDG_CACHE_HOME", xScratch.Path().c_str(), 1);
            for (const char* sz : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                                   "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_MAX_SIZE"})
                unsetenv(sz);
            PC::SteerDriverCache();
            const std::string sFolder = xScratch.File("dosk/mesa_shader_cache_db");
            std::printf("off: %s\nnothing mapped: %s\n", PC::DriverCacheOff().c_str(),
                        PC::DriverMapsAnotherFile().c_str());
            const auto Map = [](const std::string& sPath) {
                const int iFile = open(sPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                void* p = iFile >= 0 && ftruncate(iFile, 4096) == 0
                              ? mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, iFile, 0)
                              : MAP_FAILED;
                close(iFile);
                return p;
            };
            void* pIndex = Map(sFolder + "/index");
            std::printf("the index: %s\n", PC::DriverMapsAnotherFile().c_str());
            void* pOther = Map(sFolder + "/mesa_cache.idx");
            std::printf("another: %s\n", PC::DriverMapsAnotherFile().c_str());
            munmap(pOther, 4096);
            munmap(pIndex, 4096);
            // Another index put in its place after its room was set aside,
            // before the driver opened it.
            void* pNew = Map(sFolder + "/index.new");
            munmap(pNew, 4096);
            rename((sFolder + "/index.new").c_str(), (sFolder + "/index").c_str());
            void* pReplaced = Map(sFolder + "/index");
            std::printf("replaced: %s\n", PC::DriverMapsAnotherFile().c_str());
            munmap(pReplaced, 4096);
            return pIndex == MAP_FAILED || pOther == MAP_FAILED || pNew == MAP_FAILED || pReplaced == MAP_FAILED ? 1 : 0;
        },
        sOutput);
    ASSERT_EQ(iStatus, 0) << sOutput;
    const std::string sFolder = std::filesystem::canonical(xScratch.Path()).string() + "/dosk/mesa_shader_cache_db";
    for (const std::string& sLine :
         {std::string("off: \nnothing mapped: \nthe index: \n"),
          "another: shader cache folder " + sFolder + ": the GL driver maps " + sFolder +
              "/mesa_cache.idx, not the index whose room was set aside\n",
          "replaced: shader cache folder " + sFolder + ": the GL driver maps " + sFolder +
              "/index, not the index whose room was set aside\n"})
        EXPECT_NE(sOutput.find(sLine), std::string::npos) << sLine << "\n" << sOutput;
}

// Through the GL backend: a second run takes its programs from the cache
// and draws the same; damaged files are compiled again, drawing the same.
TEST(GXProgramCache, ASecondRunTakesItsProgramsFromTheCache)
{
    using namespace Console::GX;
    ScratchFolder xScratch;
    CacheHome xHome(xScratch.Path());
    constexpr int kSize = 16;
    static uint8_t s_auXfb[16];
    auto run = [&](std::vector<uint8_t>& rxPixels) {
        Config xConfig;
        xConfig.eBackend = BACKEND_GL;
        ASSERT_TRUE(Init(xConfig)) << GetInitError();
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_CLEAR);
        GXTest::Quad(2, 2, 12, 12, 0.5f, 0x40C02080);
        rxPixels = ReadEfbColour(0, 0, kSize, kSize);
        Shutdown();
    };
    std::vector<uint8_t> xFirst, xSecond, xThird;
    const uint64_t uFromCache = ProgramsFromCache();
    run(xFirst);
    const std::vector<std::string> asFiles = FilesIn(xScratch.File("dosk"));
    if (asFiles.empty())
        DOSK_SKIP_OR_FAIL("the GL driver gives no program binaries");
    EXPECT_EQ(ProgramsFromCache(), uFromCache);
    run(xSecond);
    EXPECT_EQ(ProgramsFromCache(), uFromCache + asFiles.size());
    EXPECT_EQ(xSecond, xFirst);

    for (const std::string& s : asFiles)
    {
        std::vector<uint8_t> x;
        ASSERT_TRUE(ReadFile(s, x));
        x[x.size() / 2 + 7] ^= 0xFF;
        WriteFile(s, x);
    }
    {
        GXTest::Reports xReports;
        run(xThird);
        EXPECT_TRUE(xReports.Saw("is damaged"));
    }
    EXPECT_EQ(ProgramsFromCache(), uFromCache + asFiles.size());
    EXPECT_EQ(xThird, xFirst);

    // A cache folder others may write to is left alone, whatever it holds
    // (here the programs, good ones): one line, the programs compiled and
    // drawing the same.
    ScratchFolder xOpen;
    ASSERT_EQ(mkdir(xOpen.File("dosk").c_str(), 0777), 0);
    ASSERT_EQ(chmod(xOpen.File("dosk").c_str(), 0777), 0);
    for (const std::string& s : FilesIn(xScratch.File("dosk")))
        ASSERT_EQ(std::rename(s.c_str(), (xOpen.File("dosk") + s.substr(s.rfind('/'))).c_str()), 0);
    CacheHome xOpenHome(xOpen.Path());
    std::vector<uint8_t> xFourth;
    {
        GXTest::Reports xReports;
        run(xFourth);
        EXPECT_EQ(GXTest::Reports::Lines().size(), 1u);
        EXPECT_TRUE(xReports.Saw("may be written by others"));
    }
    EXPECT_EQ(ProgramsFromCache(), uFromCache + asFiles.size()) << "none taken from there";
    EXPECT_EQ(xFourth, xFirst);
}

// A cache folder that stops taking the cache during a run (made open to
// others, a file put in its place, its disc full) turns the cache off in one
// line, not one for each program linked after; the programs still draw.
TEST(GXProgramCache, AFolderThatStopsTakingTheCacheIsSaidOnceARun)
{
    using namespace Console::GX;
    constexpr int kSize = 16;
    static uint8_t s_auXfb[16];
    const struct
    {
        const char* szName;
        std::function<bool(const std::string&)> pfnSpoil;
        const char* szWhy;
    } cases[] = {
        {"made open to others", [](const std::string& s) { return chmod(s.c_str(), 0777) == 0; },
         "may be written by others"},
        {"a file in its place",
         [](const std::string& s) {
             for (const std::string& sFile : FilesIn(s))
                 unlink(sFile.c_str());
             return rmdir(s.c_str()) == 0 && close(open(s.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)) == 0;
         },
         "is not a folder"},
        {"its disc full",
         [](const std::string&) {
             Console::OS::SetWriteFunction([](int, const void*, std::size_t, off_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             });
             return true;
         },
         "No space left on device"},
    };
    for (const auto& c : cases)
    {
        ScratchFolder xScratch;
        CacheHome xHome(xScratch.Path());
        Config xConfig;
        xConfig.eBackend = BACKEND_GL;
        ASSERT_TRUE(Init(xConfig)) << GetInitError();
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        GXTest::Quad(2, 2, 12, 12, 0.5f, 0x40C02080);
        ReadEfbColour(0, 0, kSize, kSize);
        const bool bBinaries = !FilesIn(xScratch.File("dosk")).empty();
        std::vector<uint8_t> xDrawn;
        {
            GXTest::Reports xReports;
            if (bBinaries)
            {
                EXPECT_TRUE(c.pfnSpoil(xScratch.File("dosk"))) << c.szName;
            }
            // Programs of other colour inputs, each linked afresh.
            for (const TevColorArg eArg : {CC_ONE, CC_HALF, CC_C0, CC_ZERO})
            {
                SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, eArg);
                GXTest::Quad(2, 2, 12, 12, 0.5f, 0x40C02080);
                xDrawn = ReadEfbColour(0, 0, kSize, kSize);
            }
            Console::OS::SetWriteFunction(nullptr);
            EXPECT_EQ(GXTest::Reports::Lines().size(), bBinaries ? 1u : 0u) << c.szName;
            EXPECT_TRUE(!bBinaries || xReports.Saw(c.szWhy)) << c.szName;
        }
        Shutdown();
        EXPECT_FALSE(xDrawn.empty()) << c.szName;
        if (!bBinaries)
            DOSK_SKIP_OR_FAIL("the GL driver gives no program binaries");
    }
}

// A driver without program binaries (here Mesa's with its own disk cache
// off) skips the test above, saying so; with DOSK_NO_SKIPS=1 it fails.
TEST(GXProgramCache, ADriverWithoutBinariesSkipsOrUnderDoskNoSkipsFails)
{
    ExpectSkippedOrFailed("GXProgramCache.ASecondRunTakesItsProgramsFromTheCache", "MESA_SHADER_CACHE_DISABLE=true",
                          "the GL driver gives no program binaries");
}
