// The built program against bad arguments, bad files and a hostile host: it
// refuses what it cannot use before the game starts, names the cause of what
// fails later, and ends with the status the README gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include "console/nand/Console_NAND.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
#include "tests/support/SkipOrFail.h"
#include "tools/DemoDisc.h"

extern char** environ;

namespace
{
std::string Quoted(const std::string& szText) { return "'" + szText + "'"; }

// Runs the built program through the shell, after `szBefore` (limits,
// variables) and through `szLauncher`: its exit status (-1 when a signal
// ended it) and all it printed.
int RunDosk(const std::string& szArgs, std::string& rszOutput, const std::string& szBefore = "",
            const std::string& szLauncher = "")
{
    rszOutput.clear();
    return RunShellCommand(szBefore + " exec " + szLauncher + std::string(DOSK_BINARY_DIR) + "/dosk " + szArgs +
                               " 2>&1",
                           rszOutput);
}

// Runs that would wait for ever are killed after this. A played run takes
// seconds alone, sanitised, but over a minute when several test programs'
// runs share two cores.
const std::string KILLED_AFTER = "timeout -s KILL 200 ";

// The same, killed when it would wait for ever: such a run fails.
int RunDoskWithin(const std::string& szArgs, std::string& rszOutput)
{
    return RunDosk(szArgs, rszOutput, "", KILLED_AFTER);
}

// The start of an input script played as a player plays: the warning
// screen skipped (A from frame 380).
const std::string WARNING_SKIPPED = "doskpad 1\n0 0 connect pod\n380 0 press A\n384 0 release A\n";

// A demo disc and an empty save folder for one test.
struct DemoRun
{
    DemoRun() { EXPECT_TRUE(DemoDisc_Write(xDisc.Path())); }
    std::string Args() const { return "--disc " + Quoted(xDisc.Path()) + " --nand " + Quoted(xSaves.Path()); }
    ScratchFolder xDisc;
    ScratchFolder xSaves;
};

std::vector<std::string> LinesWith(const std::string& szOutput, const std::string& szPart)
{
    std::vector<std::string> axLines;
    size_t uStart = 0;
    while (uStart < szOutput.size())
    {
        size_t uEnd = szOutput.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = szOutput.size();
        const std::string szLine = szOutput.substr(uStart, uEnd - uStart);
        if (szLine.find(szPart) != std::string::npos)
            axLines.push_back(szLine);
        uStart = uEnd + 1;
    }
    return axLines;
}

// Runs fn(0) .. fn(n - 1) a few at a time: each run of the program takes
// seconds, most of it starting up. No more at a time than this process may
// use cores: on two, four runs at once beside another test program's took
// the yard's run from 4 s to over a minute.
void InParallel(size_t n, const std::function<void(size_t)>& fn)
{
    cpu_set_t xCores;
    CPU_ZERO(&xCores);
    const int iCores = sched_getaffinity(0, sizeof xCores, &xCores) == 0 ? CPU_COUNT(&xCores) : 4;
    const int iWorkers = std::clamp(iCores, 1, 4);
    std::mutex xLock;
    size_t uNext = 0;
    const auto Worker = [&] {
        for (;;)
        {
            size_t uIndex;
            {
                std::lock_guard<std::mutex> xGuard(xLock);
                if (uNext == n)
                    return;
                uIndex = uNext++;
            }
            fn(uIndex);
        }
    };
    std::vector<std::thread> axWorkers;
    for (int i = 0; i < iWorkers; ++i)
        axWorkers.emplace_back(Worker);
    for (std::thread& rxWorker : axWorkers)
        rxWorker.join();
}

// The files under `szRoot`, by their paths below it, in order.
std::vector<std::string> FilesUnder(const std::string& szRoot)
{
    std::vector<std::string> axFiles;
    for (const auto& xEntry : std::filesystem::recursive_directory_iterator(szRoot))
        if (xEntry.is_regular_file())
            axFiles.push_back(std::filesystem::relative(xEntry.path(), szRoot).string());
    std::sort(axFiles.begin(), axFiles.end());
    return axFiles;
}

u32 ReadLE32(const std::vector<u8>& x, size_t uAt)
{
    return u32(x[uAt]) | u32(x[uAt + 1]) << 8 | u32(x[uAt + 2]) << 16 | u32(x[uAt + 3]) << 24;
}
} // namespace

// Every script that cannot be played is a bad argument: the run does not
// start, and a pipe with no writer is not waited on.
TEST(DoskProgram, AnInputScriptThatCannotBePlayedIsRefusedBeforeTheGameStarts)
{
    DemoRun xRun;
    ScratchFolder xScripts;
    const auto Text = [](const std::string& sz) { return std::vector<u8>(sz.begin(), sz.end()); };
    std::string szHuge = "doskpad 1\n";
    while (szHuge.size() <= (1u << 20))
        szHuge += "# a comment line that pads the script out\n";
    xScripts.Write("no_header", Text("0 0 press A\n"));
    xScripts.Write("bad_button", Text("doskpad 1\n0 0 press Q\n"));
    xScripts.Write("backwards", Text("doskpad 1\n5 0 press A\n2 0 release A\n"));
    xScripts.Write("out_of_range", Text("doskpad 1\n0 0 stick 1.5 0\n"));
    xScripts.Write("random", ScratchPattern(3000, 7));
    xScripts.Write("huge", Text(szHuge));
    ASSERT_EQ(mkfifo(xScripts.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(xScripts.File("folder").c_str(), 0700), 0);
    const struct
    {
        std::string szPath;
        const char* szProblem;
    } axCases[] = {
        {xScripts.File("no_header"), "line 1: expected \"doskpad 1\""},
        {xScripts.File("bad_button"), "line 2: "},
        {xScripts.File("backwards"), "line 3: frame before the previous line's"},
        {xScripts.File("out_of_range"), "line 2: "},
        {xScripts.File("random"), "line 1: "},
        {xScripts.File("huge"), "larger than 1 MiB"},
        {xScripts.File("pipe"), "not a plain file"},
        {xScripts.File("folder"), "is a folder"},
        {"/dev/zero", "not a plain file"},
        {xScripts.File("missing"), "cannot be opened"},
    };
    InParallel(std::size(axCases), [&](size_t i) {
        const auto& xCase = axCases[i];
        std::string szOutput;
        EXPECT_EQ(RunDoskWithin(xRun.Args() + " --headless --frames 2 --input " + Quoted(xCase.szPath), szOutput), 2)
            << xCase.szPath << "\n" << szOutput;
        EXPECT_EQ(LinesWith(szOutput, "dosk: --input " + xCase.szPath + ": ").size(), 1u) << szOutput;
        EXPECT_NE(szOutput.find(xCase.szProblem), std::string::npos) << xCase.szPath << "\n" << szOutput;
        EXPECT_EQ(szOutput.find("Build timestamp"), std::string::npos) << "the game did not start";
    });
    // A good script still plays.
    xScripts.Write("good", Text("doskpad 1\n0 0 press A\n1 0 release A\n"));
    std::string szOutput;
    EXPECT_EQ(RunDosk(xRun.Args() + " --headless --frames 2 --input " + Quoted(xScripts.File("good")), szOutput), 0)
        << szOutput;
}

// Output files are checked at start, each refusal saying why; one that fails
// when it is written is reported once and fails the run (a pipe that
// nothing reads by then, never waited on), and a WAV file's header counts
// what it holds.
TEST(DoskProgram, OutputFilesAreCheckedAtStartAndAFailedWriteFailsTheRun)
{
    DemoRun xRun;
    ScratchFolder xOut;
    ASSERT_EQ(mkfifo(xOut.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("nothing", xOut.File("dangling").c_str()), 0);
    const std::string szSocket = xOut.File("socket");
    ASSERT_TRUE(ScratchSocket(szSocket));
    const struct
    {
        std::string szArgs;
        const char* szWhy;
    } axRefused[] = {
        {"--screenshot ''", "wants a file name"},
        {"--wav ''", "wants a file name"},
        {"--screenshot " + Quoted(xOut.File("missing/x.png")), "cannot be written: No such file or directory"},
        {"--wav " + Quoted(xOut.File("missing/x.wav")), "cannot be written: No such file or directory"},
        {"--screenshot " + Quoted(xOut.Path()), "cannot be written: it is a folder"},
        {"--wav " + Quoted(xOut.Path()), "cannot be written: it is a folder"},
        {"--wav " + Quoted(xOut.File("pipe")), "cannot be written: it is a pipe"},
        {"--screenshot " + Quoted(xOut.File("dangling")), "cannot be written: it is a symbolic link to nothing"},
        {"--wav " + Quoted(xOut.File("dangling")), "cannot be written: it is a symbolic link to nothing"},
        {"--screenshot-at 5 " + Quoted(szSocket), "cannot be written: it is a socket"},
        {"--wav " + Quoted(szSocket), "cannot be written: it is not a plain file"},
    };
    InParallel(std::size(axRefused), [&](size_t i) {
        std::string szOutput;
        EXPECT_EQ(RunDoskWithin(xRun.Args() + " --headless --frames 2 " + axRefused[i].szArgs, szOutput), 2)
            << axRefused[i].szArgs << "\n" << szOutput;
        EXPECT_NE(szOutput.find(axRefused[i].szWhy), std::string::npos) << axRefused[i].szArgs << "\n" << szOutput;
        EXPECT_EQ(szOutput.find("Build timestamp"), std::string::npos) << axRefused[i].szArgs;
    });
    // A pipe is not opened by the check (a reader would take the close for
    // the end): one that nothing reads when the picture is written fails the
    // run, never waited on.
    {
        std::string szOutput;
        EXPECT_EQ(RunDoskWithin(xRun.Args() + " --headless --frames 2 --screenshot " + Quoted(xOut.File("pipe")),
                                szOutput),
                  1)
            << szOutput;
        EXPECT_EQ(LinesWith(szOutput, xOut.File("pipe") + ": it is a pipe that nothing reads").size(), 1u) << szOutput;
    }
    EXPECT_FALSE(std::filesystem::exists(xOut.File("missing")));

    // A file size limit below a picture's size.
    std::string szOutput;
    const std::string szPicture = xOut.File("cut.png");
    EXPECT_EQ(RunDosk(xRun.Args() + " --headless --frames 2 --screenshot " + Quoted(szPicture), szOutput,
                      "ulimit -f 1;"),
              1)
        << szOutput;
    EXPECT_EQ(LinesWith(szOutput, szPicture).size(), 1u) << szOutput;

    // A file size limit part of the way: the file keeps what reached it,
    // counted by its header.
    const std::string szWav = xOut.File("cut.wav");
    EXPECT_EQ(RunDosk(xRun.Args() + " --headless --frames 120 --wav " + Quoted(szWav), szOutput, "ulimit -f 64;"), 1)
        << szOutput;
    EXPECT_EQ(LinesWith(szOutput, "Audio: cannot write " + szWav).size(), 1u) << szOutput;
    std::vector<u8> xWav;
    ASSERT_TRUE(xOut.Read("cut.wav", xWav));
    ASSERT_GT(xWav.size(), 44u);
    EXPECT_LE(xWav.size(), 64u * 1024u);
    EXPECT_EQ(ReadLE32(xWav, 4), xWav.size() - 8);
    EXPECT_EQ(ReadLE32(xWav, 40), xWav.size() - 44);
    EXPECT_EQ((xWav.size() - 44) % 4, 0u) << "whole sample frames";
}

// A screenshot that cannot be written, at the end or at a frame, fails the
// run with one line naming it, and what it names is kept: a full device's
// node (/dev/full, and one made in a folder of the test's own where the test
// may make one), a file that was there before.
TEST(DoskProgram, AScreenshotThatCannotBeWrittenFailsTheRunAndKeepsWhatItNames)
{
    DemoRun xRun;
    ScratchFolder xOut;
    const bool bNode = mknod(xOut.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const std::vector<u8> xEarlier = ScratchPattern(100, 9);
    xOut.Write("earlier.png", xEarlier);
    struct Case
    {
        std::string szOption;
        std::string szPath;
        std::string szBefore;
    };
    std::vector<Case> axCases;
    for (const char* szOption : {"--screenshot ", "--screenshot-at 1 "})
    {
        axCases.push_back({szOption, "/dev/full", ""});
        if (bNode)
            axCases.push_back({szOption, xOut.File("full"), ""});
        axCases.push_back({szOption, xOut.File("earlier.png"), "ulimit -f 1;"});
    }
    InParallel(axCases.size(), [&](size_t i) {
        const Case& c = axCases[i];
        ScratchFolder xSaves;
        std::string szOutput;
        EXPECT_EQ(RunDosk("--disc " + Quoted(xRun.xDisc.Path()) + " --nand " + Quoted(xSaves.Path()) +
                              " --headless --frames 5 " + c.szOption + Quoted(c.szPath),
                          szOutput, c.szBefore, KILLED_AFTER),
                  1)
            << c.szOption << c.szPath << "\n" << szOutput;
        EXPECT_EQ(LinesWith(szOutput, c.szPath).size(), 1u) << c.szOption << c.szPath << "\n" << szOutput;
    });
    for (const std::string& szNode : {std::string("/dev/full"), xOut.File("full")})
    {
        struct stat xInfo;
        if (szNode != "/dev/full" && !bNode)
            continue;
        ASSERT_EQ(lstat(szNode.c_str(), &xInfo), 0) << szNode << " is kept";
        EXPECT_TRUE(S_ISCHR(xInfo.st_mode)) << szNode;
        EXPECT_EQ(xInfo.st_rdev, makedev(1, 7)) << szNode;
    }
    std::vector<u8> xAfter;
    ASSERT_TRUE(xOut.Read("earlier.png", xAfter));
    EXPECT_EQ(xAfter, xEarlier) << "the earlier file is as it was";
    EXPECT_EQ(FilesUnder(xOut.Path()), std::vector<std::string>{"earlier.png"}) << "no file of the writing is left";
    if (!bNode)
        DOSK_SKIP_OR_FAIL("a device node cannot be made here (it needs root): its rows were not run");
}

// A level that cannot be loaded says why, whatever the cause.
TEST(DoskProgram, ALevelThatCannotBeLoadedNamesTheCause)
{
    DemoRun xRun;
    const std::string szLevel = xRun.xDisc.File("envs/frontend.vela");
    std::vector<u8> xLevel;
    ASSERT_TRUE(xRun.xDisc.Read("envs/frontend.vela", xLevel));
    const auto Replace = [&](auto fnMake) {
        std::filesystem::remove_all(szLevel);
        fnMake();
    };
    const struct
    {
        const char* szCase;
        std::function<void()> fnMake;
        const char* szCause;
    } axCases[] = {
        {"missing", [] {}, "there is no such file"},
        {"a folder", [&] { mkdir(szLevel.c_str(), 0700); }, "it is a folder, not a file"},
        {"a pipe", [&] { mkfifo(szLevel.c_str(), 0600); }, "it is a pipe, not a file"},
        {"a loop", [&] { EXPECT_EQ(symlink(szLevel.c_str(), szLevel.c_str()), 0); },
         "its path loops through symbolic links"},
        {"a device", [&] { EXPECT_EQ(symlink("/dev/zero", szLevel.c_str()), 0); }, "it is a device, not a file"},
        {"4 GiB",
         [&] {
             xRun.xDisc.Write("envs/frontend.vela", xLevel);
             EXPECT_EQ(truncate(szLevel.c_str(), off_t(4) << 30), 0);
         },
         "it is larger than the 2 GiB the drive can address"},
        {"cut short",
         [&] { xRun.xDisc.Write("envs/frontend.vela", std::vector<u8>(xLevel.begin(), xLevel.begin() + 40)); },
         "chunks break off"},
    };
    for (const auto& xCase : axCases)
    {
        Replace(xCase.fnMake);
        std::string szOutput;
        EXPECT_EQ(RunDoskWithin(xRun.Args() + " --headless --frames 5", szOutput), 3) << xCase.szCase << "\n"
                                                                                      << szOutput;
        // One line names it, as the level, whatever broke.
        const std::vector<std::string> axLines = LinesWith(szOutput, "frontend.vela");
        ASSERT_EQ(axLines.size(), 1u) << xCase.szCase << "\n" << szOutput;
        EXPECT_EQ(axLines[0].rfind("Level envs\\frontend.vela", 0), 0u) << axLines[0];
        EXPECT_NE(axLines[0].find(xCase.szCause), std::string::npos) << axLines[0];
    }
    std::filesystem::remove_all(szLevel);
}

// A picture of the wrong TPL version stops the program, as the console does,
// with a line that names the file.
TEST(DoskProgram, ATextureOfTheWrongVersionNamesItsFile)
{
    DemoRun xRun;
    xRun.xDisc.Write("graphics/white_pixel.tpl", std::vector<u8>(96, 0x11));
    std::string szOutput;
    EXPECT_EQ(RunDosk(xRun.Args() + " --headless --frames 5", szOutput), 1) << szOutput;
    const std::vector<std::string> axLines = LinesWith(szOutput, "invalid version number for texture palette");
    ASSERT_EQ(axLines.size(), 1u) << szOutput;
    EXPECT_NE(axLines[0].find("white_pixel.tpl"), std::string::npos) << axLines[0];
    EXPECT_EQ(szOutput.back(), '\n');
}

// A menu page file the reader refuses is named in one line, once however
// often the game loads it (here at the start of each of two levels), with
// --verbose too: a page of no page type, or a chunk id flipped (the pause
// pages' first chunk, which no reader takes).
TEST(DoskProgram, AMenuPageFileTheReaderRefusesIsNamedOnce)
{
    const struct
    {
        std::string szFile;
        size_t uAt;
        u8 ucFlip;
        std::string szProblem;
    } axCases[] = {
        // After the magic, the chunk header and the page version, the last
        // byte of the type of the page's object.
        {"GUIMenu/NotLoaded.guiBE", 31, 1 ^ 2, ": an object of type 2 is not a page"},
        // The first byte of the first chunk's id.
        {"GUIMenu/gamemenu.guiBE", 8, 0x40, "is of no kind a reader takes"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szFile);
        DemoRun xRun;
        std::vector<u8> x;
        ASSERT_TRUE(xRun.xDisc.Read(c.szFile, x));
        ASSERT_GE(x.size(), 32u);
        ASSERT_EQ(Orvan_BE_ReadU32(&x[8]), Orvan_ChunkID("UIMP"));
        x[c.uAt] ^= c.ucFlip;
        xRun.xDisc.Write(c.szFile, x);
        ScratchFolder xScripts;
        const std::string szScript = "doskpad 1\n200 0 key console\n201 0 type Menu.LoadNamedEpisode 01_FAR\n202 0 key "
                                     "return\n203 0 key console\n";
        xScripts.Write("next.txt", std::vector<u8>(szScript.begin(), szScript.end()));
        std::string szOutput;
        ASSERT_EQ(RunDoskWithin(xRun.Args() + " --headless --verbose --frames 400 --input " +
                                    Quoted(xScripts.File("next.txt")) + " \"+Menu.LoadNamedEpisode 16_FINA\"",
                                szOutput),
                  0)
            << szOutput;
        const std::string szName = std::filesystem::path(c.szFile).filename().string();
        ASSERT_GE(LinesWith(szOutput, "Opening " + c.szFile).size(), 2u) << szOutput;
        std::vector<std::string> axLines;
        for (const std::string& szLine : LinesWith(szOutput, szName))
            if (szLine.find("Opening ") == std::string::npos)
                axLines.push_back(szLine);
        ASSERT_EQ(axLines.size(), 1u) << szOutput;
        EXPECT_NE(axLines[0].find(c.szProblem), std::string::npos) << axLines[0];
    }
}

// A menu page whose command's name has a byte flipped ("Menu.Paure.Open",
// which the pause's first page runs as it opens): each 2 in a level (from
// frame 520, once the warning screen is skipped) pauses,
// and one line, naming the page file, names the command however often it
// runs; the console's own line for an unknown name never comes.
TEST(DoskProgram, AMenuPageCommandTheConsoleDoesNotKnowIsNamedOnceWithItsFile)
{
    DemoRun xRun;
    const std::string szFile = "GUIMenu/gamemenu.guiBE";
    std::vector<u8> x;
    ASSERT_TRUE(xRun.xDisc.Read(szFile, x));
    const std::string szCommand = "Menu.Pause.Open";
    const auto it = std::search(x.begin(), x.end(), szCommand.begin(), szCommand.end());
    ASSERT_NE(it, x.end());
    it[8] = 'r';
    xRun.xDisc.Write(szFile, x);
    ScratchFolder xScripts;
    std::string szScript = WARNING_SKIPPED;
    for (int iFrame = 520; iFrame < 760; iFrame += 60)
        szScript += std::to_string(iFrame) + " 0 press 2\n" + std::to_string(iFrame + 4) + " 0 release 2\n";
    xScripts.Write("pauses.txt", std::vector<u8>(szScript.begin(), szScript.end()));
    std::string szOutput;
    ASSERT_EQ(RunDoskWithin(xRun.Args() + " --headless --verbose --frames 800 --input " +
                                Quoted(xScripts.File("pauses.txt")) + " \"+Menu.LoadNamedEpisode 01_FAR\"",
                            szOutput),
              0)
        << szOutput;
    EXPECT_EQ(LinesWith(szOutput, "Paused by player 1").size(), 4u) << szOutput;
    const std::vector<std::string> axLines = LinesWith(szOutput, "Menu.Paure.Open");
    ASSERT_EQ(axLines.size(), 1u) << szOutput;
    EXPECT_NE(axLines[0].find("gamemenu.guiBE: "), std::string::npos) << axLines[0];
}

// Started with its standard streams closed, the program still writes its
// save and nothing else into it; under a file size limit the save fails,
// says so in one line, and the earlier save stands.
TEST(DoskProgram, ClosedStreamsAndAFileSizeLimitLeaveTheSaveWhole)
{
    DemoRun xRun;
    // Verbose: every file opened is reported, so a log that reached the
    // save would show.
    const std::string szSaving = xRun.Args() + " --headless --verbose --frames 30 +Menu.Pause.SaveProfile";
    std::string szOutput;
    EXPECT_EQ(RunShellCommand("exec " + std::string(DOSK_BINARY_DIR) + "/dosk " + szSaving + " <&- >&- 2>&-", szOutput),
              0);
    const std::vector<std::string> axSaves = FilesUnder(xRun.xSaves.Path());
    ASSERT_EQ(axSaves.size(), 1u);
    std::vector<u8> xSave;
    ASSERT_TRUE(xRun.xSaves.Read(axSaves[0], xSave));
    ASSERT_GE(xSave.size(), 8u);
    EXPECT_EQ(std::string(xSave.begin(), xSave.begin() + 8), "Orvan   ");
    const std::string szOpening = "Opening ";
    EXPECT_EQ(std::search(xSave.begin(), xSave.end(), szOpening.begin(), szOpening.end()), xSave.end());

    // A run begun without a slot saves into the next free one, under a name
    // of its own: the first slot's save is another game's as far as it
    // knows, and that game is Player_1.
    EXPECT_EQ(RunDosk(szSaving, szOutput, "ulimit -f 64;"), 0) << szOutput;
    ASSERT_EQ(axSaves[0], "Player_1.0");
    const std::string szNext = "Player_2.1";
    EXPECT_EQ(LinesWith(szOutput, "Save: " + szNext + " could not be written (no room left").size(), 1u)
        << szOutput;
    std::vector<u8> xAfter;
    ASSERT_TRUE(xRun.xSaves.Read(axSaves[0], xAfter));
    EXPECT_EQ(xAfter, xSave);
    EXPECT_EQ(FilesUnder(xRun.xSaves.Path()), axSaves) << "no part of the failed save is left";
}

// A save folder that takes no file (/proc, where root passes every
// permission check) and a disc folder that cannot be listed are refused
// before anything starts, as bad folders are.
TEST(DoskProgram, FoldersThatCannotBeUsedAreRefusedBeforeAnythingStarts)
{
    DemoRun xRun;
    std::string szOutput;
    EXPECT_EQ(RunDoskWithin("--disc " + Quoted(xRun.xDisc.Path()) + " --nand /proc --headless --frames 2", szOutput), 2)
        << szOutput;
    EXPECT_EQ(szOutput.find("Build timestamp"), std::string::npos) << szOutput;

    // A disc folder its user may not list; root may list any, so the run
    // is an ordinary user's.
    ScratchFolder xRoot;
    ASSERT_EQ(chmod(xRoot.Path().c_str(), 0755), 0);
    const std::string szDisc = xRoot.File("disc");
    const std::string szSaves = xRoot.File("saves");
    ASSERT_EQ(mkdir(szDisc.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(szSaves.c_str(), 0700), 0);
    ASSERT_EQ(chmod(szDisc.c_str(), 0311), 0);
    ASSERT_EQ(chmod(szSaves.c_str(), 0777), 0);
    const std::string szUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    EXPECT_EQ(RunDosk("--disc " + Quoted(szDisc) + " --nand " + Quoted(szSaves) + " --headless --frames 2", szOutput, "",
                      szUser),
              2)
        << szOutput;
    EXPECT_EQ(LinesWith(szOutput, "dosk: disc folder cannot be read: " + szDisc).size(), 1u) << szOutput;
    EXPECT_EQ(szOutput.find("Build timestamp"), std::string::npos) << szOutput;
}

// Special files under the save folder's names: each is said in one line
// naming it, the game never waits on one, and the run goes on to its end.
TEST(DoskProgram, SpecialFilesInTheSaveFolderAreSaidAndNeverWaitedOn)
{
    const struct
    {
        const char* szName;
        std::function<int(const std::string&)> fnMake;
        const char* szProblem;
    } axCases[] = {
        {"banner.bin", [](const std::string& sz) { return mkfifo(sz.c_str(), 0600); }, "it is a pipe, not a file"},
        {"banner.bin", [](const std::string& sz) { return mkdir(sz.c_str(), 0700); }, "it is a folder, not a file"},
        {"banner.bin", [](const std::string& sz) { return symlink(sz.c_str(), sz.c_str()); },
         "its path loops through symbolic links"},
        {"banner.bin", [](const std::string& sz) { return symlink("/dev/zero", sz.c_str()); },
         "it is a device, not a file"},
    };
    InParallel(std::size(axCases), [&](size_t i) {
        DemoRun xRun;
        ASSERT_EQ(axCases[i].fnMake(xRun.xSaves.File(axCases[i].szName)), 0);
        std::string szOutput;
        // The save data check the start-up pages run, then a save.
        EXPECT_EQ(RunDoskWithin(xRun.Args() + " --headless --frames 30 +Menu.Vela.CheckNAND +Menu.Pause.SaveProfile",
                                szOutput),
                  0)
            << szOutput;
        EXPECT_EQ(LinesWith(szOutput, std::string("NAND: ") + axCases[i].szName +
                                          " in the save folder cannot be used: " + axCases[i].szProblem)
                      .size(),
                  1u)
            << szOutput;
    });
}

// A standard output whose reader has gone (dosk ... | true) is left alone
// after the first write that fails; the run goes on to its end.
TEST(DoskProgram, AnOutputWhoseReaderHasGoneIsLeftAndTheRunGoesOn)
{
    DemoRun xRun;
    int aiPipe[2];
    ASSERT_EQ(pipe2(aiPipe, O_CLOEXEC), 0);
    close(aiPipe[0]);
    const std::string szCommand = "exec " + std::string(DOSK_BINARY_DIR) + "/dosk " + xRun.Args() +
                                  " --headless --frames 30 +Menu.Pause.SaveProfile 2>/dev/null";
    const pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        // As a shell would start it: SIGPIPE as the system has it.
        signal(SIGPIPE, SIG_DFL);
        dup2(aiPipe[1], 1);
        execl("/bin/sh", "sh", "-c", szCommand.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(aiPipe[1]);
    std::string szOutput;
    EXPECT_EQ(WaitForChild(iChild, -1, szOutput), 0) << "ended by a signal: -1";
    EXPECT_EQ(FilesUnder(xRun.xSaves.Path()).size(), 1u) << "the run went on to save";
}

// A picture, a movie or a stream of sound that is missing, empty, cut short
// or no file at all is named by one line that says so, however often the
// game opens it again, and the run is never held by a pipe.
TEST(DoskProgram, AMissingOrDamagedPictureMovieOrStreamIsNamedOnce)
{
    const auto Cut = [](size_t uKeptOf4, size_t uLess) {
        return [=](const ScratchFolder& xDisc, const std::string& szFile) {
            std::vector<u8> x;
            ASSERT_TRUE(xDisc.Read(szFile, x));
            x.resize(x.size() * uKeptOf4 / 4 - uLess);
            xDisc.Write(szFile, x);
        };
    };
    const auto Replace = [](std::function<int(const std::string&)> fnMake) {
        return [=](const ScratchFolder& xDisc, const std::string& szFile) {
            std::filesystem::remove(xDisc.File(szFile));
            ASSERT_EQ(fnMake(xDisc.File(szFile)), 0);
        };
    };
    const auto Missing = Replace([](const std::string&) { return 0; });
    const auto Empty = Cut(0, 0);
    const auto Pipe = Replace([](const std::string& sz) { return mkfifo(sz.c_str(), 0600); });
    const auto Folder = Replace([](const std::string& sz) { return mkdir(sz.c_str(), 0700); });
    const std::string szLevel = " \"+Menu.LoadNamedEpisode 01_FAR\" --frames 400";
    const std::string szTitle = " --frames 200";
    const std::string szPicture = "graphics/menus/fe_backdrop.tpl", szLogo = "FMV/ntsc/logo_pub.bik",
                      szMusic = "sounds/music/demo_intro.bik", szAmbience = "sounds/ambience/demo_wind.bik";
    const struct
    {
        std::string szFile;
        std::function<void(const ScratchFolder&, const std::string&)> fnDamage;
        std::string szArgs;
        std::string szLine;
    } axCases[] = {
        {szPicture, Missing, szTitle, "Texture " + szPicture + " cannot be loaded: there is no such file"},
        {szPicture, Empty, szTitle, "Texture " + szPicture + " cannot be loaded: it is empty"},
        {szPicture, Cut(2, 0), szTitle, szPicture + ": the image cannot be used"},
        {szLogo, Cut(2, 0), szTitle, "Movie: \"" + szLogo + "\" is damaged: "},
        {szLogo, Cut(4, 1), szTitle, "Movie: \"" + szLogo + "\" is damaged: its end is missing"},
        {szLogo, Cut(1, 0), szTitle, "Movie: \"" + szLogo + "\" is damaged: "},
        {szLogo, Empty, szTitle, "Movie: \"" + szLogo + "\" cannot be read: it is empty"},
        {szLogo, Missing, szTitle, "Movie: \"" + szLogo + "\" cannot be played: there is no such file"},
        {szLogo, Pipe, szTitle, "Movie: \"" + szLogo + "\" cannot be played: it is a pipe, not a file"},
        {szMusic, Missing, szLevel, "Movie: \"" + szMusic + "\" cannot be played: there is no such file"},
        {szMusic, Folder, szLevel, "Movie: \"" + szMusic + "\" cannot be played: it is a folder, not a file"},
        {szMusic, Pipe, szLevel, "Movie: \"" + szMusic + "\" cannot be played: it is a pipe, not a file"},
        {szMusic, Empty, szLevel, "Movie: \"" + szMusic + "\" cannot be read: it is empty"},
        {szMusic, Cut(4, 1), szLevel, "Movie: \"" + szMusic + "\" is damaged: its end is missing"},
        {szMusic, Cut(3, 0), szLevel, "Movie: \"" + szMusic + "\" is damaged: its end is missing"},
        {szAmbience, Cut(2, 0), szLevel, "Movie: \"" + szAmbience + "\" is damaged: its end is missing"},
    };
    const DemoRun xIntact;
    InParallel(std::size(axCases), [&](size_t i) {
        const auto& c = axCases[i];
        ScratchFolder xDisc, xSaves;
        std::filesystem::copy(xIntact.xDisc.Path(), xDisc.Path(), std::filesystem::copy_options::recursive);
        c.fnDamage(xDisc, c.szFile);
        std::string szOutput;
        EXPECT_EQ(RunDoskWithin("--disc " + Quoted(xDisc.Path()) + " --nand " + Quoted(xSaves.Path()) + " --headless" +
                                    c.szArgs,
                                szOutput),
                  0)
            << szOutput;
        const std::string szName = c.szFile.substr(c.szFile.rfind('/') + 1);
        const std::vector<std::string> axLines = LinesWith(szOutput, szName);
        ASSERT_EQ(axLines.size(), 1u) << c.szFile << ": " << c.szLine << "\n" << szOutput;
        EXPECT_NE(axLines[0].find(c.szLine), std::string::npos) << axLines[0];
    });
}

// The default save folder is locked from the start, as a given one is: a
// second program on it is refused before it plays.
TEST(DoskProgram, ASecondProgramOnTheDefaultSaveFolderIsRefusedAtStart)
{
    DemoRun xRun;
    ScratchFolder xData;
    LaunchSettingsRestorer xLaunchSettings;
    const char* szOld = std::getenv("XDG_DATA_HOME");
    const std::string szOldValue = szOld ? szOld : "";
    setenv("XDG_DATA_HOME", xData.Path().c_str(), 1);
    // This process stands for the first program.
    const std::string szDisc = xRun.xDisc.Path();
    ASSERT_EQ(Orvan_Platform_CommandLine::Parse(3, std::vector<const char*>{"dosk", "--disc", szDisc.c_str()}.data()),
              Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(Console::NAND::GetHostDirectory(), xData.Path() + "/dosk");
    std::string szOutput;
    EXPECT_EQ(RunDosk("--disc " + Quoted(szDisc) + " --headless --frames 2", szOutput,
                      "export XDG_DATA_HOME=" + Quoted(xData.Path()) + ";"),
              2)
        << szOutput;
    EXPECT_NE(szOutput.find("in use by another program"), std::string::npos) << szOutput;
    if (szOld)
        setenv("XDG_DATA_HOME", szOldValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A display that cannot be reached, or a video driver that gives no window:
// the run is headless, so that a level that cannot be loaded ends it with
// its own status.
TEST(DoskProgram, ARunWithNoWindowToOpenIsHeadless)
{
    ScratchFolder xEmptyDisc;
    ScratchFolder xSaves;
    const std::string szDisplayAt = "DISPLAY=" + AbsentXDisplay();
    for (const std::string& szDisplay : {szDisplayAt, szDisplayAt + " SDL_VIDEODRIVER=dummy"})
    {
        std::string szOutput;
        // SDL's video start leaves memory of the system bus library behind.
        EXPECT_EQ(RunDosk("--disc " + Quoted(xEmptyDisc.Path()) + " --nand " + Quoted(xSaves.Path()) + " --frames 5",
                          szOutput, std::string("export ") + szDisplay + " ASAN_OPTIONS=detect_leaks=0;"),
                  3)
            << szDisplay << "\n" << szOutput;
        EXPECT_EQ(LinesWith(szOutput, "running headless").size(), 1u) << szOutput;
    }
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
namespace
{
// In a child about to become the program: every new thread is refused as a
// host short of memory refuses it (clone3 is made unknown, so that the C
// library makes its threads with clone, whose flags can be read).
bool RefuseThreads()
{
#if defined(__x86_64__)
    constexpr u32 ARCH = AUDIT_ARCH_X86_64;
#else
    constexpr u32 ARCH = AUDIT_ARCH_AARCH64;
#endif
    sock_filter axFilter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog xProgram = {static_cast<unsigned short>(sizeof(axFilter) / sizeof(axFilter[0])), axFilter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &xProgram) == 0;
}
} // namespace

// A thread the host cannot start ends the program with one line, never an
// uncaught exception.
TEST(DoskProgram, AThreadThatCannotStartEndsTheProgramWithOneLine)
{
    DemoRun xRun;
    // All the child needs is made before it exists: a fork of this process,
    // whose other threads may hold the allocator's locks, can call nothing
    // that takes them.
    const std::string szProgram = std::string(DOSK_BINARY_DIR) + "/dosk";
    const char* apszArgs[] = {"dosk", "--disc", xRun.xDisc.Path().c_str(), "--nand", xRun.xSaves.Path().c_str(),
                              "--headless", "--frames", "5", nullptr};
    // The leak check runs threads of its own at the end.
    std::vector<char*> apszEnvironment;
    for (char** ppsz = environ; *ppsz; ++ppsz)
        if (std::strncmp(*ppsz, "ASAN_OPTIONS=", 13) != 0)
            apszEnvironment.push_back(*ppsz);
    char szNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";
    apszEnvironment.push_back(szNoLeakCheck);
    apszEnvironment.push_back(nullptr);
    int aiPipe[2];
    ASSERT_EQ(pipe2(aiPipe, O_CLOEXEC), 0);
    const pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        dup2(aiPipe[1], 1);
        dup2(aiPipe[1], 2);
        if (!RefuseThreads())
            _exit(126);
        execve(szProgram.c_str(), const_cast<char* const*>(apszArgs), apszEnvironment.data());
        _exit(127);
    }
    close(aiPipe[1]);
    std::string szOutput;
    const int iStatus = WaitForChild(iChild, aiPipe[0], szOutput, 120);
    ASSERT_NE(iStatus, 126) << "no filter could be set";
    EXPECT_EQ(iStatus, 1) << szOutput;
    const std::vector<std::string> axLines = LinesWith(szOutput, "dosk: cannot start ");
    ASSERT_EQ(axLines.size(), 1u) << szOutput;
    EXPECT_NE(axLines[0].find(" thread: Resource temporarily unavailable"), std::string::npos) << axLines[0];
    EXPECT_EQ(szOutput.find("terminate called"), std::string::npos) << szOutput;
}
#endif

#if defined(__linux__)
#include <sys/inotify.h>

#include <map>
#include <set>

namespace
{
// The files under `szRoot` that something opens while `fnRun` runs.
std::set<std::string> FilesOpenedDuring(const std::string& szRoot, const std::function<void()>& fnRun)
{
    std::set<std::string> axOpened;
    const int iNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (iNotify < 0)
    {
        fnRun();
        return axOpened;
    }
    std::map<int, std::string> axFolders;
    axFolders[inotify_add_watch(iNotify, szRoot.c_str(), IN_OPEN)] = "";
    for (const auto& xEntry : std::filesystem::recursive_directory_iterator(szRoot))
        if (xEntry.is_directory())
            axFolders[inotify_add_watch(iNotify, xEntry.path().c_str(), IN_OPEN)] =
                std::filesystem::relative(xEntry.path(), szRoot).string() + "/";
    fnRun();
    alignas(inotify_event) char acEvents[16384];
    ssize_t iRead;
    while ((iRead = read(iNotify, acEvents, sizeof(acEvents))) > 0)
    {
        for (char* pc = acEvents; pc < acEvents + iRead;)
        {
            const inotify_event* pxEvent = reinterpret_cast<const inotify_event*>(pc);
            if (pxEvent->len > 0 && axFolders.count(pxEvent->wd))
                axOpened.insert(axFolders[pxEvent->wd] + pxEvent->name);
            pc += sizeof(inotify_event) + pxEvent->len;
        }
    }
    close(iNotify);
    return axOpened;
}

bool SanitizerSpoke(const std::string& szOutput)
{
    return szOutput.find("Sanitizer") != std::string::npos || szOutput.find("runtime error:") != std::string::npos;
}
// A level damaged inside its chunks (a count that no longer fits its
// chunk, then a chunk's size past the file's end that loses the rest, the
// level's pictures with it; an animation's tracks that do not fit) is named
// in one line, with the first thing its readers found wrong in it: what
// followed from it (the rest refused, the pictures it should have held) is
// not named again.
TEST(DoskProgram, ALevelDamagedInsideIsNamedInOneLine)
{
    DemoRun xRun;
    std::vector<u8> xLevel;
    ASSERT_TRUE(xRun.xDisc.Read("envs/01_FAR.vela", xLevel));
    const auto Word = [](const std::vector<u8>& x, size_t uAt) {
        return u32(x[uAt]) << 24 | u32(x[uAt + 1]) << 16 | u32(x[uAt + 2]) << 8 | u32(x[uAt + 3]);
    };
    const auto SetWord = [](std::vector<u8>& x, size_t uAt, u32 u) {
        for (int i = 0; i < 4; ++i)
            x[uAt + size_t(i)] = u8(u >> (24 - 8 * i));
    };
    // The level's chunks in file order: id and offset.
    std::vector<std::pair<u32, size_t>> axChunks;
    for (size_t uAt = 8; uAt + 8 <= xLevel.size() && Word(xLevel, uAt) != 0 && Word(xLevel, uAt + 4) >= 8;
         uAt += Word(xLevel, uAt + 4))
        axChunks.emplace_back(Word(xLevel, uAt), uAt);
    const auto First = [&](u32 uID) {
        return size_t(std::find_if(axChunks.begin(), axChunks.end(), [&](const auto& x) { return x.first == uID; }) -
                      axChunks.begin());
    };
    const size_t uMaterials = First(Orvan_ChunkID("MTRL"));
    const size_t uAnimation = First(Orvan_ChunkID("HANM"));
    ASSERT_LT(uMaterials + 1, axChunks.size());
    ASSERT_LT(uAnimation, axChunks.size());
    const struct
    {
        const char* szCase;
        std::function<void(std::vector<u8>&)> fnDamage;
        const char* szFirst;
    } axCases[] = {
        {"materials, then the rest lost",
         [&](std::vector<u8>& x) {
             SetWord(x, axChunks[uMaterials].second + 8, 5);
             SetWord(x, axChunks[uMaterials + 1].second + 4, 0x7FFFFFF0u);
         },
         "MTRL: 7 materials do not fit the chunk"},
        {"an animation's tracks",
         [&](std::vector<u8>& x) { SetWord(x, axChunks[uAnimation].second + 16, 0x00FFFFFFu); },
         "HANM: the tracks do not fit the chunk"},
    };
    for (const auto& c : axCases)
    {
        std::vector<u8> xDamaged = xLevel;
        c.fnDamage(xDamaged);
        xRun.xDisc.Write("envs/01_FAR.vela", xDamaged);
        std::string szOutput;
        const int iStatus = RunDoskWithin(xRun.Args() + " --headless --frames 5 \"+Menu.LoadNamedEpisode 01_FAR\"",
                                          szOutput);
        EXPECT_TRUE(iStatus == 0 || iStatus == 3) << c.szCase << ": status " << iStatus << "\n" << szOutput;
        const std::vector<std::string> axNamed = LinesWith(szOutput, "01_FAR.vela");
        ASSERT_EQ(axNamed.size(), 1u) << c.szCase << "\n" << szOutput;
        EXPECT_EQ(axNamed[0].rfind(std::string("Level envs\\01_FAR.vela: ") + c.szFirst, 0), 0u) << axNamed[0];
        // Nothing else is said of it: no reader's line on its own, no picture.
        EXPECT_EQ(LinesWith(szOutput, std::string(c.szFirst).substr(0, 5)).size(), 1u) << c.szCase << "\n" << szOutput;
        EXPECT_TRUE(LinesWith(szOutput, "Texture ").empty()) << c.szCase << "\n" << szOutput;
    }
    xRun.xDisc.Write("envs/01_FAR.vela", xLevel);
}

} // namespace

// Every file the disc writer writes, damaged in turn (its second half turned
// to noise): the run ends as the README says for bad data (0, 1 for a
// picture of the wrong version, 3 for a level that cannot be loaded), never
// through a crash or a sanitizer's report. The run on the intact disc shows
// which files the game reads; those it never reads are listed.
TEST(DoskProgram, EveryDiscFileDamagedInTurnEndsTheRunCleanly)
{
    DemoRun xRun;
    const std::vector<std::string> axFiles = FilesUnder(xRun.xDisc.Path());
    ASSERT_FALSE(axFiles.empty());
    const std::string szFrames = " --headless --frames 60";
    std::string szOutput;
    int iStatus = -1;
    const std::set<std::string> axRead = FilesOpenedDuring(
        xRun.xDisc.Path(), [&] { iStatus = RunDosk(xRun.Args() + szFrames, szOutput); });
    ASSERT_EQ(iStatus, 0) << szOutput;
    std::string szNeverRead;
    for (const std::string& szFile : axFiles)
        if (!axRead.count(szFile))
            szNeverRead += " " + szFile;
    RecordProperty("never_read", szNeverRead);
    if (!szNeverRead.empty())
        std::printf("Disc files a headless run of 60 frames never reads:%s\n", szNeverRead.c_str());

    // Runs side by side, each on a disc of its own.
    std::mutex xLock;
    std::vector<std::string> axFailures;
    InParallel(axFiles.size(), [&](size_t uIndex) {
        DemoRun xOwn;
        const std::string& szFile = axFiles[uIndex];
        std::vector<u8> xDamaged;
        ASSERT_TRUE(xOwn.xDisc.Read(szFile, xDamaged));
        const size_t uHalf = xDamaged.size() / 2;
        const std::vector<u8> xNoise = ScratchPattern(xDamaged.size(), u32(uIndex) + 1);
        std::copy(xNoise.begin() + long(uHalf), xNoise.end(), xDamaged.begin() + long(uHalf));
        xOwn.xDisc.Write(szFile, xDamaged.size() < 16 ? xNoise : xDamaged);
        std::string szRunOutput;
        const int iRunStatus = RunDoskWithin(xOwn.Args() + szFrames, szRunOutput);
        if ((iRunStatus != 0 && iRunStatus != 1 && iRunStatus != 3) || SanitizerSpoke(szRunOutput))
        {
            std::lock_guard<std::mutex> xGuard(xLock);
            axFailures.push_back(szFile + " damaged: status " + std::to_string(iRunStatus) + "\n" + szRunOutput);
        }
    });
    for (const std::string& szFailure : axFailures)
        ADD_FAILURE() << szFailure;
}

namespace
{
// What the disc file tables do to a file in place of the one the disc had.
enum class Damage
{
    REMOVED,
    EMPTIED,
    A_FOLDER,
    A_PIPE,
    A_LINK_LOOP,
    A_DEVICE_LINK,
    PADDED,
};

const char* DamageName(Damage eDamage)
{
    static const char* const s_apszNames[] = {"removed", "emptied", "a folder", "a pipe", "a link loop", "a device link",
                                              "padded"};
    return s_apszNames[int(eDamage)];
}

void PadWithZeros(const std::string& szPath);

void Inflict(Damage eDamage, const std::string& szPath)
{
    if (eDamage == Damage::PADDED)
        return PadWithZeros(szPath);
    std::filesystem::remove(szPath);
    switch (eDamage)
    {
    case Damage::REMOVED: break;
    case Damage::EMPTIED: std::fclose(std::fopen(szPath.c_str(), "w")); break;
    case Damage::A_FOLDER: ASSERT_EQ(mkdir(szPath.c_str(), 0700), 0); break;
    case Damage::A_PIPE: ASSERT_EQ(mkfifo(szPath.c_str(), 0600), 0); break;
    case Damage::A_LINK_LOOP: ASSERT_EQ(symlink(szPath.c_str(), szPath.c_str()), 0); break;
    case Damage::A_DEVICE_LINK: ASSERT_EQ(symlink("/dev/zero", szPath.c_str()), 0); break;
    case Damage::PADDED: break;
    }
}

// ---- Padded disc files -----------------------------------------------------
// A file padded with zeros to just under the 2 GiB the drive can address:
// its own sparse file in place of the intact disc's link, so that it costs
// no disk. The game reads what the file's header says it holds and names
// the rest; a run on it reads and keeps in memory no more than a run on the
// intact disc, but for a bound.
constexpr off_t NEAR_2_GIB = 0x7FFFFFE0;
constexpr long long PADDED_MORE_READ = 64ll << 20;
constexpr long long PADDED_MORE_KIB = 256 << 10;
const std::string OVER_USE = "[the padded run used too much: ";

void PadWithZeros(const std::string& szPath)
{
    std::ifstream xIn(szPath, std::ios::binary);
    const std::vector<char> xBytes((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(std::filesystem::remove(szPath)) << szPath;
    std::ofstream(szPath, std::ios::binary).write(xBytes.data(), std::streamsize(xBytes.size()));
    ASSERT_EQ(truncate(szPath.c_str(), NEAR_2_GIB), 0) << szPath;
}

// The built program, as RunDoskWithin runs it, and what it used.
int RunDoskMeasured(const std::string& szArgs, std::string& rszOutput, ChildUse& rxUse)
{
    rszOutput.clear();
    return RunShellCommand("exec " + KILLED_AFTER + std::string(DOSK_BINARY_DIR) + "/dosk " + szArgs + " 2>&1",
                           rszOutput, CHILD_TIME_LIMIT, &rxUse);
}

// A line for a padded run's output when it read or kept more than the run
// on the intact disc and the bound allow (or what it used is not known).
std::string PaddedRunOverUse(const ChildUse& rxPadded, const ChildUse& rxIntact)
{
    if (rxPadded.iBytesRead < 0 || rxIntact.iBytesRead < 0 || rxPadded.iPeakKiB < 0 || rxIntact.iPeakKiB < 0 ||
        rxPadded.iBytesRead > rxIntact.iBytesRead + PADDED_MORE_READ ||
        rxPadded.iPeakKiB > rxIntact.iPeakKiB + PADDED_MORE_KIB)
        return "\n" + OVER_USE + std::to_string(rxPadded.iBytesRead) + " bytes read, " +
               std::to_string(rxPadded.iPeakKiB) + " KiB at its peak; on the intact disc " +
               std::to_string(rxIntact.iBytesRead) + " and " + std::to_string(rxIntact.iPeakKiB) + "]\n";
    return "";
}
// ---- end of padded disc files ----------------------------------------------

// Disc files that no run of the tables opens, and why: those the game opens
// only where no short run reaches (each named by the same code as a file
// that is opened: the movie kit's streams), and the tests' own. A file the game never opens and
// that is not here fails the tables: give it a run that opens it, or say here
// why none does.
const std::map<std::string, std::string> DISC_FILES_NO_RUN_OPENS = {
    {"sounds/ambience/demo_water.bik",
     "streamed by the first level's fountain, past the way on to the second level: no short run reaches it"},
    {"sounds/music/demo_end_calm.bik",
     "the music's ending, played when a level stops its track: no level on the disc does (no stop trigger, "
     "no idle time-out, one track)"},
    {"sounds/music/demo_end_fight.bik",
     "the music's ending in a fight, played when a level stops its track: no level on the disc does"},
    {"text/demo.enBE", "the tests' texts: the game never opens it"},
    {"text/demo.frBE", "the tests' texts: the game never opens it"},
};

// A movie's subtitles: the game opens them only when they are there (a
// movie may have none), so one removed is not named.
bool OpenedOnlyWhenThere(const std::string& szFile) { return szFile.rfind("subtitle/", 0) == 0; }

// The warning screen's pictures name their language; the console's language
// that shows each.
const std::map<std::string, std::string> STRAP_LANGUAGES = {
    {"English", "en"}, {"French", "fr"},     {"German", "ge"},     {"Italian", "it"},
    {"Dutch", "du"},   {"Spanish_US", "sp"}, {"Spanish_EU", "sp"},
};

// The disc's files by the first run that opens one, the runs built from the
// disc's own listing: the start in English and in each language a warning
// screen's picture or a level's texts are in, each level named on the
// command line in each language the disc has its texts in, a level
// loaded after another, a new game named and saved, and the first level's
// yard played through its fight and its movie.
struct DiscFileRuns
{
    DemoRun xIntact;
    std::vector<std::string> axFiles;
    std::vector<std::string> axRuns;
    std::map<std::string, size_t> axRunOf;
    // What each run used on the intact disc.
    std::vector<ChildUse> axUse;
    ScratchFolder xScripts;

    DiscFileRuns()
    {
        axFiles = FilesUnder(xIntact.xDisc.Path());
        std::set<std::string> axCodes = {"en"};
        for (const std::string& szFile : axFiles)
        {
            const std::filesystem::path xPath(szFile);
            const std::string szStem = xPath.stem().string();
            if (xPath.parent_path().parent_path() == "graphics/StrapReminder")
            {
                const std::string szLanguage = szStem.substr(szStem.rfind("640x480_") + 8);
                EXPECT_TRUE(STRAP_LANGUAGES.count(szLanguage)) << szFile << ": a language the table does not know";
                if (STRAP_LANGUAGES.count(szLanguage))
                    axCodes.insert(STRAP_LANGUAGES.at(szLanguage));
            }
            else if (xPath.parent_path() == "envs" && xPath.extension().string().size() == 5 &&
                     xPath.extension().string().substr(3) == "BE")
                axCodes.insert(xPath.extension().string().substr(1, 2));
        }
        for (const std::string& szCode : axCodes)
            axRuns.push_back(" --language " + szCode + " --frames 5");
        std::vector<std::string> axLevels;
        for (const std::string& szFile : axFiles)
        {
            const std::filesystem::path xPath(szFile);
            const std::string szLevel = xPath.stem().string();
            if (xPath.parent_path() != "envs" || szLevel == "frontend")
                continue;
            if (xPath.extension() == ".vela")
            {
                axLevels.push_back(szLevel);
                axRuns.push_back(" --frames 5 \"+Menu.LoadNamedEpisode " + szLevel + "\"");
            }
            else if (xPath.extension().string().size() == 5 && xPath.extension().string().substr(3) == "BE")
                axRuns.push_back(" --language " + xPath.extension().string().substr(1, 2) +
                                 " --frames 5 \"+Menu.LoadNamedEpisode " + szLevel + "\"");
        }
        if (axLevels.size() >= 2)
        {
            const std::string szScript = xScripts.File("next.txt");
            const std::string szText = "doskpad 1\n20 0 key console\n21 0 type Menu.LoadNamedEpisode " + axLevels[1] +
                                       "\n22 0 key return\n23 0 key console\n";
            xScripts.Write("next.txt", std::vector<uint8_t>(szText.begin(), szText.end()));
            axRuns.push_back(" --frames 60 --input " + Quoted(szScript) + " \"+Menu.LoadNamedEpisode " + axLevels[0] +
                             "\"");
        }
        // Runs played as a player plays, from scripts: the warning screen
        // skipped (A from frame 380), then what each does.
        const auto Script = [&](const std::string& szName, const std::vector<std::pair<int, std::string>>& axDo) {
            std::string szText = WARNING_SKIPPED;
            for (const auto& [iFrame, szWhat] : axDo)
                szText += std::to_string(iFrame) + " 0 " + szWhat + "\n";
            xScripts.Write(szName, std::vector<uint8_t>(szText.begin(), szText.end()));
            return Quoted(xScripts.File(szName));
        };
        const auto Taps = [](std::vector<std::pair<int, std::string>> axTaps) {
            std::vector<std::pair<int, std::string>> axDo;
            for (const auto& [iFrame, szButton] : axTaps)
            {
                axDo.emplace_back(iFrame, "press " + szButton);
                axDo.emplace_back(iFrame + 2, "release " + szButton);
            }
            return axDo;
        };
        // A new game: A on the title, New game, the second slot, whose name
        // keyboard opens; "a" typed and Done, which saves the game (its
        // banner and icon made on the fresh save folder).
        axRuns.push_back(" --frames 880 --input " +
                         Script("profile.txt", Taps({{490, "A"},
                                                     {560, "A"},
                                                     {640, "DOWN"},
                                                     {660, "A"},
                                                     {720, "A"},
                                                     {732, "DOWN"},
                                                     {744, "DOWN"},
                                                     {756, "DOWN"},
                                                     {768, "DOWN"},
                                                     {780, "RIGHT"},
                                                     {792, "RIGHT"},
                                                     {804, "RIGHT"},
                                                     {816, "A"}})));
        // The first level's yard (it plays from frame 401): right into its
        // back right corner, where the music goes over to the fight; a while
        // standing there, then right on into the viewpoint, whose movie
        // plays (subtitled in the run's language) as the music goes calm
        // again. In each language the disc has subtitles in.
        std::set<std::string> axSubtitled;
        for (const std::string& szFile : axFiles)
            if (std::filesystem::path(szFile).parent_path().parent_path() == "subtitle")
                axSubtitled.insert(std::filesystem::path(szFile).parent_path().filename().string());
        const std::string szYard = Script("yard.txt", {{401, "stick 1 0"}, {551, "stick 0 0"}, {800, "stick 1 0"}});
        if (!axLevels.empty())
            for (const std::string& szCode : axSubtitled)
                axRuns.push_back(" --language " + szCode + " --frames 1000 --input " + szYard +
                                 " \"+Menu.LoadNamedEpisode " + axLevels[0] + "\"");
        // Each run on a disc of its own (links to the intact one's files), so
        // that what one opens is its own. The last (the longest) start first.
        std::vector<std::set<std::string>> axOpened(axRuns.size());
        axUse.resize(axRuns.size());
        InParallel(axRuns.size(), [&](size_t uOrder) {
            const size_t uRun = axRuns.size() - 1 - uOrder;
            ScratchFolder xDisc, xSaves;
            CopyFolderLinked(xIntact.xDisc.Path(), xDisc.Path());
            std::string szOutput;
            int iStatus = -1;
            axOpened[uRun] = FilesOpenedDuring(xDisc.Path(), [&] {
                iStatus = RunDoskMeasured("--disc " + Quoted(xDisc.Path()) + " --nand " + Quoted(xSaves.Path()) +
                                              " --headless" + axRuns[uRun],
                                          szOutput, axUse[uRun]);
            });
            EXPECT_EQ(iStatus, 0) << axRuns[uRun] << "\n" << szOutput;
        });
        for (const std::string& szFile : axFiles)
        {
            for (size_t uRun = 0; uRun < axRuns.size(); ++uRun)
            {
                if (axOpened[uRun].count(szFile))
                {
                    axRunOf[szFile] = uRun;
                    break;
                }
            }
            if (!axRunOf.count(szFile))
            {
                EXPECT_TRUE(DISC_FILES_NO_RUN_OPENS.count(szFile))
                    << szFile << ": no run opens it; give it one, or say why none does";
            }
        }
    }
};

// Each disc file that a run opens (or, bOnePerKind, the first of each
// extension), damaged in turn on a disc of its own, in that run: exactly one
// line names it (none when removed, for a file the game opens only when it
// is there), and the run ends as the README says (0, or 3 for a headless
// run whose level could not be loaded), never by a crash or a sanitizer's
// report. The files are dealt into uParts parts (the uPart-th is damaged).
void EachDiscFileDamagedIsNamedOnce(const std::vector<Damage>& axDamage, size_t uPart, size_t uParts,
                                    bool bOnePerKind = false)
{
    // Found once for the tables that run in one process.
    static const DiscFileRuns xRuns;
    std::vector<std::pair<std::string, Damage>> axCases;
    std::set<std::string> axKinds;
    size_t uDealt = 0;
    for (const auto& [szFile, uRun] : xRuns.axRunOf)
    {
        if (bOnePerKind && !axKinds.insert(std::filesystem::path(szFile).extension().string()).second)
            continue;
        if (uDealt++ % uParts != uPart)
            continue;
        for (Damage eDamage : axDamage)
            axCases.emplace_back(szFile, eDamage);
    }
    ASSERT_FALSE(axCases.empty());
    // The cases of the last (the longest) runs first, so that the short
    // ones fill in beside them.
    std::stable_sort(axCases.begin(), axCases.end(), [&](const auto& a, const auto& b) {
        return xRuns.axRunOf.at(a.first) > xRuns.axRunOf.at(b.first);
    });
    std::mutex xLock;
    std::vector<std::string> axFailures;
    InParallel(axCases.size(), [&](size_t uCase) {
        const auto& [szFile, eDamage] = axCases[uCase];
        // Links to the intact disc's files, but for the one damaged.
        ScratchFolder xDisc, xSaves;
        CopyFolderLinked(xRuns.xIntact.xDisc.Path(), xDisc.Path());
        Inflict(eDamage, xDisc.File(szFile));
        std::string szOutput;
        ChildUse xUse;
        const size_t uRun = xRuns.axRunOf.at(szFile);
        const int iStatus = RunDoskMeasured("--disc " + Quoted(xDisc.Path()) + " --nand " + Quoted(xSaves.Path()) +
                                                " --headless" + xRuns.axRuns[uRun],
                                            szOutput, xUse);
        if (eDamage == Damage::PADDED)
            szOutput += PaddedRunOverUse(xUse, xRuns.axUse[uRun]);
        std::string szName = std::filesystem::path(szFile).filename().string();
        std::transform(szName.begin(), szName.end(), szName.begin(), ::tolower);
        std::string szLower = szOutput;
        std::transform(szLower.begin(), szLower.end(), szLower.begin(), ::tolower);
        const size_t uLines = LinesWith(szLower, szName).size();
        const size_t uWanted = eDamage == Damage::REMOVED && OpenedOnlyWhenThere(szFile) ? 0 : 1;
        if (uLines != uWanted || (iStatus != 0 && iStatus != 3) || SanitizerSpoke(szOutput) ||
            szOutput.find(OVER_USE) != std::string::npos)
        {
            std::lock_guard<std::mutex> xGuard(xLock);
            axFailures.push_back(szFile + " (" + DamageName(eDamage) + ", run" +
                                 xRuns.axRuns[xRuns.axRunOf.at(szFile)] + "): " + std::to_string(uLines) +
                                 " lines name it, status " + std::to_string(iStatus) + "\n" + szOutput);
        }
    });
    for (const std::string& szFailure : axFailures)
        ADD_FAILURE() << szFailure;
}
} // namespace

// Every disc file, removed, emptied, replaced by a folder or padded with
// zeros to near 2 GiB, is named in one line however often the game opens it. Each damage in two halves of the
// files, so that each case stays within its time on two cores.
struct DiscFileTable
{
    Damage eDamage;
    size_t uHalf;
};

void PrintTo(const DiscFileTable& x, std::ostream* pxOut)
{
    *pxOut << DamageName(x.eDamage) << ", half " << x.uHalf + 1;
}

class DoskDiscFiles : public ::testing::TestWithParam<DiscFileTable>
{
};

TEST_P(DoskDiscFiles, EachIsNamedInOneLine) { EachDiscFileDamagedIsNamedOnce({GetParam().eDamage}, GetParam().uHalf, 2); }

INSTANTIATE_TEST_SUITE_P(Damaged, DoskDiscFiles,
                         ::testing::Values(DiscFileTable{Damage::REMOVED, 0}, DiscFileTable{Damage::REMOVED, 1},
                                           DiscFileTable{Damage::EMPTIED, 0}, DiscFileTable{Damage::EMPTIED, 1},
                                           DiscFileTable{Damage::A_FOLDER, 0}, DiscFileTable{Damage::A_FOLDER, 1},
                                           DiscFileTable{Damage::PADDED, 0}, DiscFileTable{Damage::PADDED, 1}),
                         [](const ::testing::TestParamInfo<DiscFileTable>& x) {
                             std::string szName = DamageName(x.param.eDamage);
                             std::replace(szName.begin(), szName.end(), ' ', '_');
                             return szName + (x.param.uHalf == 0 ? "_first_half" : "_second_half");
                         });

// A pipe, a link that loops or a link to a device in the place of a file of
// each kind: named in one line, never waited on or read.
TEST(DoskDiscFileKinds, APipeOrALinkInAFilesPlaceIsNamedInOneLine)
{
    EachDiscFileDamagedIsNamedOnce({Damage::A_PIPE, Damage::A_LINK_LOOP, Damage::A_DEVICE_LINK}, 0, 1, true);
}
// ---- A level's text file missing: the language stays ----------------------
// Each level's text file in each language the disc has, removed in turn, in
// a run of that language that loads the level: the language stays the one
// asked for (the front end has its texts), one line names the file, and the
// level's texts come from its file in another language.
namespace
{
int LanguageIndex(const std::string& szCode)
{
    static const char* const s_apszCodes[] = {"en", "fr", "ge", "it", "sp", "ru", "us",
                                              "jp", "du", "po", "da", "fi", "no"};
    for (int i = 0; i < int(std::size(s_apszCodes)); ++i)
        if (szCode == s_apszCodes[i])
            return i;
    return -1;
}
} // namespace

TEST(DoskLevelTexts, AMissingLevelTextFileKeepsTheLanguageAndIsNamed)
{
    DemoRun xIntact;
    std::vector<std::string> axCases;
    for (const std::string& szFile : FilesUnder(xIntact.xDisc.Path()))
    {
        const std::filesystem::path xPath(szFile);
        const std::string szExtension = xPath.extension().string();
        if (xPath.parent_path() == "envs" && xPath.stem() != "frontend" && szExtension.size() == 5 &&
            szExtension.substr(3) == "BE")
            axCases.push_back(szFile);
    }
    ASSERT_GE(axCases.size(), 2u) << "the demo disc's levels have their texts in two languages";
    std::mutex xLock;
    std::vector<std::string> axFailures;
    InParallel(axCases.size(), [&](size_t uCase) {
        const std::filesystem::path xPath(axCases[uCase]);
        const std::string szCode = xPath.extension().string().substr(1, 2);
        ScratchFolder xDisc, xSaves;
        CopyFolderLinked(xIntact.xDisc.Path(), xDisc.Path());
        std::filesystem::remove(xDisc.File(axCases[uCase]));
        std::string szOutput;
        const int iStatus = RunDoskWithin("--disc " + Quoted(xDisc.Path()) + " --nand " + Quoted(xSaves.Path()) +
                                              " --headless --verbose --language " + szCode +
                                              " --frames 5 +Orvan.CurrentLanguage \"+Menu.LoadNamedEpisode " +
                                              xPath.stem().string() + "\"",
                                          szOutput);
        const std::vector<std::string> axNamed = LinesWith(szOutput, xPath.filename().string());
        const std::vector<std::string> axLanguage = LinesWith(szOutput, "Orvan.CurrentLanguage:");
        const std::string szWanted = "Orvan.CurrentLanguage: " + std::to_string(LanguageIndex(szCode));
        // The level's texts in another language: its file in it was read.
        const std::string szOther = xPath.stem().string() + "." + (szCode == "en" ? "fr" : "en") + "BE";
        const bool bOtherRead = !LinesWith(szOutput, "Opening envs/" + szOther).empty() ||
                                !LinesWith(szOutput, "Opening envs\\" + szOther).empty();
        if (iStatus != 0 || axNamed.size() != 1 || axLanguage.size() != 1 || axLanguage[0] != szWanted ||
            !LinesWith(szOutput, "the texts are in").empty() || !bOtherRead)
        {
            std::lock_guard<std::mutex> xGuard(xLock);
            axFailures.push_back(axCases[uCase] + " removed, --language " + szCode + ": status " +
                                 std::to_string(iStatus) + ", " + std::to_string(axNamed.size()) +
                                 " lines name it\n" + szOutput);
        }
    });
    for (const std::string& szFailure : axFailures)
        ADD_FAILURE() << szFailure;
}
// Something else in a text file's place (a pipe, a link that loops, a link
// to a device), a level's or the front end's: one line names it and says
// what is there, never that it is not on the disc; the texts come from the
// file in another language and the language stays. With neither of the
// language's probe files (the front end's and the first level's) a file,
// the front end's is named for what is there and the language changes.
TEST(DoskLevelTexts, SomethingElseInATextFilesPlaceIsSaidForWhatItIs)
{
    DemoRun xIntact;
    const struct
    {
        Damage eDamage;
        const char* szWhat;
    } axDamages[] = {{Damage::A_PIPE, "it is a pipe, not a file"},
                     {Damage::A_LINK_LOOP, "its path loops through symbolic links"},
                     {Damage::A_DEVICE_LINK, "it is a device, not a file"}};
    struct Case
    {
        Damage eDamage;
        std::vector<std::string> axFiles; // damaged; the first is the one named
        std::string szCode;
        std::string szLevel; // loaded from the command line, or none
        std::string szWanted; // in the line that names the file
    };
    std::vector<Case> axCases;
    for (const auto& d : axDamages)
    {
        axCases.push_back({d.eDamage, {"envs/01_FAR.enBE"}, "en", "01_FAR",
                           std::string(" could not be loaded: ") + d.szWhat + "; the texts of "});
        axCases.push_back({d.eDamage, {"envs/frontend.enBE"}, "en", "", std::string(" could not be loaded: ") + d.szWhat});
    }
    axCases.push_back({Damage::A_PIPE, {"envs/frontend.frBE", "envs/01_FAR.frBE"}, "fr", "",
                       " could not be loaded: it is a pipe, not a file; the texts are in \"en\" instead"});
    std::mutex xLock;
    std::vector<std::string> axFailures;
    InParallel(axCases.size(), [&](size_t uCase) {
        const Case& c = axCases[uCase];
        ScratchFolder xDisc, xSaves;
        CopyFolderLinked(xIntact.xDisc.Path(), xDisc.Path());
        for (const std::string& szFile : c.axFiles)
            Inflict(c.eDamage, xDisc.File(szFile));
        std::string szOutput;
        const int iStatus = RunDoskWithin(
            "--disc " + Quoted(xDisc.Path()) + " --nand " + Quoted(xSaves.Path()) + " --headless --language " +
                c.szCode + " --frames 5 +Orvan.CurrentLanguage" +
                (c.szLevel.empty() ? std::string() : " \"+Menu.LoadNamedEpisode " + c.szLevel + "\""),
            szOutput);
        std::string szName = std::filesystem::path(c.axFiles[0]).filename().string();
        std::string szLower = szOutput;
        std::transform(szName.begin(), szName.end(), szName.begin(), ::tolower);
        std::transform(szLower.begin(), szLower.end(), szLower.begin(), ::tolower);
        const std::vector<std::string> axNamed = LinesWith(szLower, szName);
        const std::vector<std::string> axSaid = LinesWith(szOutput, c.szWanted);
        if (iStatus != 0 || axNamed.size() != 1 || axSaid.size() != 1 || !LinesWith(szOutput, "not on the disc").empty())
        {
            std::lock_guard<std::mutex> xGuard(xLock);
            axFailures.push_back(c.axFiles[0] + ", --language " + c.szCode + ": status " + std::to_string(iStatus) +
                                 ", " + std::to_string(axNamed.size()) + " lines name it\n" + szOutput);
        }
    });
    for (const std::string& szFailure : axFailures)
        ADD_FAILURE() << szFailure;
}
// ---- end of the level text files' block ------------------------------------
#endif
