/*
 * Checks the text, length and size that Orvan_String reports, how it compares, and how it tidies a
 * path in place.
 */
#include "engine/core/Orvan_String.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(String, DefaultHoldsNoText)
{
    Orvan_String s;
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.GetSize(), 0u);
    Orvan_String t("abc");
    EXPECT_STREQ(t.GetText(), "abc");
    EXPECT_EQ(t.GetLength(), 3u);
    // The size counts the terminator, so "abc" has 3 and 4; a string without text has 0 for both.
    EXPECT_EQ(t.GetSize(), 4u);
    Orvan_String u(t);
    // Changing the source after the copy proves that u holds its own text.
    t.Set("other");
    EXPECT_STREQ(u.GetText(), "abc");
}

TEST(String, CompareTreatsNullAndEmptyAsEqual)
{
    const Orvan_String xNull, xEmpty(""), xA("abc"), xB("ABD");
    EXPECT_EQ(xNull.Compare(xEmpty, false), 0);
    EXPECT_EQ(xEmpty.Compare(xNull, true), 0);
    // Against an empty side the result is exactly 1 or -1; between two texts just the sign counts.
    EXPECT_EQ(xA.Compare(xNull, false), 1);
    EXPECT_EQ(xEmpty.Compare(xA, false), -1);
    EXPECT_GT(xA.Compare(xB, false), 0); // 'a' > 'A'
    EXPECT_LT(xA.Compare(xB, true), 0);  // "abc" < "abd"
    EXPECT_EQ(Orvan_String("HeLLo").Compare(Orvan_String("hello"), true), 0);
}

TEST(String, TidyFilename)
{
    struct Case
    {
        const char* pszIn;
        const char* pszOut;
    } const axCases[] = {
        {"//levels//hub/a.lvl", "levels\\hub\\a.lvl"},
        {"\\\\x\\/y", "x\\y"},
        {"plain", "plain"},
        {"a/", "a\\"},
        {"", ""},
    };
    for (const Case& c : axCases)
    {
        Orvan_String s(c.pszIn);
        s.TidyFilename();
        EXPECT_STREQ(s.GetText(), c.pszOut) << c.pszIn;
        // Length and size must shrink with the text: the first row goes from 19 characters to 16,
        // with size 17.
        EXPECT_EQ(s.GetLength(), std::strlen(c.pszOut));
        EXPECT_EQ(s.GetSize(), std::strlen(c.pszOut) + 1);
    }
    Orvan_String xNull;
    xNull.TidyFilename();
    EXPECT_EQ(xNull.GetText(), nullptr);
}
