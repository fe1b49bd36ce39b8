// What the GL driver reads in its cache folder ($XDG_CACHE_HOME/dosk/
// mesa_shader_cache_db): the folder, its mapped index and its database's two
// files. Something else in the place of one (a pipe, a folder, a socket, a
// link that loops, a link to a device, another user's file) turns the
// caches off in one line before the driver loads, headless and in a window:
// the run ends by itself with status 0, and nothing waits on a pipe (the
// driver's read of its database's pipe held the run before its first frame).
#include "tests/scenarios/Window.h"
#include "tests/support/CacheLines.h"
#include "tests/support/ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int RUN_SECONDS = 180;

enum class Odd
{
    PIPE,
    FOLDER,
    SOCKET,
    LINK_LOOP,
    DEVICE_LINK,
    ANOTHER_USERS,
};

struct OddEntry
{
    const char* szName;
    const char* szEntry; // in the driver's folder; empty: the folder itself
    Odd eOdd;
    const char* szWhy; // what the line says of it
};

void PrintTo(const OddEntry& x, std::ostream* pxOut) { *pxOut << x.szName; }

// Puts the odd entry at szPath; false with errno when it cannot be made.
bool Make(Odd eOdd, const std::string& szPath)
{
    switch (eOdd)
    {
    case Odd::PIPE:
        return mkfifo(szPath.c_str(), 0600) == 0;
    case Odd::FOLDER:
        return mkdir(szPath.c_str(), 0700) == 0;
    case Odd::SOCKET:
        return ScratchSocket(szPath);
    case Odd::LINK_LOOP:
        return symlink(szPath.substr(szPath.rfind('/') + 1).c_str(), szPath.c_str()) == 0;
    case Odd::DEVICE_LINK:
        return symlink("/dev/zero", szPath.c_str()) == 0;
    case Odd::ANOTHER_USERS:
    {
        // A folder or a plain file as the driver leaves them, given away.
        const bool bFolder = szPath.compare(szPath.size() - 3, 3, "_db") == 0;
        const bool bMade = bFolder ? mkdir(szPath.c_str(), 0755) == 0
                                   : close(open(szPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0;
        return bMade && chown(szPath.c_str(), 65534, 65534) == 0;
    }
    }
    return false;
}

class DriverCacheEntry : public ::testing::TestWithParam<OddEntry>
{
};
} // namespace

TEST_P(DriverCacheEntry, TurnsTheCachesOffInOneLineHeadlessAndInAWindow)
{
    const OddEntry& x = GetParam();
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    if (x.eOdd == Odd::ANOTHER_USERS && geteuid() != 0)
        DOSK_SKIP_OR_FAIL("only root gives a file to another user");
    for (const bool bWindow : {false, true})
    {
        SCOPED_TRACE(bWindow ? "in a window" : "headless");
        ScratchFolder xHome;
        const std::string szFolder = xHome.File("dosk/mesa_shader_cache_db");
        ASSERT_EQ(mkdir(xHome.File("dosk").c_str(), 0700), 0);
        const std::string szPath = *x.szEntry == '\0' ? szFolder : szFolder + "/" + x.szEntry;
        if (*x.szEntry != '\0')
        {
            ASSERT_EQ(mkdir(szFolder.c_str(), 0700), 0);
        }
        ASSERT_TRUE(Make(x.eOdd, szPath)) << szPath << ": " << std::strerror(errno);
        struct stat xBefore = {};
        ASSERT_EQ(lstat(szPath.c_str(), &xBefore), 0);

        // The program inherits the cache folder, and the driver's variables
        // as the user leaves them.
        const char* szOld = std::getenv("XDG_CACHE_HOME");
        const std::string szKept = szOld != nullptr ? szOld : "";
        setenv("XDG_CACHE_HOME", xHome.Path().c_str(), 1);
        for (const char* sz : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                               "MESA_GLSL_CACHE_DISABLE"})
            unsetenv(sz);
        ScratchFolder xShots;
        WindowedGame xGame(std::string("odd_cache_entry_") + (bWindow ? "window" : "headless"));
        // In a window the run ends once started (the window's frames are
        // real time, its warning screen long).
        if (bWindow)
            xGame.Arg("+Quit");
        else
            xGame.Arg("--headless").Arg("--frames").Arg("2").Arg("--screenshot").Arg(xShots.File("shot.png"));
        const bool bBegun = xGame.Begin();
        if (szOld != nullptr)
            setenv("XDG_CACHE_HOME", szKept.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        ASSERT_TRUE(bBegun) << xGame.Output();

        EXPECT_EQ(xGame.Wait(RUN_SECONDS), 0) << "the run ends by itself\n" << xGame.Output();
        EXPECT_EQ(xGame.Output().find("running headless"), std::string::npos) << xGame.Output();
        const std::vector<std::string> axLines = CacheLines(xGame.Output());
        ASSERT_EQ(axLines.size(), 1u) << xGame.Output();
        EXPECT_NE(axLines[0].find("shader cache folder " + szFolder + " " + x.szWhy), std::string::npos)
            << axLines[0];
        EXPECT_NE(axLines[0].find(": programs are compiled every run"), std::string::npos) << axLines[0];
        struct stat xAfter = {};
        EXPECT_TRUE(lstat(szPath.c_str(), &xAfter) == 0 && xAfter.st_ino == xBefore.st_ino &&
                    xAfter.st_mode == xBefore.st_mode && xAfter.st_uid == xBefore.st_uid)
            << "left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    InItsFolder, DriverCacheEntry,
    ::testing::Values(
        OddEntry{"TheFolderAPipe", "", Odd::PIPE, "is a pipe, not a folder"},
        OddEntry{"TheFolderASocket", "", Odd::SOCKET, "is a socket, not a folder"},
        OddEntry{"TheFolderALinkThatLoops", "", Odd::LINK_LOOP, "is a link, not a folder"},
        OddEntry{"TheFolderALinkToADevice", "", Odd::DEVICE_LINK, "is a link, not a folder"},
        OddEntry{"TheFolderAnotherUsers", "", Odd::ANOTHER_USERS, "belongs to another user"},
        OddEntry{"TheIndexAPipe", "index", Odd::PIPE, "holds index, which is a pipe"},
        OddEntry{"TheIndexAFolder", "index", Odd::FOLDER, "holds index, which is a folder"},
        OddEntry{"TheIndexASocket", "index", Odd::SOCKET, "holds index, which is a socket"},
        OddEntry{"TheIndexALinkThatLoops", "index", Odd::LINK_LOOP, "holds index, which is a link"},
        OddEntry{"TheIndexALinkToADevice", "index", Odd::DEVICE_LINK, "holds index, which is a link"},
        OddEntry{"TheIndexAnotherUsers", "index", Odd::ANOTHER_USERS, "holds index, which belongs to another user"},
        OddEntry{"TheDatabaseAPipe", "mesa_cache.db", Odd::PIPE, "holds mesa_cache.db, which is a pipe"},
        OddEntry{"TheDatabaseAFolder", "mesa_cache.db", Odd::FOLDER, "holds mesa_cache.db, which is a folder"},
        OddEntry{"TheDatabaseASocket", "mesa_cache.db", Odd::SOCKET, "holds mesa_cache.db, which is a socket"},
        OddEntry{"TheDatabaseALinkThatLoops", "mesa_cache.db", Odd::LINK_LOOP, "holds mesa_cache.db, which is a link"},
        OddEntry{"TheDatabaseALinkToADevice", "mesa_cache.db", Odd::DEVICE_LINK,
                 "holds mesa_cache.db, which is a link"},
        OddEntry{"TheDatabaseAnotherUsers", "mesa_cache.db", Odd::ANOTHER_USERS,
                 "holds mesa_cache.db, which belongs to another user"},
        OddEntry{"ItsIndexAPipe", "mesa_cache.idx", Odd::PIPE, "holds mesa_cache.idx, which is a pipe"},
        OddEntry{"ItsIndexAFolder", "mesa_cache.idx", Odd::FOLDER, "holds mesa_cache.idx, which is a folder"},
        OddEntry{"ItsIndexASocket", "mesa_cache.idx", Odd::SOCKET, "holds mesa_cache.idx, which is a socket"},
        OddEntry{"ItsIndexALinkThatLoops", "mesa_cache.idx", Odd::LINK_LOOP, "holds mesa_cache.idx, which is a link"},
        OddEntry{"ItsIndexALinkToADevice", "mesa_cache.idx", Odd::DEVICE_LINK,
                 "holds mesa_cache.idx, which is a link"},
        OddEntry{"ItsIndexAnotherUsers", "mesa_cache.idx", Odd::ANOTHER_USERS,
                 "holds mesa_cache.idx, which belongs to another user"}),
    [](const ::testing::TestParamInfo<OddEntry>& x) { return std::string(x.param.szName); });
