#include "engine/platform/Orvan_Platform_CommandConsole.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "console/gx/Console_GX.h"
#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_Timers.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
#include "tools/DemoDisc.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "engine/files/Orvan_FileProblem.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
typedef Orvan_Platform_CommandConsole PCC;
typedef std::vector<std::string> Lines;

class PlatformConsole : public ::testing::Test
{
protected:
    void SetUp() override { Orvan_CommandConsole::EarlyInitialise(); }
    void TearDown() override
    {
        PCC::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }
};

std::u16string Decode(const std::string& s, unsigned int uRoom = 64)
{
    std::vector<Orvan_WChar> aw(uRoom, 0x1234);
    const unsigned int uCount = PCC::DecodeUTF8(s.data(), s.size(), aw.data(), uRoom);
    EXPECT_EQ(aw[uCount], 0);
    return std::u16string(aw.data(), uCount);
}
} // namespace

TEST(PlatformConsoleText, Utf8ConvertsAtTheHostEdge)
{
    const struct
    {
        std::string sIn;
        std::u16string sOut;
    } axCases[] = {
        {"Help", u"Help"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},    // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {std::string("a\0b", 3), u"a\uFFFDb"},
    };
    for (const auto& xCase : axCases)
    {
        EXPECT_EQ(Decode(xCase.sIn), xCase.sOut) << xCase.sIn;
        if (xCase.sOut.find(u'\uFFFD') == std::u16string::npos)
        {
            EXPECT_EQ(PCC::EncodeUTF8(xCase.sOut.c_str()), xCase.sIn);
        }
    }
    // The room holds the terminator; a pair is never split.
    EXPECT_EQ(Decode("abcdef", 4), u"abc");
    EXPECT_EQ(Decode("ab\xF0\x9F\x98\x80", 4), u"ab");
    EXPECT_EQ(PCC::DecodeUTF8("x", 1, nullptr, 4), 0u);
    const char16_t awLone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(PCC::EncodeUTF8(awLone), "a\xEF\xBF\xBD" "b");
}

// Lines run in order up to the longest a line may have (1024 bytes); each
// longer one is refused in a line naming its start, and the rest go on.
TEST_F(PlatformConsole, InputBytesRunAsLinesInOrder)
{
    const auto Refusal = [](char c) {
        return "Console: a line longer than 1024 bytes is not run (\"" + std::string(40, c) + "...\")";
    };
    const std::string sLongest = "TimeScale 0.75" + std::string(1010, ' ');
    ASSERT_EQ(sLongest.size(), 1024u);
    PCC::ExecuteInput("TimeScale 2\nTime", 16, false);
    EXPECT_EQ(ConsoleLines(), Lines{"Timescale set to 2.00"});
    const std::string sRest = "Scale 0.5\n" + std::string(3000, 'x') + "\nTimeScale 1\r\n" + std::string(1025, 'z') +
                              "\n" + sLongest + "\nTimeScale 0.25";
    PCC::ExecuteInput(sRest.data(), sRest.size(), false);
    EXPECT_EQ(ConsoleLines(), (Lines{"Timescale set to 2.00", "Timescale set to 0.50", Refusal('x'),
                                     "Timescale set to 1.00", Refusal('z'), "Timescale set to 0.75"}));
    PCC::ExecuteInput(nullptr, 0, true); // the end runs the unfinished line
    EXPECT_EQ(ConsoleLines().back(), "Timescale set to 0.25");

    NewConsoleLines();
    PCC::RunCommands({"TimeScale 3", "Bogus", std::string(2000, 'y'), "TimeScale 1" + std::string(500, ' ')});
    EXPECT_EQ(NewConsoleLines(), (Lines{"Timescale set to 3.00", "Invalid command or variable 'Bogus'.", Refusal('y'),
                                        "Timescale set to 1.00"}));
}

// Lines naming long paths (up to the system's longest) reach standard
// output and standard error whole, by every way a line is printed; the
// on-screen ring keeps what its lines hold.
TEST_F(PlatformConsole, LinesReachTheOutputWholeHoweverLongThePathsTheyName)
{
    const std::string szShort = "/tmp/" + std::string(295, 'p');
    const std::string szLongest = "/" + std::string(PATH_MAX - 2, 'q');
    ASSERT_EQ(szShort.size(), 300u);
    static std::string s_szPanic;
    const auto Printers = [](const std::string& szPath) {
        const std::u16string szWide(szPath.begin(), szPath.end());
        return std::vector<std::pair<std::string, std::function<void()>>>{
            {"Printf: " + szPath + " is gone\n", [=] { Orvan_CommandConsole::Printf("Printf: %s is gone", szPath.c_str()); }},
            {"Wide: " + szPath + " is gone\n", [=] { Orvan_CommandConsole::Printf(u"Wide: %s is gone", szWide.c_str()); }},
            {"Narrowed: " + szPath + "\n", [=] { Orvan_CommandConsole::Printf(u"Narrowed: %S", szPath.c_str()); }},
            {"Report: " + szPath + "\n", [=] { Console::OS::Report("Report: %s\n", szPath.c_str()); }},
            {"File " + szPath + ".orvBE: cut\n", [=] { Orvan_FileProblem::ReportBad((szPath + ".orvBE").c_str(), "cut"); }},
        };
    };
    PCC::Initialise();
    for (const std::string& szPath : {szShort, szLongest})
    {
        SCOPED_TRACE(szPath.size());
        for (const auto& [szExpected, fnPrint] : Printers(szPath))
        {
            testing::internal::CaptureStdout();
            fnPrint();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), szExpected);
        }
        // The forced stop's lines, and a panic's text as its hook gets it.
        testing::internal::CaptureStderr();
        Console::OS::WriteForcedStopLine("Audio: %s keeps %.3f s of sound\n", szPath.c_str(), 1.5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Audio: " + szPath + " keeps 1.500 s of sound\n");
        const Console::OS::PanicHook pfnBefore = Console::OS::SetPanicHook([](const char* sz, bool) {
            s_szPanic = sz;
            throw 0;
        });
        try
        {
            Console::OS::Panic(__FILE__, __LINE__, "cannot go on: %s", szPath.c_str());
        }
        catch (int)
        {
        }
        Console::OS::SetPanicHook(pfnBefore);
        EXPECT_EQ(s_szPanic, "cannot go on: " + szPath);
    }
    // The ring's own lines are cut for the screen alone.
    EXPECT_LE(ConsoleLines().back().size(), Orvan_CommandConsole::LINE_LENGTH - 1u);
}

TEST_F(PlatformConsole, StandardInputIsReadWithoutWaiting)
{
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    PCC::s_iInputFile = aiPipe[0];
    PCC::ExecutePendingInput(); // nothing written yet: returns at once
    EXPECT_TRUE(ConsoleLines().empty());

    ASSERT_EQ(write(aiPipe[1], "TimeScale 2\nTimeSc", 18), 18);
    PCC::ExecutePendingInput();
    EXPECT_EQ(ConsoleLines(), Lines{"Timescale set to 2.00"});
    ASSERT_EQ(write(aiPipe[1], "ale 1", 5), 5);
    close(aiPipe[1]);
    PCC::ExecutePendingInput();
    EXPECT_EQ(ConsoleLines().back(), "Timescale set to 1.00");
    EXPECT_EQ(PCC::s_iInputFile, -1); // the end was seen
    close(aiPipe[0]);
}

namespace
{
class DoskConsole : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(m_xDisc.Path())); }
    std::string Dosk() const
    {
        return std::string(DOSK_BINARY_DIR) + "/dosk --disc " + m_xDisc.Path() + " --nand " + m_xFolder.Path() +
               " --headless";
    }
    ScratchFolder m_xDisc;
    ScratchFolder m_xFolder;
};

const char* const GUIDE_FIRST = "How to use the console:\n";
const char* const GUIDE_LAST = "    Type '<var name> <value>' to set the value of a variable.\n";
} // namespace

TEST_F(DoskConsole, PlusCommandsRunInOrderAfterStartUp)
{
    std::string szOutput;
    EXPECT_EQ(RunShellCommand(Dosk() + " --frames 3 +Help '+TimeScale 3' '+Game.TimeScale' < /dev/null", szOutput), 0);
    const size_t uGuide = szOutput.find(GUIDE_FIRST);
    const size_t uScale = szOutput.find("Timescale set to 3.00\nGame.TimeScale: 3.000000\n");
    ASSERT_NE(uGuide, std::string::npos) << szOutput;
    EXPECT_NE(szOutput.find(GUIDE_LAST), std::string::npos) << szOutput;
    EXPECT_NE(uScale, std::string::npos) << szOutput;
    EXPECT_LT(uGuide, uScale);
}

TEST_F(DoskConsole, QuitEndsTheProgramAsAStopWould)
{
    // Without the stop the frame limit would keep the program running for
    // half an hour of game time.
    std::string szOutput;
    EXPECT_EQ(RunShellCommand("timeout 120 " + Dosk() + " --frames 100000 '+Sound.MixerVolume Music' "
                              "'+Sound.MixerVolume Nothing' +Quit < /dev/null",
                              szOutput),
              0)
        << szOutput;
    EXPECT_NE(szOutput.find("Mixer channel Music: 1.00 (played at 1.00)\n"), std::string::npos) << szOutput;
    EXPECT_NE(szOutput.find("Sound.MixerVolume: no mixer channel Nothing\n"), std::string::npos) << szOutput;
    EXPECT_NE(szOutput.find("Quitting\n"), std::string::npos) << szOutput;
}

TEST_F(DoskConsole, LinesPipedIntoStandardInputRun)
{
    std::string szOutput;
    EXPECT_EQ(RunShellCommand("printf 'Help\\nListCmds list\\n' | " + Dosk() + " --frames 5", szOutput), 0);
    EXPECT_NE(szOutput.find(GUIDE_FIRST), std::string::npos) << szOutput;
    EXPECT_NE(szOutput.find("Available console commands:\n    ListCmds\n    ListVars\n"), std::string::npos)
        << szOutput;
}

namespace
{
void Press(Console::PAD::TypedKey eKey) { Console::PAD::PushTyped({0, static_cast<std::uint16_t>(eKey)}); }
void Type(const char* szText)
{
    for (; *szText; ++szText)
        Console::PAD::PushTyped({static_cast<char16_t>(*szText), Console::PAD::KEY_NONE});
}
// One frame of the keyboard and the console.
void KeyboardFrame()
{
    PCC::ReadKeyboard();
    Orvan_CommandConsole::Update();
}
void KeyboardFrames(int iFrames)
{
    for (int i = 0; i < iFrames; ++i)
        KeyboardFrame();
}
std::string InputLine(unsigned int* puCursor = nullptr)
{
    const Orvan_WChar* pszInput = nullptr;
    Orvan_CommandConsole::GetInputBfrInfo(&pszInput, puCursor);
    return std::string(pszInput, pszInput + std::char_traits<char16_t>::length(pszInput));
}
} // namespace

TEST_F(PlatformConsole, TheKeyboardOpensTheConsoleAndEditsItsLine)
{
    Type("ignored while up");
    KeyboardFrame();
    EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
    EXPECT_EQ(InputLine(), "");

    Press(Console::PAD::KEY_CONSOLE);
    KeyboardFrame();
    ASSERT_TRUE(Orvan_CommandConsole::IsConsoleDown());
    // Typing, a mistake deleted, the cursor moved back to insert.
    Type("TimeSclae");
    Press(Console::PAD::KEY_BACKSPACE);
    Press(Console::PAD::KEY_BACKSPACE);
    Press(Console::PAD::KEY_LEFT);
    Type("a");
    Press(Console::PAD::KEY_END);
    Type("e 2");
    Press(Console::PAD::KEY_HOME);
    Press(Console::PAD::KEY_DELETE);
    Type("T");
    unsigned int uCursor = 0;
    KeyboardFrame();
    EXPECT_EQ(InputLine(&uCursor), "TimeScale 2");
    EXPECT_EQ(uCursor, 1u);

    // Return runs the line, echoed, and keeps it in the history.
    NewConsoleLines();
    Press(Console::PAD::KEY_RETURN);
    KeyboardFrame();
    EXPECT_EQ(InputLine(), "");
    EXPECT_EQ(NewConsoleLines(), (Lines{"> TimeScale 2", "Timescale set to 2.00"}));
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    Type("Help");
    Press(Console::PAD::KEY_RETURN);
    Press(Console::PAD::KEY_UP);
    Press(Console::PAD::KEY_UP);
    KeyboardFrame();
    EXPECT_EQ(InputLine(), "TimeScale 2");
    Press(Console::PAD::KEY_UP);
    Press(Console::PAD::KEY_DOWN);
    KeyboardFrame();
    EXPECT_EQ(InputLine(), "Help");
    Press(Console::PAD::KEY_DOWN);
    KeyboardFrame();
    EXPECT_EQ(InputLine(), "");

    // The console key closes the console, and what was typed goes.
    Type(std::string(200, 'x').c_str());
    KeyboardFrame();
    EXPECT_EQ(InputLine(), std::string(200, 'x'));
    Press(Console::PAD::KEY_CONSOLE);
    KeyboardFrame();
    EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
    EXPECT_EQ(InputLine(), "");
}

// A typed line runs whole up to the most a line may hold, 1024 bytes, as a
// piped one does, or is refused whole in one line; a line far longer still
// says once that the rest of it is not kept, and is refused all the same.
TEST_F(PlatformConsole, ATypedLineRunsWholeOrIsRefusedWhole)
{
    // The number's leading zeros fill the line: a line cut short would set
    // the scale to 0.
    const auto Line = [](std::size_t uLength) {
        return "TimeScale " + std::string(uLength - std::string("TimeScale 2").size(), '0') + "2";
    };
    const std::string sRefusal =
        "Console: a line longer than 1024 bytes is not run (\"TimeScale " + std::string(30, '0') + "...\")";
    const struct
    {
        std::size_t uLength;
        bool bRuns;
    } axCases[] = {{127, true}, {128, true}, {1024, true}, {1025, false}, {4096, false}};
    Press(Console::PAD::KEY_CONSOLE);
    KeyboardFrame();
    ASSERT_TRUE(Orvan_CommandConsole::IsConsoleDown());
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(xCase.uLength);
        const std::string sLine = Line(xCase.uLength);
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        NewConsoleLines();
        // A frame takes at most 512 keys: the rest wait for the next.
        Type(sLine.c_str());
        KeyboardFrames(10);
        EXPECT_EQ(InputLine(), sLine) << "the line typed is kept whole";
        Press(Console::PAD::KEY_RETURN);
        KeyboardFrame();
        const Lines asExpected = xCase.bRuns ? Lines{"> " + sLine, "Timescale set to 2.00"} : Lines{sRefusal};
        EXPECT_EQ(NewConsoleLines(), asExpected);
        EXPECT_EQ(Orvan_Timers::s_fGameTimeScale, xCase.bRuns ? 2.0f : 1.0f);
        // The refused line is in the history, to be mended.
        Press(Console::PAD::KEY_UP);
        KeyboardFrame();
        EXPECT_EQ(InputLine(), sLine);
        Press(Console::PAD::KEY_HOME);
        for (std::size_t i = 0; i < xCase.uLength; ++i)
            Press(Console::PAD::KEY_DELETE);
        KeyboardFrames(10);
        EXPECT_EQ(InputLine(), "");
    }

    // Past what the typed line holds, one line says the rest is not kept.
    NewConsoleLines();
    Type(std::string(Orvan_CommandConsole::MOST_INPUT_CHARACTERS + 50, '1').c_str());
    KeyboardFrames(10);
    EXPECT_EQ(InputLine().size(), std::size_t(Orvan_CommandConsole::MOST_INPUT_CHARACTERS));
    EXPECT_EQ(NewConsoleLines(), Lines{"Console: the line typed holds at most 4096 characters; what is typed past them "
                                       "is not kept"});
    Press(Console::PAD::KEY_RETURN);
    KeyboardFrame();
    EXPECT_EQ(NewConsoleLines(), Lines{"Console: a line longer than 1024 bytes is not run (\"" + std::string(40, '1') +
                                       "...\")"});
}

// However many keys are typed before the console is read (a level loading,
// the warning screen), every one arrives, in order; past what the queue
// holds, a line says how many were lost.
TEST_F(PlatformConsole, NoKeyTypedBeforeTheConsoleIsReadIsLostInSilence)
{
    const std::string sLine = "TimeScale 0.5" + std::string(287, ' ');
    ASSERT_EQ(sLine.size(), 300u);
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    Press(Console::PAD::KEY_CONSOLE);
    Type(sLine.c_str());
    Press(Console::PAD::KEY_RETURN);
    Type("Game.Later 1");
    Press(Console::PAD::KEY_RETURN);
    NewConsoleLines();
    KeyboardFrames(4);
    EXPECT_EQ(NewConsoleLines(),
              (Lines{"> TimeScale 0.5", "Timescale set to 0.50", "> Game.Later 1", "Invalid command or variable 'Game.Later'."}));

    static std::string s_szReports;
    s_szReports.clear();
    const Console::OS::ReportHook pfnBefore =
        Console::OS::SetReportHook([](const char* szText) { s_szReports += szText; });
    for (std::uint32_t i = 0; i < Console::PAD::kTypedQueueSize + 7; ++i)
        Console::PAD::PushTyped({u'z', Console::PAD::KEY_NONE});
    KeyboardFrames(200); // 512 a frame
    Console::OS::SetReportHook(pfnBefore);
    EXPECT_EQ(InputLine().size(), std::size_t(Orvan_CommandConsole::MOST_INPUT_CHARACTERS));
    EXPECT_EQ(s_szReports, "Keyboard: 7 keys typed were lost: at most 65536 wait to be read\n");
}

// Keys typed in the frame of the console key, or piled up while no frame
// ran (a level loading), reach the console once it is open; two presses
// of the console key in one frame open and close it.
TEST_F(PlatformConsole, WhatIsTypedWithTheConsoleKeyWaitsForTheConsole)
{
    Press(Console::PAD::KEY_CONSOLE);
    Type("TimeScale 2");
    Press(Console::PAD::KEY_RETURN);
    Press(Console::PAD::KEY_CONSOLE);
    Type("Help");
    NewConsoleLines();
    KeyboardFrame();
    EXPECT_TRUE(Orvan_CommandConsole::IsConsoleDown());
    KeyboardFrame();
    EXPECT_EQ(NewConsoleLines(), (Lines{"> TimeScale 2", "Timescale set to 2.00"}));
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    EXPECT_TRUE(Orvan_CommandConsole::IsConsoleDown());
    KeyboardFrame();
    EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
    KeyboardFrame();
    EXPECT_EQ(InputLine(), "") << "typed after the console key that closed it";

    Press(Console::PAD::KEY_CONSOLE);
    Press(Console::PAD::KEY_CONSOLE);
    KeyboardFrame();
    EXPECT_TRUE(Orvan_CommandConsole::IsConsoleDown());
    KeyboardFrame();
    KeyboardFrame();
    EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
}

// A press of the console key acts on the console the player pressed it on,
// as the last frame showed it. A level that loads (the line just run
// started it, whether it loads or not) closes the console before the frame
// that takes the press, or even before the keyboard is read (the press
// came while the level loaded, or in the first frame after the line, which
// the new level's first frame gathers): a press made on the open console
// leaves it closed, not opened over what the level shows; pressed again,
// the key opens it.
TEST_F(PlatformConsole, TheConsoleKeyActsOnTheConsoleItWasPressedOn)
{
    const struct
    {
        const char* pszCase;
        bool bOpenAtThePress;
        bool bReadAfterTheLevel;
        bool bOpenAfter;
    } axCases[] = {
        {"pressed on the open console", true, false, false},
        {"pressed on the open console, read once the level has closed it", true, true, false},
        {"pressed on the closed console", false, false, true},
        {"pressed on the closed console, read once a level has loaded", false, true, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        if (c.bOpenAtThePress)
        {
            Press(Console::PAD::KEY_CONSOLE);
            KeyboardFrame();
            KeyboardFrame();
            ASSERT_TRUE(Orvan_CommandConsole::IsConsoleDown());
        }
        Press(Console::PAD::KEY_CONSOLE);
        if (c.bReadAfterTheLevel)
        {
            // The level changes, closing the console, and its first frame
            // runs before the keyboard is read.
            Orvan_CommandConsole::Reset();
            Orvan_CommandConsole::Update();
            PCC::ReadKeyboard();
        }
        else
        {
            PCC::ReadKeyboard();
            // The level changes, closing the console, before the frame's update.
            Orvan_CommandConsole::Reset();
        }
        EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
        Orvan_CommandConsole::Update();
        EXPECT_EQ(Orvan_CommandConsole::IsConsoleDown(), c.bOpenAfter);
        KeyboardFrame();
        EXPECT_EQ(Orvan_CommandConsole::IsConsoleDown(), c.bOpenAfter);
        if (c.bOpenAfter)
        {
            Press(Console::PAD::KEY_CONSOLE);
            KeyboardFrame();
            KeyboardFrame();
            EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
            continue;
        }
        Press(Console::PAD::KEY_CONSOLE);
        KeyboardFrame();
        EXPECT_TRUE(Orvan_CommandConsole::IsConsoleDown()) << "the key opens it again";
        KeyboardFrame();
        Press(Console::PAD::KEY_CONSOLE);
        KeyboardFrame();
        KeyboardFrame();
        EXPECT_FALSE(Orvan_CommandConsole::IsConsoleDown());
    }
}

TEST_F(DoskConsole, ATypedLineRunsAndTheConsoleShowsInTheFrame)
{
    ScratchFolder xFiles;
    const std::string xScript = "doskpad 1\n2 0 key console\n3 0 type TimeScale 2\n3 0 key return\n";
    xFiles.Write("typing.pad", std::vector<uint8_t>(xScript.begin(), xScript.end()));
    const std::string xShot = xFiles.File("shot.png");
    std::string szOutput;
    EXPECT_EQ(RunShellCommand(Dosk() + " --frames 40 --input " + xFiles.File("typing.pad") + " --screenshot " + xShot +
                                  " < /dev/null",
                              szOutput),
              0);
    EXPECT_NE(szOutput.find("> TimeScale 2\nTimescale set to 2.00\n"), std::string::npos) << szOutput;
    // The drop-down covers the top 400 lines; its newest lines sit just
    // above its lower edge, light on its dark background.
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(Console::GX::ReadPNG(xShot.c_str(), xPixels, iWidth, iHeight));
    ASSERT_EQ(iHeight, 480);
    int iLight = 0;
    for (int y = 300; y < 400; ++y)
        for (int x = 0; x < iWidth; ++x)
            iLight += xPixels[size_t(4 * (y * iWidth + x))] > 200 ? 1 : 0;
    EXPECT_GT(iLight, 50) << "text drawn on the console";
}

// A script types as a person does: lines of 127, 128 and 1024 characters
// run whole, one of 1025 is refused whole in one line, and 300 keys typed
// before the console is first read (with its key and Return, all in the
// first frame) all arrive.
TEST_F(DoskConsole, ScriptedLinesRunWholeOrAreRefusedWholeAndNoKeyIsLost)
{
    const auto Line = [](std::size_t uLength, const std::string& sValue) {
        const std::string sName = "Game.TimeScale ";
        return sName + std::string(uLength - sName.size() - sValue.size(), '0') + sValue;
    };
    std::string sScript = "doskpad 1\n0 0 key console\n0 0 type " + Line(300, "1.75") +
                          "\n0 0 key return\n0 0 type Game.TimeScale\n0 0 key return\n";
    const struct
    {
        std::size_t uLength;
        const char* pszValue;
    } axLines[] = {{127, "0.5"}, {128, "0.75"}, {1024, "1.25"}, {1025, "1.5"}};
    unsigned uFrame = 10;
    for (const auto& xLine : axLines)
    {
        const std::string sFrame = std::to_string(uFrame) + " 0 ";
        sScript += sFrame + "type " + Line(xLine.uLength, xLine.pszValue) + "\n" + sFrame + "key return\n" + sFrame +
                   "type Game.TimeScale\n" + sFrame + "key return\n";
        uFrame += 10;
    }
    ScratchFolder xFiles;
    xFiles.Write("typing.pad", std::vector<uint8_t>(sScript.begin(), sScript.end()));
    std::string szOutput;
    EXPECT_EQ(RunShellCommand(Dosk() + " --frames 60 --input " + xFiles.File("typing.pad") + " < /dev/null", szOutput),
              0);
    std::size_t uAt = 0;
    for (const std::string& sExpected :
         {std::string("Game.TimeScale: 1.750000\n"), std::string("Game.TimeScale: 0.500000\n"),
          std::string("Game.TimeScale: 0.750000\n"), std::string("Game.TimeScale: 1.250000\n"),
          "Console: a line longer than 1024 bytes is not run (\"Game.TimeScale " + std::string(25, '0') + "...\")\n",
          std::string("Game.TimeScale: 1.250000\n")})
    {
        const std::size_t uFound = szOutput.find(sExpected, uAt);
        ASSERT_NE(uFound, std::string::npos) << sExpected << " after " << uAt << " of:\n" << szOutput;
        uAt = uFound + sExpected.size();
    }
    EXPECT_EQ(szOutput.find("Keyboard:"), std::string::npos) << szOutput;
    EXPECT_EQ(szOutput.find("Input script"), std::string::npos) << szOutput;
}
