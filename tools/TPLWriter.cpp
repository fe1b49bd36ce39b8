/*
 * Builds TPL texture files in memory and encodes texels into the tiled layouts they hold.
 * TPLWriter_Write lays out a file header, a table with one entry per image, then for each image
 * its header, texels and optional palette, with blocks starting on 32-byte boundaries.
 * TPLWriter_Tile produces texel bytes from a callback, and TPLWriter_SolidRGB5A3 a whole
 * one-colour image, both suited as input for the writer.
 */
#include "tools/TPLWriter.h"

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_Endian.h"

#include <algorithm>

namespace
{
// Adds 31 and clears the low five bits: 52 becomes 64, and 64 stays 64.
size_t AlignUp32(size_t n) { return (n + 31) & ~static_cast<size_t>(31); }
} // namespace

std::vector<u8> TPLWriter_Write(const std::vector<TPLWriterImage>& images)
{
    const size_t tableOffset = 12;
    // The table has 8 bytes per image after the 12-byte file header. Two images end at 28, so the
    // first image header is at 32 and its texels at 96.
    size_t cursor = AlignUp32(tableOffset + images.size() * 8);
    std::vector<u8> file(cursor, 0);
    Orvan_BE_WriteU32(&file[0], Console::TPL::kVersion);
    Orvan_BE_WriteU32(&file[4], static_cast<u32>(images.size()));
    Orvan_BE_WriteU32(&file[8], static_cast<u32>(tableOffset));
    for (size_t i = 0; i < images.size(); ++i)
    {
        const TPLWriterImage& image = images[i];
        const size_t headerOffset = cursor;
        const size_t dataOffset = AlignUp32(headerOffset + 36);
        // Further levels count only with a mipmapping filter, 2 to 5. A maxLOD of 3 then means
        // four levels, the base included.
        const bool mipmapped = image.minFilter >= 2 && image.minFilter <= 5 && image.maxLOD > 0;
        const u32 bytes = Console::TPL::MipmapByteSize(image.format, image.width, image.height,
                                                       mipmapped ? image.maxLOD + 1u : 1u);
        const size_t paletteHeader = AlignUp32(dataOffset + bytes);
        const size_t paletteData = paletteHeader + 32;
        // The file grows before any pointer into it is taken, because resizing can move the
        // buffer. New bytes are zero, which covers the padding and the header fields not set
        // below.
        file.resize(image.palette.empty() ? AlignUp32(dataOffset + bytes)
                                          : AlignUp32(paletteData + 2 * image.palette.size()),
                    0);
        Orvan_BE_WriteU32(&file[tableOffset + i * 8], static_cast<u32>(headerOffset));
        // A palette offset of zero marks an image without one.
        Orvan_BE_WriteU32(&file[tableOffset + i * 8 + 4], image.palette.empty() ? 0 : static_cast<u32>(paletteHeader));
        if (!image.palette.empty())
        {
            Orvan_BE_WriteU16(&file[paletteHeader], static_cast<u16>(image.palette.size()));
            Orvan_BE_WriteU32(&file[paletteHeader + 4], image.paletteFormat);
            Orvan_BE_WriteU32(&file[paletteHeader + 8], static_cast<u32>(paletteData));
            for (size_t e = 0; e < image.palette.size(); ++e)
            {
                Orvan_BE_WriteU16(&file[paletteData + 2 * e], image.palette[e]);
            }
        }
        u8* header = &file[headerOffset];
        Orvan_BE_WriteU16(header, image.height);
        Orvan_BE_WriteU16(header + 2, image.width);
        Orvan_BE_WriteU32(header + 4, image.format);
        Orvan_BE_WriteU32(header + 8, static_cast<u32>(dataOffset));
        Orvan_BE_WriteU32(header + 12, image.wrapS);
        Orvan_BE_WriteU32(header + 16, image.wrapT);
        Orvan_BE_WriteU32(header + 20, image.minFilter);
        Orvan_BE_WriteU32(header + 24, 1); // linear magnification
        header[34] = image.maxLOD;
        // Missing texels stay zero and surplus ones are dropped, so the copy cannot run into the
        // palette or the next image.
        std::copy_n(image.texels.begin(), std::min<size_t>(image.texels.size(), bytes), file.begin() + dataOffset);
        cursor = file.size();
    }
    return file;
}

// The callback is asked once per texel, row by row, or once per block for CMPR, and returns the
// encoded value in its low bits. Tile padding beyond the image edge remains zero.
std::vector<u8> TPLWriter_Tile(u32 format, u16 width, u16 height, u64 (*texel)(u32 x, u32 y, void* context),
                               void* context)
{
    using namespace Console::TPL;
    std::vector<u8> out(ImageByteSize(format, width, height), 0);
    if (out.empty())
    {
        return out;
    }
    u32 tileW = 4;
    u32 tileH = 4;
    u32 bits = 16;
    switch (format)
    {
    case Format_I4:
    case Format_CI4:
        tileW = 8, tileH = 8, bits = 4;
        break;
    case Format_I8:
    case Format_IA4:
    case Format_CI8:
        tileW = 8, tileH = 4, bits = 8;
        break;
    case Format_RGBA8:
        bits = 32;
        break;
    case Format_CMPR:
        // One call per 4x4 block, at the block's top-left texel.
        for (u32 by = 0; by < (height + 3u) / 4; ++by)
        {
            for (u32 bx = 0; bx < (width + 3u) / 4; ++bx)
            {
                // Blocks are grouped two by two into 32-byte tiles. At width 16, block (3, 1) is
                // in tile 1 as its fourth block, at byte 32 + 3 * 8 = 56.
                const u32 tile = (by / 2) * ((width + 7u) / 8) + bx / 2;
                const u32 at = tile * 32 + ((by & 1) * 2 + (bx & 1)) * 8;
                const u64 block = texel(bx * 4, by * 4, context);
                for (u32 b = 0; b < 8; ++b)
                {
                    out[at + b] = static_cast<u8>(block >> (56 - 8 * b));
                }
            }
        }
        return out;
    default:
        break;
    }
    const u32 tilesX = (width + tileW - 1) / tileW;
    // The other formats come to 32 bytes per tile, for example 8 * 8 * 4 / 8.
    const u32 tileBytes = format == Format_RGBA8 ? 64 : tileW * tileH * bits / 8;
    for (u32 y = 0; y < height; ++y)
    {
        for (u32 x = 0; x < width; ++x)
        {
            // For a 16-bit format at width 10, a row has 3 tiles. Texel (5, 6) is in tile 1 * 3 +
            // 1 = 4 with index 2 * 4 + 1 = 9, so at byte 128 + 18 = 146.
            u8* tile = &out[((y / tileH) * tilesX + x / tileW) * tileBytes];
            const u32 i = (y % tileH) * tileW + x % tileW;
            const u64 v = texel(x, y, context);
            if (format == Format_RGBA8)
            {
                // A tile stores alpha and red pairs in its first 32 bytes, green and blue in the
                // second, so the callback returns A, R, G, B from the top byte down.
                tile[2 * i] = static_cast<u8>(v >> 24);
                tile[2 * i + 1] = static_cast<u8>(v >> 16);
                tile[32 + 2 * i] = static_cast<u8>(v >> 8);
                tile[33 + 2 * i] = static_cast<u8>(v);
            }
            else if (bits == 4)
            {
                // Even indexes use the high nibble. OR is enough because the buffer starts at zero
                // and each texel is visited once.
                tile[i / 2] |= static_cast<u8>((v & 15) << ((i & 1) ? 0 : 4));
            }
            else if (bits == 8)
            {
                tile[i] = static_cast<u8>(v);
            }
            else
            {
                Orvan_BE_WriteU16(&tile[2 * i], static_cast<u16>(v));
            }
        }
    }
    return out;
}

TPLWriterImage TPLWriter_SolidRGB5A3(u16 width, u16 height, u16 texel)
{
    TPLWriterImage image;
    image.width = width;
    image.height = height;
    image.format = Console::TPL::Format_RGB5A3;
    image.texels.resize(Console::TPL::ImageByteSize(image.format, width, height));
    // With all texels equal the tile order does not matter, so the buffer is filled straight
    // through, edge padding included.
    for (size_t i = 0; i + 1 < image.texels.size(); i += 2)
    {
        Orvan_BE_WriteU16(&image.texels[i], texel);
    }
    return image;
}
