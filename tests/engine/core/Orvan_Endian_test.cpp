/*
 * Checks that the big-endian write and read helpers store the most significant byte first and undo
 * each other, and that chunk ids match their file bytes.
 */
#include "engine/core/Orvan_Endian.h"

#include <gtest/gtest.h>

TEST(Endian, ValuesRoundTripInBigEndianByteOrder)
{
    u8 b[8] = {};
    Orvan_BE_WriteU32(b, 0x12345678u);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[3], 0x78);
    EXPECT_EQ(Orvan_BE_ReadU32(b), 0x12345678u);

    Orvan_BE_WriteU16(b, 0xBEEF);
    EXPECT_EQ(b[0], 0xBE);
    EXPECT_EQ(Orvan_BE_ReadU16(b), 0xBEEF);

    Orvan_BE_WriteF32(b, 1.0f);
    EXPECT_EQ(Orvan_BE_ReadU32(b), 0x3F800000u);
    EXPECT_EQ(Orvan_BE_ReadF32(b), 1.0f);

    Orvan_BE_WriteI32(b, -2);
    EXPECT_EQ(Orvan_BE_ReadI32(b), -2);

    Orvan_BE_WriteU64(b, 0x0102030405060708ull);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[7], 8);
    EXPECT_EQ(Orvan_BE_ReadU64(b), 0x0102030405060708ull);
}

TEST(Endian, ChunkIdsReadAsTheirFileBytes)
{
    // The first character takes the lowest byte ('E' is 0x45), so a big-endian file holds the id
    // reversed.
    EXPECT_EQ(Orvan_ChunkID("ENTI"), 0x49544E45u);
    const u8 file[4] = {'I', 'T', 'N', 'E'};
    EXPECT_EQ(Orvan_BE_ReadU32(file), Orvan_ChunkID("ENTI"));
}
