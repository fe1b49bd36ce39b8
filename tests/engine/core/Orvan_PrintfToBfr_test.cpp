/*
 * Checks a printf-style formatter that writes narrow or wide text into a buffer of limited room
 * and returns the number of characters written, without the terminator. The flag before the
 * arguments decides whether the last place is kept for a terminator when the text fills the room.
 * Many tests fill the buffer with 'z' first, so that a write past the allowed room shows up. The
 * last test runs two threads at once to show that they do not share number results.
 */
#include "engine/core/Orvan_PrintfToBfr.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
std::u16string Wide(const Orvan_WChar* p) { return std::u16string(p); }

// Collects its arguments into a va_list to reach the overload that takes one. That overload
// expects the list before the room, unlike this helper's own order, and termination is always
// asked for.
int Forward(char* pBuffer, unsigned int uRoom, const char* pFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, pFormat);
    const int iCount = Orvan_PrintfToBfr(pBuffer, pFormat, xArgs, uRoom, true);
    va_end(xArgs);
    return iCount;
}
} // namespace

TEST(PrintfToBfr, FillingTheRoomExactly)
{
    char acBuf[8];
    std::memset(acBuf, 'z', sizeof(acBuf));
    // One of the four places is kept for the terminator, so three characters are written and
    // counted.
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, "abcdef", 4, true), 3);
    EXPECT_STREQ(acBuf, "abc");

    std::memset(acBuf, 'z', sizeof(acBuf));
    // Without the flag all four places take text and no terminator follows, which is why the fifth
    // byte is still 'z' and the result is compared by length.
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, "abcdef", 4, false), 4);
    EXPECT_EQ(std::string(acBuf, 5), "abcdz");

    std::memset(acBuf, 'z', sizeof(acBuf));
    // Text shorter than the room is terminated even when the flag is false.
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, "abc", 4, false), 3);
    EXPECT_STREQ(acBuf, "abc");

    // No room, or no buffer or format: nothing written.
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, "abc", 0, true), 0);
    EXPECT_EQ(acBuf[0], 'a');
    EXPECT_EQ(Orvan_PrintfToBfr(static_cast<char*>(nullptr), "abc", 4, true), 0);
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, static_cast<const char*>(nullptr), 4, true), 0);
    EXPECT_EQ(acBuf[0], 'a');
}

TEST(PrintfToBfr, StringDirectives)
{
    // Zero padding of a string goes after the text, and a width never cuts it; only a precision
    // does. A null argument is treated as the six characters [NULL], so %8s puts two spaces in
    // front.
    struct Case
    {
        const char* pszFormat;
        const char* pszArg;
        const char* pszOut;
    } const axCases[] = {
        {"[%5s]", "ab", "[   ab]"},
        {"[%-5s]", "ab", "[ab   ]"},
        {"[%05s]", "ab", "[ab000]"},
        {"[%.2s]", "abcdef", "[ab]"},
        {"[%1s]", "abc", "[abc]"},
        {"[%s]", nullptr, "[[NULL]]"},
        {"[%8s]", nullptr, "[  [NULL]]"},
    };
    for (const Case& c : axCases)
    {
        char acBuf[32];
        const int iCount = Orvan_PrintfToBfr(acBuf, c.pszFormat, sizeof(acBuf), true, c.pszArg);
        EXPECT_STREQ(acBuf, c.pszOut) << c.pszFormat;
        EXPECT_EQ(iCount, static_cast<int>(std::strlen(c.pszOut)));
    }
}

TEST(PrintfToBfr, MixesNarrowAndWideArguments)
{
    char acBuf[32];
    // In narrow output the capital directives take wide arguments, and 0x263A, which has no narrow
    // form, becomes '?'.
    const Orvan_WChar awWide[] = {u'h', 0x263A, u'i', 0};
    Orvan_PrintfToBfr(acBuf, "%S|%c|%C|%s", sizeof(acBuf), true, awWide, 'x', 0x41, "n");
    EXPECT_STREQ(acBuf, "h?i|x|A|n");

    Orvan_WChar awBuf[32];
    const char acHigh[] = {'a', static_cast<char>(0xE9), 0};
    // In wide output the roles swap: %s and %c take wide arguments, %S and %C narrow ones. The
    // byte 0xE9 must widen to U+00E9 without sign extension.
    Orvan_PrintfToBfr(awBuf, u"%s/%S/%C/%c/%d", 32, true, u"wide", acHigh, 'q', 0x263A, -12);
    EXPECT_EQ(Wide(awBuf), std::u16string(u"wide/a\u00E9/q/\u263A/-12"));
}

TEST(PrintfToBfr, NumericDirectivesMatchTheCLibrary)
{
    struct Case
    {
        const char* pszFormat;
        const char* pszOut;
    } const axCases[] = {
        {"%d", "-42"}, {"%5d", "  -42"}, {"%-5d|", "-42  |"}, {"%+d", "-42"}, {"%05d", "-0042"},
        {"%x", "ffffffd6"}, {"%#X", "0XFFFFFFD6"}, {"%u", "4294967254"},
    };
    for (const Case& c : axCases)
    {
        char acBuf[32];
        // The same -42 goes to each format; read as unsigned it is 4294967296 - 42 = 4294967254,
        // or 0xFFFFFFD6.
        Orvan_PrintfToBfr(acBuf, c.pszFormat, sizeof(acBuf), true, -42);
        EXPECT_STREQ(acBuf, c.pszOut) << c.pszFormat;
    }
    char acBuf[64];
    // 1.25 is an exact tie and rounds to the even digit, 1.2. %hd keeps the low 16 bits: 70000 -
    // 65536 = 4464.
    Orvan_PrintfToBfr(acBuf, "%.1f,%.3e,%g,%ld,%lld,%hd,%i%%", sizeof(acBuf), true, 1.25, 1500.0, 0.5, -7L,
                      1234567890123LL, 70000, 3);
    EXPECT_STREQ(acBuf, "1.2,1.500e+03,0.5,-7,1234567890123,4464,3%");

    Orvan_WChar awBuf[16];
    Orvan_PrintfToBfr(awBuf, u"%.2f %X", 16, true, 3.14159, 255u);
    EXPECT_EQ(Wide(awBuf), std::u16string(u"3.14 FF"));

    // Star widths take their argument first.
    Orvan_PrintfToBfr(acBuf, "[%*d|%.*f|%-*d]", sizeof(acBuf), true, 4, 7, 2, 1.0, 3, 1);
    EXPECT_STREQ(acBuf, "[   7|1.00|1  ]");
}

TEST(PrintfToBfr, LongNumericResultsAreCutAtTheResultBuffer)
{
    char acBuf[256];
    const int iCount = Orvan_PrintfToBfr(acBuf, "%f|", sizeof(acBuf), true, 1e300);
    EXPECT_EQ(iCount, 64); // 63 characters of the number, then '|'
    EXPECT_EQ(acBuf[63], '|');
    // An enormous width is held to the same 63 characters.
    Orvan_PrintfToBfr(acBuf, "%099999999999d", sizeof(acBuf), true, 5);
    EXPECT_EQ(std::strlen(acBuf), 63u);
}

TEST(PrintfToBfr, UnknownConversionsCountAndPercent)
{
    char acBuf[32];
    int iCount = -1;
    // %n prints nothing and stores the count so far, 2 after "ab". Unknown conversions and a lone
    // final percent sign are copied as they stand.
    Orvan_PrintfToBfr(acBuf, "ab%ncd %q %5k%", sizeof(acBuf), true, &iCount);
    EXPECT_STREQ(acBuf, "abcd %q %5k%");
    EXPECT_EQ(iCount, 2);
    Orvan_PrintfToBfr(acBuf, "x%n", sizeof(acBuf), true, static_cast<int*>(nullptr));
    EXPECT_STREQ(acBuf, "x");
}

TEST(PrintfToBfr, DirectivesStopAtTheRoom)
{
    char acBuf[8];
    std::memset(acBuf, 'z', sizeof(acBuf));
    // The eight padding spaces alone exceed the room of 6, so the text is never reached; the
    // result counts what was written, not what was wanted.
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, "%10s", 6, false, "ab"), 6);
    EXPECT_EQ(std::string(acBuf, 7), "      z");
    std::memset(acBuf, 'z', sizeof(acBuf));
    EXPECT_EQ(Orvan_PrintfToBfr(acBuf, "%d", 3, true, 12345), 2);
    EXPECT_STREQ(acBuf, "12");
    EXPECT_EQ(acBuf[3], 'z');
}

TEST(PrintfToBfr, ArgumentListForm)
{
    char acBuf[16];
    EXPECT_EQ(Forward(acBuf, sizeof(acBuf), "%s=%d", "v", 3), 3);
    EXPECT_STREQ(acBuf, "v=3");
}

// More arguments than the calling convention passes in registers: the list
// must start right after the flag, whichever flag is given.
TEST(PrintfToBfr, ArgumentsPastTheRegistersFollowTheFlag)
{
    for (const int bTerminate : {0, 1})
    {
        // The output is shorter than the room, so it is terminated under either flag and can be
        // compared as a string.
        char acBuf[96];
        Orvan_PrintfToBfr(acBuf, "%d%d%d%d%d%d%d%d|%.0f%.0f%.0f%.0f%.0f%.0f%.0f%.0f%.0f|%s", sizeof(acBuf), bTerminate,
                          1, 2, 3, 4, 5, 6, 7, 8, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, "end");
        EXPECT_STREQ(acBuf, "12345678|123456789|end");
        Orvan_WChar awBuf[48];
        Orvan_PrintfToBfr(awBuf, u"%d%d%d%d%d%d%d|%.0f%.0f%.0f%.0f%.0f%.0f%.0f%.0f%.0f|%S", 48, bTerminate, 1, 2, 3,
                          4, 5, 6, 7, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, "end");
        EXPECT_TRUE(std::u16string(awBuf) == u"1234567|123456789|end");
    }
}

// The loading thread prints while the main thread does: numeric directives
// of one thread never show the other's result.
TEST(PrintfToBfr, NumbersPrintedOnTwoThreadsAtOnceStayTheirOwn)
{
    // Both threads may add to this counter, so it is atomic.
    std::atomic<int> iWrong{0};
    auto fnPrint = [&iWrong](int iValue, const char* pszExpected) {
        char acBuf[32];
        for (int i = 0; i < 5000; ++i)
        {
            Orvan_PrintfToBfr(acBuf, "%d|%5.2f", sizeof(acBuf), true, iValue, iValue * 0.5);
            if (std::strcmp(acBuf, pszExpected) != 0)
                ++iWrong;
        }
    };
    std::thread xOther(fnPrint, 111111, "111111|55555.50");
    fnPrint(2, "2| 1.00");
    // The join must come before the count is read, and before the captured counter goes out of
    // scope.
    xOther.join();
    EXPECT_EQ(iWrong.load(), 0);
}
