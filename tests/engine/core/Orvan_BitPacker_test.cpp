/*
 * Checks that the bit packer writes fields of 0 to 32 bits back to back, high bit first, and that
 * the unpacker reads them again when given the same widths in the same order. Both refuse a field
 * that does not fit and then stay stopped.
 */
#include "engine/core/Orvan_BitPacker.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<u8> Result(const Orvan_BitPacker& packer)
{
    const unsigned char* data = nullptr;
    unsigned int size = 0;
    packer.GetResult(&data, &size);
    return std::vector<u8>(data, data + size);
}
} // namespace

TEST(BitPacker, FieldsPackMostSignificantBitFirst)
{
    Orvan_BitPacker packer(8);
    EXPECT_TRUE(packer.Pack(5, 3));
    EXPECT_TRUE(packer.Pack(1, 5));
    // 5 is 101 and 1 in five bits is 00001, which together make 10100001. The last byte below is
    // filled up with zero bits.
    EXPECT_EQ(Result(packer), (std::vector<u8>{0xA1}));
    EXPECT_TRUE(packer.Pack(0xABC, 12));
    EXPECT_EQ(Result(packer), (std::vector<u8>{0xA1, 0xAB, 0xC0}));
}

TEST(BitPacker, WideAndEmptyFieldsAndDroppedHighBits)
{
    Orvan_BitPacker full(4);
    EXPECT_TRUE(full.Pack(0xFFFFFFFFu, 32));
    EXPECT_EQ(Result(full), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF}));

    // A 32-bit field that starts mid-byte; bits above the width are dropped.
    Orvan_BitPacker odd(8);
    EXPECT_TRUE(odd.Pack(0xFF, 1));
    EXPECT_TRUE(odd.Pack(0, 0));
    // The stream holds one bit, so this field straddles five bytes: 1 followed by 1000000 gives
    // 0xC0, and the field's last bit lands at the top of the fifth byte.
    EXPECT_TRUE(odd.Pack(0x80000001u, 32));
    EXPECT_EQ(Result(odd), (std::vector<u8>{0xC0, 0x00, 0x00, 0x00, 0x80}));
}

TEST(BitPacker, CapacityIsCheckedAndAnOverflowStopsThePacker)
{
    Orvan_BitPacker packer(2);
    EXPECT_TRUE(packer.Pack(0x3FF, 10));
    // Six of the 16 bits are free. The field is refused whole, so the result below still holds
    // just the ten ones.
    EXPECT_FALSE(packer.Pack(0x7F, 7));
    EXPECT_TRUE(packer.HasOverflowed());
    // Even a field that would fit is refused now: no holes in the stream.
    EXPECT_FALSE(packer.Pack(1, 1));
    EXPECT_EQ(Result(packer), (std::vector<u8>{0xFF, 0xC0}));

    Orvan_BitPacker wide(8);
    EXPECT_FALSE(wide.Pack(1, 33));

    Orvan_BitPacker none(0);
    EXPECT_FALSE(none.Pack(1, 1));
    EXPECT_EQ(Result(none).size(), 0u);
}

TEST(BitUnpacker, ReadsFieldsBackAndStaysExhaustedPastTheEnd)
{
    const u8 bytes[] = {0xA1, 0xAB, 0xC0};
    Orvan_BitUnpacker reader(bytes, sizeof(bytes));
    EXPECT_EQ(reader.Unpack(3), 5u);
    EXPECT_EQ(reader.Unpack(5), 1u);
    EXPECT_EQ(reader.Unpack(12), 0xABCu);
    // A read that is too long gives 0 and also uses up the 4 remaining bits.
    EXPECT_EQ(reader.Unpack(5), 0u); // 4 bits are left
    EXPECT_EQ(reader.GetBitsLeft(), 0u);
    EXPECT_EQ(reader.Unpack(1), 0u);
    EXPECT_EQ(reader.Unpack(0), 0u);
}

TEST(BitUnpacker, RoundTripsPackedFieldsOfEveryWidth)
{
    Orvan_BitPacker packer(600);
    for (u32 bits = 0; bits <= 32; ++bits)
        ASSERT_TRUE(packer.Pack(0x9E3779B9u * (bits + 1), bits));
    const unsigned char* data = nullptr;
    unsigned int size = 0;
    packer.GetResult(&data, &size);
    EXPECT_EQ(size, (528u + 7) / 8);

    Orvan_BitUnpacker reader(data, size);
    for (u32 bits = 0; bits <= 32; ++bits)
    {
        // Shifting a 32-bit value by 32 is undefined, so the full width gets its mask separately.
        u32 mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        EXPECT_EQ(reader.Unpack(bits), (0x9E3779B9u * (bits + 1)) & mask) << bits;
    }
    EXPECT_EQ(reader.Unpack(33), 0u);
    EXPECT_EQ(reader.GetBitsLeft(), 0u);
}
