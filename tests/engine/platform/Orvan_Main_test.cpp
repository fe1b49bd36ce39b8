#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Wii_NAND.h"
#include "engine/render/Orvan_SortedRender.h"
#include "tests/support/CameraRestorer.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/RenderStatesRestorer.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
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
                   "+Menu.Pause.SaveProfile", "+Menu.Wii.ReturnToWiiMenu"}),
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

TEST(DoskProgram, UnknownArgumentPrintsUsageAndFails)
{
    std::string szOutput;
    EXPECT_EQ(RunProgram("--bogus", szOutput), 2);
    EXPECT_NE(szOutput.find("usage: dosk"), std::string::npos) << szOutput;
}

TEST(DoskProgram, StopSignalEndsTheLoopAndShutsDownNormally)
{
    char acTemplate[] = "/tmp/dosk_stop_XXXXXX";
    ASSERT_NE(mkdtemp(acTemplate), nullptr);
    ScratchFolder xDisc;
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    std::string szProgram = std::string(DOSK_BINARY_DIR) + "/dosk";
    const char* apszArgs[] = {"dosk", "--disc", xDisc.Path().c_str(), "--nand", acTemplate, "--headless", nullptr};
    int aiPipe[2];
    ASSERT_EQ(pipe2(aiPipe, O_CLOEXEC), 0);
    pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        dup2(aiPipe[1], 1);
        execv(szProgram.c_str(), const_cast<char* const*>(apszArgs));
        _exit(127);
    }
    close(aiPipe[1]);
    // The stop signals are in place once the build time stamp is out.
    std::string szOutput;
    EXPECT_TRUE(ReadChildOutput(aiPipe[0], szOutput, "Build timestamp: ", CHILD_TIME_LIMIT)) << szOutput;
    kill(iChild, SIGTERM);
    const int iStatus = WaitForChild(iChild, aiPipe[0], szOutput);
    rmdir(acTemplate);
    EXPECT_EQ(iStatus, 0) << szOutput;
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
    ASSERT_TRUE(Orvan_Wii_NAND::WriteFile("save.0", s_aucSave, sizeof(s_aucSave), true, false));
    EXPECT_EQ(stat((szData + "/dosk/save.0").c_str(), &xInfo), 0);
    unlink((szData + "/dosk/save.0").c_str());
    rmdir((szData + "/dosk").c_str());
    rmdir(szData.c_str());
}
