#pragma once
// Writes TPL texture files for tests, fuzz seeds and the demo disc.
#include "engine/core/Orvan_Types.h"

#include <vector>

struct TPLWriterImage
{
    u16 width = 0;
    u16 height = 0;
    u32 format = 0;
    std::vector<u8> texels = {}; // padded with zeros or cut to the format's size (every level)
    u32 minFilter = 1;           // 1 linear; a mipmap filter (2..5) with maxLOD > 0 stores maxLOD + 1 levels
    u8 maxLOD = 0;
    std::vector<u16> palette = {}; // entries of a colour-index image, written BE after the texels
    u32 paletteFormat = 0;
    u32 wrapS = 0; // 0 clamp, 1 repeat, 2 mirror
    u32 wrapT = 0;
};

// One descriptor per image, in order; image headers and texels 32-byte aligned.
std::vector<u8> TPLWriter_Write(const std::vector<TPLWriterImage>& images);

// Lays raw texel values (4, 8 or 16 bits each, by format; RGBA8 takes
// 0xAARRGGBB and CMPR 64-bit 4x4 blocks by block position) into the format's
// tiles, rows top first. texel(x, y) is called once per texel of the image.
std::vector<u8> TPLWriter_Tile(u32 format, u16 width, u16 height, u64 (*texel)(u32 x, u32 y, void* context),
                               void* context);

// A solid RGB5A3 image of the given size, every texel `texel`.
TPLWriterImage TPLWriter_SolidRGB5A3(u16 width, u16 height, u16 texel);
