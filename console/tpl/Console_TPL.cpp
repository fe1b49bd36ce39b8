#include "console/tpl/Console_TPL.h"

#include <algorithm>
#include <bit>

namespace Console::TPL
{
namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool Fits(uint32_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kDescriptorSize = 8;
constexpr uint32_t kImageHeaderSize = 36;
constexpr uint32_t kPaletteHeaderSize = 12;
} // namespace

uint32_t MipmapByteSize(uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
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
    return tiles * tileBytes;
}

bool Bind(Palette& palette, const void* data, uint32_t size)
{
    palette = Palette{};
    const uint8_t* base = static_cast<const uint8_t*>(data);
    if (base == nullptr || size < kHeaderSize || ReadU32(base) != kVersion)
    {
        return false;
    }
    const uint32_t count = ReadU32(base + 4);
    const uint32_t table = ReadU32(base + 8);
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

bool Get(const Palette& palette, uint32_t index, Image& image)
{
    image = Image{};
    if (palette.base == nullptr || index >= palette.descriptorCount)
    {
        return false;
    }
    const uint8_t* descriptor = palette.base + palette.descriptorTableOffset + index * kDescriptorSize;
    const uint32_t headerOffset = ReadU32(descriptor);
    if (headerOffset == 0 || !Fits(palette.size, headerOffset, kImageHeaderSize))
    {
        return false;
    }
    const uint8_t* header = palette.base + headerOffset;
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
    result.levels = mipmapped ? std::min<uint32_t>(result.maxLOD, 10) + 1 : 1;
    result.allLevelsSize = MipmapByteSize(result.format, result.width, result.height, result.levels);
    if (result.dataSize == 0 || result.allLevelsSize == 0 || !Fits(palette.size, dataOffset, result.allLevelsSize))
    {
        return false;
    }
    result.data = palette.base + dataOffset;
    const uint32_t paletteOffset = ReadU32(descriptor + 4);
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
