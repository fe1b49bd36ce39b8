/*
 * Reads big-endian TPL textures in place. Bind checks the file header and descriptor table and
 * fills the Palette that Get needs; Get then follows one descriptor to its image and palette
 * headers and returns pointers into the caller's bytes, which must therefore outlive the Image.
 * Extent walks the same structures through a read callback, without Bind, to find how far the
 * file's parts reach. Both size texels through MipmapByteSize, which adds up ImageByteSize per
 * level, and ranges named by the file are tested with Fits before their bytes are used.
 */
#include "console/tpl/Console_TPL.h"

#include <algorithm>
#include <bit>

namespace Console::TPL
{
namespace
{
// Builds the word byte by byte, most significant first, so the result depends neither on the
// host's byte order nor on p being aligned. The casts keep a top byte of 0x80 or more out of the
// sign bit of an int.
uint32_t ReadU32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Compares with size - offset instead of adding, so no sum can wrap; the offset test must come
// first or the subtraction would. With size 100, offset 96 and length 8 the answer is false, as 8
// > 4. An empty range at offset == size fits.
bool Fits(uint32_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kDescriptorSize = 8;
constexpr uint32_t kImageHeaderSize = 36;
constexpr uint32_t kPaletteHeaderSize = 12;
} // namespace

uint32_t MipmapByteSize(uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
    // Small levels still cost a whole tile: CMPR at 16x8 with 3 levels takes 64 + 32 + 32 = 128
    // bytes. The 64-bit sum lets a total too big for the return type be noticed and turned into 0;
    // zero levels also give 0.
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level)
    {
        const uint32_t bytes = ImageByteSize(format, width, height);
        if (bytes == 0)
        {
            return 0;
        }
        total += bytes;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}

uint32_t ImageByteSize(uint32_t format, uint32_t width, uint32_t height)
{
    // Texels are stored in tiles of 32 bytes (64 for RGBA8, split in two halves).
    uint32_t tileW = 0;
    uint32_t tileH = 0;
    uint32_t tileBytes = 32;
    switch (format)
    {
    case Format_I4:
    case Format_CI4:
    case Format_CMPR:
        tileW = 8;
        tileH = 8;
        break;
    case Format_I8:
    case Format_IA4:
    case Format_CI8:
        tileW = 8;
        tileH = 4;
        break;
    case Format_IA8:
    case Format_RGB565:
    case Format_RGB5A3:
    case Format_CI14X2:
        tileW = 4;
        tileH = 4;
        break;
    case Format_RGBA8:
        tileW = 4;
        tileH = 4;
        tileBytes = 64;
        break;
    default:
        return 0;
    }
    if (width == 0 || height == 0)
    {
        return 0;
    }
    // Widths and heights are 16-bit, so this cannot overflow 32 bits.
    const uint32_t tiles = ((width + tileW - 1) / tileW) * ((height + tileH - 1) / tileH);
    // Partial tiles count as whole ones: a 10x10 CMPR image needs 2 x 2 tiles, or 128 bytes.
    return tiles * tileBytes;
}

bool Bind(Palette& palette, const void* data, uint32_t size)
{
    // Cleared first, so a failed Bind leaves base null and Get refuses the palette.
    palette = Palette{};
    const uint8_t* base = static_cast<const uint8_t*>(data);
    if (base == nullptr || size < kHeaderSize || ReadU32(base) != kVersion)
    {
        return false;
    }
    const uint32_t count = ReadU32(base + 4);
    const uint32_t table = ReadU32(base + 8);
    // The count is widened before multiplying: 0x20000000 descriptors times 8 would wrap to 0 in
    // 32 bits and pass.
    if (!Fits(size, table, static_cast<uint64_t>(count) * kDescriptorSize))
    {
        return false;
    }
    palette.base = base;
    palette.size = size;
    palette.descriptorCount = count;
    palette.descriptorTableOffset = table;
    return true;
}

uint64_t Extent(bool (*read)(void* context, uint32_t offset, void* to, uint32_t bytes), void* context,
                uint32_t fileSize, bool* partsPast)
{
    if (partsPast != nullptr)
    {
        *partsPast = false;
    }
    uint8_t header[kHeaderSize];
    if (fileSize < kHeaderSize || !read(context, 0, header, kHeaderSize) || ReadU32(header) != kVersion)
    {
        return 0;
    }
    const uint32_t count = ReadU32(header + 4);
    const uint32_t table = ReadU32(header + 8);
    // The cap bounds the work, since each descriptor costs up to three reads.
    if (count > kMaxExtentDescriptors || !Fits(fileSize, table, uint64_t{count} * kDescriptorSize))
    {
        return 0;
    }
    uint64_t end = std::max<uint64_t>(kHeaderSize, uint64_t{table} + uint64_t{count} * kDescriptorSize);
    // A part of the file: true when it lies within it (and can be read).
    const auto Part = [&](uint64_t offset, uint64_t length) {
        if (!Fits(fileSize, offset, length))
        {
            if (partsPast != nullptr)
            {
                *partsPast = true;
            }
            return false;
        }
        end = std::max(end, offset + length);
        return true;
    };
    for (uint32_t index = 0; index < count; ++index)
    {
        uint8_t descriptor[kDescriptorSize];
        if (!read(context, table + index * kDescriptorSize, descriptor, kDescriptorSize))
        {
            return 0;
        }
        const uint32_t headerOffset = ReadU32(descriptor);
        const uint32_t paletteOffset = ReadU32(descriptor + 4);
        uint8_t image[kImageHeaderSize];
        // Part does two jobs here: it raises end past the header and, by returning false, keeps a
        // header outside the file from being read.
        if (headerOffset != 0 && Part(headerOffset, kImageHeaderSize))
        {
            if (!read(context, headerOffset, image, kImageHeaderSize))
            {
                return 0;
            }
            // Texels as Get counts them; an image Get refuses for its size
            // or format has none.
            const uint32_t height = ReadU16(image);
            const uint32_t width = ReadU16(image + 2);
            const uint32_t minFilter = ReadU32(image + 20);
            const uint8_t maxLOD = image[34];
            const bool mipmapped = minFilter >= 2 && minFilter <= 5 && maxLOD > 0;
            const uint32_t levels = mipmapped ? std::min<uint32_t>(maxLOD, 10) + 1 : 1;
            if (width <= kMaxImageSide && height <= kMaxImageSide)
            {
                // The result is ignored on purpose: texels that don't fit only set partsPast, and
                // the remaining parts are still counted.
                Part(ReadU32(image + 8), MipmapByteSize(ReadU32(image + 4), width, height, levels));
            }
        }
        uint8_t palette[kPaletteHeaderSize];
        if (paletteOffset != 0 && Part(paletteOffset, kPaletteHeaderSize))
        {
            if (!read(context, paletteOffset, palette, kPaletteHeaderSize))
            {
                return 0;
            }
            Part(ReadU32(palette + 8), ReadU16(palette) * 2u);
        }
    }
    return end;
}

bool Get(const Palette& palette, uint32_t index, Image& image)
{
    image = Image{};
    if (palette.base == nullptr || index >= palette.descriptorCount)
    {
        return false;
    }
    // index is below descriptorCount and Bind checked the entire table, so this entry needs no
    // test of its own.
    const uint8_t* descriptor = palette.base + palette.descriptorTableOffset + index * kDescriptorSize;
    const uint32_t headerOffset = ReadU32(descriptor);
    if (headerOffset == 0 || !Fits(palette.size, headerOffset, kImageHeaderSize))
    {
        return false;
    }
    const uint8_t* header = palette.base + headerOffset;
    // Filled apart from image, which keeps its defaults unless every check passes.
    Image result;
    result.height = ReadU16(header);
    result.width = ReadU16(header + 2);
    result.format = ReadU32(header + 4);
    const uint32_t dataOffset = ReadU32(header + 8);
    result.wrapS = ReadU32(header + 12);
    result.wrapT = ReadU32(header + 16);
    result.minFilter = ReadU32(header + 20);
    result.magFilter = ReadU32(header + 24);
    result.lodBias = std::bit_cast<float>(ReadU32(header + 28));
    result.edgeLODEnable = header[32];
    result.minLOD = header[33];
    result.maxLOD = header[34];
    if (result.width > kMaxImageSide || result.height > kMaxImageSide)
    {
        return false;
    }
    result.dataSize = ImageByteSize(result.format, result.width, result.height);
    // Mipmapped images (minification through a mipmap filter) store maxLOD + 1 levels.
    const bool mipmapped = result.minFilter >= 2 && result.minFilter <= 5 && result.maxLOD > 0;
    // Level 0 counts too, so maxLOD 3 gives 4 levels. The cap of 10 gives 11 at most, enough to
    // halve a side of 1024 down to 1.
    result.levels = mipmapped ? std::min<uint32_t>(result.maxLOD, 10) + 1 : 1;
    result.allLevelsSize = MipmapByteSize(result.format, result.width, result.height, result.levels);
    if (result.dataSize == 0 || result.allLevelsSize == 0 || !Fits(palette.size, dataOffset, result.allLevelsSize))
    {
        return false;
    }
    result.data = palette.base + dataOffset;
    const uint32_t paletteOffset = ReadU32(descriptor + 4);
    // Checked whatever the image format is, so a bad palette fails the entire image. With no
    // palette Get still succeeds and paletteData stays null, even for a colour-index format.
    if (paletteOffset != 0)
    {
        if (!Fits(palette.size, paletteOffset, kPaletteHeaderSize))
        {
            return false;
        }
        const uint8_t* paletteHeader = palette.base + paletteOffset;
        const uint32_t entries = ReadU16(paletteHeader);
        const uint32_t format = ReadU32(paletteHeader + 4);
        const uint32_t entriesOffset = ReadU32(paletteHeader + 8);
        if (entries > kMaxPaletteEntries || format > PaletteFormat_RGB5A3 ||
            !Fits(palette.size, entriesOffset, entries * 2u))
        {
            return false;
        }
        result.paletteData = palette.base + entriesOffset;
        result.paletteEntries = entries;
        result.paletteFormat = format;
    }
    image = result;
    return true;
}
} // namespace Console::TPL
