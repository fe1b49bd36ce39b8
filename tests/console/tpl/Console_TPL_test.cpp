#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_Endian.h"
#include "tools/TPLWriter.h"

#include <gtest/gtest.h>

using namespace Console::TPL;

TEST(ConsoleTPL, ImageSizesFollowTheTiles)
{
    const struct
    {
        u32 format, width, height, bytes;
    } cases[] = {
        {Format_RGB5A3, 192, 64, 24576}, {Format_RGB5A3, 48, 48, 4608}, {Format_RGB5A3, 5, 5, 128},
        {Format_RGBA8, 4, 4, 64},        {Format_I4, 8, 8, 32},         {Format_I4, 9, 1, 64},
        {Format_CMPR, 16, 16, 128},      {Format_IA8, 1, 1, 32},        {Format_CI8, 8, 5, 64},
        {7, 8, 8, 0},                    {Format_RGB565, 0, 4, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ImageByteSize(c.format, c.width, c.height), c.bytes) << c.format << " " << c.width << "x" << c.height;
    }
}

TEST(ConsoleTPL, ReadsEveryDescriptorByOffset)
{
    const std::vector<u8> file =
        TPLWriter_Write({TPLWriter_SolidRGB5A3(192, 64, 0x8421), TPLWriter_SolidRGB5A3(48, 48, 0x1234)});
    Palette palette;
    ASSERT_TRUE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    EXPECT_EQ(palette.descriptorCount, 2u);

    Image image;
    ASSERT_TRUE(Get(palette, 0, image));
    EXPECT_EQ(image.width, 192);
    EXPECT_EQ(image.height, 64);
    EXPECT_EQ(image.format, Format_RGB5A3);
    EXPECT_EQ(image.dataSize, 24576u);
    EXPECT_EQ(Orvan_BE_ReadU16(image.data), 0x8421);
    EXPECT_EQ(Orvan_BE_ReadU16(image.data + image.dataSize - 2), 0x8421);

    ASSERT_TRUE(Get(palette, 1, image));
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(Orvan_BE_ReadU16(image.data), 0x1234);
    EXPECT_FALSE(Get(palette, 2, image));
    EXPECT_EQ(image.data, nullptr);
}

TEST(ConsoleTPL, RefusesWhatLeavesTheFile)
{
    const std::vector<u8> good = TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 1)});
    const u32 headerOffset = Orvan_BE_ReadU32(&good[12]);
    Palette palette;
    Image image;

    // Bad version, short header, descriptor table out of the file.
    std::vector<u8> file = good;
    file[3] ^= 1;
    EXPECT_FALSE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    EXPECT_FALSE(Bind(palette, good.data(), 11));
    file = good;
    Orvan_BE_WriteU32(&file[4], 0x20000000); // count * 8 wraps 32 bits
    EXPECT_FALSE(Bind(palette, file.data(), static_cast<u32>(file.size())));

    // Header offset past the end, texels past the end, cut file, unknown format.
    file = good;
    Orvan_BE_WriteU32(&file[12], static_cast<u32>(file.size()) - 4);
    ASSERT_TRUE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    EXPECT_FALSE(Get(palette, 0, image));
    file = good;
    Orvan_BE_WriteU32(&file[headerOffset + 8], 0xFFFFFFF0);
    ASSERT_TRUE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    EXPECT_FALSE(Get(palette, 0, image));
    ASSERT_TRUE(Bind(palette, good.data(), static_cast<u32>(good.size()) - 1));
    EXPECT_FALSE(Get(palette, 0, image));
    file = good;
    Orvan_BE_WriteU32(&file[headerOffset + 4], 7);
    ASSERT_TRUE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    EXPECT_FALSE(Get(palette, 0, image));
    // A descriptor without an image.
    file = good;
    Orvan_BE_WriteU32(&file[12], 0);
    ASSERT_TRUE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    EXPECT_FALSE(Get(palette, 0, image));
}
