// Every console command and variable the game registers, as it starts and
// as a level of the demo disc loads, takes a value in its range however it
// is written, and refuses in one line, saying what it takes, a value out of
// range, a word where a number or a switch stands, a word after the value,
// and a parameter missing or one too many.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_CmdList.h"
#include "engine/core/Orvan_CommandConsole_Value.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/platform/Orvan_Platform_CommandConsole.h"
#include "tests/game/core/GameLevelFixture.h"
#include "tools/DemoDisc.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
typedef Orvan_CommandConsole CC;
typedef Orvan_CommandConsole_Value Value;
typedef Orvan_CommandConsole_VarRepository Vars;
typedef Orvan_CommandConsole_CmdList Cmds;
typedef std::vector<std::string> Lines;

std::string Narrow(const std::u16string& s) { return NarrowConsoleText(s); }
typedef ConsoleLineRun LineRun;
LineRun RunLine(const std::string& sLine) { return RunConsoleLine(sLine); }

// A value in range, written several ways, and what it stands for.
struct Writing
{
    std::string sText;
    // Set through the member that fits the entry's kind and compared through u, so the tests
    // compare 32 raw bits rather than numbers.
    Value::Number xValue;
};

// The attribute lets the compiler check the arguments against the format. It needs a declaration
// of its own because GCC does not accept it on a definition.
std::string Printed(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* pszFormat, ...)
{
    char acText[128];
    va_list xArgs;
    va_start(xArgs, pszFormat);
    // Text past 127 characters is cut. The longest made here is a float near FLT_MAX with 20
    // decimals: a sign, 39 digits, the point and 20 digits, 61 in all.
    std::vsnprintf(acText, sizeof(acText), pszFormat, xArgs);
    va_end(xArgs);
    return acText;
}

// The ways a whole number is written: plain, 38 leading zeros, a sign, hexadecimal.
void AddWhole(std::vector<Writing>& raxOut, i64 iValue, const Value::Number& xValue)
{
    // The negation is done in 64 bits, where the lowest 32-bit integer has a positive counterpart,
    // 2147483648.
    const u64 uMagnitude = iValue < 0 ? static_cast<u64>(-iValue) : static_cast<u64>(iValue);
    const std::string sSign = iValue < 0 ? "-" : "+";
    const std::string sDigits = Printed("%" PRIu64, uMagnitude);
    raxOut.push_back({(iValue < 0 ? "-" : "") + sDigits, xValue});
    // The zeros make the text far longer than any 32-bit number, so a reader that judges by length
    // instead of value fails here. For 255 the four writings are 255, +0...0255, +0xFF and 0xff;
    // for -255 each has a minus.
    raxOut.push_back({sSign + std::string(38, '0') + sDigits, xValue});
    raxOut.push_back({sSign + Printed("0x%" PRIX64, uMagnitude), xValue});
    raxOut.push_back({(iValue < 0 ? "-" : "") + Printed("0x%" PRIx64, uMagnitude), xValue});
}

// Takes both ends of the range, where an error by one would show, and the middle, and pairs each
// text with the bits it must give.
std::vector<Writing> InRange(const Value::Range& x)
{
    std::vector<Writing> axOut;
    Value::Number xValue{};
    switch (x.eKind)
    {
    case Value::KIND_BOOL:
        // Words in either letter case count, and so does any way of writing the numbers 0 and 1,
        // even -0.
        for (const auto& [psz, uValue] : {std::pair<const char*, u32>{"true", 1}, {"FALSE", 0}, {"1", 1}, {"0", 0},
                                          {"001", 1}, {"0x0", 0}, {"+1", 1}, {"-0", 0}})
        {
            xValue.u = uValue;
            axOut.push_back({psz, xValue});
        }
        break;
    case Value::KIND_INT:
        // The sum is taken in 64 bits: for a range of 1 to 2147483647 it is 2147483648, too large
        // for an i32.
        for (i64 i : {i64{x.xMin.i}, i64{x.xMax.i}, (i64{x.xMin.i} + i64{x.xMax.i}) / 2})
        {
            xValue.i = static_cast<i32>(i);
            AddWhole(axOut, i, xValue);
        }
        break;
    case Value::KIND_UINT:
        for (i64 i : {i64{x.xMin.u}, i64{x.xMax.u}, (i64{x.xMin.u} + i64{x.xMax.u}) / 2})
        {
            xValue.u = static_cast<u32>(i);
            AddWhole(axOut, i, xValue);
        }
        break;
    case Value::KIND_FLOAT:
        for (double d : {double{x.xMin.f}, double{x.xMax.f}, double{x.xMin.f} / 2 + double{x.xMax.f} / 2})
        {
            // The value is rounded to f32 before it is printed, so the text and the expected bits
            // come from the same number.
            xValue.f = static_cast<f32>(d);
            // Nine significant digits are enough to bring a 32-bit float back exactly.
            const std::string sPlain = Printed("%.9g", static_cast<double>(xValue.f));
            const bool bNegative = sPlain[0] == '-';
            const std::string sMagnitude = bNegative ? sPlain.substr(1) : sPlain;
            axOut.push_back({sPlain, xValue});
            // The sign is taken off first so that the zeros can go behind it: -0.5 becomes
            // -0000.5f.
            axOut.push_back({(bNegative ? "-000" : "+000") + sMagnitude + "f", xValue});
            const std::string sLong = Printed("%.20f", static_cast<double>(xValue.f));
            // Twenty decimals cannot hold very small values. 1e-30 prints as zeros and reads back
            // as 0, so such a text is left out.
            if (std::strtof(sLong.c_str(), nullptr) == xValue.f)
                axOut.push_back({sLong, xValue});
        }
        break;
    }
    return axOut;
}

// Values out of range, however many digits, and words where a value stands.
std::vector<std::string> OutOfRange(const Value::Range& x)
{
    std::vector<std::string> asOut;
    switch (x.eKind)
    {
    case Value::KIND_BOOL:
        // A switch knows only 0 and 1, so numbers that would be harmless elsewhere are wrong here;
        // 0x10 is 16.
        return {"2", "7", "-1", "0x10", "yes"};
    case Value::KIND_INT:
    case Value::KIND_UINT:
    {
        const i64 iMin = x.eKind == Value::KIND_INT ? i64{x.xMin.i} : i64{x.xMin.u};
        const i64 iMax = x.eKind == Value::KIND_INT ? i64{x.xMax.i} : i64{x.xMax.u};
        if (iMin > INT32_MIN && !(x.eKind == Value::KIND_UINT && iMin == 0))
            asOut.push_back(Printed("%" PRIi64, iMin - 1));
        asOut.push_back(Printed("%" PRIi64, iMax + 1));
        // Left out when the range reaches this far, as it would then be a good value.
        if (iMax < 2147483648)
            asOut.push_back("2147483648");
        // These lie at or just past the 32, 64 and 128-bit limits. Cut to 32 bits, 4294967296
        // would become 0 and 18446744073709551617 would become 1, which many ranges allow, so a
        // reader that wraps is caught.
        for (const char* psz : {"4294967296", "9223372036854775808", "18446744073709551617",
                                "340282366920938463463374607431768211457", "-9223372036854775809"})
            asOut.push_back(psz);
        return asOut;
    }
    case Value::KIND_FLOAT:
        // With a maximum of 10 the text is 21. The check keeps the doubled value within what a
        // float can hold.
        if (x.xMax.f < FLT_MAX / 2)
            asOut.push_back(Printed("%.9g", static_cast<double>(x.xMax.f) * 2 + 1));
        // Taking off the magnitude as well goes below the minimum whatever its sign: -5 gives -11
        // and 5 gives -1.
        if (x.xMin.f > -FLT_MAX / 2)
            asOut.push_back(Printed("%.9g", static_cast<double>(x.xMin.f) - std::fabs(double{x.xMin.f}) - 1));
        // This and the next text are beyond the largest float, about 3.4e38, on either side, so
        // they are out of range even for an entry that allows every finite float.
        asOut.push_back("340282366920938463463374607431768211457000");
        asOut.push_back("-1e39");
        return asOut;
    }
    return asOut;
}

// Tells which commands are driven with InRange and OutOfRange; the others take a text or no
// parameter.
bool IsNumberType(Cmds::CMDTYPE e)
{
    return e == Cmds::CMD_BOOL || e == Cmds::CMD_INT || e == Cmds::CMD_UINT || e == Cmds::CMD_FLOAT;
}

// What the stand-in handlers were called with.
struct Call
{
    // Holds a bool, an integer or a float as its raw bits, so one comparison with Number::u serves
    // every number command.
    u32 uBits;
    std::string sText;
    bool bNoParameter;
};
// Global because the recorders are plain functions with nowhere else to keep state. The test has
// to clear it before a line whose calls it wants to count.
std::vector<Call> g_axCalls;

bool Called0(bool) { g_axCalls.push_back({0, "", true}); return true; }
bool CalledBool(bool b, bool bNo, bool) { g_axCalls.push_back({b ? 1u : 0u, "", bNo}); return true; }
bool CalledInt(int i, bool bNo, bool) { g_axCalls.push_back({static_cast<u32>(i), "", bNo}); return true; }
bool CalledUInt(unsigned u, bool bNo, bool) { g_axCalls.push_back({u, "", bNo}); return true; }
bool CalledFloat(float f, bool bNo, bool)
{
    u32 u = 0;
    // Copies the bit pattern; a cast would turn 0.5 into 0.
    std::memcpy(&u, &f, sizeof(u));
    g_axCalls.push_back({u, "", bNo});
    return true;
}
// A std::string is made from the pointer, so it must not be null, even when no parameter was
// given.
bool CalledText(const char* psz, bool bNo, bool) { g_axCalls.push_back({0, psz, bNo}); return true; }
bool CalledWide(const Orvan_WChar* psz, bool bNo, bool) { g_axCalls.push_back({0, Narrow(psz), bNo}); return true; }

// Gives the recorder whose signature fits the command's type, as the console passes the value in
// that form. A type not listed gets the wide-text one.
Cmds::CmdFn StandIn(Cmds::CMDTYPE e)
{
    switch (e)
    {
    case Cmds::CMD_HELP_ONLY: return Cmds::CmdFn(&Called0);
    case Cmds::CMD_BOOL: return Cmds::CmdFn(&CalledBool);
    case Cmds::CMD_INT: return Cmds::CmdFn(&CalledInt);
    case Cmds::CMD_UINT: return Cmds::CmdFn(&CalledUInt);
    case Cmds::CMD_FLOAT: return Cmds::CmdFn(&CalledFloat);
    case Cmds::CMD_TEXT: return Cmds::CmdFn(&CalledText);
    default: return Cmds::CmdFn(&CalledWide);
    }
}

class ConsoleRegistry : public GameLevel
{
protected:
    void SetUp() override
    {
        GameLevel::SetUp();
        ASSERT_TRUE(DemoDisc_Write(m_xDisc.Root()));
        // As the program starts: the host's own entries, then a level.
        Orvan_Platform_CommandConsole::AddHostCommands();
        EnterLevel("envs\\01_FAR.vela");
        // Entries that come with the level would be missing after a failed load, and the tests
        // below would pass over them unnoticed.
        ASSERT_FALSE(Dosk_Game_Core::LevelLoadFailed());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, the host's console before the level fixture.
        Orvan_Platform_CommandConsole::Shutdown();
        GameLevel::TearDown();
    }
};
} // namespace

// Runs console lines against each writable bool, int and float variable and looks at its memory
// after each line, then puts the first value back.
TEST_F(ConsoleRegistry, EveryVariableTakesItsRangeHoweverWrittenAndRefusesTheRestInOneLine)
{
    struct Entry
    {
        std::string sName;
        Vars::Var* pxVar;
    };
    std::vector<Entry> axVars;
    {
        // The lock covers only the walk along the list. The lines are run after it is released, on
        // the pointers gathered here, so the variables must stay registered until the end.
        CC::Lock xLock;
        for (Vars::Var* pxVar = Vars::s_pxRoot; pxVar != nullptr; pxVar = pxVar->m_pxNext)
            axVars.push_back({Narrow(pxVar->m_pszName), pxVar});
    }
    // Without a lower bound, an empty list would let the test pass with nothing checked.
    ASSERT_GT(axVars.size(), 200u);
    unsigned uChecked = 0;
    for (const Entry& xEntry : axVars)
    {
        const Vars::Var& xVar = *xEntry.pxVar;
        if (xVar.m_eType != Vars::Var::TYPE_BOOL && xVar.m_eType != Vars::Var::TYPE_INT &&
            xVar.m_eType != Vars::Var::TYPE_FLOAT)
            continue;
        SCOPED_TRACE(xEntry.sName);
        // A bool may be smaller than the other values, and copying four bytes would then reach
        // past it.
        const std::size_t uSize = xVar.m_eType == Vars::Var::TYPE_BOOL ? sizeof(bool) : 4;
        u8 acKept[4] = {};
        std::memcpy(acKept, xVar.m_xData.pValue, uSize);
        // Reads the variable afresh at each call and widens a bool to 0 or 1, so the result
        // compares with Number::u.
        const auto Stored = [&] {
            Value::Number x{};
            if (xVar.m_eType == Vars::Var::TYPE_BOOL)
                x.u = *static_cast<const bool*>(xVar.m_xData.pValue) ? 1 : 0;
            else
                std::memcpy(&x, xVar.m_xData.pValue, 4);
            return x.u;
        };
        if (xVar.m_bReadOnly)
        {
            // Being read-only is reported before the value is judged, so the line carries no
            // allowed range.
            EXPECT_EQ(RunLine(xEntry.sName + " 1").asLines, Lines{"Variable '" + xEntry.sName + "' is read-only."});
            EXPECT_EQ(std::memcmp(acKept, xVar.m_xData.pValue, uSize), 0);
            continue;
        }
        const Value::Range xRange = Vars::RangeOf(xVar);
        const std::string sAllowed = Narrow(Vars::AllowedLine(xVar));
        const std::string sType = xVar.m_eType == Vars::Var::TYPE_BOOL  ? "boolean"
                                  : xVar.m_eType == Vars::Var::TYPE_INT ? "integer"
                                                                        : "floating point";
        const auto Refusal = [&](const char* pszWhy) {
            return Lines{"Could not set " + sType + " variable '" + xEntry.sName + "' because value specified was " +
                         pszWhy + ". " + sAllowed};
        };
        for (const Writing& xWriting : InRange(xRange))
        {
            const LineRun xRun = RunLine(xEntry.sName + " " + xWriting.sText);
            EXPECT_EQ(xRun.iResult, 1) << xWriting.sText;
            EXPECT_EQ(xRun.asLines, Lines{}) << xWriting.sText;
            EXPECT_EQ(Stored(), xWriting.xValue.u) << xWriting.sText;
            // A word after it: refused, nothing changed.
            const u32 uBefore = Stored();
            EXPECT_EQ(RunLine(xEntry.sName + " " + xWriting.sText + " 4").asLines, Refusal("more than one word"))
                << xWriting.sText;
            EXPECT_EQ(Stored(), uBefore);
        }
        // This is the last accepted writing, and it must survive every refusal that follows.
        const u32 uBefore = Stored();
        const bool bBool = xVar.m_eType == Vars::Var::TYPE_BOOL;
        for (const std::string& sText : OutOfRange(xRange))
        {
            const LineRun xRun = RunLine(xEntry.sName + " " + sText);
            EXPECT_EQ(xRun.iResult, 0) << sText;
            // A switch has no range to be outside of, so 2 is invalid for it, while a number too
            // large for an integer variable is outside the permitted range.
            EXPECT_EQ(xRun.asLines, Refusal(bBool ? "invalid" : "outside permitted range")) << sText;
            EXPECT_EQ(Stored(), uBefore) << sText;
        }
        EXPECT_EQ(RunLine(xEntry.sName + " none").asLines, Refusal("invalid"));
        EXPECT_EQ(Stored(), uBefore);
        // Written straight to memory so that the variables after this one are tested under the
        // settings the level started with.
        std::memcpy(xVar.m_xData.pValue, acKept, uSize);
        ++uChecked;
    }
    EXPECT_GT(uChecked, 200u);
}

// Works like the variable test, but a command has no stored value to look at, so its handler is
// replaced by a recorder that shows whether it was called and with what.
TEST_F(ConsoleRegistry, EveryCommandTakesItsRangeHoweverWrittenAndRefusesTheRestInOneLine)
{
    std::vector<Cmds::Node*> apxNodes;
    {
        CC::Lock xLock;
        for (Cmds::Node* pxNode = Cmds::s_pxRoot; pxNode != nullptr; pxNode = pxNode->m_pxNext)
            apxNodes.push_back(pxNode);
    }
    ASSERT_GT(apxNodes.size(), 100u);
    unsigned uWithNumbers = 0;
    for (Cmds::Node* pxNode : apxNodes)
    {
        const std::string sName = Narrow(pxNode->m_pszName);
        SCOPED_TRACE(sName);
        // The game's handler stands aside: what it would be given is recorded.
        const Cmds::CmdFn xHandler = pxNode->m_xHandler;
        pxNode->m_xHandler = StandIn(pxNode->m_eType);
        g_axCalls.clear();
        const std::string sAllowed = Narrow(Cmds::AllowedLine(*pxNode));
        const auto Refusal = [&](const std::string& sWhy) {
            // A command without an allowed line ends at the reason, with no space after it.
            return Lines{sName + ": ERROR: " + sWhy + (sAllowed.empty() ? "" : " " + sAllowed)};
        };

        // Without a parameter: run as such, or refused when one is needed.
        LineRun xRun = RunLine(sName);
        if (pxNode->m_bNeedsParameter)
        {
            EXPECT_EQ(xRun.asLines, Refusal("Parameter missing."));
            EXPECT_EQ(xRun.iResult, 0);
            EXPECT_TRUE(g_axCalls.empty());
        }
        else
        {
            // This has to be an ASSERT, since the next line reads the first element.
            ASSERT_EQ(g_axCalls.size(), 1u);
            EXPECT_TRUE(g_axCalls[0].bNoParameter);
        }
        g_axCalls.clear();

        if (pxNode->m_eType == Cmds::CMD_HELP_ONLY)
        {
            EXPECT_EQ(RunLine(sName + " 1").asLines, Refusal("Takes no parameter."));
            EXPECT_TRUE(g_axCalls.empty());
        }
        else if (!IsNumberType(pxNode->m_eType))
        {
            // A text arrives whole.
            xRun = RunLine(sName + "  two  words ");
            ASSERT_EQ(g_axCalls.size(), 1u);
            // The spaces before and after the text are dropped, while the two inside it are kept.
            EXPECT_EQ(g_axCalls[0].sText, "two  words");
        }
        else
        {
            ++uWithNumbers;
            const Value::Range& xRange = pxNode->m_xRange;
            for (const Writing& xWriting : InRange(xRange))
            {
                g_axCalls.clear();
                xRun = RunLine(sName + " " + xWriting.sText);
                EXPECT_EQ(xRun.asLines, Lines{}) << xWriting.sText;
                ASSERT_EQ(g_axCalls.size(), 1u) << xWriting.sText;
                EXPECT_EQ(g_axCalls[0].uBits, xWriting.xValue.u) << xWriting.sText;
                EXPECT_FALSE(g_axCalls[0].bNoParameter);
                g_axCalls.clear();
                EXPECT_EQ(RunLine(sName + " " + xWriting.sText + " 4").asLines, Refusal("One parameter only."))
                    << xWriting.sText;
                EXPECT_TRUE(g_axCalls.empty()) << xWriting.sText;
            }
            const bool bBool = pxNode->m_eType == Cmds::CMD_BOOL;
            for (const std::string& sText : OutOfRange(xRange))
            {
                xRun = RunLine(sName + " " + sText);
                // A minus sign on an unsigned command is reported ahead of the range. So
                // -9223372036854775809 cannot be negative there, but is out of range for an
                // integer command.
                const std::string sWhy = bBool ? "Invalid parameter."
                                         : pxNode->m_eType == Cmds::CMD_UINT && sText[0] == '-'
                                             ? "Parameter cannot be negative."
                                             : "Parameter out of range.";
                EXPECT_EQ(xRun.asLines, Refusal(sWhy)) << sText;
                EXPECT_EQ(xRun.iResult, 0) << sText;
                EXPECT_TRUE(g_axCalls.empty()) << sText;
            }
            EXPECT_EQ(RunLine(sName + " none").asLines, Refusal("Invalid parameter."));
            EXPECT_TRUE(g_axCalls.empty());
        }
        // The node belongs to the console and outlives this loop, so it gets its own handler back.
        pxNode->m_xHandler = xHandler;
    }
    EXPECT_GT(uWithNumbers, 15u);
}
