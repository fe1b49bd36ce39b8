/*
 * Checks the bookkeeping of a save block of fixed capacity. A block opens with an eight-byte magic
 * when that fits, and requests either fit whole or are refused with the used count unchanged.
 * ExpectConsistent ties used, free, capacity and write position together after such steps.
 */
#include "engine/files/Orvan_SaveBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>

static void ExpectConsistent(const Orvan_ProtoSaveBlock& b)
{
    EXPECT_EQ(b.GetUsed() + b.GetFree(), b.GetCapacity());
    EXPECT_EQ(b.GetWritePosition(), b.GetStart() + b.GetUsed());
}

TEST(SaveBlock, NewBlockHoldsMagicAndIsAligned)
{
    Orvan_StaticSaveBlock b(64);
    ASSERT_NE(b.GetStart(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.GetStart()) % 16, 0u);
    EXPECT_EQ(b.GetCapacity(), 64u);
    EXPECT_EQ(b.GetUsed(), 8u);
    EXPECT_EQ(std::memcmp(b.GetStart(), "Orvan   ", 8), 0);
    ExpectConsistent(b);
}

TEST(SaveBlock, AccessPointerRefusesNegativeAndOversizedRequests)
{
    Orvan_StaticSaveBlock b(32);
    // The magic leaves 32 - 8 = 24 bytes, so 25 is the smallest request that is too large.
    for (int n : {-1, -100, 25, 1000})
    {
        EXPECT_EQ(b.GetAccessPointer(n), nullptr) << n;
        EXPECT_EQ(b.GetUsed(), 8u);
    }
    // Asking for the pointer already claims the bytes: nothing is written, yet none are free
    // afterwards.
    u8* p = b.GetAccessPointer(24);
    EXPECT_EQ(p, b.GetStart() + 8);
    EXPECT_EQ(b.GetFree(), 0u);
    EXPECT_EQ(b.GetAccessPointer(1), nullptr);
    ExpectConsistent(b);
}

TEST(SaveBlock, FullBlockRefusesDataAndTerminatorAndStaysAsItWas)
{
    // The fill goes 8, 18, 28 of 30, which leaves two bytes, so the last request for three is
    // refused.
    Orvan_StaticSaveBlock b(30);
    const u8 data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(b.AddData(data, 0));
    EXPECT_EQ(b.GetUsed(), 8u);
    EXPECT_FALSE(b.AddData(data, -1));
    EXPECT_TRUE(b.AddData(data, 10));
    EXPECT_FALSE(b.AddOrvanTerminator()); // 12 left, 16 needed
    EXPECT_EQ(b.GetUsed(), 18u);
    EXPECT_TRUE(b.AddData(data, 10));
    EXPECT_FALSE(b.AddData(data, 3));
    EXPECT_EQ(b.GetUsed(), 28u);
    EXPECT_EQ(std::memcmp(b.GetStart() + 18, data, 10), 0);
    ExpectConsistent(b);
}

TEST(SaveBlock, TerminatorIsSixteenZeros)
{
    Orvan_StaticSaveBlock b(24);
    // The space is dirtied first so that the zeros must come from the terminator, which fits
    // exactly: 8 + 16 = 24.
    std::memset(b.GetStart() + 8, 0xAA, 16);
    EXPECT_TRUE(b.AddOrvanTerminator());
    for (u32 i = 8; i < 24; ++i)
        EXPECT_EQ(b.GetStart()[i], 0) << i;
}

TEST(SaveBlock, ClearWithAndWithoutHeader)
{
    Orvan_StaticSaveBlock b(40);
    const u8 data[4] = {9, 9, 9, 9};
    b.AddData(data, 4);
    // Without the header even the magic goes, and all 40 bytes are free.
    b.Clear(false);
    EXPECT_EQ(b.GetUsed(), 0u);
    EXPECT_EQ(b.GetFree(), 40u);
    b.Clear(true);
    EXPECT_EQ(b.GetUsed(), 8u);
    ExpectConsistent(b);

    // Too small for the magic: stays empty.
    Orvan_StaticSaveBlock small(7);
    EXPECT_EQ(small.GetUsed(), 0u);
    small.Clear(true);
    EXPECT_EQ(small.GetUsed(), 0u);
    ExpectConsistent(small);
}

TEST(SaveBlock, TruncateOnlyShrinks)
{
    Orvan_StaticSaveBlock b(40);
    const u8 data[12] = {};
    b.AddData(data, 12);
    // Used is 8 + 12 = 20, so 20 changes nothing, 21 would grow the block and is ignored, and 10
    // cuts into the data.
    b.Truncate(20);
    EXPECT_EQ(b.GetUsed(), 20u);
    b.Truncate(21);
    EXPECT_EQ(b.GetUsed(), 20u);
    b.Truncate(10);
    EXPECT_EQ(b.GetUsed(), 10u);
    EXPECT_EQ(b.GetFree(), 30u);
    ExpectConsistent(b);
}

TEST(SaveBlock, BlockThatCouldNotBeAllocatedRefusesEverything)
{
    // A negative size must end as capacity 0, not as the huge number it would be when taken as
    // unsigned.
    Orvan_StaticSaveBlock b(-5);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetUsed(), 0u);
    const u8 data[1] = {1};
    EXPECT_FALSE(b.AddData(data, 1));
    EXPECT_FALSE(b.AddOrvanTerminator());
}
