#include "console/pad/Console_PAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD_Internal.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkipOrFail.h"

#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>
#endif

using namespace Console::PAD;

namespace
{
std::string s_szReports;
void CaptureReport(const char* szText) { s_szReports += szText; }

class ConsolePAD : public ::testing::Test
{
protected:
    void SetUp() override { Init(); }
    void TearDown() override { Shutdown(); }

    static bool Set(const std::string& szText) { return SetScript(szText.data(), szText.size(), "test"); }

    static Status ReadOne(int iChannel)
    {
        Status axSamples[MAX_READ_SAMPLES];
        EXPECT_EQ(Read(iChannel, axSamples, MAX_READ_SAMPLES), 1);
        return axSamples[0];
    }
};
} // namespace

TEST_F(ConsolePAD, WithoutSourceEveryChannelIsEmpty)
{
    Status xSample;
    for (int i = -1; i <= CHANNEL_COUNT; ++i)
    {
        EXPECT_EQ(Probe(i, nullptr), PROBE_NONE) << i;
        EXPECT_EQ(Read(i, &xSample, 1), 0) << i;
    }
}

TEST_F(ConsolePAD, ScriptDrivesButtonsFrameByFrame)
{
    ASSERT_TRUE(Set("doskpad 1\n"
                    "0 0 connect pod\n"
                    "0 0 press A b\n"
                    "2 0 release A   # comment\n"
                    "2 1 connect\n"
                    "3 0 buttons HOME 1\n"
                    "4 0 disconnect\n"));
    unsigned char ucType = 99;
    ASSERT_EQ(Probe(0, &ucType), PROBE_OK);
    EXPECT_EQ(ucType, DEVICE_POD);
    EXPECT_EQ(Probe(1, nullptr), PROBE_NONE);
    Status xSample = ReadOne(0);
    EXPECT_EQ(xSample.uHold, BUTTON_A | BUTTON_B);
    EXPECT_EQ(xSample.uTrigger, BUTTON_A | BUTTON_B);
    Status axMore[4];
    EXPECT_EQ(Read(0, axMore, 4), 0) << "one sample per frame";
    EndFrame();

    xSample = ReadOne(0);
    EXPECT_EQ(xSample.uHold, BUTTON_A | BUTTON_B);
    EXPECT_EQ(xSample.uTrigger, 0u);
    EndFrame();

    xSample = ReadOne(0);
    EXPECT_EQ(xSample.uHold, BUTTON_B);
    EXPECT_EQ(xSample.uRelease, BUTTON_A);
    ASSERT_EQ(Probe(1, &ucType), PROBE_OK);
    EXPECT_EQ(ucType, DEVICE_REMOTE);
    EndFrame();

    EXPECT_EQ(ReadOne(0).uHold, BUTTON_HOME | BUTTON_1);
    EXPECT_TRUE(IsScriptRunning());
    EndFrame();
    EXPECT_EQ(Probe(0, nullptr), PROBE_NONE);
    EXPECT_FALSE(IsScriptRunning());
}

TEST_F(ConsolePAD, ScriptAnalogueValuesAndPointer)
{
    ASSERT_TRUE(Set("doskpad 1\n0 2 connect pod\n0 2 stick -0.5 0.8\n0 2 acc 1.5 -1 0.25\n"
                    "0 2 nacc 0 0 -3\n0 2 pointer 0.25 -0.5\n"));
    Status xSample = ReadOne(2);
    EXPECT_FLOAT_EQ(xSample.xStick.x, -0.5f);
    EXPECT_FLOAT_EQ(xSample.xStick.y, 0.8f);
    EXPECT_FLOAT_EQ(xSample.xAcc.x, 1.5f);
    EXPECT_FLOAT_EQ(xSample.xAcc.z, 0.25f);
    EXPECT_FLOAT_EQ(xSample.xPodAcc.z, -3.0f);
    EXPECT_FALSE(xSample.bPointerValid) << "the pointer is off until enabled";
    EnablePointer(2);
    EXPECT_TRUE(IsPointerEnabled(2));
    EndFrame();
    xSample = ReadOne(2);
    EXPECT_TRUE(xSample.bPointerValid);
    EXPECT_FLOAT_EQ(xSample.xPointer.x, 0.25f);
}

TEST_F(ConsolePAD, TheStickStaysInsideTheUnitCircle)
{
    // A full diagonal from a square source keeps its direction at length 1.
    ASSERT_TRUE(Set("doskpad 1\n0 1 connect pod\n0 1 stick 1 -1\n1 1 stick 1 0.5\n"));
    Status xSample = ReadOne(1);
    EXPECT_FLOAT_EQ(xSample.xStick.x, 0.70710677f);
    EXPECT_FLOAT_EQ(xSample.xStick.y, -0.70710677f);
    EndFrame();
    xSample = ReadOne(1);
    EXPECT_NEAR(std::hypot(xSample.xStick.x, xSample.xStick.y), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(xSample.xStick.x, 2.0f * xSample.xStick.y);
}

TEST_F(ConsolePAD, DisconnectHoldsUntilTheScriptConnectsAgain)
{
    ASSERT_TRUE(Set("doskpad 1\n0 3 connect\n0 3 press A\n2 3 connect\n"));
    EXPECT_EQ(Probe(3, nullptr), PROBE_OK);
    Disconnect(3);
    EXPECT_EQ(Probe(3, nullptr), PROBE_NONE);
    EndFrame();
    EXPECT_EQ(Probe(3, nullptr), PROBE_NONE);
    EndFrame();
    EXPECT_EQ(Probe(3, nullptr), PROBE_OK);
    EXPECT_EQ(ReadOne(3).uHold, 0u) << "buttons were dropped with the remote";
}

TEST_F(ConsolePAD, MotorFramesAreCounted)
{
    ASSERT_TRUE(Set("doskpad 1\n0 0 connect\n"));
    ControlMotor(0, true);
    EndFrame();
    EndFrame();
    ControlMotor(0, false);
    EndFrame();
    EXPECT_FALSE(IsMotorOn(0));
    EXPECT_EQ(GetMotorOnFrames(0), 2u);
    EXPECT_EQ(GetFrame(), 3u);
}

TEST_F(ConsolePAD, BadScriptsAreRefusedAndKeepTheCurrentOne)
{
    ASSERT_TRUE(Set("doskpad 1\n0 0 connect\n0 0 press A\n"));
    const char* aszBad[] = {
        "",
        "0 0 connect\n",
        "doskpad 2\n",
        "doskpad 1\n0 4 connect\n",
        "doskpad 1\n-1 0 connect\n",
        "doskpad 1\n100000001 0 connect\n",
        "doskpad 1\n99999999999 0 connect\n",
        "doskpad 1\n5 0 connect\n4 0 connect\n",
        "doskpad 1\n0 0 jump\n",
        "doskpad 1\n0 0 connect wheel\n",
        "doskpad 1\n0 0 connect remote pod\n",
        "doskpad 1\n0 0 press\n",
        "doskpad 1\n0 0 press X\n",
        "doskpad 1\n0 0 stick 1.5 0\n",
        "doskpad 1\n0 0 stick 0\n",
        "doskpad 1\n0 0 stick nan 0\n",
        "doskpad 1\n0 0 stick 1e0 0\n",
        "doskpad 1\n0 0 acc 0 0 9\n",
        "doskpad 1\n0 0 pointer 0 -2.5\n",
        "doskpad 1\n0 0 disconnect now\n",
        "doskpad 1\n0 0\n",
        "doskpad 1\n0 0 press A\x01\n",
    };
    for (const char* szBad : aszBad)
    {
        s_szReports.clear();
        Console::OS::ReportHook pfnOld = Console::OS::SetReportHook(CaptureReport);
        EXPECT_FALSE(Set(szBad)) << szBad;
        Console::OS::SetReportHook(pfnOld);
        EXPECT_NE(s_szReports.find("Input script test"), std::string::npos) << szBad;
    }
    EXPECT_FALSE(Set("doskpad 1\n" + std::string(300, '0') + "\n"));
    EXPECT_FALSE(SetScript(nullptr, 4, "test"));
    EXPECT_EQ(ReadOne(0).uHold, BUTTON_A) << "the script in use stays";
}

// A steered script asks for each frame's lines before they act, takes them
// up to an empty line, refuses bad ones and ends with its stream.
TEST_F(ConsolePAD, ASteeredScriptTakesEachFramesLinesAsItPlays)
{
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    const std::string szAnswers = "0 0 connect pod\n0 0 press A\n\n"
                                  "3 0 release A\n2 0 press B\n1 0 press X\n\n";
    ASSERT_EQ(write(aiPipe[1], szAnswers.data(), szAnswers.size()), ssize_t(szAnswers.size()));
    close(aiPipe[1]);
    s_szReports.clear();
    Console::OS::ReportHook pfnOld = Console::OS::SetReportHook(CaptureReport);
    ASSERT_TRUE(SetSteering(aiPipe[0]));
    EXPECT_TRUE(IsScriptRunning());
    EXPECT_EQ(ReadOne(0).uHold, BUTTON_A);
    EXPECT_EQ(Probe(0, nullptr), PROBE_OK);
    EndFrame();
    EXPECT_EQ(ReadOne(0).uHold, BUTTON_A);
    EXPECT_TRUE(IsSteered());
    EndFrame();
    // The stream has ended: the script plays out what it holds.
    EXPECT_EQ(ReadOne(0).uHold, BUTTON_A);
    EXPECT_FALSE(IsSteered());
    EndFrame();
    EXPECT_EQ(ReadOne(0).uHold, 0u);
    EXPECT_FALSE(IsScriptRunning());
    Console::OS::SetReportHook(pfnOld);
    EXPECT_EQ(s_szReports.find("steer 0\nsteer 1\n"), 0u) << "asked once a frame: " << s_szReports;
    EXPECT_NE(s_szReports.find("line refused (frame before the previous line's)"), std::string::npos) << s_szReports;
    EXPECT_NE(s_szReports.find("line refused (unknown button)"), std::string::npos) << s_szReports;
    EXPECT_EQ(s_szReports.find("steer 3"), std::string::npos) << s_szReports;
}

// A steered run goes on as long as its steering: it keeps only the lines
// still to play, so that it takes more lines over its life than a script
// may hold at once.
TEST_F(ConsolePAD, ALongSteeredRunTakesEveryLine)
{
    ScratchFolder xFolder;
    constexpr unsigned FRAMES = 100002; // a line each, more than a script holds
    std::string szAnswers = "0 0 connect\n";
    for (unsigned f = 0; f < FRAMES; ++f)
        szAnswers += std::to_string(f) + (f % 2 == 0 ? " 0 press A\n\n" : " 0 release A\n\n");
    xFolder.Write("steering", std::vector<uint8_t>(szAnswers.begin(), szAnswers.end()));
    const int iAnswers = open(xFolder.File("steering").c_str(), O_RDONLY);
    ASSERT_GE(iAnswers, 0);
    s_szReports.clear();
    Console::OS::ReportHook pfnOld = Console::OS::SetReportHook(CaptureReport);
    ASSERT_TRUE(SetSteering(iAnswers));
    unsigned uWrong = 0;
    for (unsigned f = 0; f < FRAMES; ++f, EndFrame())
        uWrong += ReadOne(0).uHold != (f % 2 == 0 ? BUTTON_A : 0u) ? 1 : 0;
    Console::OS::SetReportHook(pfnOld);
    EXPECT_EQ(uWrong, 0u);
    EXPECT_EQ(s_szReports.find("line refused"), std::string::npos) << s_szReports.substr(0, 2000);
}

namespace
{
std::vector<std::string> s_axPressed;
void ResetPressed() { s_axPressed.push_back("reset " + std::to_string(GetFrame())); }
void PowerPressed() { s_axPressed.push_back("power " + std::to_string(GetFrame())); }
} // namespace

// The console's reset and power buttons press as their frame's lines act,
// whatever channel the line names, in a script as in a steered run; the
// checker takes the same lines.
TEST_F(ConsolePAD, ResetAndPowerLinesPressTheConsolesButtonsInTheirFrame)
{
    const std::string szScript = "doskpad 1\n0 0 connect\n1 2 reset\n3 0 power\n3 0 reset\n";
    std::string szProblem;
    EXPECT_TRUE(CheckScript(szScript.data(), szScript.size(), szProblem)) << szProblem;
    for (const char* szBad : {"doskpad 1\n0 0 reset now\n", "doskpad 1\n0 4 power\n"})
        EXPECT_FALSE(CheckScript(szBad, std::strlen(szBad), szProblem)) << szBad;

    const Console::OS::ResetCallback pfnReset = Console::OS::SetResetCallback(ResetPressed);
    const Console::OS::PowerCallback pfnPower = Console::OS::SetPowerCallback(PowerPressed);
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    const std::string szSteered = "0 0 connect\n\n1 1 power\n\n";
    ASSERT_EQ(write(aiPipe[1], szSteered.data(), szSteered.size()), ssize_t(szSteered.size()));
    close(aiPipe[1]);
    const auto Play = [](unsigned uFrames) {
        s_axPressed.clear();
        for (unsigned f = 0; f < uFrames; ++f, EndFrame())
            Probe(0, nullptr);
        return s_axPressed;
    };
    ASSERT_TRUE(Set(szScript));
    const std::vector<std::string> axScripted = Play(5);
    s_szReports.clear();
    Console::OS::ReportHook pfnOld = Console::OS::SetReportHook(CaptureReport);
    ClearScript();
    ASSERT_TRUE(SetSteering(aiPipe[0]));
    const std::vector<std::string> axSteered = Play(3);
    Console::OS::SetReportHook(pfnOld);
    Console::OS::SetResetCallback(pfnReset);
    Console::OS::SetPowerCallback(pfnPower);
    EXPECT_EQ(axScripted, (std::vector<std::string>{"reset 1", "power 3", "reset 3"}));
    EXPECT_EQ(axSteered, (std::vector<std::string>{"power 6"}));
    EXPECT_EQ(s_szReports.find("line refused"), std::string::npos) << s_szReports;
}

TEST_F(ConsolePAD, LoadsScriptFiles)
{
    ScratchFolder xFolder;
    const std::string szPath = xFolder.Path() + "/in.pad";
    std::FILE* pxFile = std::fopen(szPath.c_str(), "wb");
    ASSERT_NE(pxFile, nullptr);
    std::fputs("doskpad 1\r\n0 1 connect classic\r\n", pxFile);
    std::fclose(pxFile);
    ASSERT_TRUE(LoadScript(szPath.c_str()));
    unsigned char ucType = 0;
    EXPECT_EQ(Probe(1, &ucType), PROBE_OK);
    EXPECT_EQ(ucType, DEVICE_CLASSIC);
    EXPECT_FALSE(LoadScript((xFolder.Path() + "/missing.pad").c_str()));
    EXPECT_FALSE(LoadScript(nullptr));
}

TEST_F(ConsolePAD, ResetRestartsTheScript)
{
    ASSERT_TRUE(Set("doskpad 1\n1 0 connect\n"));
    EXPECT_EQ(Probe(0, nullptr), PROBE_NONE);
    EndFrame();
    EXPECT_EQ(Probe(0, nullptr), PROBE_OK);
    Reset();
    EXPECT_EQ(Probe(0, nullptr), PROBE_NONE);
    ClearScript();
    EndFrame();
    EXPECT_EQ(Probe(0, nullptr), PROBE_NONE);
}

TEST_F(ConsolePAD, ParametersAreKeptPerChannel)
{
    SetParam(0, PARAM_POINTER, 0.15f, 0.75f);
    float fA = 0.0f;
    float fB = 0.0f;
    ASSERT_TRUE(GetParam(0, PARAM_POINTER, fA, fB));
    EXPECT_FLOAT_EQ(fA, 0.15f);
    EXPECT_FLOAT_EQ(fB, 0.75f);
    EXPECT_FALSE(GetParam(4, PARAM_POINTER, fA, fB));
    EXPECT_FALSE(GetParam(0, PARAM_COUNT, fA, fB));
}

// The presses and releases of a key or mouse button, each frame's in the
// order they came, and the state the game reads at each frame: 'v' a
// press, '^' a release, 'x' the device let go with no release heard;
// '#' read held, '.' let go.
TEST(ConsolePADPresses, EveryPressWithinAFrameIsReadInItsOwnFrame)
{
    // More taps than are kept.
    std::string szFlood;
    for (int i = 0; i < PRESSES_KEPT / 2 + 50; ++i)
        szFlood += "v^";
    std::string szKept;
    for (int i = 0; i < PRESSES_KEPT / 2; ++i)
        szKept += "#.";
    // Frames after the flood's, with nothing new.
    const std::vector<std::string> axQuiet(PRESSES_KEPT + 1, "");
    const auto Flood = [&](const std::string& szLast) {
        std::vector<std::string> axFrames{szFlood + szLast};
        axFrames.insert(axFrames.end(), axQuiet.begin(), axQuiet.end());
        return axFrames;
    };
    struct Row
    {
        const char* szName;
        std::vector<std::string> axFrames;
        std::string szRead;
    };
    const Row axRows[] = {
        {"one tap", {"v^", "", ""}, "#.."},
        {"two taps", {"v^v^", "", "", "", ""}, "#.#.."},
        {"three taps", {"v^v^v^", "", "", "", "", "", ""}, "#.#.#.."},
        {"a tap, then held", {"v^v", "", "", ""}, "#.##"},
        {"held, let go and pressed again", {"v", "", "^v", "", ""}, "##.##"},
        {"held, two taps more, then let go", {"v", "^v^v", "", "", "", "^", ""}, "#.#.#.."},
        {"taps over two frames", {"v^", "v^", "", "", ""}, "#.#.."},
        {"held across frames", {"v", "", "", "^", ""}, "###.."},
        {"a held key's repeats", {"vvv", "v", "^^", ""}, "##.."},
        {"a release with no press", {"^", ""}, ".."},
        {"a release never heard", {"v", "", "x", ""}, "##.."},
        {"a flood of taps", Flood(""), szKept + ".."},
        {"a flood of taps, then held", Flood("v"), szKept.substr(0, PRESSES_KEPT - 1) + "###"},
    };
    for (const Row& rxRow : axRows)
    {
        SCOPED_TRACE(rxRow.szName);
        PressQueue xQueue;
        bool bDevice = false;
        std::string szRead;
        for (const std::string& szFrame : rxRow.axFrames)
        {
            for (const char c : szFrame)
            {
                bDevice = c == 'v';
                if (c != 'x')
                    QueuePress(xQueue, bDevice);
            }
            szRead += NextPressState(xQueue, bDevice) ? '#' : '.';
        }
        EXPECT_EQ(szRead, rxRow.szRead);
    }
}

#if defined(DOSK_HAVE_SDL2)
#include "console/gx/Console_GX_WindowEvents.h"

namespace
{
// The host's keyboard and window as the display's thread hands them on:
// each frame's events handed on in order, then Right (or A) as the game
// reads it. 'v' Right pressed, 'V' pressed as SDL reports a press of a key
// whose release it never heard (a repeat), '^' released; 'e' and 'E'
// Return (A) pressed and released, 'a' and 'A' Alt; the window 'f' losing
// the focus, 'm' minimized, 'r' restored. '#' read held, '.' let go.
class HostEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Init();
        m_bOpen = OpenHostDevices();
    }
    void TearDown() override { Shutdown(); }

    static void Push(char c)
    {
        SDL_Event xEvent = {};
        if (c == 'v' || c == 'V' || c == '^' || c == 'e' || c == 'E' || c == 'a' || c == 'A')
        {
            const bool bUp = c == '^' || c == 'E' || c == 'A';
            xEvent.type = bUp ? SDL_KEYUP : SDL_KEYDOWN;
            xEvent.key.state = bUp ? SDL_RELEASED : SDL_PRESSED;
            xEvent.key.repeat = c == 'V' ? 1 : 0;
            xEvent.key.keysym.scancode = c == 'e' || c == 'E'   ? SDL_SCANCODE_RETURN
                                         : c == 'a' || c == 'A' ? SDL_SCANCODE_LALT
                                                                : SDL_SCANCODE_RIGHT;
            xEvent.key.keysym.sym = SDL_GetKeyFromScancode(xEvent.key.keysym.scancode);
        }
        else
        {
            xEvent.type = SDL_WINDOWEVENT;
            xEvent.window.event = c == 'f' ? SDL_WINDOWEVENT_FOCUS_LOST
                                           : (c == 'm' ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED);
        }
        Console::GX::HandOnWindowEvent(xEvent);
    }

    static std::string Play(const std::vector<std::string>& axFrames, std::uint32_t uButton = BUTTON_RIGHT)
    {
        std::string szRead;
        for (const std::string& szFrame : axFrames)
        {
            for (const char c : szFrame)
                Push(c);
            Status axSamples[MAX_READ_SAMPLES];
            const bool bRead = Read(0, axSamples, MAX_READ_SAMPLES) == 1;
            szRead += bRead ? ((axSamples[0].uHold & uButton) != 0 ? '#' : '.') : '?';
            EndFrame();
        }
        return szRead;
    }

    // Frames played from nothing held, and what they read.
    struct Row
    {
        const char* szName;
        std::vector<std::string> axFrames;
        const char* szRead;
    };
    // Each row played, reading uButton, then what it holds let go.
    static void PlayRows(const std::vector<Row>& axRows, std::uint32_t uButton, const std::string& szLetGo)
    {
        for (const Row& rxRow : axRows)
        {
            SCOPED_TRACE(rxRow.szName);
            EXPECT_EQ(Play(rxRow.axFrames, uButton), rxRow.szRead);
            Play({szLetGo, ""}, uButton);
        }
    }

    bool m_bOpen = false;
};
} // namespace

// A let-go (the window losing the focus or minimized) acts in its place
// among the frame's events: on what was held then, never on a press that
// came after it, and a press before it still counts.
TEST_F(HostEvents, TheWindowsLetGoActsInItsPlaceAmongTheKeys)
{
    if (!m_bOpen)
        DOSK_SKIP_OR_FAIL("SDL's events cannot start here: " << SDL_GetError());
    const std::vector<Row> axRows = {
        {"a tap", {"v^", "", ""}, "#.."},
        {"minimized and back, then a tap", {"mrv^", "", ""}, "#.."},
        {"the focus lost, then a tap", {"fv^", "", ""}, "#.."},
        {"a tap, then the focus lost", {"v^f", "", ""}, "#.."},
        {"pressed, then the focus lost", {"vf", "", ""}, "#.."},
        {"held, then the focus lost", {"v", "", "f", "", ""}, "##..."},
        {"held, its release unheard, pressed again", {"v", "f", "V", "", "^", ""}, "#.##.."},
        {"pressed while minimized", {"mvr", "", ""}, "..."},
        {"minimized, then back and held", {"m", "rv", "", "^", ""}, ".##.."},
    };
    PlayRows(axRows, BUTTON_RIGHT, "^");
}

// Return pressed with Alt switches full screen (no window here) and is no
// A, whichever of the two is let go first, until it is let go; a Return
// pressed alone is A, Alt or no Alt after it.
TEST_F(HostEvents, ReturnPressedWithAltIsNoAWhicheverIsLetGoFirst)
{
    if (!m_bOpen)
        DOSK_SKIP_OR_FAIL("SDL's events cannot start here: " << SDL_GetError());
    const std::vector<Row> axRows = {
        {"Return let go first", {"ae", "", "E", "A", ""}, "....."},
        {"Alt let go first", {"ae", "", "A", "", "E", ""}, "......"},
        {"Alt let go first, Return held on to its repeats", {"ae", "", "A", "e", "e", "E", ""}, "......."},
        {"both at once, Alt first", {"ae", "AE", ""}, "..."},
        {"Return alone", {"e", "", "E", ""}, "##.."},
        {"Return tapped, then Alt+Return in the frame", {"eEae", "", "A", "E", ""}, "#...."},
        {"Return, then Alt+Return once it is let go", {"e", "E", "ae", "A", "E", "e", "E"}, "#....#."},
    };
    PlayRows(axRows, BUTTON_A, "AE");
}

// However many taps of a key fall within one frame, each is read in a
// frame of its own after it.
TEST_F(HostEvents, EveryTapWithinOneFrameCounts)
{
    if (!m_bOpen)
        DOSK_SKIP_OR_FAIL("SDL's events cannot start here: " << SDL_GetError());
    for (const int iTaps : {9, 12, 100, 500})
    {
        SCOPED_TRACE(std::to_string(iTaps) + " taps");
        std::string szTaps;
        std::string szRead;
        for (int i = 0; i < iTaps; ++i)
        {
            szTaps += "v^";
            szRead += "#.";
        }
        std::vector<std::string> axFrames(size_t(2 * iTaps + 2), "");
        axFrames[0] = szTaps;
        EXPECT_EQ(Play(axFrames), szRead + "..");
    }
}
#endif
