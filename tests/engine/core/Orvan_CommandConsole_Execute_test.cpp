/*
 * Runs typed lines through the console and checks, for each, whether a command or variable was
 * recognised, the integer result and the exact lines printed. Most tests build on a fixture that
 * starts the console anew and shuts it down afterwards, then feed a table of cases to Execute.
 * Many tables change shared state as they go, such as a variable or a scale that a later row reads
 * back, so their rows depend on their order. Two recording handlers show which parameters reached
 * a command, and values set before their variable exists are followed until registration takes,
 * refuses or reports them. The last test calls the value reader directly, without a console.
 */
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_CmdList.h"
#include "engine/core/Orvan_CommandConsole_Deferred.h"
#include "engine/core/Orvan_CommandConsole_IO.h"
#include "engine/core/Orvan_CommandConsole_Value.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_Timers.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
typedef Orvan_CommandConsole CC;
typedef std::vector<std::string> Lines;

std::string Narrow(const std::u16string& s) { return NarrowConsoleText(s); }
std::u16string Wide(const std::string& s) { return WideConsoleText(s); }
typedef ConsoleLineRun LineRun;
// Gives back what the tests compare: bFound says the name was recognised, iResult how the command
// or variable answered, and asLines what was printed for this line. A refused parameter still has
// bFound true, so the first two must be checked separately.
LineRun Execute(const std::string& sLine) { return RunConsoleLine(sLine); }

// Lives at file scope because a handler is a plain function with no place for test state. Nothing
// in SetUp empties it, so the test that uses it must leave it empty for a repeated run in the same
// process.
std::vector<unsigned int> g_auCountsSeen;
bool CountCmd(unsigned int u, bool bNoParameter, bool)
{
    // 9999 marks a call without a parameter, so that a bare "count" cannot be mistaken for "count
    // 0".
    g_auCountsSeen.push_back(bNoParameter ? 9999u : u);
    return true;
}
std::string g_sTextSeen;
bool SayCmd(const char* psz, bool, bool)
{
    // Copies the text into a string of its own, so the checks made after the line has run do not
    // depend on how long the console keeps its buffer.
    g_sTextSeen = psz;
    // Refuses on purpose: a result of 0 alongside bFound true shows that the handler's answer and
    // the recognition of the name are reported separately.
    return false;
}

// Gives each test a console with just its built-in commands. Tests register the addresses of their
// own locals, so they pass REMOVE_AT_SHUTDOWN to keep a registration from reaching the next test.
class ConsoleExecute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CC::EarlyInitialise();
        // The time scale and the pause flag are statics of the timers, not of the console, so a
        // test that changes them would otherwise alter the output of "TimeScale" in a later one.
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        Orvan_Timers::s_bSystemPause = false;
    }
    // Runs after the test body has returned, when the locals it registered no longer exist. A
    // check that needs a variable's value therefore belongs in the body.
    void TearDown() override { CC::Shutdown(); }
};
} // namespace

// Covers the ways a line can end before any handler runs: too long, blank, a comment, an unknown
// name or a bad parameter. Some of these are silent and some print a reason, and the difference is
// part of what is checked.
TEST_F(ConsoleExecute, ParsingLimitsAndSilentRefusals)
{
    const std::string sHelpFirst = "How to use the console:";
    // "TimeScale 1" is 11 characters, so 116 blanks make 127. The rows below go just past that
    // length with a blank before or after, and the line must still run.
    const std::string s127 = "TimeScale 1" + std::string(116, ' ');
    ASSERT_EQ(s127.size(), 127u);
    // The most a line may hold is 1024 bytes of UTF-8, blanks and all.
    const std::string s1024 = "TimeScale 1" + std::string(1013, ' ');
    // One byte over the limit: 11 + 1013 + 1 = 1025. The extra byte is a tab, so even a trailing
    // blank counts towards the length.
    const std::string sLong = s1024 + "\t";
    // The refusal quotes the first 40 characters of the line: 11 of "TimeScale 1" and 29 blanks.
    // The row with two backslashes in front has 27 blanks for the same reason, 2 + 11 + 27 = 40.
    const std::string sRefused = "Console: a line longer than 1024 bytes is not run (\"TimeScale 1" +
                                 std::string(29, ' ') + "...\")";
    // A row with bFound false and no lines is ignored in silence. Two backslashes start a comment
    // only when something follows them; alone they are looked up as a name. The length is checked
    // before that, since an overlong comment is still reported. "\r" is not a blank, and "%s%n"
    // must come back as typed, never used as a format. "SetFont 4294967296" would wrap to 0, which
    // is in range, so it must be refused on its full value.
    const struct
    {
        std::string sLine;
        bool bFound;
        Lines asLines;
    } axCases[] = {
        {"TimeScale 1", true, {"Timescale set to 1.00"}},
        {"  \ttimescale\t 1  ", true, {"Timescale set to 1.00"}},
        {s127, true, {"Timescale set to 1.00"}},
        {"   " + s127, true, {"Timescale set to 1.00"}}, // leading blanks do not count
        {s127 + " ", true, {"Timescale set to 1.00"}}, // no longer than the line it is given
        {s1024, true, {"Timescale set to 1.00"}},
        {sLong, false, {sRefused}},
        {"\\\\" + sLong, false, {"Console: a line longer than 1024 bytes is not run (\"\\\\TimeScale 1" +
                                  std::string(27, ' ') + "...\")"}},
        {"", false, {}},
        {" \t ", false, {}},
        {"\\\\ a comment", false, {}},
        {"\\\\\\", false, {}},
        {"\\\\", false, {"Invalid command or variable '\\\\'."}},
        {"\r", false, {"Syntax error: command \"\r\" found."}},
        {"Bogus 1 2", false, {"Invalid command or variable 'Bogus'."}},
        {"100%s%n", false, {"Invalid command or variable '100%s%n'."}},
        {"FontScale abc", true, {"FontScale: ERROR: Invalid parameter. Allowed range of FontScale: [0.3,2.0]"}},
        {"FontScale 99999999999999999999", true,
         {"FontScale: ERROR: Parameter out of range. Allowed range of FontScale: [0.3,2.0]"}},
        {"SetFont 99999999999999999999", true,
         {"SetFont: ERROR: Parameter out of range. Allowed range of SetFont: [-2147483648,2147483647]"}},
        {"SetFont 4294967296", true,
         {"SetFont: ERROR: Parameter out of range. Allowed range of SetFont: [-2147483648,2147483647]"}},
        {"SetFont 1.5", true, {"SetFont: ERROR: Invalid parameter. Allowed range of SetFont: [-2147483648,2147483647]"}},
        {"Clear now", true, {"Clear: ERROR: Takes no parameter."}},
    };
    for (const auto& xCase : axCases)
    {
        const LineRun xRun = Execute(xCase.sLine);
        EXPECT_EQ(xRun.bFound, xCase.bFound) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
    }
    EXPECT_EQ(Execute("  Help").asLines.front(), sHelpFirst);
    // The number of lines in the general help. A change to that text has to be matched here.
    EXPECT_EQ(Execute("HELP").asLines.size(), 13u);
    EXPECT_TRUE(ConsoleLines().empty()); // everything went to the callback
}

// The handler's signature decides how a parameter is read: CountCmd takes an unsigned number and
// SayCmd the raw text. The first part uses the full range of the type, the second a range and a
// needed parameter given at registration.
TEST_F(ConsoleExecute, CommandParametersByType)
{
    ASSERT_TRUE(CC::AddCmd(u"Count", CountCmd, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddCmd(u"Say", SayCmd, CC::REMOVE_AT_SHUTDOWN, 0));

    // Typed in lower case, yet the error says "Count": names match without regard to case and
    // messages use the registered spelling.
    LineRun xRun = Execute("count -4");
    EXPECT_TRUE(xRun.bFound);
    EXPECT_EQ(xRun.iResult, 0);
    EXPECT_EQ(xRun.asLines,
              Lines{"Count: ERROR: Parameter cannot be negative. Allowed range of Count: [0,4294967295]"});
    EXPECT_TRUE(g_auCountsSeen.empty());
    // No parameter is needed here, so the handler does run and records 9999.
    EXPECT_EQ(Execute("count").iResult, 1);
    EXPECT_EQ(Execute("count 0x10").iResult, 1);
    // Larger than 2147483647, so it arrives intact only if it is never passed through a signed
    // 32-bit number.
    EXPECT_EQ(Execute("count 3000000000").iResult, 1);
    // Past 32 bits a number is refused, never wrapped into range.
    for (const char* pszLine : {"count 4294967297", "count 0x100000010", "count 99999999999999999999999"})
    {
        // Cut to 32 bits, 4294967297 would become 1 and 0x100000010 would become 16, both
        // acceptable to the handler. The last line has too many digits even for 64 bits.
        xRun = Execute(pszLine);
        EXPECT_EQ(xRun.iResult, 0) << pszLine;
        EXPECT_EQ(xRun.asLines, Lines{"Count: ERROR: Parameter out of range. Allowed range of Count: [0,4294967295]"})
            << pszLine;
    }
    // One entry for each accepted line, in order: none, 0x10 and 3000000000. The refused lines
    // before and between left nothing.
    EXPECT_EQ(g_auCountsSeen, (std::vector<unsigned int>{9999u, 16u, 3000000000u}));
    EXPECT_EQ(Execute("count 1 2").asLines,
              Lines{"Count: ERROR: One parameter only. Allowed range of Count: [0,4294967295]"});

    // A registered range and a needed parameter are the reader's to check:
    // the handler sees only what is in range, however it was written.
    ASSERT_TRUE(CC::AddCmd(u"Slot", CountCmd, CC::REMOVE_AT_SHUTDOWN, 0, {.dMin = 0, .dMax = 2, .bNeeded = true}));
    // With only bNeeded given, a text command has no range to state, so its refusal ends after
    // "Parameter missing."
    ASSERT_TRUE(CC::AddCmd(u"Go", SayCmd, CC::REMOVE_AT_SHUTDOWN, 0, {.bNeeded = true}));
    // Both records are reset so that the checks after the refused lines prove that neither handler
    // was called.
    g_auCountsSeen.clear();
    g_sTextSeen = "none";
    // Each row must be found but answer 0, and the reason must fit the fault: -1 is called
    // negative rather than out of range, and two words are reported as such although 1 alone would
    // be allowed. "Go" followed only by blanks counts as having no parameter.
    const struct
    {
        std::string sLine;
        Lines asLines;
    } axRefused[] = {
        {"Slot", {"Slot: ERROR: Parameter missing. Allowed range of Slot: [0,2]"}},
        {"Slot 3", {"Slot: ERROR: Parameter out of range. Allowed range of Slot: [0,2]"}},
        {"Slot -1", {"Slot: ERROR: Parameter cannot be negative. Allowed range of Slot: [0,2]"}},
        {"Slot 1 2", {"Slot: ERROR: One parameter only. Allowed range of Slot: [0,2]"}},
        {"Slot one", {"Slot: ERROR: Invalid parameter. Allowed range of Slot: [0,2]"}},
        {"Go", {"Go: ERROR: Parameter missing."}},
        {"Go \t ", {"Go: ERROR: Parameter missing."}},
    };
    for (const auto& xCase : axRefused)
    {
        xRun = Execute(xCase.sLine);
        EXPECT_TRUE(xRun.bFound) << xCase.sLine;
        EXPECT_EQ(xRun.iResult, 0) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
    }
    EXPECT_TRUE(g_auCountsSeen.empty());
    EXPECT_EQ(g_sTextSeen, "none");
    // The same number in decimal, with leading zeros, in hexadecimal and with a plus sign, all
    // reaching the handler as 2. "-0" is 0 and passes although negative numbers are refused for
    // this command.
    for (const char* pszLine : {"Slot 2", "Slot 0002", "Slot 0x2", "Slot +2", "slot -0"})
        EXPECT_EQ(Execute(pszLine).iResult, 1) << pszLine;
    EXPECT_EQ(g_auCountsSeen, (std::vector<unsigned int>{2u, 2u, 2u, 2u, 0u}));
    // Leaves the record empty for a repeated run, where the first check of this test expects that
    // nothing has been seen.
    g_auCountsSeen.clear();
    EXPECT_EQ(Execute("Help Slot").asLines, Lines{"Allowed range of Slot: [0,2]"});

    // A text parameter arrives whole, trailing blanks removed; the handler's
    // own false is passed on while the line still counts as a command.
    xRun = Execute("Say  \"hello   world\"  %s \t ");
    EXPECT_TRUE(xRun.bFound);
    EXPECT_EQ(xRun.iResult, 0);
    EXPECT_EQ(g_sTextSeen, "\"hello   world\"  %s");
}

// Follows one variable of each type through showing, setting and refusing. A bare name prints the
// value, a name with text tries to set it in silence, and a refusal leaves the old value in place.
TEST_F(ConsoleExecute, VariablesAreShownSetOrRefused)
{
    float f = 1.5f;
    int i = -3;
    bool b = true;
    char16_t aw[4] = u"abc"; // exactly full: shown without reading past it
    ASSERT_TRUE(CC::AddVar(u"Speed", &f, 0.0f, 2.0f, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"Lives", &i, -5, 5, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"Flag", &b, CC::REMOVE_AT_SHUTDOWN, 0));
    Orvan_CommandConsole_VarRepository::Var::Data xData{aw, {0}, {0}, 0};
    // With a limit of 3, showing the variable prints "ab", two of the three letters in the buffer.
    // The case for "title" below depends on this number.
    xData.xMax.i = 3;
    ASSERT_TRUE(Orvan_CommandConsole_VarRepository::Add(u"Title", Orvan_CommandConsole_VarRepository::Var::TYPE_STRING,
                                                        xData, CC::REMOVE_AT_SHUTDOWN, true));

    // Rows run in order: "speed -0" is read back as 0.000000 by the next row, with no minus sign.
    // A refusal names the variable as it was typed and then, with the range, as it was registered.
    // An unknown name answers 0 when only shown but -1 when a value is given, and bFound is false
    // for both.
    const struct
    {
        std::string sLine;
        bool bFound;
        int iResult;
        Lines asLines;
    } axCases[] = {
        {"speed", true, 1, {"Speed: 1.500000"}},
        {"LIVES", true, 1, {"Lives: -3"}},
        {"flag", true, 1, {"Flag: true"}},
        {"title", true, 1, {"Title: ab"}},
        {"missing", false, 0, {"Invalid command or variable 'missing'."}},
        {"speed -0", true, 1, {}},
        {"speed", true, 1, {"Speed: 0.000000"}},
        {"speed 0.25", true, 1, {}},
        {"speed 0.5 1", true, 0,
         {"Could not set floating point variable 'speed' because value specified was more than one word. "
          "Allowed range of Speed: [0.0,2.0]"}},
        {"lives -" + std::string(38, '0') + "3", true, 1, {}},
        {"lives 3 4", true, 0,
         {"Could not set integer variable 'lives' because value specified was more than one word. "
          "Allowed range of Lives: [-5,5]"}},
        {"flag 2", true, 0,
         {"Could not set boolean variable 'flag' because value specified was invalid. "
          "Allowed range of Flag: true or false (can also use 0 or 1)"}},
        {"flag 1 0", true, 0,
         {"Could not set boolean variable 'flag' because value specified was more than one word. "
          "Allowed range of Flag: true or false (can also use 0 or 1)"}},
        {"lives 9", true, 0,
         {"Could not set integer variable 'lives' because value specified was outside permitted range. "
         "Allowed range of Lives: [-5,5]"}},
        // However many digits, a value out of range is refused, not wrapped
        // into it (4294967297 would be 1, -4294967299 would be -3).
        {"lives 4294967297", true, 0,
         {"Could not set integer variable 'lives' because value specified was outside permitted range. "
         "Allowed range of Lives: [-5,5]"}},
        {"lives -4294967299", true, 0,
         {"Could not set integer variable 'lives' because value specified was outside permitted range. "
         "Allowed range of Lives: [-5,5]"}},
        {"lives 0x100000002", true, 0,
         {"Could not set integer variable 'lives' because value specified was outside permitted range. "
         "Allowed range of Lives: [-5,5]"}},
        {"lives 18446744073709551617", true, 0,
         {"Could not set integer variable 'lives' because value specified was outside permitted range. "
         "Allowed range of Lives: [-5,5]"}},
        {"missing 1", false, -1, {"Invalid command or variable 'missing'."}},
    };
    for (const auto& xCase : axCases)
    {
        const LineRun xRun = Execute(xCase.sLine);
        EXPECT_EQ(xRun.bFound, xCase.bFound) << xCase.sLine;
        EXPECT_EQ(xRun.iResult, xCase.iResult) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
    }
    // "speed 0.5 1" came after 0.25 was set, so this also shows that the first of two words is not
    // taken before the second is refused.
    EXPECT_EQ(f, 0.25f);
    // The value set by the row with 39 digits after the minus sign. 4294967297 would have left 1
    // here and 0x100000002 would have left 2.
    EXPECT_EQ(i, -3);

    // Names are whole however long: two that differ only past the 127th
    // character are two variables, set by the console and by code alike.
    const std::string sStem = "Long." + std::string(130, 'x');
    // The stem has 135 characters, so the names differ only in the 136th. Separate targets show a
    // mix-up: if the names were cut, 3 and 4 would land in the same variable.
    int iFirst = 0, iSecond = 0;
    ASSERT_TRUE(CC::AddVar(Wide(sStem + "A").c_str(), &iFirst, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(Wide(sStem + "B").c_str(), &iSecond, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(Execute(sStem + "A 3").iResult, 1);
    EXPECT_TRUE(Orvan_CommandConsole_VarRepository::SetIntValue((sStem + "B").c_str(), 4));
    EXPECT_EQ(iFirst, 3);
    EXPECT_EQ(iSecond, 4);

    // Made read-only under a different case than it was registered with, so this lookup ignores
    // case too.
    ASSERT_TRUE(CC::MakeVarReadOnly(u"lives"));
    const LineRun xRun = Execute("Lives 1");
    EXPECT_TRUE(xRun.bFound);
    // A read-only variable answers -1, not the 0 of a bad value, though 1 lies within the range;
    // bFound stays true because the name is known.
    EXPECT_EQ(xRun.iResult, -1);
    EXPECT_EQ(xRun.asLines, Lines{"Variable 'Lives' is read-only."});
}

// An unsigned variable reads, compares and prints its value and limits
// unsigned; a name of several words is set, shown and listed whole (the
// longest variable name a line begins with), while one-word names and
// commands keep their syntax.
TEST_F(ConsoleExecute, UnsignedVariablesAndNamesOfSeveralWords)
{
    unsigned int uDeaths = 7, uHold = 20;
    int iAttackers = 3, iMax = 1;
    // The upper limit has all 32 bits set. Compared as signed it would be -1, below the lower
    // limit, and no value would fit.
    ASSERT_TRUE(CC::AddVar(u"Game.Deaths", &uDeaths, 0u, 0xFFFFFFFFu, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"Debug.Hold", &uHold, 10u, 3000000000u, CC::REMOVE_AT_SHUTDOWN, 0));
    // One name begins the other, and the longer is registered first. The shorter must still be
    // found for its own lines and must not take those of the longer.
    ASSERT_TRUE(CC::AddVar(u"AI.Max Attackers", &iAttackers, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"AI.Max", &iMax, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    // Rows run in order, so the 4000000000 set by the second is shown by the third. Wrapped to 32
    // bits, -1 would become the upper limit and -4294967295 would become 1, both in range. A name
    // of several words matches only with its own blank and up to the end of a word: with a tab, or
    // as "Attackersx", the line falls back to "AI.Max", and the rest is refused as its value.
    const struct
    {
        std::string sLine;
        int iResult;
        Lines asLines;
    } axCases[] = {
        {"Game.Deaths", 1, {"Game.Deaths: 7"}},
        {"Game.Deaths 4000000000", 1, {}},
        {"game.deaths", 1, {"Game.Deaths: 4000000000"}},
        {"Game.Deaths -1", 0,
         {"Could not set integer variable 'Game.Deaths' because value specified was outside permitted range. "
         "Allowed range of Game.Deaths: [0,4294967295]"}},
        {"Game.Deaths 4294967297", 0,
         {"Could not set integer variable 'Game.Deaths' because value specified was outside permitted range. "
         "Allowed range of Game.Deaths: [0,4294967295]"}},
        {"Game.Deaths 99999999999999999999999", 0,
         {"Could not set integer variable 'Game.Deaths' because value specified was outside permitted range. "
         "Allowed range of Game.Deaths: [0,4294967295]"}},
        {"Game.Deaths -4294967295", 0,
         {"Could not set integer variable 'Game.Deaths' because value specified was outside permitted range. "
         "Allowed range of Game.Deaths: [0,4294967295]"}},
        {"Help Game.Deaths", 1, {"no help available for var Game.Deaths", "Allowed range of Game.Deaths: [0,4294967295]"}},
        {"Debug.Hold 9", 0,
         {"Could not set integer variable 'Debug.Hold' because value specified was outside permitted range. "
         "Allowed range of Debug.Hold: [10,3000000000]"}},
        {"Debug.Hold 3000000001", 0,
         {"Could not set integer variable 'Debug.Hold' because value specified was outside permitted range. "
         "Allowed range of Debug.Hold: [10,3000000000]"}},
        {"Debug.Hold 3000000000", 1, {}},
        {"AI.Max Attackers 5", 1, {}},
        {"  ai.max attackers", 1, {"AI.Max Attackers: 5"}},
        {"AI.Max\tAttackers 6", 0,
         {"Could not set integer variable 'AI.Max' because value specified was invalid. "
          "Allowed range of AI.Max: [0,10]"}},
        {"AI.Max Attackers 11", 0,
         {"Could not set integer variable 'AI.Max Attackers' because value specified was outside permitted range. "
         "Allowed range of AI.Max Attackers: [0,10]"}},
        {"AI.Max 4", 1, {}},
        {"AI.Max", 1, {"AI.Max: 4"}},
        {"AI.Max Attackersx 1", 0,
         {"Could not set integer variable 'AI.Max' because value specified was invalid. "
          "Allowed range of AI.Max: [0,10]"}},
        {"Help AI.Max Attackers", 1,
         {"no help available for var AI.Max Attackers", "Allowed range of AI.Max Attackers: [0,10]"}},
        {"ListVars ai.", 1, {"Available variables:", "    AI.Max", "    AI.Max Attackers"}},
    };
    for (const auto& xCase : axCases)
    {
        const LineRun xRun = Execute(xCase.sLine);
        EXPECT_TRUE(xRun.bFound) << xCase.sLine;
        EXPECT_EQ(xRun.iResult, xCase.iResult) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
    }
    EXPECT_EQ(uDeaths, 4000000000u);
    EXPECT_EQ(uHold, 3000000000u);
    // Still 5: neither the line with the tab nor the 11 reached it. The 4 below likewise shows
    // that "AI.Max Attackers 5" did not touch the shorter name.
    EXPECT_EQ(iAttackers, 5);
    EXPECT_EQ(iMax, 4);
    EXPECT_TRUE(CC::KnowsNameOf(u"AI.Max Attackers 2"));

    // A value given before its variable of several words is registered
    // waits for it, beside others for names of the same first word; the
    // last given for a name wins.
    Orvan_CommandConsole_Deferred::SetActive(true);
    // Three lines for two names: the 4 replaces the 2, and the 3 stays beside them. The console
    // cannot yet tell where the name ends, since nothing with these words is registered.
    for (const char* pszLine : {"AI.Late Flankers 2", "AI.Late Guards 3", "AI.Late Flankers 4"})
        EXPECT_TRUE(Execute(pszLine).bFound) << pszLine;
    // Switching deferral off only stops new lines from being kept. Those already waiting are still
    // taken by the registrations below.
    Orvan_CommandConsole_Deferred::SetActive(false);
    int iFlankers = 0, iGuards = 0;
    // Registration itself writes the waiting value through the pointer, so the variable must hold
    // its default before AddVar is called, not be given it afterwards.
    ASSERT_TRUE(CC::AddVar(u"AI.Late Flankers", &iFlankers, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"AI.Late Guards", &iGuards, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iFlankers, 4);
    EXPECT_EQ(iGuards, 3);
    EXPECT_EQ(Orvan_CommandConsole_Deferred::GetCount(), 0u);

    // A waiting value goes to the longest name its line begins with: one
    // word's variable registered first takes its own value alone, and the
    // longer name's waits for it, whichever the order of the lines.
    Orvan_CommandConsole_Deferred::SetActive(true);
    // The line for the longer name comes first on purpose. For "AI.Wait" it would mean the value
    // "Attackers 5", which is no number, so that line must be left waiting while "AI.Wait 2" is
    // taken.
    for (const char* pszLine : {"AI.Wait Attackers 5", "AI.Wait 2", "AI.Wait Guards Near 6"})
        EXPECT_TRUE(Execute(pszLine).bFound) << pszLine;
    Orvan_CommandConsole_Deferred::SetActive(false);
    int iWait = 0, iWaitAttackers = 0, iWaitGuards = 0;
    // Drops the lines printed so far, so that the next call returns only what the registrations
    // print.
    NewConsoleLines();
    ASSERT_TRUE(CC::AddVar(u"AI.Wait", &iWait, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iWait, 2);
    // Exactly one line: the two longer lines stay waiting without a complaint that "Attackers 5"
    // or "Guards Near 6" is not a number.
    EXPECT_EQ(NewConsoleLines(), Lines{"Variable 'AI.Wait' registered: set to '2'."});
    ASSERT_TRUE(CC::AddVar(u"AI.Wait Attackers", &iWaitAttackers, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iWaitAttackers, 5);
    ASSERT_TRUE(CC::AddVar(u"AI.Wait Guards", &iWaitGuards, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iWaitGuards, 0) << "\"Near 6\" is no number: the line names a longer variable still";
    EXPECT_EQ(NewConsoleLines(), Lines{"Variable 'AI.Wait Attackers' registered: set to '5'."});
    // What is left has no clear split between name and value, so the message quotes the whole line
    // instead of naming a variable and its value.
    Orvan_CommandConsole_Deferred::ReportAndClear();
    EXPECT_EQ(NewConsoleLines(), Lines{"No variable named by 'AI.Wait Guards Near 6' was registered: nothing set."});
}

// Pins the wording of help and listings, and which source they come from: a command's own help
// text, or the range of a variable.
TEST_F(ConsoleExecute, HelpAndListings)
{
    // Both variables may share one target because no line in this test sets either.
    int i = 0;
    ASSERT_TRUE(CC::AddVar(u"Lives", &i, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"Locked", &i, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::MakeVarReadOnly(u"Locked"));
    // "Help nothing%s" is found because Help itself is the command, and its 0 says the topic was
    // not. A read-only variable shows that fact in place of a range. The prefix of a listing
    // ignores case, and one that matches nothing gets a different message from having no variables
    // at all. "SetFont 0" prints nothing and answers 0, which is the handler's refusal rather than
    // a range error.
    const struct
    {
        std::string sLine;
        int iResult;
        Lines asLines;
    } axCases[] = {
        {"Help FontScale", 1,
         {"FontScale <float size>", "    changes the console font scale. Must be between 0.3 and 2.0.",
          "Allowed range of FontScale: [0.3,2.0]"}},
        {"? ListVars", 1,
         {"ListVars [<prefix>]", "    Lists all available variables. If the prefix",
          "    parameter is specified then only variables beginning", "    with that string are listed."}},
        {"help clear", 1, {"Clear", "    Clears the console."}},
        {"help TextBorder", 1,
         {"changes the horizontal border. value must be between 0.0 and 10.0", "Allowed range of TextBorder: [0.0,10.0]"}},
        {"help TimeScale", 1, {"TimeScale: sets game time scale", "Allowed range of TimeScale: [0.0,3.0]"}},
        {"help setfont", 1,
         {"sets font handle. out-of-range values will cause default font to be used",
          "Allowed range of SetFont: [-2147483648,2147483647]"}},
        {"Help nothing%s", 0, {"Command 'nothing%s' not found."}},
        {"Help lives", 1, {"no help available for var lives", "Allowed range of Lives: [0,10]"}},
        {"Help locked", 1, {"no help available for var locked", "var is read-only"}},
        {"ListCmds list", 1, {"Available console commands:", "    ListCmds", "    ListVars"}},
        {"ListVars zz", 1, {"Available variables:", "    [none found matching specified prefix]"}},
        {"listvars", 1, {"Available variables:", "    Lives", "    Locked"}},
        {"SetFont", 1, {"sets font handle. out-of-range values will cause default font to be used"}},
        {"SetFont 0", 0, {}},
    };
    for (const auto& xCase : axCases)
    {
        const LineRun xRun = Execute(xCase.sLine);
        EXPECT_TRUE(xRun.bFound) << xCase.sLine;
        EXPECT_EQ(xRun.iResult, xCase.iResult) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
    }
    CC::RemoveVar(u"Lives");
    CC::RemoveVar(u"Locked");
    // Holds only while starting the console registers no variable of its own. One added there
    // would change this line and the listings above.
    EXPECT_EQ(Execute("ListVars").asLines, Lines{"No variables available."});
    // The complete set of built-in commands in the order they are listed. A new command must be
    // added here at its sorted place.
    const Lines asAll = Execute("ListCmds").asLines;
    EXPECT_EQ(asAll, (Lines{"Available console commands:", "    ?", "    Clear", "    FontScale", "    Help",
                            "    ListCmds", "    ListVars", "    SetFont", "    TextBorder", "    TimeScale"}));
}

TEST_F(ConsoleExecute, LookSettingsKeepTheirLimits)
{
    Orvan_CommandConsole_IO& rxIO = *CC::GetIO();
    // The last two fields are the settings expected after the line has run, so a refused line
    // repeats those of the row before. The first row also fixes the defaults, 0.55 and 7.5; the
    // scale is printed with one decimal and so appears as 0.6. Both ends of each range are
    // accepted.
    const struct
    {
        std::string sLine;
        int iResult;
        Lines asLines;
        float fScale, fBorder;
    } axCases[] = {
        {"FontScale", 1, {"    current font scale is 0.6."}, 0.55f, 7.5f},
        {"FontScale 0.29999", 0, {"FontScale: ERROR: Parameter out of range. Allowed range of FontScale: [0.3,2.0]"},
         0.55f, 7.5f},
        {"FontScale 0.3", 1, {}, 0.3f, 7.5f},
        {"FontScale 2.01", 0, {"FontScale: ERROR: Parameter out of range. Allowed range of FontScale: [0.3,2.0]"},
         0.3f, 7.5f},
        {"FontScale 2", 1, {}, 2.0f, 7.5f},
        {"TextBorder", 1, {"cur border is 7.5."}, 2.0f, 7.5f},
        {"TextBorder 10", 1, {}, 2.0f, 10.0f},
        {"TextBorder -0.5", 0, {"TextBorder: ERROR: Parameter out of range. Allowed range of TextBorder: [0.0,10.0]"},
         2.0f, 10.0f},
        {"TextBorder 0", 1, {}, 2.0f, 0.0f},
    };
    for (const auto& xCase : axCases)
    {
        const LineRun xRun = Execute(xCase.sLine);
        EXPECT_EQ(xRun.iResult, xCase.iResult) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
        // A tolerance for the scale, since 0.55 and 0.3 have no exact binary form. The borders
        // used here, 7.5, 10 and 0, do, so they are compared exactly.
        EXPECT_NEAR(rxIO.GetTextScale(), xCase.fScale, 1e-6f) << xCase.sLine;
        EXPECT_EQ(rxIO.GetBorderX(), xCase.fBorder) << xCase.sLine;
    }
}

// The command and the variable each refuse a value out of their range,
// never clamp it.
TEST_F(ConsoleExecute, TimeScaleCommandAndVariableEachRefuseWhatIsOutOfTheirRange)
{
    Orvan_Timers::Initialise(); // registers Game.TimeScale
    const std::string sRefused = "TimeScale: ERROR: Parameter out of range. Allowed range of TimeScale: [0.0,3.0]";
    // The long numbers lie just past what a signed 32-bit, a signed 64-bit and a float value can
    // hold: 2^31, 2^63 and 2^128 + 1. A conversion that overflowed might bring them back into the
    // range. -0.001 and 3.0001 lie close to its two ends.
    for (const char* pszLine : {"TimeScale 5", "TimeScale 2147483648", "TimeScale 9223372036854775808",
                                "TimeScale 340282366920938463463374607431768211457", "TimeScale -1",
                                "TimeScale -0.001", "TimeScale 3.0001"})
    {
        EXPECT_EQ(Execute(pszLine).asLines, Lines{sRefused}) << pszLine;
        // Still the 1.0 from SetUp; clamping would have left 3.0 or 0.0.
        EXPECT_EQ(Orvan_Timers::s_fGameTimeScale, 1.0f) << pszLine;
    }
    EXPECT_EQ(Execute("TimeScale 3").asLines, Lines{"Timescale set to 3.00"});
    EXPECT_EQ(Execute("TimeScale").asLines, Lines{"Timescale = 3.00"});
    EXPECT_EQ(Execute("TimeScale -0").asLines, Lines{"Timescale set to 0.00"});
    EXPECT_EQ(Orvan_Timers::s_fGameTimeScale, 0.0f);
    // Needed beside the comparison above, because -0.0f == 0.0f is true and would hide a stored
    // minus sign.
    EXPECT_FALSE(std::signbit(Orvan_Timers::s_fGameTimeScale));
    // The command took 3 a few lines earlier. The variable has its own upper limit of 2.0, so the
    // two ranges must not be assumed equal.
    EXPECT_EQ(Execute("Game.TimeScale 3").asLines,
              (Lines{"Could not set floating point variable 'Game.TimeScale' because value specified was outside "
                     "permitted range. Allowed range of Game.TimeScale: [0.0,2.0]"}));
    EXPECT_EQ(Execute("Game.TimeScale 1.5").iResult, 1);
    EXPECT_EQ(Execute("Game.TimeScale").asLines, Lines{"Game.TimeScale: 1.500000"});
    // While the system pause is on, the command shows 0.00 although 1.5 was set before, so it
    // prints the scale in effect, not the one stored.
    Orvan_Timers::s_bSystemPause = true;
    EXPECT_EQ(Execute("TimeScale").asLines, Lines{"Timescale = 0.00"});
    Orvan_Timers::s_bSystemPause = false;
    // Has to come before the fixture shuts the console down, since Initialise registered a
    // variable with it.
    Orvan_Timers::Shutdown();
}

TEST_F(ConsoleExecute, ClearEmptiesTheVisibleOutput)
{
    CC::Printf("one");
    CC::Printf("two");
    EXPECT_EQ(ConsoleLines().size(), 2u);
    // Called directly, without a callback, because the test is about the console's own output,
    // where Printf puts its lines.
    EXPECT_TRUE(CC::Execute(u"Clear", nullptr, nullptr));
    EXPECT_TRUE(ConsoleLines().empty());
    // Output printed after a clear must appear alone: the old lines are gone, not merely hidden,
    // and the console still accepts new ones.
    CC::Printf("three");
    EXPECT_EQ(ConsoleLines(), Lines{"three"});
}

// Follows values from the line that gives them, through registration, to the final report. Each
// leaves the waiting list once, whether it was set, refused or never claimed.
TEST_F(ConsoleExecute, ValuesForVariablesNotYetRegisteredWaitForThem)
{
    // Without deferral an unknown name is refused, and nothing waits.
    EXPECT_EQ(Execute("Later.Count 3").asLines, Lines{"Invalid command or variable 'Later.Count'."});
    Orvan_CommandConsole_Deferred::SetActive(true);
    // A deferred line counts as found and says what will happen. Nothing is checked yet, as no
    // type or range is known: 50 is kept although it will be refused, and "on" is kept as plain
    // text.
    const struct
    {
        std::string sLine;
        Lines asLines;
    } axDeferred[] = {
        {"Later.Count 3", {"Variable 'Later.Count' is not registered yet: it takes '3' when it is."}},
        {"later.count 4", {"Variable 'later.count' is not registered yet: it takes '4' when it is."}},
        {"Later.Range 50", {"Variable 'Later.Range' is not registered yet: it takes '50' when it is."}},
        {"Later.Never on", {"Variable 'Later.Never' is not registered yet: it takes 'on' when it is."}},
    };
    for (const auto& xCase : axDeferred)
    {
        const LineRun xRun = Execute(xCase.sLine);
        EXPECT_TRUE(xRun.bFound) << xCase.sLine;
        EXPECT_EQ(xRun.asLines, xCase.asLines) << xCase.sLine;
    }
    // A name shown without a value is not deferred.
    EXPECT_FALSE(Execute("Later.Shown").bFound);
    Orvan_CommandConsole_Deferred::SetActive(false);
    // Four lines but three names: "later.count 4" replaces "Later.Count 3" because names ignore
    // case. The line tried before deferral was switched on is not among them.
    EXPECT_EQ(Orvan_CommandConsole_Deferred::GetCount(), 3u);

    // Registering takes the last value given, or refuses it with the reason.
    NewConsoleLines();
    int iCount = 0, iRange = 7;
    ASSERT_TRUE(CC::AddVar(u"Later.Count", &iCount, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iCount, 4);
    // 50 lies outside [0,10], so the variable keeps its 7. AddVar still succeeds: a refused
    // waiting value does not undo the registration.
    ASSERT_TRUE(CC::AddVar(u"Later.Range", &iRange, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iRange, 7);
    EXPECT_EQ(NewConsoleLines(),
              (Lines{"Variable 'Later.Count' registered: set to '4'.",
                     "Could not set integer variable 'Later.Range' because value specified was outside permitted range. "
                     "Allowed range of Later.Range: [0,10]", "Variable 'Later.Range' registered: '50' refused."}));
    // Only "Later.Never" is left. The refused 50 was dropped too, so it is not tried again at a
    // later registration.
    EXPECT_EQ(Orvan_CommandConsole_Deferred::GetCount(), 1u);
    // Taken once: a second registration after a removal keeps its own value.
    ASSERT_TRUE(CC::RemoveVar(u"Later.Count"));
    iCount = 1;
    ASSERT_TRUE(CC::AddVar(u"Later.Count", &iCount, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(iCount, 1);

    // The console's shutdown reports what was never taken.
    NewConsoleLines();
    // Called here rather than left to TearDown, so that the message can still be read and checked.
    Orvan_CommandConsole_Deferred::ReportAndClear();
    EXPECT_EQ(NewConsoleLines(), Lines{"Variable 'Later.Never' was never registered: 'on' not set."});
    EXPECT_EQ(Orvan_CommandConsole_Deferred::GetCount(), 0u);
}

// What a page asks before it runs a line: a line the console would call
// unknown, and no other, is one whose name it does not know.
TEST_F(ConsoleExecute, ANameIsUnknownExactlyWhenItsLineIsCalledSo)
{
    int iCount = 0;
    ASSERT_TRUE(CC::AddVar(u"Known.Count", &iCount, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"Known.Fixed", &iCount, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::MakeVarReadOnly(u"Known.Fixed"));
    const std::string sUnknown = "Invalid command or variable";
    // Deferral changes the right answer. "Bogus 1 2" is called unknown when it is off, but is kept
    // for later when it is on, and its name must then count as known. "Bogus" without a value is
    // unknown both times.
    for (bool bDeferring : {false, true})
    {
        Orvan_CommandConsole_Deferred::SetActive(bDeferring);
        for (const std::string sLine : {"TimeScale 1", "  timescale", "Known.Count 3", "known.count", "Known.Count x",
                                        "Known.Fixed 2", "Bogus", "Bogus 1 2", " \t Bogus\t1", "", "\\\\ a comment",
                                        "\\\\", "\r"})
        {
            SCOPED_TRACE(sLine + (bDeferring ? " (deferring)" : ""));
            // Asked before the line is run, as a page would, so that nothing the line does can
            // influence the answer.
            const bool bKnown = CC::KnowsNameOf(Wide(sLine).c_str());
            const Lines asLines = Execute(sLine).asLines;
            // rfind with position 0 tests whether the text starts with the phrase. Silent lines,
            // such as an empty one or a comment, therefore count as known, and so do "\r", which
            // gets a syntax error, and "Known.Count x", where only the value is wrong.
            const bool bCalledUnknown = !asLines.empty() && asLines.front().rfind(sUnknown, 0) == 0;
            EXPECT_EQ(bKnown, !bCalledUnknown) << ::testing::PrintToString(asLines);
        }
    }
    Orvan_CommandConsole_Deferred::SetActive(false);
    // The "Bogus" lines left a value waiting that no variable will claim; it is cleared here so
    // that it does not outlive the test.
    Orvan_CommandConsole_Deferred::ReportAndClear();
}

// The one reader of the console's numbers and booleans: a value is taken
// however it is written, and refused out of its range however many digits
// it has, never cut or wrapped into it; a second word is refused.
TEST(ConsoleValue, AValueIsTakenHoweverItIsWrittenAndRefusedWholeOtherwise)
{
    typedef Orvan_CommandConsole_Value V;
    // Leading zeros longer than any number the types can hold, to show that the value is judged
    // and not the count of digits.
    const std::string s38 = std::string(38, '0');
    // The result also fixes which fault is reported first: "9 4" is MORE_WORDS, not OUT_OF_RANGE,
    // and 2 as a boolean is NOT_A_VALUE. 0x80000000 is read as 2147483648, not as the bits of
    // INT32_MIN. Floats are compared after rounding to float, so 2.00000001 becomes 2 and is
    // taken, while 2.000001 stays above it and is refused. A double holds every 32-bit integer
    // exactly, so one field serves all kinds.
    const struct
    {
        V::Range xRange;
        std::string sText;
        V::RESULT eResult;
        double dValue; // what is taken
    } axCases[] = {
        {V::IntRange(-5, 5), "5", V::TAKEN, 5},
        {V::IntRange(-5, 5), s38 + "5", V::TAKEN, 5},
        {V::IntRange(-5, 5), "+5", V::TAKEN, 5},
        {V::IntRange(-5, 5), "  -0005\t", V::TAKEN, -5},
        {V::IntRange(-5, 5), "0x5", V::TAKEN, 5},
        {V::IntRange(-5, 5), "-0X05", V::TAKEN, -5},
        {V::IntRange(-5, 5), "-0", V::TAKEN, 0},
        {V::IntRange(-5, 5), "6", V::OUT_OF_RANGE, 0},
        {V::IntRange(-5, 5), "4294967297", V::OUT_OF_RANGE, 0}, // 1 once wrapped
        {V::IntRange(-5, 5), "-4294967299", V::OUT_OF_RANGE, 0},
        {V::IntRange(-5, 5), "18446744073709551617", V::OUT_OF_RANGE, 0},
        {V::IntRange(-5, 5), "-" + std::string(60, '9'), V::OUT_OF_RANGE, 0},
        {V::IntRange(-5, 5), "3 4", V::MORE_WORDS, 0},
        {V::IntRange(-5, 5), "9 4", V::MORE_WORDS, 0},
        {V::IntRange(-5, 5), "3x", V::NOT_A_VALUE, 0},
        {V::IntRange(-5, 5), "1.0", V::NOT_A_VALUE, 0},
        {V::IntRange(-5, 5), "0x", V::NOT_A_VALUE, 0},
        {V::IntRange(-5, 5), "--1", V::NOT_A_VALUE, 0},
        {V::IntRange(-5, 5), " \t", V::EMPTY, 0},
        {V::IntRange(INT32_MIN, INT32_MAX), "-2147483648", V::TAKEN, INT32_MIN},
        {V::IntRange(INT32_MIN, INT32_MAX), "0x80000000", V::OUT_OF_RANGE, 0},
        {V::UIntRange(0, UINT32_MAX), "0xFFFFFFFF", V::TAKEN, UINT32_MAX},
        {V::UIntRange(0, UINT32_MAX), "4294967296", V::OUT_OF_RANGE, 0},
        {V::UIntRange(0, UINT32_MAX), "-1", V::NEGATIVE, 0},
        {V::UIntRange(0, UINT32_MAX), "-0", V::TAKEN, 0},
        {V::UIntRange(10, 20), "009", V::OUT_OF_RANGE, 0},
        {V::FloatRange(0.0f, 2.0f), "0.5", V::TAKEN, 0.5},
        {V::FloatRange(0.0f, 2.0f), "00.500", V::TAKEN, 0.5},
        {V::FloatRange(0.0f, 2.0f), "+.5f", V::TAKEN, 0.5},
        {V::FloatRange(0.0f, 2.0f), "2.", V::TAKEN, 2.0},
        {V::FloatRange(0.0f, 2.0f), "2", V::TAKEN, 2.0},
        {V::FloatRange(0.0f, 2.0f), s38 + "1.25", V::TAKEN, 1.25},
        {V::FloatRange(0.0f, 2.0f), "-0", V::TAKEN, 0.0},
        {V::FloatRange(0.0f, 2.0f), "-0.0", V::TAKEN, 0.0},
        {V::FloatRange(0.0f, 2.0f), "2.000001", V::OUT_OF_RANGE, 0},
        {V::FloatRange(0.0f, 2.0f), "2.00000001", V::TAKEN, 2.0}, // 2 as the float stored
        {V::FloatRange(0.0f, 2.0f), "-0.0001", V::OUT_OF_RANGE, 0},
        {V::FloatRange(0.0f, 2.0f), "340282366920938463463374607431768211457", V::OUT_OF_RANGE, 0},
        {V::FloatRange(0.0f, 2.0f), std::string(400, '9'), V::OUT_OF_RANGE, 0},
        {V::FloatRange(0.0f, 2.0f), "0." + std::string(400, '0') + "1", V::TAKEN, 0.0},
        {V::FloatRange(0.0f, 2.0f), "1e0", V::TAKEN, 1.0},
        {V::FloatRange(0.0f, 2.0f), "125E-2f", V::TAKEN, 1.25},
        {V::FloatRange(0.0f, 2.0f), "1e-400", V::TAKEN, 0.0},
        {V::FloatRange(0.0f, 2.0f), "1e400", V::OUT_OF_RANGE, 0},
        {V::FloatRange(0.0f, 2.0f), "1e", V::NOT_A_VALUE, 0},
        {V::FloatRange(FLT_MIN, FLT_MAX), "0", V::OUT_OF_RANGE, 0},
        {V::FloatRange(FLT_MIN, FLT_MAX), "3.40282347e+38", V::TAKEN, FLT_MAX}, // above, but rounds to it
        {V::FloatRange(FLT_MIN, FLT_MAX), "3.4028236e+38", V::OUT_OF_RANGE, 0},
        {V::FloatRange(FLT_MIN, FLT_MAX), "1.17549435e-38", V::TAKEN, FLT_MIN},
        {V::FloatRange(0.0f, 2.0f), "nan", V::NOT_A_VALUE, 0},
        {V::FloatRange(0.0f, 2.0f), ".", V::NOT_A_VALUE, 0},
        {V::FloatRange(0.0f, 2.0f), "0x1", V::NOT_A_VALUE, 0},
        {V::FloatRange(0.0f, 2.0f), "0.5 1", V::MORE_WORDS, 0},
        {V::BoolRange(), "TRUE", V::TAKEN, 1},
        {V::BoolRange(), "false", V::TAKEN, 0},
        {V::BoolRange(), "001", V::TAKEN, 1},
        {V::BoolRange(), "0x0", V::TAKEN, 0},
        {V::BoolRange(), "-0", V::TAKEN, 0},
        {V::BoolRange(), "2", V::NOT_A_VALUE, 0},
        {V::BoolRange(), "-1", V::NOT_A_VALUE, 0},
        {V::BoolRange(), "yes", V::NOT_A_VALUE, 0},
        {V::BoolRange(), "1 1", V::MORE_WORDS, 0},
    };
    for (const auto& xCase : axCases)
    {
        // The same text appears under several ranges, "-0" for instance, so a failure has to name
        // the range as well.
        SCOPED_TRACE(xCase.sText + " as " + Narrow(V::Allowed(xCase.xRange)));
        V::Number xValue;
        // A pattern no taken case expects, to show whether a refused read wrote anything. Callers
        // can then keep a default in the output and need not restore it.
        xValue.u = 0xDEADBEEF;
        EXPECT_EQ(V::Read(Wide(xCase.sText).c_str(), xCase.xRange, &xValue), xCase.eResult);
        if (xCase.eResult != V::TAKEN)
        {
            EXPECT_EQ(xValue.u, 0xDEADBEEFu) << "untouched";
            continue;
        }
        // The kind of the range decides which member holds the result; a boolean is delivered as 0
        // or 1 in the unsigned one.
        switch (xCase.xRange.eKind)
        {
        case V::KIND_INT:
            EXPECT_EQ(xValue.i, static_cast<i32>(xCase.dValue));
            break;
        case V::KIND_UINT:
        case V::KIND_BOOL:
            EXPECT_EQ(xValue.u, static_cast<u32>(xCase.dValue));
            break;
        case V::KIND_FLOAT:
            EXPECT_EQ(xValue.f, static_cast<f32>(xCase.dValue));
            EXPECT_FALSE(std::signbit(xValue.f)) << "-0 is 0";
            break;
        }
    }
    // Float limits with the decimals they need, so that the range said is
    // the range taken.
    EXPECT_EQ(Narrow(V::Allowed(V::FloatRange(0.0f, 2.0f))), "[0.0,2.0]");
    // One decimal would print 0.05 as 0.1 or 0.0 and state a range that is not the one enforced.
    EXPECT_EQ(Narrow(V::Allowed(V::FloatRange(0.05f, 0.95f))), "[0.05,0.95]");
    // Large limits are written out in full, while FLT_MIN below needs an exponent. Its nine
    // significant digits are enough to read back the same float.
    EXPECT_EQ(Narrow(V::Allowed(V::FloatRange(-1.5f, 1e6f))), "[-1.5,1000000.0]");
    EXPECT_EQ(Narrow(V::Allowed(V::FloatRange(FLT_MIN, 1.0f))), "[1.17549435e-38,1.0]");
    EXPECT_EQ(Narrow(V::Allowed(V::BoolRange())), "true or false (can also use 0 or 1)");
}
