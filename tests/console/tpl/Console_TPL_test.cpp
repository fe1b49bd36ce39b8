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

namespace
{
struct OneTexel
{
    u32 x, y;
    u64 raw;
};

// Raw value at one position, zero elsewhere (for CMPR: the block whose
// top-left texel is that position).
u64 OneTexelAt(u32 x, u32 y, void* context)
{
    const OneTexel* one = static_cast<const OneTexel*>(context);
    return x == one->x && y == one->y ? one->raw : 0;
}

u32 At(const std::vector<u8>& rgba, u32 w, u32 x, u32 y)
{
    const u8* p = &rgba[4 * (y * w + x)];
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
}

// 256 IA8 entries: entry i has alpha i and intensity 255 - i.
std::vector<u8> IA8Ramp(u32 entries)
{
    std::vector<u8> bytes;
    for (u32 i = 0; i < entries; ++i)
    {
        bytes.push_back(static_cast<u8>(i));
        bytes.push_back(static_cast<u8>(255 - i));
    }
    return bytes;
}
} // namespace

TEST(ConsoleTPL, EveryFormatDecodesItsTilesExactly)
{
    const std::vector<u8> paletteBytes = IA8Ramp(256);
    const struct
    {
        u32 format;
        OneTexel texel;
        u32 expected; // 0xRRGGBBAA
    } cases[] = {
        {Format_I4, {9, 5, 0x8}, 0x88888888},
        {Format_I8, {9, 5, 0xA7}, 0xA7A7A7A7},
        {Format_IA4, {9, 5, 0x4F}, 0xFFFFFF44},
        {Format_IA8, {5, 5, 0x80FE}, 0xFEFEFE80},
        {Format_RGB565, {5, 5, 0xF81F}, 0xFF00FFFF},
        {Format_RGB565, {6, 1, 0x0841}, 0x080808FF},
        {Format_RGB5A3, {5, 5, 0xFC00}, 0xFF0000FF},
        {Format_RGB5A3, {5, 5, 0x3A5F}, 0xAA55FF6D},
        {Format_RGBA8, {5, 5, 0x80112233}, 0x11223380},
        {Format_CI4, {9, 5, 0xC}, 0xF3F3F30C},
        {Format_CI8, {9, 5, 0xC8}, 0x373737C8},
        {Format_CI14X2, {5, 5, 0xC005}, 0xFAFAFA05},
        {Format_CI14X2, {5, 5, 0x0100}, 0x00000000}, // past the palette's 256 entries
    };
    for (const auto& c : cases)
    {
        Tlut tlut;
        tlut.data = paletteBytes.data();
        tlut.entries = 256;
        tlut.format = PaletteFormat_IA8;
        OneTexel one = c.texel;
        const std::vector<u8> texels = TPLWriter_Tile(c.format, 13, 9, &OneTexelAt, &one);
        std::vector<u8> rgba(13 * 9 * 4, 0xCD);
        ASSERT_TRUE(Decode(c.format, texels.data(), texels.size(), 13, 9, tlut, rgba.data())) << c.format;
        EXPECT_EQ(At(rgba, 13, one.x, one.y), c.expected) << "format " << c.format;
        // Neighbours hold the zero texel's colour.
        EXPECT_EQ(At(rgba, 13, one.x - 1, one.y), At(rgba, 13, 0, 0)) << "format " << c.format;
        EXPECT_EQ(At(rgba, 13, 12, 8), At(rgba, 13, 0, 0)) << "format " << c.format;
        // One byte short is refused.
        EXPECT_FALSE(Decode(c.format, texels.data(), texels.size() - 1, 13, 9, tlut, rgba.data()));
    }
}

TEST(ConsoleTPL, CompressedBlocksDecodeBothColourModes)
{
    const struct
    {
        u64 block; // c0, c1, four rows of 2-bit indices (texel 0 in the top bits)
        u32 expected[4];
    } cases[] = {
        // c0 > c1: four opaque colours, two of them thirds.
        {0xF800001F1B000000ull, {0xFF0000FF, 0x0000FFFF, 0xAA0055FF, 0x5500AAFF}},
        // c0 <= c1: the half-way colour and transparent black.
        {0x001FF8001B000000ull, {0x0000FFFF, 0xFF0000FF, 0x7F007FFF, 0x00000000}},
    };
    for (const auto& c : cases)
    {
        // The block in the second 8x8 tile, bottom-right quarter: texels (12..15, 4..7).
        OneTexel one = {12, 4, c.block};
        const std::vector<u8> texels = TPLWriter_Tile(Format_CMPR, 16, 8, &OneTexelAt, &one);
        std::vector<u8> rgba(16 * 8 * 4);
        ASSERT_TRUE(Decode(Format_CMPR, texels.data(), texels.size(), 16, 8, Tlut{}, rgba.data()));
        for (u32 x = 0; x < 4; ++x)
        {
            EXPECT_EQ(At(rgba, 16, 12 + x, 4), c.expected[x]) << x;
        }
        EXPECT_EQ(At(rgba, 16, 12, 5), c.expected[0]); // rows 1 to 3 use index 0
    }
}

TEST(ConsoleTPL, PalettesAndMipmapsRoundTripThroughTheWriter)
{
    TPLWriterImage image;
    image.width = 16;
    image.height = 8;
    image.format = Format_CI8;
    image.minFilter = 5; // linear between linear mipmaps
    image.maxLOD = 2;
    image.palette = {0xF800, 0x07E0, 0x001F};
    image.paletteFormat = PaletteFormat_RGB565;
    OneTexel one = {3, 2, 2};
    image.texels = TPLWriter_Tile(Format_CI8, 16, 8, &OneTexelAt, &one);
    image.texels.resize(MipmapByteSize(Format_CI8, 16, 8, 3), 1);
    const std::vector<u8> file = TPLWriter_Write({image});

    Palette palette;
    Image got;
    ASSERT_TRUE(Bind(palette, file.data(), static_cast<u32>(file.size())));
    ASSERT_TRUE(Get(palette, 0, got));
    EXPECT_EQ(got.levels, 3u);
    EXPECT_EQ(got.allLevelsSize, 128u + 32u + 32u); // 16x8, 8x4, 4x2 in 8x4 tiles
    ASSERT_EQ(got.paletteEntries, 3u);
    EXPECT_EQ(got.paletteFormat, PaletteFormat_RGB565);
    Tlut tlut;
    tlut.data = got.paletteData;
    tlut.entries = got.paletteEntries;
    tlut.format = got.paletteFormat;
    std::vector<u8> rgba(16 * 8 * 4);
    ASSERT_TRUE(Decode(got.format, got.data, got.dataSize, 16, 8, tlut, rgba.data()));
    EXPECT_EQ(At(rgba, 16, 3, 2), 0x0000FFFFu);
    EXPECT_EQ(At(rgba, 16, 0, 0), 0xFF0000FFu);
    // The second level starts after the first and holds index 1.
    ASSERT_TRUE(Decode(got.format, got.data + got.dataSize, got.allLevelsSize - got.dataSize, 8, 4, tlut, rgba.data()));
    EXPECT_EQ(At(rgba, 8, 7, 3), 0x00FF00FFu);

    // Refused: a level cut by the file's end, a palette outside the file, a side over 1024.
    ASSERT_TRUE(Bind(palette, file.data(), 96 + 150)); // texels start at 96 and need 192 bytes
    EXPECT_FALSE(Get(palette, 0, got));
    std::vector<u8> bad = file;
    const u32 paletteHeader = Orvan_BE_ReadU32(&bad[16]);
    Orvan_BE_WriteU16(&bad[paletteHeader], 0xFFFF);
    ASSERT_TRUE(Bind(palette, bad.data(), static_cast<u32>(bad.size())));
    EXPECT_FALSE(Get(palette, 0, got));
    bad = TPLWriter_Write({TPLWriter_SolidRGB5A3(8, 8, 1)});
    Orvan_BE_WriteU16(&bad[Orvan_BE_ReadU32(&bad[12]) + 2], 2048);
    ASSERT_TRUE(Bind(palette, bad.data(), static_cast<u32>(bad.size())));
    EXPECT_FALSE(Get(palette, 0, got));
}

TEST(ConsoleTPL, CopyEncodersWriteTheTexelLayouts)
{
    // 8x4 pixels: R = 16 x + y, G = 0x40 + x, B = 0x80 + y, A = 0x7F.
    std::vector<u8> rgba(8 * 4 * 4);
    std::vector<u32> depth(8 * 4);
    for (u32 y = 0; y < 4; ++y)
    {
        for (u32 x = 0; x < 8; ++x)
        {
            u8* p = &rgba[4 * (y * 8 + x)];
            p[0] = static_cast<u8>(16 * x + y);
            p[1] = static_cast<u8>(0x40 + x);
            p[2] = static_cast<u8>(0x80 + y);
            p[3] = 0x7F;
            depth[y * 8 + x] = 0xABCD00 + x * 0x100 + y;
        }
    }
    std::vector<u8> out(256);
    ASSERT_EQ(CopyByteSize(CopyFormat_R8, 8, 4, false), 32u);
    ASSERT_TRUE(EncodeCopy(CopyFormat_R8, rgba.data(), 8, 4, false, out.data()));
    EXPECT_EQ(out[1 * 8 + 5], 16 * 5 + 1); // one 8x4 tile, row-major

    // 16-bit formats: two 4x4 tiles side by side; texel (5, 1) is tile 1, index 5.
    ASSERT_EQ(CopyByteSize(CopyFormat_GB8, 8, 4, false), 64u);
    ASSERT_TRUE(EncodeCopy(CopyFormat_GB8, rgba.data(), 8, 4, false, out.data()));
    EXPECT_EQ(Orvan_BE_ReadU16(&out[32 + 2 * 5]), 0x8145); // 256 B + G
    ASSERT_TRUE(EncodeCopy(CopyFormat_RG8, rgba.data(), 8, 4, false, out.data()));
    EXPECT_EQ(Orvan_BE_ReadU16(&out[32 + 2 * 5]), 0x5145); // 256 R + G
    ASSERT_TRUE(EncodeCopy(CopyFormat_Z16, depth.data(), 8, 4, false, out.data()));
    EXPECT_EQ(Orvan_BE_ReadU16(&out[32 + 2 * 5]), 0xABD2); // z24 >> 8

    // RGBA8: AR pairs then GB pairs in each 64-byte tile.
    ASSERT_EQ(CopyByteSize(CopyFormat_RGBA8, 8, 4, false), 128u);
    ASSERT_TRUE(EncodeCopy(CopyFormat_RGBA8, rgba.data(), 8, 4, false, out.data()));
    EXPECT_EQ(out[64 + 2 * 5], 0x7F);
    EXPECT_EQ(out[64 + 2 * 5 + 1], 16 * 5 + 1);
    EXPECT_EQ(out[64 + 32 + 2 * 5], 0x45);
    EXPECT_EQ(out[64 + 33 + 2 * 5], 0x81);

    // The 2x2 box: 4x2 texels, each the rounded mean of its block.
    ASSERT_EQ(CopyByteSize(CopyFormat_RG8, 8, 4, true), 32u);
    ASSERT_TRUE(EncodeCopy(CopyFormat_RG8, rgba.data(), 8, 4, true, out.data()));
    // Texel (1, 0): R of (2..3, 0..1) = 32, 33, 48, 49 -> 40.5 -> 41; G 0x42, 0x43 -> 0x42.5 -> 0x43.
    EXPECT_EQ(Orvan_BE_ReadU16(&out[2 * 1]), (41 << 8) | 0x43);
    EXPECT_FALSE(EncodeCopy(0x99, rgba.data(), 8, 4, false, out.data()));
}

namespace
{
// Extent's reads from a file in memory, counted.
struct ReadsFrom
{
    const std::vector<u8>& file;
    u64 bytes = 0;
};

bool ReadFrom(void* context, u32 offset, void* to, u32 bytes)
{
    ReadsFrom& reads = *static_cast<ReadsFrom*>(context);
    if (offset > reads.file.size() || bytes > reads.file.size() - offset)
        return false;
    std::copy_n(reads.file.begin() + offset, bytes, static_cast<u8*>(to));
    reads.bytes += bytes;
    return true;
}

u64 ExtentOf(const std::vector<u8>& file, u64* bytesRead = nullptr, bool* partsPast = nullptr)
{
    ReadsFrom reads{file};
    const u64 extent = Extent(ReadFrom, &reads, static_cast<u32>(file.size()), partsPast);
    if (bytesRead)
        *bytesRead = reads.bytes;
    return extent;
}
} // namespace

// A file's extent is where its last part ends, found in small reads: zeros
// after it are not counted, a part that leaves the file is told, and a file
// that is no TPL of this version has none.
TEST(ConsoleTPL, TheExtentIsWhereTheLastPartEnds)
{
    TPLWriterImage indexed = TPLWriter_SolidRGB5A3(8, 8, 1);
    indexed.format = Format_CI8;
    indexed.texels.assign(64, 1);
    indexed.palette = {0x1234, 0x5678};
    const std::vector<u8> good = TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 1), indexed});
    u64 bytesRead = 0;
    // The palette's entries come last; the writer pads the file to 32 bytes.
    const u64 end = ExtentOf(good, &bytesRead);
    EXPECT_EQ(end, Orvan_BE_ReadU32(&good[Orvan_BE_ReadU32(&good[12 + 8 + 4]) + 8]) + 4u);
    EXPECT_LE(end, good.size());
    EXPECT_GT(end + 32, good.size());
    EXPECT_LT(bytesRead, 200u);

    std::vector<u8> padded = good;
    padded.resize(good.size() + 100000, 0);
    EXPECT_EQ(ExtentOf(padded, &bytesRead), end);
    EXPECT_LT(bytesRead, 200u);
    // Read as far as its extent, it binds as the whole file does.
    Palette palette;
    Image image;
    ASSERT_TRUE(Bind(palette, padded.data(), static_cast<u32>(end)));
    ASSERT_TRUE(Get(palette, 1, image));
    EXPECT_EQ(image.paletteEntries, 2u);

    bool partsPast = true;
    EXPECT_EQ(ExtentOf(padded, nullptr, &partsPast), end);
    EXPECT_FALSE(partsPast);
    // Cut short: the palette's entries leave the file; the rest is counted.
    const std::vector<u8> cut(good.begin(), good.begin() + static_cast<long>(end) - 2);
    EXPECT_LT(ExtentOf(cut, nullptr, &partsPast), end);
    EXPECT_TRUE(partsPast);
    std::vector<u8> file = good;
    file[3] ^= 1;
    EXPECT_EQ(ExtentOf(file), 0u);
    EXPECT_EQ(ExtentOf(std::vector<u8>(good.begin(), good.begin() + 8)), 0u);
    file = good;
    file[5] = 0x10; // more descriptors than are looked at
    EXPECT_EQ(ExtentOf(file), 0u);
}
