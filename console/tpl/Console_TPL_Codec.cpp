/*
 * Converts between the console's tiled texture data and plain rows of RGBA bytes. Decode and
 * DecodeIndices check the input against ImageByteSize, walk the tiles and write each texel that
 * lies inside the image at its row-major place; EncodeCopy goes the other way, from rows of colour
 * or depth to tiles. Most formats share the tile shapes of TilingOf, while RGBA8 and CMPR have
 * layouts of their own and are handled by separate loops. Texels of 16 bits are stored high byte
 * first in both directions. No state is kept between calls.
 */
#include "console/tpl/Console_TPL.h"

#include <cstring>

namespace Console::TPL
{
namespace
{
// The shape of one tile, with sizes in texels. The three shapes that TilingOf gives all fill 32
// bytes, for example 8 * 4 texels * 8 bits / 8 = 32.
struct Tiling
{
    uint32_t tileW;
    uint32_t tileH;
    uint32_t bitsPerTexel;
};

// False means the format has no simple tile shape here, which includes RGBA8 and CMPR; tiling is
// then left unset, so callers must test the result before using it.
bool TilingOf(uint32_t format, Tiling& tiling)
{
    switch (format)
    {
    case Format_I4:
    case Format_CI4:
        tiling = {8, 8, 4};
        return true;
    case Format_I8:
    case Format_IA4:
    case Format_CI8:
        tiling = {8, 4, 8};
        return true;
    case Format_IA8:
    case Format_RGB565:
    case Format_RGB5A3:
    case Format_CI14X2:
        tiling = {4, 4, 16};
        return true;
    default:
        return false;
    }
}

// The Expand functions repeat the high bits in the low ones, so that 0 stays 0 and the largest
// value becomes 255. Here 7 gives 224 | 28 | 3 = 255 and 5 gives 160 | 20 | 2 = 182. The argument
// must already be masked to its width.
uint8_t Expand3(uint32_t v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
// Multiplying by 17 writes the four bits twice: 10 becomes 170, which is 0xAA.
uint8_t Expand4(uint32_t v) { return static_cast<uint8_t>(v * 17); }
uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Red ends up in the top byte and alpha in the lowest. Nothing is masked, so a channel above 255
// would spill into its neighbour.
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return (r << 24) | (g << 16) | (b << 8) | a; }

// Red needs no mask because a 16-bit value shifted right by 11 has five bits left. 0xF800 gives
// 0xFF0000FF, opaque red.
uint32_t RGB565(uint16_t v) { return Pack(Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31), 255); }

// The top bit chooses the layout: set means opaque with five bits per channel, clear means three
// bits of alpha and four per channel. 0x3F00 has it clear, so alpha 3 expands to 109 and red 15 to
// 255.
uint32_t RGB5A3(uint16_t v)
{
    if (v & 0x8000)
    {
        return Pack(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), 255);
    }
    return Pack(Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15), Expand3((v >> 12) & 7));
}

// Writes by shifts and not by copying the word, so the bytes lie in the order R, G, B, A whatever
// the host's byte order.
void Put(uint8_t* rgba, uint32_t colour)
{
    rgba[0] = static_cast<uint8_t>(colour >> 24);
    rgba[1] = static_cast<uint8_t>(colour >> 16);
    rgba[2] = static_cast<uint8_t>(colour >> 8);
    rgba[3] = static_cast<uint8_t>(colour);
}

// Reads high byte first, one byte at a time, so p needs no alignment.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Calls visit(x, y, texelBits) for every texel of a tiled level that lies
// inside the image.
template <typename Visit>
void ForEachTexel(const uint8_t* data, const Tiling& t, uint32_t width, uint32_t height, Visit visit)
{
    // Rounded up, because a partly covered tile is still stored whole: a width of 10 with tiles of
    // 8 takes (10 + 7) / 8 = 2 tiles.
    const uint32_t tilesX = (width + t.tileW - 1) / t.tileW;
    const uint32_t tileBytes = t.tileW * t.tileH * t.bitsPerTexel / 8;
    const uint32_t tilesY = (height + t.tileH - 1) / t.tileH;
    for (uint32_t ty = 0; ty < tilesY; ++ty)
    {
        for (uint32_t tx = 0; tx < tilesX; ++tx)
        {
            const uint8_t* tile = data + (ty * tilesX + tx) * tileBytes;
            for (uint32_t y = 0; y < t.tileH; ++y)
            {
                for (uint32_t x = 0; x < t.tileW; ++x)
                {
                    const uint32_t px = tx * t.tileW + x;
                    const uint32_t py = ty * t.tileH + y;
                    const uint32_t i = y * t.tileW + x;
                    uint32_t bits = 0;
                    if (t.bitsPerTexel == 4)
                    {
                        // The even texel sits in the high half of the byte: 0xA3 holds 10 for
                        // texel 0 and 3 for texel 1.
                        bits = (tile[i / 2] >> ((i & 1) ? 0 : 4)) & 15;
                    }
                    else if (t.bitsPerTexel == 8)
                    {
                        bits = tile[i];
                    }
                    else
                    {
                        bits = U16(tile + 2 * i);
                    }
                    // Texels that pad an edge tile are dropped. Without the test, one beyond the
                    // width would land in the next row and one beyond the height past the end of
                    // the output.
                    if (px < width && py < height)
                    {
                        visit(px, py, bits);
                    }
                }
            }
        }
    }
}

// An index beyond the palette, or a missing palette, gives 0, which is transparent black, so bad
// indices never read outside the entries.
uint32_t TlutEntry(const Tlut& tlut, uint32_t index)
{
    if (tlut.data == nullptr || index >= tlut.entries)
    {
        return 0;
    }
    uint16_t entry = 0;
    if (tlut.hostOrder)
    {
        // The entry is already in the host's byte order; memcpy reads it without asking for an
        // aligned address.
        std::memcpy(&entry, tlut.data + 2 * index, 2);
    }
    else
    {
        entry = U16(tlut.data + 2 * index);
    }
    return DecodePaletteEntry(entry, tlut.format);
}

// A block is 8 bytes: two RGB565 colours, then one byte for each of four rows. The texels go to
// the 4 by 4 square at (x0, y0), cut off at the image's edges.
void DecodeCMPRBlock(const uint8_t* block, uint8_t* rgba, uint32_t width, uint32_t height, uint32_t x0, uint32_t y0)
{
    const uint16_t c0 = U16(block);
    const uint16_t c1 = U16(block + 2);
    uint32_t palette[4];
    palette[0] = RGB565(c0);
    palette[1] = RGB565(c1);
    const uint32_t r0 = palette[0] >> 24, g0 = (palette[0] >> 16) & 255, b0 = (palette[0] >> 8) & 255;
    const uint32_t r1 = palette[1] >> 24, g1 = (palette[1] >> 16) & 255, b1 = (palette[1] >> 8) & 255;
    // The order of the two raw 16-bit values chooses the mode, so they must be compared before
    // expansion. With 0xF800 and 0x001F the first is larger, and the two blends are (170, 0, 85)
    // and (85, 0, 170). Otherwise there is one halfway colour, and entry 3 is transparent.
    if (c0 > c1)
    {
        palette[2] = Pack((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 255);
        palette[3] = Pack((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 255);
    }
    else
    {
        palette[2] = Pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 255);
        palette[3] = 0;
    }
    for (uint32_t y = 0; y < 4; ++y)
    {
        const uint8_t row = block[4 + y];
        for (uint32_t x = 0; x < 4; ++x)
        {
            const uint32_t px = x0 + x;
            const uint32_t py = y0 + y;
            if (px < width && py < height)
            {
                // The leftmost texel is in the top two bits: a row byte of 0x1B picks entries 0,
                // 1, 2, 3 from left to right.
                Put(rgba + 4 * (py * width + px), palette[(row >> (6 - 2 * x)) & 3]);
            }
        }
    }
}

struct CopyLayout
{
    uint32_t tileFormat; // the texture format whose tiles the copy writes
    bool depth;
};

// Copies of two channels and of 16-bit depth both use the 16-bit tiles of IA8; a copy of one
// channel uses those of I8. On false the layout is left unset.
bool CopyLayoutOf(uint32_t copyFormat, CopyLayout& layout)
{
    switch (copyFormat)
    {
    case CopyFormat_R8:
        layout = {Format_I8, false};
        return true;
    case CopyFormat_RG8:
    case CopyFormat_GB8:
        layout = {Format_IA8, false};
        return true;
    case CopyFormat_Z16:
        layout = {Format_IA8, true};
        return true;
    case CopyFormat_RGBA8:
        layout = {Format_RGBA8, false};
        return true;
    default:
        return false;
    }
}
} // namespace

bool IsColourIndexFormat(uint32_t format)
{
    return format == Format_CI4 || format == Format_CI8 || format == Format_CI14X2;
}

// In an IA8 entry alpha is the high byte and intensity the low one: 0x80FF gives white with alpha
// 128. An unknown palette format gives transparent black.
uint32_t DecodePaletteEntry(uint16_t entry, uint32_t paletteFormat)
{
    switch (paletteFormat)
    {
    case PaletteFormat_IA8:
        return Pack(entry & 255, entry & 255, entry & 255, entry >> 8);
    case PaletteFormat_RGB565:
        return RGB565(entry);
    case PaletteFormat_RGB5A3:
        return RGB5A3(entry);
    default:
        return 0;
    }
}

// Fills width * height * 4 bytes of rgba, row after row without padding. Every refusal comes
// before the first write, so on false the output is as it was. The palette matters just for the
// colour index formats.
bool Decode(uint32_t format, const uint8_t* data, size_t size, uint32_t width, uint32_t height, const Tlut& tlut,
            uint8_t* rgba)
{
    const uint32_t needed = ImageByteSize(format, width, height);
    if (needed == 0 || data == nullptr || size < needed)
    {
        return false;
    }
    // A tile is 64 bytes for 4 by 4 texels: 16 pairs of alpha and red, then 16 pairs of green and
    // blue. Texel 5, at (1, 1) in its tile, has alpha at byte 10, red at 11, green at 42 and blue
    // at 43.
    if (format == Format_RGBA8)
    {
        const uint32_t tilesX = (width + 3) / 4;
        for (uint32_t ty = 0; ty < (height + 3) / 4; ++ty)
        {
            for (uint32_t tx = 0; tx < tilesX; ++tx)
            {
                const uint8_t* tile = data + (ty * tilesX + tx) * 64;
                for (uint32_t i = 0; i < 16; ++i)
                {
                    const uint32_t px = tx * 4 + i % 4;
                    const uint32_t py = ty * 4 + i / 4;
                    if (px < width && py < height)
                    {
                        Put(rgba + 4 * (py * width + px),
                            Pack(tile[2 * i + 1], tile[32 + 2 * i], tile[33 + 2 * i], tile[2 * i]));
                    }
                }
            }
        }
        return true;
    }
    if (format == Format_CMPR)
    {
        const uint32_t tilesX = (width + 7) / 8;
        for (uint32_t ty = 0; ty < (height + 7) / 8; ++ty)
        {
            for (uint32_t tx = 0; tx < tilesX; ++tx)
            {
                const uint8_t* tile = data + (ty * tilesX + tx) * 32;
                for (uint32_t b = 0; b < 4; ++b)
                {
                    // The four blocks of an 8 by 8 tile run left to right, then top to bottom: bit
                    // 0 of b moves 4 texels right and bit 1 moves 4 down.
                    DecodeCMPRBlock(tile + 8 * b, rgba, width, height, tx * 8 + (b & 1) * 4, ty * 8 + (b >> 1) * 4);
                }
            }
        }
        return true;
    }
    Tiling tiling;
    if (!TilingOf(format, tiling))
    {
        return false;
    }
    ForEachTexel(data, tiling, width, height, [&](uint32_t x, uint32_t y, uint32_t v) {
        uint32_t colour = 0;
        switch (format)
        {
        case Format_I4:
            // Intensity also serves as alpha, so a black texel is fully transparent too; I8 does
            // the same.
            colour = Pack(Expand4(v), Expand4(v), Expand4(v), Expand4(v));
            break;
        case Format_I8:
            colour = Pack(v, v, v, v);
            break;
        case Format_IA4:
            // Alpha is in the high four bits, intensity in the low four.
            colour = Pack(Expand4(v & 15), Expand4(v & 15), Expand4(v & 15), Expand4(v >> 4));
            break;
        case Format_IA8:
            colour = Pack(v & 255, v & 255, v & 255, v >> 8);
            break;
        case Format_RGB565:
            colour = RGB565(static_cast<uint16_t>(v));
            break;
        case Format_RGB5A3:
            colour = RGB5A3(static_cast<uint16_t>(v));
            break;
        case Format_CI14X2:
            // The low 14 bits are the index; the top two are cleared, as they would otherwise push
            // it past the palette.
            colour = TlutEntry(tlut, v & 0x3FFF);
            break;
        default: // CI4, CI8
            colour = TlutEntry(tlut, v);
            break;
        }
        Put(rgba + 4 * (y * width + x), colour);
    });
    return true;
}

// Writes the bare palette indices, one 16-bit value per texel in row order. They are not checked
// against any palette; TlutEntry does that when Decode looks them up.
bool DecodeIndices(uint32_t format, const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                   uint16_t* indices)
{
    Tiling tiling;
    const uint32_t needed = ImageByteSize(format, width, height);
    // TilingOf comes last in the chain, so tiling is filled in whenever the test lets the call go
    // on.
    if (!IsColourIndexFormat(format) || needed == 0 || data == nullptr || size < needed || !TilingOf(format, tiling))
    {
        return false;
    }
    const uint32_t mask = format == Format_CI14X2 ? 0x3FFF : 0xFFFF;
    ForEachTexel(data, tiling, width, height,
                 [&](uint32_t x, uint32_t y, uint32_t v) { indices[y * width + x] = static_cast<uint16_t>(v & mask); });
    return true;
}

// The size of the buffer that EncodeCopy fills for the same arguments. Halving must round down in
// both, or buffer and copy would disagree: a width of 5 becomes 2.
uint32_t CopyByteSize(uint32_t copyFormat, uint32_t width, uint32_t height, bool boxFilter)
{
    CopyLayout layout;
    if (!CopyLayoutOf(copyFormat, layout))
    {
        return 0;
    }
    if (boxFilter)
    {
        width /= 2;
        height /= 2;
    }
    return ImageByteSize(layout.tileFormat, width, height);
}

// Width and height are those of the source, and width is also its row length. The source is four
// bytes per pixel: RGBA, or one 32-bit depth value for Z16. The output must have room for
// CopyByteSize bytes.
bool EncodeCopy(uint32_t copyFormat, const void* pixels, uint32_t width, uint32_t height, bool boxFilter,
                uint8_t* out)
{
    CopyLayout layout;
    if (!CopyLayoutOf(copyFormat, layout))
    {
        return false;
    }
    const uint32_t outW = boxFilter ? width / 2 : width;
    const uint32_t outH = boxFilter ? height / 2 : height;
    const uint32_t bytes = ImageByteSize(layout.tileFormat, outW, outH);
    if (bytes == 0)
    {
        return false;
    }
    // The loops below write just the texels inside the image, so the padding of edge tiles gets
    // its zeros here.
    std::memset(out, 0, bytes);
    const uint8_t* rgba = static_cast<const uint8_t*>(pixels);
    const uint32_t* depth = static_cast<const uint32_t*>(pixels);
    // Channel c (0..3 of RGBA, 4 = depth >> 8) of output texel (x, y).
    auto sample = [&](uint32_t x, uint32_t y, uint32_t c) -> uint32_t {
        auto at = [&](uint32_t sx, uint32_t sy) -> uint32_t {
            // Depth keeps bits 8 to 23: 0x00ABCDEF gives 0xABCD.
            return c == 4 ? (depth[sy * width + sx] >> 8) & 0xFFFF : rgba[4 * (sy * width + sx) + c];
        };
        if (!boxFilter)
        {
            return at(x, y);
        }
        // Averages a 2 by 2 square, and the added 2 rounds to nearest: 1, 2, 2, 2 sum to 7, and (7
        // + 2) >> 2 is 2 where plain division gives 1. Since the output size was halved rounding
        // down, 2 * x + 1 stays inside the source.
        return (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) >> 2;
    };
    if (copyFormat == CopyFormat_RGBA8)
    {
        const uint32_t tilesX = (outW + 3) / 4;
        for (uint32_t y = 0; y < outH; ++y)
        {
            for (uint32_t x = 0; x < outW; ++x)
            {
                uint8_t* tile = out + ((y / 4) * tilesX + x / 4) * 64;
                const uint32_t i = (y % 4) * 4 + x % 4;
                // Same byte places as Decode reads for RGBA8: alpha and red in the first 32 bytes,
                // green and blue in the second.
                tile[2 * i] = static_cast<uint8_t>(sample(x, y, 3));
                tile[2 * i + 1] = static_cast<uint8_t>(sample(x, y, 0));
                tile[32 + 2 * i] = static_cast<uint8_t>(sample(x, y, 1));
                tile[33 + 2 * i] = static_cast<uint8_t>(sample(x, y, 2));
            }
        }
        return true;
    }
    Tiling tiling;
    if (!TilingOf(layout.tileFormat, tiling))
    {
        return false;
    }
    const uint32_t tilesX = (outW + tiling.tileW - 1) / tiling.tileW;
    const uint32_t tileBytes = tiling.tileW * tiling.tileH * tiling.bitsPerTexel / 8;
    for (uint32_t y = 0; y < outH; ++y)
    {
        for (uint32_t x = 0; x < outW; ++x)
        {
            uint8_t* tile = out + ((y / tiling.tileH) * tilesX + x / tiling.tileW) * tileBytes;
            const uint32_t i = (y % tiling.tileH) * tiling.tileW + x % tiling.tileW;
            uint32_t texel = 0;
            switch (copyFormat)
            {
            case CopyFormat_R8:
                tile[i] = static_cast<uint8_t>(sample(x, y, 0));
                // Goes on to the next x, past the 16-bit store below, which would write two bytes
                // for a one-byte texel.
                continue;
            case CopyFormat_RG8:
                texel = (sample(x, y, 0) << 8) | sample(x, y, 1);
                break;
            case CopyFormat_GB8:
                // Blue takes the high byte and green the low one, so Decode, reading the tile as
                // IA8, yields blue as alpha and green as intensity.
                texel = (sample(x, y, 2) << 8) | sample(x, y, 1);
                break;
            default: // Z16
                texel = sample(x, y, 4);
                break;
            }
            // High byte first, as U16 reads it back.
            tile[2 * i] = static_cast<uint8_t>(texel >> 8);
            tile[2 * i + 1] = static_cast<uint8_t>(texel);
        }
    }
    return true;
}
} // namespace Console::TPL
