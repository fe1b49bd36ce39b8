#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <chrono>
#include <thread>
#include <filesystem>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "console/ax/Console_AX.h"
#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_SortedRender.h"
#include "tests/support/CacheLines.h"
#include "tests/support/CameraRestorer.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/RenderStatesRestorer.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/SmallFileSystem.h"
#include "tools/DemoDisc.h"

namespace
{
std::string g_szReport;
std::vector<std::pair<Orvan_Core::Table, std::string>> g_axSteps;

class MainBody : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/dosk_main_XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        m_szFolder = acTemplate;
        g_szReport.clear();
        g_axSteps.clear();
        for (auto& [szName, oValue] : m_axEnvironment)
        {
            if (const char* szValue = getenv(szName))
                oValue = szValue;
        }
        Console::OS::SetReportHook([](const char* szText) { g_szReport += szText; });
        Orvan_Core::s_pfnStepHook = [](Orvan_Core::Table eTable, const char* szStep) {
            g_axSteps.emplace_back(eTable, szStep);
        };
    }
    void TearDown() override
    {
        Console::OS::SetReportHook(nullptr);
        Orvan_Core::s_pfnStepHook = nullptr;
        // A run stopped within a frame leaves its sorted draws collecting.
        Orvan_SortedRender::m_bActive = false;
        rmdir(m_szFolder.c_str());
        for (const auto& [szName, oValue] : m_axEnvironment)
        {
            if (oValue)
                setenv(szName, oValue->c_str(), 1);
            else
                unsetenv(szName);
        }
    }

    int Run(std::vector<std::string> axArgs)
    {
        std::vector<const char*> xArgv{"dosk"};
        for (const std::string& szArg : axArgs)
        {
            xArgv.push_back(szArg.c_str());
        }
        return Orvan_Main(int(xArgv.size()), xArgv.data());
    }

    unsigned int Count(Orvan_Core::Table eTable) const
    {
        unsigned int uCount = 0;
        for (auto& xStep : g_axSteps)
        {
            uCount += xStep.first == eTable;
        }
        return uCount;
    }

    // A disc whose level loads.
    const std::string& DemoDisc()
    {
        if (!m_xDisc.Exists("envs"))
        {
            EXPECT_TRUE(DemoDisc_WriteWithLevelFirst(m_xDisc.Path()));
        }
        return m_xDisc.Path();
    }

    std::string m_szFolder;
    ScratchFolder m_xDisc;
    // What the runs change for the rest of the process goes back after each test.
    LaunchSettingsRestorer m_xLaunchSettings;
    CameraRestorer m_xCameras;
    RenderStatesRestorer m_xStates;
    std::pair<const char*, std::optional<std::string>> m_axEnvironment[3] = {
        {"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"XDG_DATA_HOME", {}}};
};
} // namespace

// A run prints what a player needs; each file opened and closed comes with
// --verbose, or from the moment the console variable Debug.Verbose is set.
TEST_F(MainBody, EachFileOpenedIsReportedOnlyInVerboseOutput)
{
    const std::vector<std::string> axRun = {"--disc", DemoDisc(), "--nand", m_szFolder, "--headless", "--frames", "3"};
    struct Case
    {
        const char* szExtra;
        bool bVerbose;
    };
    for (const Case& xCase : {Case{nullptr, false}, Case{"--verbose", true}, Case{"+Debug.Verbose 1", true},
                              Case{"+Debug.Verbose 0", false}})
    {
        std::vector<std::string> axArgs = axRun;
        if (xCase.szExtra)
            axArgs.push_back(xCase.szExtra);
        g_szReport.clear();
        ASSERT_EQ(Run(axArgs), Orvan_Platform_CommandLine::PARSE_OK) << g_szReport;
        // The level is read after the command line's console lines have run.
        EXPECT_EQ(g_szReport.find("Opening envs/") != std::string::npos, xCase.bVerbose)
            << (xCase.szExtra ? xCase.szExtra : "no option") << ": " << g_szReport;
        EXPECT_EQ(g_szReport.find("Closing filehandle ") != std::string::npos, xCase.bVerbose)
            << (xCase.szExtra ? xCase.szExtra : "no option");
    }
}

TEST_F(MainBody, StartsRunsTheFramesAndShutsDownInOrder)
{
    int iStatus = Run({"--disc", DemoDisc(), "--nand", m_szFolder, "--headless", "--frames", "3"});
    EXPECT_EQ(iStatus, Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(g_szReport.rfind("Build timestamp: ", 0), 0u) << g_szReport;
    EXPECT_EQ(Orvan_Viewport::Width, 640u);
    EXPECT_EQ(Orvan_Viewport::Height, 480u);
    EXPECT_EQ(Orvan_Viewport::CentreX, 320.0f);
    EXPECT_EQ(Orvan_Viewport::CentreY, 240.0f);
    EXPECT_EQ(Orvan_Platform_CommandLine::s_uFramesRun, 3u);
    // Boot, three frames of play, then the step that quits: the loop goes on
    // after four of them.
    EXPECT_EQ(Console::OS::GetTime(), 4 * Console::OS::TIMER_CLOCK / 60) << "headless frames are exactly 1/60 s";

    // One level start resets the engine once.
    unsigned int uResetSteps = 0;
    Orvan_Core::GetTable(Orvan_Core::TABLE_RESET, uResetSteps);
    ASSERT_EQ(g_axSteps.size(), 17u + 26u + uResetSteps + 39u);
    EXPECT_EQ(g_axSteps.front().second, "Orvan_CommandConsole::EarlyInitialise");
    EXPECT_EQ(g_axSteps[17].second, "Orvan_Core::PlatformProject_LateInitialise");
    EXPECT_EQ(g_axSteps[17 + 26 + uResetSteps].second, "Orvan_Render::EarlyShutdown");
    EXPECT_EQ(g_axSteps.back().second, "Orvan_Physics_System::Shutdown");
    EXPECT_EQ(Count(Orvan_Core::TABLE_RESET), uResetSteps);
}

TEST_F(MainBody, WithoutADisplayAWindowedRunSaysSoAndGoesOnHeadless)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--disc", DemoDisc(), "--nand", m_szFolder, "--frames", "2"}), Orvan_Platform_CommandLine::PARSE_OK);
    const std::string szErrors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(szErrors, "dosk: no display to open a window on: running headless\n");
    EXPECT_TRUE(Orvan_Platform_CommandLine::s_bHeadless);
    EXPECT_TRUE(Console::OS::GetHostSettings().bHeadless);
    EXPECT_EQ(Console::OS::GetTime(), 3 * Console::OS::TIMER_CLOCK / 60) << "the headless clock from the start";
}

TEST_F(MainBody, ALoopThatEndsAtOnceStillShutsEverythingDown)
{
    Console::OS::RequestStop();
    EXPECT_EQ(Run({"--disc", m_szFolder, "--nand", m_szFolder, "--headless"}), Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(Orvan_Platform_CommandLine::s_uFramesRun, 0u);
    EXPECT_EQ(Count(Orvan_Core::TABLE_RESET), 0u) << "the stop came before any level started";
    EXPECT_EQ(Count(Orvan_Core::TABLE_SHUTDOWN), 39u);
}

// The save pages' way back to the system menu ends the run as Quit does:
// the game shut down whole, the save asked for before it finished.
TEST_F(MainBody, LeavingForTheSystemMenuShutsTheGameDownAsQuitDoes)
{
    ScratchFolder xSaves;
    EXPECT_EQ(Run({"--disc", DemoDisc(), "--nand", xSaves.Path(), "--headless", "--frames", "600",
                   "+Menu.Pause.SaveProfile", "+Menu.Vela.ReturnToVelaMenu"}),
              Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_NE(g_szReport.find("System: return to the system menu\n"), std::string::npos) << g_szReport;
    EXPECT_LE(Orvan_Platform_CommandLine::s_uFramesRun, 1u) << "it stops at once";
    EXPECT_EQ(Count(Orvan_Core::TABLE_SHUTDOWN), 39u) << "after a full shutdown";
    struct stat xSave;
    EXPECT_EQ(stat(xSaves.File("Player_1.0").c_str(), &xSave), 0);
    EXPECT_EQ(xSave.st_size, 0x40000) << "the save is whole";
    Console::OS::ClearStopRequest();
}

TEST_F(MainBody, ArgumentsAreCheckedBeforeAnythingStarts)
{
    const std::string szMissing = m_szFolder + "/missing";
    const struct
    {
        std::vector<std::string> axArgs;
        int iStatus;
    } axCases[] = {
        {{"--bogus"}, 2},
        {{"--frames"}, 2},
        {{"--frames", "abc"}, 2},
        {{"--frames", "-1"}, 2},
        {{"--frames", "3x"}, 2},
        {{"--frames", "99999999999999999999999"}, 2},
        {{"--language", "english"}, 2},
        {{"--language", "e1"}, 2},
        {{"--aspect", "16/9"}, 2},
        {{"--aspect", "wide"}, 2},
        {{"+"}, 2},
        {{"--disc", szMissing, "--nand", m_szFolder}, 2},
        {{"--disc", m_szFolder, "--nand", szMissing}, 2},
        {{"--disc", "", "--nand", m_szFolder}, 2},
        {{"--disc", m_szFolder, "--nand", ""}, 2},
        {{"--help"}, 0},
    };
    for (const auto& xCase : axCases)
    {
        EXPECT_EQ(Run(xCase.axArgs), xCase.iStatus) << ::testing::PrintToString(xCase.axArgs);
    }
    EXPECT_TRUE(g_axSteps.empty()) << "nothing started";
    EXPECT_TRUE(g_szReport.empty());
}

TEST_F(MainBody, AHeadlessRunWhoseLevelCannotLoadEndsWithItsOwnStatus)
{
    EXPECT_EQ(Run({"--disc", m_szFolder, "--nand", m_szFolder, "--headless", "--frames", "100"}),
              Orvan_Platform_CommandLine::EXIT_LEVEL_NOT_LOADED);
    EXPECT_LE(Orvan_Platform_CommandLine::s_uFramesRun, 1u) << "it stops at once";
    EXPECT_EQ(Count(Orvan_Core::TABLE_SHUTDOWN), 39u) << "after a full shutdown";
}

TEST_F(MainBody, SettingsReachTheConsoleLayer)
{
    ASSERT_EQ(Orvan_Platform_CommandLine::Parse(
                  11, std::vector<const char*>{"dosk", "--disc", m_szFolder.c_str(), "--nand", m_szFolder.c_str(),
                                               "--language", "fr", "--aspect", "16:9", "+Render.Enable.Sky 0", "+quit"}
                          .data()),
              Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(Console::SC::GetLanguage(), Console::SC::LANGUAGE_FRENCH);
    EXPECT_EQ(Console::SC::GetAspectRatio(), Console::SC::ASPECT_RATIO_16_9);
    EXPECT_EQ(Console::NAND::GetHostDirectory(), m_szFolder);
    const Console::OS::HostSettings& xSettings = Console::OS::GetHostSettings();
    EXPECT_EQ(std::string(xSettings.szDiscRoot), m_szFolder);
    EXPECT_STREQ(xSettings.szLanguage, "fr");
    EXPECT_FALSE(xSettings.bHeadless);
    EXPECT_EQ(Orvan_Platform_CommandLine::s_axConsoleCommands,
              (std::vector<std::string>{"Render.Enable.Sky 0", "quit"}));
    // Without the options the console's settings are back at their defaults.
    const std::vector<const char*> axPlain{"dosk", "--disc", m_szFolder.c_str(), "--nand", m_szFolder.c_str()};
    ASSERT_EQ(Orvan_Platform_CommandLine::Parse(5, axPlain.data()), Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(Console::SC::GetLanguage(), Console::SC::LANGUAGE_ENGLISH);
    EXPECT_EQ(Console::SC::GetAspectRatio(), Console::SC::ASPECT_RATIO_4_3);
}

TEST(BuildTimeAndDate, IsTimeCommaMonthPaddedDayYear)
{
    // "HH:MM:SS, Mmm DD YYYY": d digit, M letter, p blank or digit.
    const char* szShape = "dd:dd:dd, MMM pd dddd";
    const std::string szText = Orvan_BuildTimeAndDate;
    ASSERT_EQ(szText.size(), std::strlen(szShape)) << szText;
    for (std::size_t i = 0; i < szText.size(); ++i)
    {
        char c = szText[i];
        switch (szShape[i])
        {
        case 'd': EXPECT_TRUE(c >= '0' && c <= '9') << szText; break;
        case 'M': EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << szText; break;
        case 'p': EXPECT_TRUE(c == ' ' || (c >= '1' && c <= '3')) << szText; break;
        default: EXPECT_EQ(c, szShape[i]) << szText; break;
        }
    }
}

namespace
{
// Runs the real program; returns its exit status and collects its output.
int RunProgram(const std::string& szArgs, std::string& rszOutput)
{
    return RunShellCommand(std::string(DOSK_BINARY_DIR) + "/dosk " + szArgs + " 2>&1", rszOutput);
}
} // namespace

TEST(DoskProgram, HeadlessRunEndsThroughFinishedWithSuccess)
{
    ScratchFolder xDisc;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    ScratchFolder xSaves;
    std::string szOutput;
    EXPECT_EQ(RunProgram("--disc " + xDisc.Path() + " --nand " + xSaves.Path() + " --headless --frames 3", szOutput), 0)
        << szOutput;
    EXPECT_NE(szOutput.find("Build timestamp: "), std::string::npos) << szOutput;
    EXPECT_EQ(szOutput.find("Finished"), std::string::npos) << "the normal end prints nothing";
    EXPECT_EQ(szOutput.find("Initial heap size: "), std::string::npos) << "verbose output: " << szOutput;
    EXPECT_EQ(szOutput.find("Opening "), std::string::npos) << "verbose output: " << szOutput;
    // The heap is set up before the arguments are read; --verbose still shows it.
    EXPECT_EQ(RunProgram("--disc " + xDisc.Path() + " --nand " + xSaves.Path() + " --headless --frames 3 --verbose",
                         szOutput),
              0)
        << szOutput;
    EXPECT_NE(szOutput.find("Initial heap size: "), std::string::npos) << szOutput;
    EXPECT_NE(szOutput.find("Opening envs/"), std::string::npos) << szOutput;

    // A disc without the level: a script can tell by the status.
    ScratchFolder xEmpty;
    EXPECT_EQ(RunProgram("--disc " + xEmpty.Path() + " --nand " + xSaves.Path() + " --headless", szOutput), 3)
        << szOutput;
}

TEST(DoskProgram, ASecondProgramOnTheSameSaveFolderIsRefused)
{
    ScratchFolder xDisc;
    ScratchFolder xSaves;
    LaunchSettingsRestorer xLaunchSettings;
    // This process stands for the first program.
    ASSERT_TRUE(Console::NAND::SetHostDirectory(xSaves.Path().c_str(), false));
    std::string szOutput;
    EXPECT_EQ(RunProgram("--disc " + xDisc.Path() + " --nand " + xSaves.Path() + " --headless --frames 1", szOutput), 2);
    EXPECT_NE(szOutput.find("in use by another program"), std::string::npos) << szOutput;
}

// Steered, standard input carries the input script alone: a console line
// there is a script line (refused), never run by the console.
TEST(DoskProgram, ASteeredRunsStandardInputIsItsScriptAlone)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    xFolder.Write("input.txt", {'M', 'e', 'm', 'o', 'r', 'y', '.', 'S', 'h', 'o', 'w', 'U', 's', 'a', 'g', 'e', '\n', '\n'});
    std::string szOutput;
    EXPECT_EQ(RunProgram("--disc " + xFolder.File("disc") + " --nand " + xFolder.Path() +
                             " --headless --frames 3 --steer < " + xFolder.File("input.txt"),
                         szOutput),
              0)
        << szOutput;
    EXPECT_NE(szOutput.find("steer 0"), std::string::npos) << szOutput;
    EXPECT_NE(szOutput.find("Input steering: line refused"), std::string::npos) << szOutput;
    EXPECT_EQ(szOutput.find("Memory: main heap"), std::string::npos) << szOutput;
}

// Without a display to reach (none named, or one named that is not there)
// and without a usable XDG_RUNTIME_DIR, as on a server, a windowed run
// prints its own one line and then what the same run asked to be headless
// prints: nothing of the host's libraries.
TEST(DoskProgram, WithNoDisplayToReachTheRunSaysSoInItsOneLineAlone)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    const std::string szRun = std::string(DOSK_BINARY_DIR) + "/dosk --disc " + xFolder.File("disc") + " --nand " +
                              xFolder.Path() + " --frames 3";
    const std::string szNotice = "dosk: no display to open a window on: running headless\n";
    std::string szHeadless;
    ASSERT_EQ(RunShellCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR " + szRun + " --headless 2>&1",
                              szHeadless),
              0)
        << szHeadless;
    const std::string szAbsent = AbsentXDisplay();
    // Each variable unset ("") or set.
    for (const char* szX : {"", szAbsent.c_str()})
    {
        for (const char* szWayland : {"", "wayland-97"})
        {
            for (const char* szRuntime : {"", "/nonexistent/run"})
            {
                std::string szEnvironment = "env", szSet;
                for (const auto& [szName, szValue] :
                     {std::pair{"DISPLAY", szX}, {"WAYLAND_DISPLAY", szWayland}, {"XDG_RUNTIME_DIR", szRuntime}})
                {
                    if (*szValue == '\0')
                        szEnvironment += std::string(" -u ") + szName;
                    else
                        szSet += std::string(" ") + szName + "=" + szValue;
                }
                // SDL's video start, even one that finds no display, leaves
                // memory of the system bus library behind.
                szEnvironment += szSet + " ASAN_OPTIONS=detect_leaks=0 ";
                SCOPED_TRACE(szEnvironment);
                std::string szWindowed;
                ASSERT_EQ(RunShellCommand(szEnvironment + szRun + " 2>&1", szWindowed), 0) << szWindowed;
                ASSERT_EQ(szWindowed.rfind(szNotice, 0), 0u) << "the notice comes first:\n" << szWindowed;
                EXPECT_EQ(szWindowed.substr(szNotice.size()), szHeadless);
            }
        }
    }
}

TEST(DoskProgram, UnknownArgumentPrintsUsageAndFails)
{
    std::string szOutput;
    EXPECT_EQ(RunProgram("--bogus", szOutput), 2);
    EXPECT_NE(szOutput.find("usage: dosk"), std::string::npos) << szOutput;
}

namespace
{
u32 LittleEndian32(const std::vector<uint8_t>& x, size_t i)
{
    return u32(x[i]) | u32(x[i + 1]) << 8 | u32(x[i + 2]) << 16 | u32(x[i + 3]) << 24;
}

// Starts the program axArgs names (its path first), its standard input
// from aiInput[1] and its output (both streams) to aiOutput[0]; its
// process, -1 when it cannot be started. With bStopsBlocked it starts with
// the stop signals blocked from the fork on: a stop sent to it before it
// catches them is held until it does. It starts with the stop signals'
// default dispositions (whatever this program was started with), but for
// iIgnored, which it starts with ignored as under nohup.
pid_t StartProgram(std::vector<std::string> axArgs, int (&aiInput)[2], int (&aiOutput)[2], bool bStopsBlocked = false,
                   int iIgnored = 0)
{
    std::vector<char*> apArgs;
    for (std::string& sz : axArgs)
        apArgs.push_back(sz.data());
    apArgs.push_back(nullptr);
    if (pipe2(aiInput, O_CLOEXEC) != 0 || pipe2(aiOutput, O_CLOEXEC) != 0)
        return -1;
    sigset_t xStops, xBefore;
    sigemptyset(&xStops);
    if (bStopsBlocked)
        for (int iSignal : Console::OS::STOP_SIGNALS)
            sigaddset(&xStops, iSignal);
    pthread_sigmask(SIG_BLOCK, &xStops, &xBefore);
    const pid_t iChild = fork();
    if (iChild != 0)
        pthread_sigmask(SIG_SETMASK, &xBefore, nullptr);
    if (iChild == 0)
    {
        for (int iSignal : Console::OS::STOP_SIGNALS)
            signal(iSignal, iSignal == iIgnored ? SIG_IGN : SIG_DFL);
        dup2(aiInput[0], 0);
        dup2(aiOutput[1], 1);
        dup2(aiOutput[1], 2);
        execv(apArgs[0], apArgs.data());
        _exit(127);
    }
    close(aiInput[0]);
    close(aiOutput[1]);
    return iChild;
}

// A headless run of the real program on the demo level, writing a WAV file
// and asking for a screenshot at the end and one at a frame it never
// reaches, stopped by SIGTERM once the WAV file holds half a second of sound.
// Its exit status; its output (both streams) in rszOutput.
int RunUntilStopped(const ScratchFolder& rxFolder, const std::vector<std::string>& axExtra, std::string& rszOutput)
{
    const std::string szProgram = std::string(DOSK_BINARY_DIR) + "/dosk";
    std::vector<std::string> axArgs = {szProgram,
                                       "--disc",
                                       rxFolder.File("disc"),
                                       "--nand",
                                       rxFolder.Path(),
                                       "--headless",
                                       "--frames",
                                       "1000000",
                                       "--wav",
                                       rxFolder.File("sound.wav"),
                                       "--screenshot",
                                       rxFolder.File("end.png"),
                                       "--screenshot-at",
                                       "999999",
                                       rxFolder.File("later.png")};
    axArgs.insert(axArgs.end(), axExtra.begin(), axExtra.end());
    int aiInput[2], aiOutput[2];
    const pid_t iChild = StartProgram(axArgs, aiInput, aiOutput);
    if (iChild < 0)
        return -1;
    // The game's frames run: each line typed is answered at the next. It
    // is stopped once the first block of sound (64 KiB, half a second) has
    // gone to the file, so that its header has something to count, and
    // before the level is won (at 1 s) and what follows it loads.
    const std::string szWav = rxFolder.File("sound.wav");
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(CHILD_TIME_LIMIT);
    const auto fnAnswers = [&rszOutput] {
        std::size_t n = 0;
        for (std::size_t u = rszOutput.find("Memory: main heap"); u != std::string::npos;
             u = rszOutput.find("Memory: main heap", u + 1))
            ++n;
        return n;
    };
    // A program that has ended must not end the test with it.
    signal(SIGPIPE, SIG_IGN);
    for (bool bRunning = true; bRunning && std::chrono::steady_clock::now() < xEnd;)
    {
        struct stat xInfo;
        if (stat(szWav.c_str(), &xInfo) == 0 && xInfo.st_size >= 44 + 65536)
            break;
        const std::size_t uWanted = fnAnswers() + 1;
        bRunning = write(aiInput[1], "Memory.ShowUsage\n", 17) == 17;
        while (bRunning && fnAnswers() < uWanted && std::chrono::steady_clock::now() < xEnd)
        {
            pollfd xPoll = {aiOutput[0], POLLIN, 0};
            char acBlock[4096];
            const ssize_t iRead = poll(&xPoll, 1, 1000) > 0 ? read(aiOutput[0], acBlock, sizeof(acBlock)) : -1;
            bRunning = iRead != 0;
            if (iRead > 0)
                rszOutput.append(acBlock, std::size_t(iRead));
        }
    }
    kill(iChild, SIGTERM);
    const int iStatus = WaitForChild(iChild, aiOutput[0], rszOutput);
    close(aiInput[1]);
    return iStatus;
}
} // namespace

// A stop signal ends the run through the game's shutdown: status 0, the
// outputs written. A shutdown that cannot finish (made slow on purpose) is
// ended after the grace with a status of its own, the WAV file completed
// and each picture that will not be written named.
TEST(DoskProgram, AStopSignalEndsTheRunThroughTheShutdownOrAfterTheGraceWithItsOwnStatus)
{
    const struct
    {
        const char* szName;
        std::vector<std::string> axExtra;
        int iStatus;
        std::vector<std::string> axLines;
    } cases[] = {
        {"orderly", {}, 0, {"Screenshot: the run ended before frame 999999"}},
        {"slow shutdown",
         {"+Debug.SlowShutdown 60000"},
         Orvan_Platform_CommandLine::EXIT_FORCED_STOP,
         {"Stopped before the game had shut down", "Audio: ", "keeps ",
          "Screenshot: the run was stopped before frame 999999, so nothing was written to ",
          "Screenshot: the run was stopped before "}},
    };
    for (const auto& c : cases)
    {
        ScratchFolder xFolder;
        ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
        std::string szOutput;
        EXPECT_EQ(RunUntilStopped(xFolder, c.axExtra, szOutput), c.iStatus) << c.szName << "\n" << szOutput;
        for (const std::string& szLine : c.axLines)
            EXPECT_NE(szOutput.find(szLine), std::string::npos) << c.szName << ": " << szLine << "\n" << szOutput;
        const bool bOrderly = c.iStatus == 0;
        EXPECT_EQ(szOutput.find("Stopped before the game had shut down") == std::string::npos, bOrderly)
            << c.szName << "\n" << szOutput;
        EXPECT_EQ(xFolder.Exists("end.png"), bOrderly) << c.szName;
        EXPECT_FALSE(xFolder.Exists("later.png")) << c.szName;
        // The WAV file is whole: its header counts all it holds.
        std::vector<uint8_t> xWav;
        ASSERT_TRUE(xFolder.Read("sound.wav", xWav)) << c.szName;
        ASSERT_GT(xWav.size(), 44u + 65536) << c.szName;
        EXPECT_EQ(LittleEndian32(xWav, 4), xWav.size() - 8) << c.szName;
        EXPECT_EQ(LittleEndian32(xWav, 40), xWav.size() - 44) << c.szName;
        EXPECT_EQ(xWav.size() % 4, 0u) << c.szName;
    }
}

// A stop signal the program was started with ignored (nohup, a job a shell
// put in the background) stays ignored: the run goes on past a stop's
// grace, answering what is typed, and one of the others ends it in order.
TEST(DoskProgram, AStopSignalIgnoredAtTheStartStaysIgnored)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    // A program that has ended must not end the test with it.
    signal(SIGPIPE, SIG_IGN);
    for (int iIgnored : Console::OS::STOP_SIGNALS)
    {
        const std::string szCase = std::string(strsignal(iIgnored)) + " ignored";
        int aiInput[2], aiOutput[2];
        const pid_t iChild = StartProgram({std::string(DOSK_BINARY_DIR) + "/dosk", "--disc", xFolder.File("disc"),
                                           "--nand", xFolder.Path(), "--headless", "--frames", "1000000"},
                                          aiInput, aiOutput, false, iIgnored);
        ASSERT_GT(iChild, 0) << szCase;
        // A typed line is answered once the game's frames run, and again
        // after the ignored signal and more than a stop's grace.
        const auto fnAnswers = [&](std::string& rszOutput) {
            return write(aiInput[1], "Memory.ShowUsage\n", 17) == 17 &&
                   ReadChildOutput(aiOutput[0], rszOutput, "Memory: main heap", CHILD_TIME_LIMIT);
        };
        std::string szOutput, szLater;
        EXPECT_TRUE(fnAnswers(szOutput)) << szCase << "\n" << szOutput;
        kill(iChild, iIgnored);
        std::this_thread::sleep_for(std::chrono::milliseconds(Console::OS::STOP_GRACE_MS + 1000));
        EXPECT_TRUE(fnAnswers(szLater)) << szCase << ": still running\n" << szOutput << szLater;
        kill(iChild, iIgnored == SIGTERM ? SIGINT : SIGTERM);
        EXPECT_EQ(WaitForChild(iChild, aiOutput[0], szLater), 0) << szCase << "\n" << szOutput << szLater;
        close(aiInput[1]);
        EXPECT_EQ(szLater.find("Stopped before"), std::string::npos) << szCase << "\n" << szLater;
    }
}

// A stop signal while a steered run waits for its driver's lines ends the
// wait, however long the driver stays silent: the run shuts down in order
// (status 0, the end's picture written).
TEST(DoskProgram, AStopSignalWhileASteeredRunWaitsEndsItInOrder)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    constexpr unsigned SILENT_FRAME = 30;
    signal(SIGPIPE, SIG_IGN);
    for (int iSignal : Console::OS::STOP_SIGNALS)
    {
        const std::string szCase = strsignal(iSignal);
        const std::string szShot = xFolder.File(std::string("end") + std::to_string(iSignal) + ".png");
        int aiInput[2], aiOutput[2];
        const pid_t iChild = StartProgram({std::string(DOSK_BINARY_DIR) + "/dosk", "--disc", xFolder.File("disc"),
                                           "--nand", xFolder.Path(), "--headless", "--frames", "1000000", "--steer",
                                           "--screenshot", szShot},
                                          aiInput, aiOutput);
        ASSERT_GT(iChild, 0) << szCase;
        // Each frame's question answered with no lines, up to the silent one.
        std::string szOutput;
        bool bAsked = true;
        for (unsigned uFrame = 0; uFrame <= SILENT_FRAME && bAsked; ++uFrame)
        {
            bAsked = ReadChildOutput(aiOutput[0], szOutput, "steer " + std::to_string(uFrame) + "\n", CHILD_TIME_LIMIT);
            if (bAsked && uFrame < SILENT_FRAME)
                bAsked = write(aiInput[1], "\n", 1) == 1;
        }
        EXPECT_TRUE(bAsked) << szCase << "\n" << szOutput;
        kill(iChild, iSignal);
        EXPECT_EQ(WaitForChild(iChild, aiOutput[0], szOutput), 0) << szCase << "\n" << szOutput;
        close(aiInput[1]);
        EXPECT_EQ(szOutput.find("Stopped before"), std::string::npos) << szCase << "\n" << szOutput;
        struct stat xShot;
        EXPECT_EQ(stat(szShot.c_str(), &xShot), 0) << szCase << ": the picture is written\n" << szOutput;
    }
}

// A stop signal at any moment of the start-up, from before the arguments
// are read on, ends the run as any stop does: through the game's shutdown
// (status 0), or after the grace (4) when it is held up; never by the
// signal. The program catches the stop signals in its first constructor;
// one that comes earlier (while the loader and the libraries start) ends
// any program, so one sweep starts the program with them blocked, which
// holds a signal sent from the fork on until the program catches them:
// each delay finds it at another point of its start-up, the first ones
// before its own code has run. The other sends the signal to a program
// started as a shell would start it, timed from the moment it shows it
// catches SIGTERM.
namespace
{
struct StopSweep
{
    bool bBlocked;
    int iSignal;
    const char* szName;
};
class DoskProgramStopSweep : public ::testing::TestWithParam<StopSweep>
{
};
} // namespace

TEST_P(DoskProgramStopSweep, AStopSignalAtAnyMomentOfTheStartUpEndsTheRunAsAnyStopDoes)
{
    const bool bBlocked = GetParam().bBlocked;
    const int iSignal = GetParam().iSignal;
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    const std::vector<std::string> axArgs = {std::string(DOSK_BINARY_DIR) + "/dosk",
                                             "--disc",
                                             xFolder.File("disc"),
                                             "--nand",
                                             xFolder.Path(),
                                             "--headless",
                                             "--frames",
                                             "1000000"};
    // Whether the process has become the program and catches SIGTERM.
    const auto fnCatching = [](pid_t iChild) {
        const std::string szProc = "/proc/" + std::to_string(iChild) + "/";
        std::string szName;
        if (FILE* pxFile = std::fopen((szProc + "comm").c_str(), "r"))
        {
            char acLine[64] = {};
            if (std::fgets(acLine, sizeof(acLine), pxFile))
                szName = acLine;
            std::fclose(pxFile);
        }
        if (szName != "dosk\n")
            return false;
        unsigned long long uCaught = 0;
        if (FILE* pxFile = std::fopen((szProc + "status").c_str(), "r"))
        {
            char acLine[256];
            while (std::fgets(acLine, sizeof(acLine), pxFile))
                if (std::sscanf(acLine, "SigCgt: %llx", &uCaught) == 1)
                    break;
            std::fclose(pxFile);
        }
        return (uCaught >> (SIGTERM - 1) & 1) != 0;
    };
    for (int iDelay : {0, 1, 2, 5, 10, 20, 40, 80, 160})
    {
        const std::string szCase = std::string(bBlocked ? "blocked at the start, " : "as a shell starts it, ") +
                                   strsignal(iSignal) + " at " + std::to_string(iDelay) + " ms";
        int aiInput[2], aiOutput[2];
        const pid_t iChild = StartProgram(axArgs, aiInput, aiOutput, bBlocked);
        ASSERT_GT(iChild, 0) << szCase;
        const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(CHILD_TIME_LIMIT);
        while (!bBlocked && !fnCatching(iChild) && std::chrono::steady_clock::now() < xEnd)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(iDelay));
        kill(iChild, iSignal);
        close(aiInput[1]);
        std::string szOutput;
        const int iStatus = WaitForChild(iChild, aiOutput[0], szOutput);
        // A program that never takes the stop runs to the time limit: the first is enough.
        ASSERT_TRUE(iStatus == 0 || iStatus == Orvan_Platform_CommandLine::EXIT_FORCED_STOP)
            << szCase << ": status " << iStatus << " (-1: ended by a signal)\n" << szOutput;
        EXPECT_EQ(iStatus == 0, szOutput.find("Stopped before the game had shut down") == std::string::npos)
            << szCase << "\n" << szOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(DoskProgram, DoskProgramStopSweep,
                         ::testing::Values(StopSweep{true, SIGTERM, "BlockedAtTheStartSIGTERM"},
                                           StopSweep{true, SIGINT, "BlockedAtTheStartSIGINT"},
                                           StopSweep{false, SIGTERM, "AsAShellStartsItSIGTERM"},
                                           StopSweep{false, SIGINT, "AsAShellStartsItSIGINT"},
                                           StopSweep{true, SIGHUP, "BlockedAtTheStartSIGHUP"},
                                           StopSweep{false, SIGHUP, "AsAShellStartsItSIGHUP"}),
                         [](const ::testing::TestParamInfo<StopSweep>& rxInfo) { return rxInfo.param.szName; });

// A stop while a picture is put in place (its rename held on purpose,
// holding up the game's frames behind it) ends the run after the grace: the
// picture's temporary file is removed and the picture named as not
// written, and the earlier file stays as it was.
TEST(DoskProgram, AStopWhileAPictureIsPutInPlaceRemovesItsTemporaryFileAndNamesIt)
{
    ScratchFolder xFolder;
    // The front end first: its first frames save nothing (a save's rename
    // would be held too, and the frames behind it).
    ASSERT_TRUE(DemoDisc_Write(xFolder.File("disc")));
    ASSERT_EQ(mkdir(xFolder.File("saves").c_str(), 0700), 0);
    const std::vector<uint8_t> xEarlier = ScratchPattern(25, 5);
    xFolder.Write("s.png", xEarlier);
    const std::string szShot = xFolder.File("s.png");
    int aiInput[2], aiOutput[2];
    const pid_t iChild = StartProgram({std::string(DOSK_BINARY_DIR) + "/dosk", "--disc", xFolder.File("disc"), "--nand",
                                       xFolder.File("saves"), "--headless", "--frames", "1000000", "--screenshot-at",
                                       "1", szShot, "+Debug.SlowRename 60000"},
                                      aiInput, aiOutput);
    ASSERT_GT(iChild, 0);
    // Stopped once the picture's temporary file stands beside it: the one
    // the start-up's check of the name makes goes at once, the one held in
    // its rename stays.
    const auto fnTemporary = [&] {
        for (const auto& xEntry : std::filesystem::directory_iterator(xFolder.Path()))
            if (xEntry.path().filename().string().rfind(".s.png.", 0) == 0)
                return xEntry.path();
        return std::filesystem::path();
    };
    const auto fnWriting = [&] {
        const std::filesystem::path xTemporary = fnTemporary();
        if (xTemporary.empty())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return std::filesystem::exists(xTemporary);
    };
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(CHILD_TIME_LIMIT);
    bool bWriting = false;
    while (!(bWriting = fnWriting()) && std::chrono::steady_clock::now() < xEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(iChild, SIGTERM);
    std::string szOutput;
    EXPECT_EQ(WaitForChild(iChild, aiOutput[0], szOutput), Orvan_Platform_CommandLine::EXIT_FORCED_STOP) << szOutput;
    close(aiInput[1]);
    EXPECT_TRUE(bWriting) << "no picture was being put in place\n" << szOutput;
    EXPECT_NE(szOutput.find("Screenshot: the run was stopped before " + szShot + " was written\n"), std::string::npos)
        << szOutput;
    EXPECT_EQ(szOutput.find("was shown"), std::string::npos) << szOutput;
    std::vector<uint8_t> xAfter;
    ASSERT_TRUE(xFolder.Read("s.png", xAfter));
    EXPECT_EQ(xAfter, xEarlier) << "the earlier picture is as it was";
    std::vector<std::string> axNames;
    for (const auto& xEntry : std::filesystem::directory_iterator(xFolder.Path()))
        axNames.push_back(xEntry.path().filename().string());
    std::sort(axNames.begin(), axNames.end());
    EXPECT_EQ(axNames, (std::vector<std::string>{"disc", "s.png", "saves"})) << "no temporary file is left";
}

// The forced stop finishes what it can without the thread that holds the
// game up, whatever that thread holds: here the interrupt lock, under which
// the console's callbacks run (the audio's, the drive's). The WAV file is
// completed, its header counting all it holds, and the picture named, from
// the watchdog's thread. (Death tests run in a fresh copy of the program:
// the child checks its own folder.)
TEST(DoskProgram, AForcedStopFinishesTheOutputsWhileAThreadHoldsTheInterruptLock)
{
    EXPECT_EXIT(
        {
            static ScratchFolder* s_pxFolder = new ScratchFolder;
            Orvan_Platform_CommandLine::s_szAudioWav = s_pxFolder->File("sound.wav");
            Orvan_Vela_Video::s_szScreenshotPath = s_pxFolder->File("end.png");
            Console::OS::SetManualTime(true);
            Console::AX::SetOutput(Console::AX::OUTPUT_WAV, Orvan_Platform_CommandLine::s_szAudioWav.c_str());
            Console::AX::Init();
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK);
            Console::AX::Pump();
            Console::OS::SetBeforeForcedStop([] {
                Orvan_Platform_CommandLine::FinishForcedStop();
                std::vector<uint8_t> xWav;
                const bool bWhole = s_pxFolder->Read("sound.wav", xWav) && xWav.size() > 44 + 65536 &&
                                    LittleEndian32(xWav, 40) == xWav.size() - 44;
                Console::OS::WriteForcedStopLine("the WAV file is %s\n", bWhole ? "whole" : "not whole");
                delete s_pxFolder;
            });
            Console::OS::InstallStopSignals();
            Console::OS::LockInterrupts();
            std::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(20));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(Orvan_Platform_CommandLine::EXIT_FORCED_STOP),
        "Stopped before the game had shut down\nAudio: .*sound.wav keeps [0-9.]+ s of sound\n"
        "Screenshot: the run was stopped before .*end.png was written\nthe WAV file is whole\n");
}

// A relative XDG_CACHE_HOME names no cache folder: the GL driver's own
// shader cache goes into the program cache's folder under the home folder,
// and with no home folder to put them under neither is kept. Nothing is
// made in the working folder.
TEST(DoskProgram, TheDriversShaderCacheGoesWhereTheProgramCacheDoesOrNowhere)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    ASSERT_EQ(mkdir(xFolder.File("saves").c_str(), 0700), 0);
    const std::string szHome = xFolder.File("home");
    ASSERT_EQ(mkdir(szHome.c_str(), 0700), 0);
    for (const bool bHome : {true, false})
    {
        SCOPED_TRACE(bHome ? "with a home folder" : "without one");
        const std::string szWork = xFolder.File(bHome ? "work" : "work_homeless");
        ASSERT_EQ(mkdir(szWork.c_str(), 0700), 0);
        std::string szOutput;
        EXPECT_EQ(RunShellCommand("cd '" + szWork + "' && exec env -u MESA_SHADER_CACHE_DIR -u MESA_SHADER_CACHE_DISABLE " +
                                      (bHome ? "HOME='" + szHome + "'" : std::string("-u HOME")) +
                                      " XDG_CACHE_HOME=rel '" + DOSK_BINARY_DIR + "/dosk' --disc '" +
                                      xFolder.File("disc") + "' --nand '" + xFolder.File("saves") +
                                      "' --headless --frames 1 --screenshot shot.png 2>&1",
                                  szOutput),
                  0)
            << szOutput;
        std::vector<std::string> axMade;
        for (const auto& xEntry : std::filesystem::directory_iterator(szWork))
            axMade.push_back(xEntry.path().filename().string());
        EXPECT_EQ(axMade, std::vector<std::string>{"shot.png"}) << szOutput;
        EXPECT_EQ(szOutput.find("shader cache"), std::string::npos) << szOutput;
    }
    EXPECT_TRUE(std::filesystem::is_directory(szHome + "/.cache/dosk/mesa_shader_cache_db"));
}

// A run that only prints (the usage, a refused argument, a disc that is not
// there) ends before anything is made in the user's folders: the caches are
// set up once the arguments are taken, for a run that draws with GL. A
// headless run that draws nothing makes no cache either; one that draws
// does.
TEST(DoskProgram, ARunThatOnlyPrintsOrDrawsNothingMakesNoCache)
{
    ScratchFolder xFolder;
    ASSERT_EQ(mkdir(xFolder.File("saves").c_str(), 0700), 0);
    const std::string szDisc = std::string(DOSK_BINARY_DIR) + "/disc";
    const struct
    {
        const char* szArgs;
        int iStatus;
        bool bCacheMade;
    } axRuns[] = {
        {"--help", 0, false},
        {"--no-such-flag", 2, false},
        {"--frames", 2, false},
        {"--frames x", 2, false},
        {"--aspect 5:4", 2, false},
        {"--input /no/such/script", 2, false},
        {"--disc /no/such/disc", 2, false},
        {"--disc /no/such/disc --headless --screenshot shot.png", 2, false},
        {"--headless --frames 1 --nand SAVES", 0, false},
        {"--headless --frames 1 --nand SAVES --screenshot shot.png", 0, true},
    };
    for (const auto& xRun : axRuns)
    {
        std::string szArgs = xRun.szArgs;
        if (const std::size_t uAt = szArgs.find("SAVES"); uAt != std::string::npos)
            szArgs.replace(uAt, 5, "'" + xFolder.File("saves") + "'");
        const std::string szHome = xFolder.File("home");
        std::filesystem::remove_all(szHome);
        for (const char* sz : {"home", "home/cache", "home/data", "home/config", "work"})
            std::filesystem::create_directories(xFolder.File(sz));
        if (szArgs.find("--disc") == std::string::npos)
            szArgs = "--disc '" + szDisc + "' " + szArgs;
        std::string szOutput;
        const int iStatus = RunShellCommand(
            "cd '" + xFolder.File("work") + "' && exec env -u MESA_SHADER_CACHE_DIR -u MESA_GLSL_CACHE_DIR " +
                "-u MESA_SHADER_CACHE_DISABLE -u MESA_GLSL_CACHE_DISABLE HOME='" + szHome + "' XDG_CACHE_HOME='" +
                szHome + "/cache' XDG_DATA_HOME='" + szHome + "/data' XDG_CONFIG_HOME='" + szHome + "/config' '" +
                DOSK_BINARY_DIR + "/dosk' " + szArgs + " 2>&1",
            szOutput);
        EXPECT_EQ(iStatus, xRun.iStatus) << szArgs << "\n" << szOutput;
        std::vector<std::string> axMade;
        for (const auto& xEntry : std::filesystem::recursive_directory_iterator(szHome))
            axMade.push_back(xEntry.path().string().substr(szHome.size()));
        std::sort(axMade.begin(), axMade.end());
        std::vector<std::string> axExpected = {"/cache", "/config", "/data"};
        if (xRun.bCacheMade)
            axExpected = {"/cache", "/cache/dosk", "/cache/dosk/mesa_shader_cache_db",
                          "/cache/dosk/mesa_shader_cache_db/index", "/config", "/data"};
        // What the driver and the program cache write as they run.
        if (xRun.bCacheMade)
            axMade.erase(std::remove_if(axMade.begin(), axMade.end(),
                                        [](const std::string& sz) {
                                            return sz.find("/mesa_cache.") != std::string::npos ||
                                                   sz.find("/program-") != std::string::npos;
                                        }),
                         axMade.end());
        EXPECT_EQ(axMade, axExpected) << szArgs << "\n" << szOutput;
    }
}

// The GL driver maps its cache's index file in the program cache's folder,
// and a file system that cannot give the index its pages would kill the run
// with a bus error at the first compile. On one that is full at the start
// (here a 64 KiB one of the run's own) both caches are off, said in one
// line, and the run ends as with no cache, its screenshot written.
TEST(DoskProgram, ACacheFolderOnAFullFileSystemTurnsTheCachesOffInOneLine)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xFolder.File("disc")));
    ASSERT_EQ(mkdir(xFolder.File("saves").c_str(), 0700), 0);
    const std::string szSmall = xFolder.File("small");
    ASSERT_EQ(mkdir(szSmall.c_str(), 0700), 0);
    std::string szOutput;
    const int iStatus = RunOnSmallFileSystem(
        szSmall, "64k",
        "exec env -u MESA_SHADER_CACHE_DIR -u MESA_GLSL_CACHE_DIR -u MESA_SHADER_CACHE_DISABLE "
        "-u MESA_GLSL_CACHE_DISABLE XDG_CACHE_HOME='" + szSmall + "' '" + DOSK_BINARY_DIR + "/dosk' --disc '" +
            xFolder.File("disc") + "' --nand '" + xFolder.File("saves") + "' --headless --frames 1 --screenshot '" +
            xFolder.File("shot.png") + "' 2>&1",
        szOutput);
    if (iStatus == SMALL_FILE_SYSTEM_REFUSED)
        DOSK_SKIP_OR_FAIL("a small file system cannot be mounted here: " << szOutput);
    ASSERT_EQ(iStatus, 0) << szOutput;
    const std::vector<std::string> axCacheLines = CacheLines(szOutput);
    ASSERT_EQ(axCacheLines.size(), 1u) << szOutput;
    EXPECT_NE(axCacheLines[0].find(szSmall), std::string::npos) << axCacheLines[0];
    EXPECT_NE(axCacheLines[0].find("KiB free"), std::string::npos) << axCacheLines[0];
    EXPECT_NE(axCacheLines[0].find("programs are compiled every run"), std::string::npos) << axCacheLines[0];
    struct stat xShot;
    EXPECT_EQ(stat(xFolder.File("shot.png").c_str(), &xShot), 0) << szOutput;
}

// The cache folder's disc filled, or mounted again read-only, by another
// program at any moment of the run costs one line: the run goes on without
// the caches and ends as any other, its pictures written; the driver's
// cache, whose mapped index had its room set aside at the start, neither
// ends it with a bus error nor says anything. Each case is a run on a file
// system of its own (in a child), changed at one frame of it: before the
// first program is compiled, between the first level's and the next's, and
// while the next loads. Pictures are shot before and after, and the level
// loaded by name at frame 40 brings programs not compiled before.
TEST(DoskProgram, ACacheDiscThatFillsOrStopsTakingFilesDuringTheRunCostsOneLine)
{
    ScratchFolder xFolder;
    ASSERT_TRUE(DemoDisc_Write(xFolder.File("disc")));
    ASSERT_EQ(mkdir(xFolder.File("saves").c_str(), 0700), 0);
    const std::string szSmall = xFolder.File("small");
    ASSERT_EQ(mkdir(szSmall.c_str(), 0700), 0);
    constexpr unsigned NEXT_LEVEL = 40;
    const struct
    {
        const char* szName;
        bool (*pfnChange)(const std::string& szFolder);
    } axChanges[] = {
        {"filled",
         [](const std::string& szFolder) {
             const int iFile = open((szFolder + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             static const std::vector<char> s_acZeros(1 << 20);
             while (iFile >= 0 && write(iFile, s_acZeros.data(), s_acZeros.size()) > 0)
             {
             }
             const bool bFull = iFile >= 0 && errno == ENOSPC;
             close(iFile);
             return bFull;
         }},
        {"made read-only",
         [](const std::string& szFolder) {
             return mount(szFolder.c_str(), szFolder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                    mount(nullptr, szFolder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
         }},
    };
    for (const auto& xChange : axChanges)
        for (const unsigned uFrame : {1u, 30u, 100u})
        {
            const std::string szCase = std::string(xChange.szName) + " at frame " + std::to_string(uFrame);
            const std::string szShots[2] = {xFolder.File("a.png"), xFolder.File("b.png")};
            for (const std::string& sz : szShots)
                unlink(sz.c_str());
            std::string szOutput;
            const int iStatus = RunInChild(
                [&] {
                    std::string szWhy;
                    if (!MountSmallFileSystem(szSmall, "16m", szWhy))
                    {
                        std::printf("%s\n", szWhy.c_str());
                        return SMALL_FILE_SYSTEM_REFUSED;
                    }
                    setenv("XDG_CACHE_HOME", szSmall.c_str(), 1);
                    for (const char* sz : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                                           "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_MAX_SIZE"})
                        unsetenv(sz);
                    int aiInput[2], aiOutput[2];
                    const pid_t iProgram = StartProgram(
                        {std::string(DOSK_BINARY_DIR) + "/dosk", "--disc", xFolder.File("disc"), "--nand",
                         xFolder.File("saves"), "--headless", "--frames", "300", "--steer", "--screenshot-at", "5",
                         szShots[0], "--screenshot-at", "200", szShots[1], "+Menu.LoadNamedEpisode 01_FAR"},
                        aiInput, aiOutput);
                    if (iProgram < 0)
                        return 1;
                    signal(SIGPIPE, SIG_IGN);
                    std::string szRun;
                    for (unsigned u = 0;; ++u)
                    {
                        const std::string szAsked = "steer " + std::to_string(u) + "\n";
                        ReadChildOutput(aiOutput[0], szRun, szAsked, CHILD_TIME_LIMIT);
                        if (szRun.find(szAsked) == std::string::npos)
                            break;
                        if (u == uFrame && !xChange.pfnChange(szSmall))
                            std::printf("the cache folder could not be %s: %s\n", xChange.szName, strerror(errno));
                        const std::string szLines =
                            u != NEXT_LEVEL ? "\n"
                                            : "40 0 key console\n40 0 type Menu.LoadNamedEpisode testroom\n"
                                              "40 0 key return\n\n";
                        if (write(aiInput[1], szLines.data(), szLines.size()) != ssize_t(szLines.size()))
                            break;
                    }
                    close(aiInput[1]);
                    const int iEnd = WaitForChild(iProgram, aiOutput[0], szRun);
                    std::fputs(szRun.c_str(), stdout);
                    return iEnd < 0 ? 128 : iEnd;
                },
                szOutput);
            if (iStatus == SMALL_FILE_SYSTEM_REFUSED)
                DOSK_SKIP_OR_FAIL("a small file system cannot be mounted here: " << szOutput);
            EXPECT_EQ(iStatus, 0) << szCase << "\n" << szOutput;
            const std::vector<std::string> axCacheLines = CacheLines(szOutput);
            EXPECT_EQ(axCacheLines.size(), 1u) << szCase << "\n" << szOutput;
            for (const std::string& szLine : axCacheLines)
                EXPECT_TRUE(szLine.rfind("GX: program cache ", 0) == 0 &&
                            szLine.find("programs are compiled every run") != std::string::npos)
                    << szCase << ": " << szLine;
            for (const std::string& sz : szShots)
                EXPECT_TRUE(std::filesystem::exists(sz)) << szCase << ": " << sz << "\n" << szOutput;
        }
}

TEST_F(MainBody, DefaultSaveFolderIsMadeUnderTheUsersDataFolderAtStart)
{
    const std::string szData = m_szFolder + "/data";
    setenv("XDG_DATA_HOME", szData.c_str(), 1);
    ASSERT_EQ(Orvan_Platform_CommandLine::Parse(3, std::vector<const char*>{"dosk", "--disc", m_szFolder.c_str()}.data()),
              Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(Console::NAND::GetHostDirectory(), szData + "/dosk");
    EXPECT_EQ(Console::SC::GetLanguage(), Console::SC::LANGUAGE_ENGLISH);
    struct stat xInfo;
    EXPECT_EQ(stat((szData + "/dosk").c_str(), &xInfo), 0) << "made, so that it is locked from the start";
    alignas(32) static const u8 s_aucSave[32] = {1, 2, 3};
    ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("save.0", s_aucSave, sizeof(s_aucSave), true, false));
    EXPECT_EQ(stat((szData + "/dosk/save.0").c_str(), &xInfo), 0);
    unlink((szData + "/dosk/save.0").c_str());
    rmdir((szData + "/dosk").c_str());
    rmdir(szData.c_str());
}
