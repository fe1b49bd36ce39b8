/*
 * Pins the name hash to the 32-bit recurrence h = h * 31 + c starting at 0, with case and
 * backslashes folded first. The extension-dropping form is compared with the plain one, and the
 * binary form with the same recurrence from a nonzero start.
 */
#include "engine/core/Orvan_GetHashID.h"

#include <gtest/gtest.h>

TEST(GetHashID, KnownValuesAndNullOrEmpty)
{
    // (97 * 31 + 98) * 31 + 99 = 96354, which is 0x17862.
    EXPECT_EQ(Orvan_GetHashID("abc"), 0x17862u);
    EXPECT_EQ(Orvan_GetHashID(""), 0u);
    EXPECT_EQ(Orvan_GetHashID(nullptr), 0u);
    // h = h * 31 + c wraps modulo 2^32.
    u32 uExpected = 0;
    for (const char* p = "a/very/long/asset/name/that/wraps.txt"; *p; ++p)
        uExpected = uExpected * 31u + static_cast<u32>(*p);
    EXPECT_EQ(Orvan_GetHashID("a/very/long/asset/name/that/wraps.txt"), uExpected);
}

TEST(GetHashID, FoldsCaseAndSeparators)
{
    EXPECT_EQ(Orvan_GetHashID("Levels\\Hub\\HUB01.LVL"), Orvan_GetHashID("levels/hub/hub01.lvl"));
    EXPECT_NE(Orvan_GetHashID("levels/hub"), Orvan_GetHashID("levelshub"));
}

TEST(GetHashID, HighBytesCountAsSignedChars)
{
    // 0xE9 counts as 0xE9 - 256; 'a' * 31 + (-23) = 3007 - 23 wrapped.
    const char acName[] = {'a', static_cast<char>(0xE9), 0};
    EXPECT_EQ(Orvan_GetHashID(acName), 97u * 31u - 23u);
    const char acHigh[] = {static_cast<char>(0xC1), 0}; // not a capital to fold
    EXPECT_EQ(Orvan_GetHashID(acHigh), static_cast<u32>(0xC1 - 256));
}

TEST(GetHashID, IgnoreExtensionDropsFromTheLastDot)
{
    EXPECT_EQ(Orvan_GetHashID_IgnoreExtension("anims\\run.cycle.anm"), Orvan_GetHashID("anims/run.cycle"));
    EXPECT_EQ(Orvan_GetHashID_IgnoreExtension("noext"), Orvan_GetHashID("noext"));
    // The last dot is also the first character, so nothing is left to hash.
    EXPECT_EQ(Orvan_GetHashID_IgnoreExtension(".hidden"), 0u);
    EXPECT_EQ(Orvan_GetHashID_IgnoreExtension(nullptr), 0u);
}

TEST(GetHashID, BinaryTakesBytesUnsignedFromAFixedStart)
{
    EXPECT_EQ(Orvan_GetHashID_Binary(nullptr, 10), 0x9E3779B9u);
    EXPECT_EQ(Orvan_GetHashID_Binary("x", 0), 0x9E3779B9u);
    const u8 abData[] = {'A', 0xFF, '\\'};
    // The binary form folds neither 'A' nor the backslash, and 0xFF adds 255 rather than -1.
    EXPECT_EQ(Orvan_GetHashID_Binary(abData, 3), ((0x9E3779B9u * 31u + 'A') * 31u + 0xFFu) * 31u + '\\');
}
