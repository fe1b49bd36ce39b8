/*
 * Turns console text into a checked boolean, integer or float, and writes out the range a value
 * may have. Read takes the first word, parses it by the range's kind with the helpers in
 * ConsoleValueReading, and compares the result with the limits before narrowing it to 32 bits.
 * Allowed and AllowedLine phrase the same Range for messages, so what is refused and what is
 * advertised come from one source. The code keeps no state between calls.
 */
#include "engine/core/Orvan_CommandConsole_Value.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_StringUtil.h"

#include <charconv>
#include <cmath>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_CommandConsole_Value V;

// Named: the engine's sources are built several to a unit.
namespace ConsoleValueReading
{
bool IsBlank(Orvan_WChar c) { return Orvan_StringUtil::IsWhiteSpace(c); }

bool IsDigit(Orvan_WChar c) { return c >= u'0' && c <= u'9'; }

int HexDigit(Orvan_WChar c)
{
    if (IsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Only the word is lowered, so pszText must be given in lower case. The final length check refuses
// a word that merely starts with the text, such as "trues".
bool EqualsNoCase(const std::u16string& szWord, const char* pszText)
{
    std::size_t i = 0;
    for (; pszText[i] != 0; ++i)
    {
        if (i >= szWord.size() || Orvan_StringUtil::ToLower(szWord[i]) != static_cast<unsigned int>(pszText[i]))
            return false;
    }
    return i == szWord.size();
}

// A whole number: its sign and its magnitude, held at the most 64 bits hold
// once past them. False for a word that is no integer.
bool ReadInteger(const std::u16string& szWord, bool& rbNegative, u64& ruMagnitude)
{
    std::size_t i = 0;
    rbNegative = !szWord.empty() && szWord[0] == u'-';
    if (!szWord.empty() && (szWord[0] == u'-' || szWord[0] == u'+'))
        ++i;
    u32 uBase = 10;
    // Needs a character after the 0, so a plain "0" stays decimal. A bare "0x" is left with no
    // digits and is refused below.
    if (i + 1 < szWord.size() && szWord[i] == u'0' && (szWord[i + 1] == u'x' || szWord[i + 1] == u'X'))
    {
        uBase = 16;
        i += 2;
    }
    if (i == szWord.size())
        return false;
    u64 uMagnitude = 0;
    for (; i < szWord.size(); ++i)
    {
        const int d = uBase == 16 ? HexDigit(szWord[i]) : (IsDigit(szWord[i]) ? szWord[i] - u'0' : -1);
        if (d < 0)
            return false;
        // The limit is tested by division because the multiplication itself could wrap. In base
        // 10, 1844674407370955161 followed by 5 gives exactly UINT64_MAX, while a following 6 is
        // past it and sticks at the maximum. The loop still runs on, so a later character that is
        // no digit refuses the word.
        uMagnitude = uMagnitude > (UINT64_MAX - static_cast<u64>(d)) / uBase ? UINT64_MAX
                                                                             : uMagnitude * uBase + static_cast<u64>(d);
    }
    ruMagnitude = uMagnitude;
    return true;
}

// A decimal number with an optional fraction, an optional exponent and an
// optional trailing f, rounded once to the nearest double. False for a word
// that is no such number.
bool ReadDecimal(const std::u16string& szWord, double& rdValue)
{
    std::size_t i = 0;
    const bool bNegative = !szWord.empty() && szWord[0] == u'-';
    if (!szWord.empty() && (szWord[0] == u'-' || szWord[0] == u'+'))
        ++i;
    // The digits are gathered without their sign because std::from_chars accepts no leading plus;
    // the minus is put back at the end.
    std::string szNumber;
    bool bPoint = false;
    bool bWholeNonZero = false;
    std::size_t uDigits = 0;
    for (; i < szWord.size() && (IsDigit(szWord[i]) || (szWord[i] == u'.' && !bPoint)); ++i)
    {
        const Orvan_WChar c = szWord[i];
        bPoint = bPoint || c == u'.';
        bWholeNonZero = bWholeNonZero || (!bPoint && c != u'0');
        uDigits += IsDigit(c) ? 1 : 0;
        szNumber.push_back(static_cast<char>(c));
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." and "-" do
    // not. Words such as "inf" and "nan" fail here as well.
    if (uDigits == 0)
        return false;
    bool bSmall = false; // an exponent below 0
    if (i < szWord.size() && (szWord[i] == u'e' || szWord[i] == u'E'))
    {
        szNumber.push_back('e');
        ++i;
        if (i < szWord.size() && (szWord[i] == u'-' || szWord[i] == u'+'))
        {
            bSmall = szWord[i] == u'-';
            szNumber.push_back(static_cast<char>(szWord[i++]));
        }
        const std::size_t uExponent = i;
        for (; i < szWord.size() && IsDigit(szWord[i]); ++i)
            szNumber.push_back(static_cast<char>(szWord[i]));
        // An exponent mark must be followed by digits, so "1e" and "1e+" are refused.
        if (i == uExponent)
            return false;
    }
    if (i < szWord.size() && (szWord[i] == u'f' || szWord[i] == u'F'))
        ++i;
    // Whatever is left over makes the word no number, for example the second point in "1.2.3".
    if (i != szWord.size())
        return false;
    double dValue = 0.0;
    // std::from_chars ignores the C locale, so the point is the decimal sign everywhere. On a
    // range error it leaves dValue unset, and the next lines choose the value: 1e-400 becomes 0,
    // and 1e400 becomes infinity, which Read then refuses.
    const std::from_chars_result xResult = std::from_chars(szNumber.data(), szNumber.data() + szNumber.size(), dValue);
    if (xResult.ec == std::errc::result_out_of_range)
        dValue = bSmall || !bWholeNonZero ? 0.0 : std::numeric_limits<double>::infinity(); // below or past a double
    else if (xResult.ec != std::errc() || xResult.ptr != szNumber.data() + szNumber.size())
        return false;
    rdValue = bNegative ? -dValue : dValue;
    return true;
}

// The text's first word, and whether another follows it.
bool FirstWord(const Orvan_WChar* pszText, std::u16string& rszWord, bool& rbMore)
{
    const Orvan_WChar* p = pszText != nullptr ? pszText : u"";
    while (*p != 0 && IsBlank(*p))
        ++p;
    const Orvan_WChar* pStart = p;
    while (*p != 0 && !IsBlank(*p))
        ++p;
    rszWord.assign(pStart, p);
    // Blanks at the end are skipped before looking for more, so "  5  " is one word and "5 6" is
    // two.
    while (*p != 0 && IsBlank(*p))
        ++p;
    rbMore = *p != 0;
    return !rszWord.empty();
}

std::u16string Widened(const char* pszText) { return std::u16string(pszText, pszText + std::strlen(pszText)); }

// The shortest form of a float limit, with at least one decimal, that reads
// back as the same float (and as the console reads it).
std::string FloatText(f32 f)
{
    char acText[64];
    // Tries one decimal more each time until the text reads back as the same float: 0.5 stops at
    // "0.5", 0.25 needs "0.25". A whole number keeps one decimal, as in "2.0".
    for (int iDecimals = 1; iDecimals <= 9; ++iDecimals)
    {
        std::snprintf(acText, sizeof(acText), "%.*f", iDecimals, static_cast<double>(f));
        if (std::strtof(acText, nullptr) == f)
            return acText;
    }
    // A limit too small for nine decimals: its exponent.
    std::snprintf(acText, sizeof(acText), "%.9g", static_cast<double>(f));
    return acText;
}
} // namespace ConsoleValueReading


// The kind decides how the word is parsed. For numbers, extra words are reported before the range
// is looked at, so "7 x" against [0,5] gives MORE_WORDS and not OUT_OF_RANGE.
V::RESULT Orvan_CommandConsole_Value::Read(const Orvan_WChar* pszText, const Range& xRange, Number* pxOut)
{
    namespace R = ConsoleValueReading;
    std::u16string szWord;
    bool bMore = false;
    if (!R::FirstWord(pszText, szWord, bMore))
        return EMPTY;

    Number xValue{};
    switch (xRange.eKind)
    {
    case KIND_BOOL:
    {
        bool bNegative = false;
        u64 uMagnitude = 0;
        if (R::EqualsNoCase(szWord, "true"))
            xValue.u = 1;
        else if (R::EqualsNoCase(szWord, "false"))
            xValue.u = 0;
        else if (!R::ReadInteger(szWord, bNegative, uMagnitude) || uMagnitude > 1 || (bNegative && uMagnitude != 0))
            return NOT_A_VALUE;
        else
            xValue.u = static_cast<u32>(uMagnitude);
        break;
    }
    case KIND_INT:
    case KIND_UINT:
    {
        bool bNegative = false;
        u64 uMagnitude = 0;
        if (!R::ReadInteger(szWord, bNegative, uMagnitude))
            return NOT_A_VALUE;
        if (bMore)
            return MORE_WORDS;
        if (xRange.eKind == KIND_UINT)
        {
            if (bNegative && uMagnitude != 0)
                return NEGATIVE;
            // The limits are compared in 64 bits, so 4294967296 is refused and does not wrap to 0.
            if (uMagnitude < xRange.xMin.u || uMagnitude > xRange.xMax.u)
                return OUT_OF_RANGE;
            xValue.u = static_cast<u32>(uMagnitude);
        }
        else
        {
            const i64 iMin = xRange.xMin.i;
            const i64 iMax = xRange.xMax.i;
            // Past 32 bits is out of any range: the magnitude is compared
            // before it becomes a signed number.
            if (uMagnitude > (u64{1} << 32))
                return OUT_OF_RANGE;
            // After the check above the magnitude fits an i64 with either sign. This lets
            // -2147483648 through for a full range, although its magnitude is one more than the
            // largest i32.
            const i64 iValue = bNegative ? -static_cast<i64>(uMagnitude) : static_cast<i64>(uMagnitude);
            if (iValue < iMin || iValue > iMax)
                return OUT_OF_RANGE;
            xValue.i = static_cast<i32>(iValue);
        }
        break;
    }
    case KIND_FLOAT:
    {
        double dValue = 0.0;
        if (!R::ReadDecimal(szWord, dValue))
            return NOT_A_VALUE;
        if (bMore)
            return MORE_WORDS;
        // Compared as the float it is stored in: one that rounds to the
        // largest float is still one.
        const double dMost = static_cast<double>(std::numeric_limits<f32>::max()) + std::ldexp(1.0, 103);
        // dMost lies half a step above the largest float, where rounding would go to infinity.
        // Text such as 3.4028235e38 is slightly above that float but rounds to it, so it is
        // accepted. Converting a double beyond the float range is undefined in C++, which is why
        // fValue is only converted when bFinite holds.
        const bool bFinite = dValue > -dMost && dValue < dMost;
        const f32 fValue = bFinite ? static_cast<f32>(dValue) : 0.0f;
        if (!bFinite || !(fValue >= xRange.xMin.f && fValue <= xRange.xMax.f))
            return OUT_OF_RANGE;
        xValue.f = fValue == 0.0f ? 0.0f : fValue; // -0 is 0
        break;
    }
    }
    // Only a boolean can still have extra words here; the number kinds have already returned.
    if (bMore)
        return MORE_WORDS;
    if (pxOut != nullptr)
        *pxOut = xValue;
    return TAKEN;
}

std::u16string Orvan_CommandConsole_Value::Allowed(const Range& xRange)
{
    namespace R = ConsoleValueReading;
    // The longest case is a float range over both extremes: 42 characters for each limit, three
    // for brackets and comma, and the terminator make 88.
    char acText[96];
    switch (xRange.eKind)
    {
    case KIND_BOOL:
        return u"true or false (can also use 0 or 1)";
    case KIND_INT:
        std::snprintf(acText, sizeof(acText), "[%" PRIi32 ",%" PRIi32 "]", xRange.xMin.i, xRange.xMax.i);
        break;
    case KIND_UINT:
        std::snprintf(acText, sizeof(acText), "[%" PRIu32 ",%" PRIu32 "]", xRange.xMin.u, xRange.xMax.u);
        break;
    case KIND_FLOAT:
        std::snprintf(acText, sizeof(acText), "[%s,%s]", R::FloatText(xRange.xMin.f).c_str(),
                      R::FloatText(xRange.xMax.f).c_str());
        break;
    }
    return R::Widened(acText);
}

std::u16string Orvan_CommandConsole_Value::AllowedLine(const Orvan_WChar* pszName, const Range& xRange)
{
    // pszName must not be null, since a string is built from it. For "speed" with IntRange(-5, 5)
    // the line reads "Allowed range of speed: [-5,5]".
    return u"Allowed range of " + std::u16string(pszName) + u": " + Allowed(xRange);
}

namespace ConsoleValueReading
{
V::Range Make(V::KIND eKind, V::Number xMin, V::Number xMax) { return V::Range{eKind, xMin, xMax}; }
} // namespace ConsoleValueReading

// Each of these factories fills the union member that belongs to its kind, and Read and Allowed
// read that same member. A new kind has to be added in all three places.
V::Range Orvan_CommandConsole_Value::BoolRange() { return ConsoleValueReading::Make(KIND_BOOL, {.u = 0}, {.u = 1}); }

V::Range Orvan_CommandConsole_Value::IntRange(i32 iMin, i32 iMax)
{
    // The order of the limits is not checked; with iMin above iMax no value could be taken.
    return ConsoleValueReading::Make(KIND_INT, {.i = iMin}, {.i = iMax});
}

V::Range Orvan_CommandConsole_Value::UIntRange(u32 uMin, u32 uMax)
{
    return ConsoleValueReading::Make(KIND_UINT, {.u = uMin}, {.u = uMax});
}

V::Range Orvan_CommandConsole_Value::FloatRange(f32 fMin, f32 fMax)
{
    return ConsoleValueReading::Make(KIND_FLOAT, {.f = fMin}, {.f = fMax});
}
