/*
 * Runs tables of short texts through the parsers and edit helpers of Orvan_StringUtil. A number or
 * bool row goes through the narrow parser and, widened, through the wide one, and the two must
 * agree on both the verdict and the value. The output variable starts at a value of its own, so a
 * refused text must leave it untouched as well as return false. The later tests work on literals
 * and local buffers, and check returned pointers and lengths as well as text.
 */
#include "engine/core/Orvan_StringUtil.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Runs a narrow case through both the narrow and the wide parser.
std::u16string Widen(const char* p)
{
    std::u16string s;
    // The cast through u8 keeps a byte above 0x7F from being sign-extended into a wrong wide
    // character. An empty text gives an empty string, whose c_str() is still a valid terminated
    // pointer; a null text must not come here.
    for (; *p; ++p)
        s.push_back(static_cast<u8>(*p));
    return s;
}
} // namespace

// Whitespace may lead, and may end the number with other text after it, so "12 abc" is 12 while
// "12abc" is refused. A leading zero is refused unless it is the whole number or starts a 0x
// prefix, and a sign or prefix without a digit is no number.
TEST(StringUtil, GetIntValue)
{
    struct Case
    {
        const char* pszText;
        // Reads the digits as hex without a prefix: "ff" gives 255. The 0x prefix works with the
        // flag on or off.
        bool bHex;
        bool bOk;
        // Compared when bOk is true; refused rows just carry 0. Overflow keeps the low 32 bits:
        // 4294967295 is 0xFFFFFFFF, read as -1, and the run of 23 nines leaves 0xF67FFFFF.
        int iValue;
    } const axCases[] = {
        {" -0x1F", false, true, -31},
        {"12 abc", false, true, 12},
        {"+7\t", false, true, 7},
        {"0", false, true, 0},
        {"-0", false, true, 0},
        {"ff", true, true, 255},
        {"0XfF", false, true, 255},
        {"0x1f", true, true, 31},
        {"012", false, false, 0},
        {"12abc", false, false, 0},
        {"", false, false, 0},
        {"   ", false, false, 0},
        {"-", false, false, 0},
        {"0x", false, false, 0},
        {"0x g", false, false, 0},
        {"--1", false, false, 0},
        {"1.5", false, false, 0},
        {"4294967295", false, true, -1},           // wraps, no overflow test
        {"99999999999999999999999", false, true, static_cast<int>(0xF67FFFFFu)},
        {"0xFFFFFFFFF", false, true, -1},
    };
    for (const Case& c : axCases)
    {
        // 1234 is the result of no row, so it still stands after a refusal and shows up if a
        // parser failed to write on success.
        int iNarrow = 1234, iWide = 1234;
        EXPECT_EQ(Orvan_StringUtil::GetIntValue(c.pszText, &iNarrow, c.bHex), c.bOk) << c.pszText;
        EXPECT_EQ(Orvan_StringUtil::GetIntValue(Widen(c.pszText).c_str(), &iWide, c.bHex), c.bOk) << c.pszText;
        EXPECT_EQ(iNarrow, c.bOk ? c.iValue : 1234) << c.pszText;
        EXPECT_EQ(iWide, iNarrow) << c.pszText;
    }
    int iOut = 5;
    // The casts pick the overload, since a bare nullptr would fit the narrow and the wide one
    // alike. Both refuse null and leave iOut at 5.
    EXPECT_FALSE(Orvan_StringUtil::GetIntValue(static_cast<const char*>(nullptr), &iOut, false));
    EXPECT_FALSE(Orvan_StringUtil::GetIntValue(static_cast<const Orvan_WChar*>(nullptr), &iOut, true));
    EXPECT_EQ(iOut, 5);
}

// Read whole, a number keeps what 32 bits would wrap, and one past 64 bits
// stays at the end of the range its sign points to, so that a range check
// refuses it.
TEST(StringUtil, GetInt64ValueReadsTheWholeNumber)
{
    struct Case
    {
        const char* pszText;
        bool bOk;
        // 4294967297 is 2^32 + 1, which 32 bits would turn into 1. 18446744073709551617 is 2^64 +
        // 1 and would wrap to 1 in 64 bits too, so INT64_MAX there proves the clamp. The 17-digit
        // hex row needs 65 bits and is clamped in the same way.
        i64 iValue;
    } const axCases[] = {
        {"4294967297", true, 4294967297},
        {"-4294967299", true, -4294967299},
        {" 0x100000001", true, 4294967297},
        {"-2147483648", true, -2147483648LL},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", true, INT64_MAX},
        {"18446744073709551617", true, INT64_MAX},
        {"99999999999999999999999", true, INT64_MAX},
        {"-99999999999999999999999", true, INT64_MIN},
        {"0x1FFFFFFFFFFFFFFFF", true, INT64_MAX},
        {"12 abc", true, 12},
        {"012", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
    };
    for (const Case& c : axCases)
    {
        i64 iNarrow = 1234, iWide = 1234;
        EXPECT_EQ(Orvan_StringUtil::GetInt64Value(c.pszText, &iNarrow, false), c.bOk) << c.pszText;
        EXPECT_EQ(Orvan_StringUtil::GetInt64Value(Widen(c.pszText).c_str(), &iWide, false), c.bOk) << c.pszText;
        EXPECT_EQ(iNarrow, c.bOk ? c.iValue : 1234) << c.pszText;
        EXPECT_EQ(iWide, iNarrow) << c.pszText;
    }
}

// One trailing f is allowed, a second is not. Digits may be missing on either side of the point,
// and even "." alone reads as 0, but a lone sign is refused. Exponents and a decimal comma are not
// understood.
TEST(StringUtil, GetFloatValue)
{
    struct Case
    {
        const char* pszText;
        bool bOk;
        float fValue;
    } const axCases[] = {
        {"1.5f", true, 1.5f},  {".5", true, 0.5f},    {" -2.25 x", true, -2.25f}, {"+3", true, 3.0f},
        {"5.", true, 5.0f},    {".", true, 0.0f},     {"1e5", false, 0.0f},      {"1.5ff", false, 0.0f},
        {"", false, 0.0f},     {"-", false, 0.0f},    {"abc", false, 0.0f},      {"1,5", false, 0.0f},
    };
    for (const Case& c : axCases)
    {
        float fNarrow = 99.0f, fWide = 99.0f;
        EXPECT_EQ(Orvan_StringUtil::GetFloatValue(c.pszText, &fNarrow), c.bOk) << c.pszText;
        EXPECT_EQ(Orvan_StringUtil::GetFloatValue(Widen(c.pszText).c_str(), &fWide), c.bOk) << c.pszText;
        EXPECT_FLOAT_EQ(fNarrow, c.bOk ? c.fValue : 99.0f) << c.pszText;
        // Exact, unlike the line before: both widths must do the same float steps in the same
        // order, down to the last bit.
        EXPECT_EQ(fWide, fNarrow) << c.pszText;
    }
    // Built digit by digit in single precision: 0.1 + 2 * 0.01 (in floats).
    float fValue = 0.0f;
    ASSERT_TRUE(Orvan_StringUtil::GetFloatValue("0.12", &fValue));
    const float fScale = 0.1f;
    // Repeats the parser's own steps. The second digit's scale is the rounded product 0.1f * 0.1f,
    // which need not be the float nearest to 0.01, so a parser that divided at the end could
    // differ in the last bit and fail the exact compare.
    const float fExpected = 0.0f + 1.0f * fScale + 2.0f * (fScale * 0.1f);
    EXPECT_EQ(fValue, fExpected);
    // A very long digit run still gets an answer.
    std::string sLong(400, '9');
    // 400 nines are about 1e400, far above the largest float of about 3.4e38, so the running value
    // reaches infinity and the call still returns true.
    ASSERT_TRUE(Orvan_StringUtil::GetFloatValue(sLong.c_str(), &fValue));
    EXPECT_TRUE(std::isinf(fValue));
}

// The whole word must match, in either case: "tru" and "10" are refused. Leading space is skipped
// but trailing space is not.
TEST(StringUtil, GetBoolValue)
{
    struct Case
    {
        const char* pszText;
        bool bOk;
        bool bValue;
    } const axCases[] = {
        {"TRUE", true, true}, {" 1", true, true},   {"0", true, false},  {"False", true, false},
        {"true ", false, false}, {"yes", false, false}, {"", false, false}, {"10", false, false},
        {"tru", false, false},
    };
    for (const Case& c : axCases)
    {
        // Starting at true makes the two false rows prove a write, and the refused rows prove that
        // none happened.
        bool bNarrow = true, bWide = true;
        EXPECT_EQ(Orvan_StringUtil::GetBoolValue(c.pszText, &bNarrow), c.bOk) << c.pszText;
        EXPECT_EQ(Orvan_StringUtil::GetBoolValue(Widen(c.pszText).c_str(), &bWide), c.bOk) << c.pszText;
        EXPECT_EQ(bNarrow, c.bOk ? c.bValue : true) << c.pszText;
        EXPECT_EQ(bWide, bNarrow);
    }
}

TEST(StringUtil, PrefixSuffixAndContains)
{
    EXPECT_TRUE(Orvan_StringUtil::StartsWith("Levels\\Hub", "levels", true));
    EXPECT_FALSE(Orvan_StringUtil::StartsWith("Levels\\Hub", "levels", false));
    EXPECT_FALSE(Orvan_StringUtil::StartsWith("ab", "abc", false));
    // A null text has no prefix at all, not even the empty one.
    EXPECT_FALSE(Orvan_StringUtil::StartsWith(nullptr, "", false));
    EXPECT_TRUE(Orvan_StringUtil::EndsWith("file.TXT", ".txt", true));
    EXPECT_FALSE(Orvan_StringUtil::EndsWith("file.TXT", ".txt", false));
    // The suffix is longer than the text, so a compare counted back from the end would start
    // before the text does.
    EXPECT_FALSE(Orvan_StringUtil::EndsWith("t", "long", true));
    EXPECT_FALSE(Orvan_StringUtil::EndsWith("t", nullptr, true));
    int iPos = -1;
    EXPECT_TRUE(Orvan_StringUtil::Contains("abcabc", "ca", &iPos));
    EXPECT_EQ(iPos, 2);
    EXPECT_TRUE(Orvan_StringUtil::Contains("abc", "b", nullptr));
    EXPECT_FALSE(Orvan_StringUtil::Contains("abc", "d", &iPos));
    EXPECT_FALSE(Orvan_StringUtil::Contains(nullptr, "d", &iPos));
    // An array and not a pointer to a literal, because the case functions change the text in
    // place.
    char acText[] = "MiXeD 1";
    Orvan_StringUtil::MakeLowercase(acText);
    EXPECT_STREQ(acText, "mixed 1");
    Orvan_StringUtil::MakeUppercase(acText);
    EXPECT_STREQ(acText, "MIXED 1");
    Orvan_StringUtil::MakeLowercase(nullptr);
}

TEST(StringUtil, WhitespaceQuotesAndDuplicate)
{
    unsigned int uLength = 99;
    const Orvan_WChar* pszText = u"  \tab c \n";
    // The second argument selects the ends: 1 the front, 2 the back, 3 both. The text has 9
    // characters, 3 blank in front and 2 behind, so the lengths are 6, 4 and 7. The result points
    // into the input, and the length tells where it ends.
    EXPECT_EQ(Orvan_StringUtil::StripWhitespace(pszText, 1, &uLength), pszText + 3);
    EXPECT_EQ(uLength, 6u);
    EXPECT_EQ(Orvan_StringUtil::StripWhitespace(pszText, 3, &uLength), pszText + 3);
    EXPECT_EQ(uLength, 4u);
    EXPECT_EQ(Orvan_StringUtil::StripWhitespace(pszText, 2, &uLength), pszText);
    EXPECT_EQ(uLength, 7u);
    EXPECT_EQ(Orvan_StringUtil::StripWhitespace(static_cast<const Orvan_WChar*>(nullptr), 3, &uLength), nullptr);

    Orvan_WChar awEdit[] = u"  x y  ";
    // The form for editable text gives no length, so the result must itself be terminated right
    // after the y for this compare to hold.
    EXPECT_EQ(std::u16string(Orvan_StringUtil::StripWhitespace(awEdit, 3)), u"x y");

    struct Case
    {
        const char16_t* pszIn;
        // How far the returned pointer lies inside the input: 1 when the quotes were taken off, 0
        // when the text came back as it was. A quote inside the pair, a lone quote or a missing
        // closing one leaves the text alone.
        unsigned int uSkip;
        unsigned int uLength;
    } const axQuotes[] = {
        {u"\"abc\"", 1, 3}, {u"\"\"", 1, 0}, {u"\"a\"b\"", 0, 5}, {u"\"", 0, 1}, {u"abc", 0, 3}, {u"\"abc", 0, 4},
    };
    for (const Case& c : axQuotes)
    {
        EXPECT_EQ(Orvan_StringUtil::StripQuotes(c.pszIn, &uLength), c.pszIn + c.uSkip);
        EXPECT_EQ(uLength, c.uLength);
    }

    Orvan_WChar* pszCopy = Orvan_StringUtil::Duplicate(u"copy");
    ASSERT_NE(pszCopy, nullptr);
    EXPECT_EQ(std::u16string(pszCopy), u"copy");
    // The copy belongs to the caller and was made with new[], so it needs the array form of
    // delete.
    delete[] pszCopy;
    EXPECT_EQ(Orvan_StringUtil::Duplicate(nullptr), nullptr);
    EXPECT_EQ(Orvan_StringUtil::CompareNoCase(u"Alpha", u"aLPHA"), 0);
    // By raw codes 'a' (97) is above 'B' (66), so a negative result shows that case was folded
    // before ordering.
    EXPECT_LT(Orvan_StringUtil::CompareNoCase(u"alpha", u"Beta"), 0);
    EXPECT_GT(Orvan_StringUtil::CompareNoCase(u"alphas", u"ALPHA"), 0);
}
